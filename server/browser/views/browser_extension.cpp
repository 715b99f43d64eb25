#include "server/browser/views/browser_extension.h"

#include "server/apps/app_actions.h"
#include "server/browser/browser_extension_service.h"
#include "server/browser/views/browser_access.h"
#include "server/browser/views/browser_bookmarks_view_host.h"
#include "server/browser/views/browser_history_view_host.h"
#include "server/browser/views/browser_tabs_view_host.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/snippets/views/shortcut_actions.h"
#include "server/snippets/views/shortcut_form_view_host.h"
#include "server/views/action_panel_state.h"
#include "server/views/empty_view_host.h"
#include "server/views/navigation_controller.h"

#include <QFutureSynchronizer>
#include <QPointer>

#include <memory>

namespace {

constexpr int kBrowserToastMs = 2000;

ImageURL browserCommandIcon(BuiltinIcon icon, std::optional<BuiltinIcon> badge = std::nullopt) {
  ImageURL image = ImageURL::builtin(icon);
  image.setBackgroundTint(ThemeColorRole::AccentRed);
  if (badge)
    image.setBadge(*badge);
  return image;
}

ServiceRegistry *registryOf(const CommandController &controller) {
  return controller.context() ? controller.context()->services : nullptr;
}

BrowserExtensionService *browsersOf(const CommandController &controller) {
  ServiceRegistry *registry = registryOf(controller);
  return registry ? registry->browserExtension() : nullptr;
}

NavigationController *navigationOf(const CommandController &controller) {
  return controller.context() ? controller.context()->navigation : nullptr;
}

void browserToast(const CommandController &controller, const QString &title, ToastStyle style) {
  if (ServiceRegistry *registry = registryOf(controller); registry && registry->toastService())
    registry->toastService()->setToast(title, style, {}, kBrowserToastMs);
}

} // namespace

BrowserExtension::BrowserExtension() {
  addCommand(std::make_shared<SearchBrowserTabsCommand>());
  addCommand(std::make_shared<SearchBrowserBookmarksCommand>());
  addCommand(std::make_shared<SearchBrowserHistoryCommand>());
  addCommand(std::make_shared<ClearBrowserHistoryCommand>());
  addCommand(std::make_shared<CreateShortcutFromActiveBrowserTabCommand>());
}

ImageURL BrowserExtension::iconUrl() const { return browserCommandIcon(BuiltinIcon::Globe01); }

bool stopWithoutBrowser(const CommandController &controller) {
  const BrowserExtensionService *browsers = browsersOf(controller);
  if (browsers && !browsers->browsers().empty())
    return false;
  NavigationController *navigation = navigationOf(controller);
  if (!navigation)
    return true;
  ImageURL icon = ImageURL::builtin(BuiltinIcon::Link);
  icon.setFill(ColorLike(ThemeColorRole::AccentRed));
  auto *view = new EmptyViewHost(
      QCoreApplication::translate("browser-extension", "No browser connected"),
      QCoreApplication::translate("browser-extension", "You need to connect at least one browser to Orvanta using the "
                                                       "browser extension in order to use this command."),
      icon);
  navigation->pushView(view);
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->addSection()->addAction(std::make_shared<OpenInBrowserAction>(
      browserExtensionDocumentationUrl(), QCoreApplication::translate("browser-extension", "Open documentation")));
  view->setActions(std::move(panel));
  return true;
}

ImageURL SearchBrowserTabsCommand::iconUrl() const { return browserCommandIcon(BuiltinIcon::AppWindowSidebarLeft); }

void SearchBrowserTabsCommand::execute(const CommandController &controller) {
  if (stopWithoutBrowser(controller))
    return;
  if (NavigationController *navigation = navigationOf(controller))
    navigation->pushView(new BrowserTabsViewHost);
}

ImageURL SearchBrowserBookmarksCommand::iconUrl() const { return browserCommandIcon(BuiltinIcon::Bookmark); }

void SearchBrowserBookmarksCommand::execute(const CommandController &controller) {
  if (stopWithoutBrowser(controller))
    return;
  if (NavigationController *navigation = navigationOf(controller))
    navigation->pushView(new BrowserBookmarksViewHost);
}

ImageURL SearchBrowserHistoryCommand::iconUrl() const { return browserCommandIcon(BuiltinIcon::Clock); }

void SearchBrowserHistoryCommand::execute(const CommandController &controller) {
  if (stopWithoutBrowser(controller))
    return;
  if (NavigationController *navigation = navigationOf(controller))
    navigation->pushView(new BrowserHistoryViewHost);
}

ImageURL ClearBrowserHistoryCommand::iconUrl() const {
  return browserCommandIcon(BuiltinIcon::Clock, BuiltinIcon::Xmark);
}

void ClearBrowserHistoryCommand::execute(const CommandController &controller) {
  BrowserExtensionService *browsers = browsersOf(controller);
  if (!browsers || browsers->browsers().empty()) {
    browserToast(controller, tr("No browser connected"), ToastStyle::danger);
    return;
  }
  std::vector<std::string> ids;
  QStringList names;
  for (const BrowserExtensionService::Browser &browser : browsers->browsers())
    if (BrowserExtensionService::hasPermission(browser, "history")) {
      ids.push_back(browser.id);
      names.push_back(QString::fromStdString(browser.name));
    }
  if (ids.empty()) {
    browserToast(controller, tr("No browser allowed history access"), ToastStyle::danger);
    return;
  }
  NavigationController *navigation = navigationOf(controller);
  ToastService *toasts = registryOf(controller)->toastService();
  if (!navigation)
    return;
  // The controller is gone once execute returns: the confirmation keeps what it needs itself.
  QPointer<BrowserExtensionService> service(browsers);
  QPointer<ToastService> toastTarget(toasts);
  navigation->confirmAlert(
      tr("Clear browser history?"),
      tr("Your entire browsing history in %1 will be deleted. This cannot be undone.").arg(names.join(", ")),
      [service, toastTarget, ids] {
        if (!service)
          return;
        QList<QFuture<ipc::Result<void>>> clearing;
        for (const std::string &id : ids)
          clearing.push_back(service->clearHistory(id));
        if (!toastTarget)
          return;
        QtFuture::whenAll(clearing.begin(), clearing.end())
            .then(toastTarget.data(), [toastTarget](const QList<QFuture<ipc::Result<void>>> &done) {
              for (const QFuture<ipc::Result<void>> &each : done) {
                const ipc::Result<void> result =
                    each.isValid() && each.resultCount() > 0
                        ? each.result()
                        : ipc::Result<void>(std::unexpected(std::string("The browser did not answer")));
                if (!result) {
                  toastTarget->setToast(tr("Failed to clear history: %1").arg(QString::fromStdString(result.error())),
                                        ToastStyle::danger, {}, kBrowserToastMs);
                  return;
                }
              }
              toastTarget->setToast(tr("History cleared"), ToastStyle::success, {}, kBrowserToastMs);
            });
      });
}

ImageURL CreateShortcutFromActiveBrowserTabCommand::iconUrl() const {
  return browserCommandIcon(BuiltinIcon::Link, BuiltinIcon::Plus);
}

void CreateShortcutFromActiveBrowserTabCommand::execute(const CommandController &controller) {
  if (stopWithoutBrowser(controller))
    return;
  const BrowserExtensionService *browsers = browsersOf(controller);
  for (const BrowserExtensionService::Browser &browser : browsers->browsers())
    for (const BrowserExtensionService::BrowserTab &tab : browser.tabs)
      if (tab.active) {
        auto *form = new ShortcutFormViewHost;
        form->setInitialValues(QString::fromStdString(tab.url), QString::fromStdString(tab.title), {}, {});
        if (NavigationController *navigation = navigationOf(controller))
          navigation->pushView(form);
        else
          delete form;
        return;
      }
  browserToast(controller, tr("No active tab!"), ToastStyle::danger);
}
