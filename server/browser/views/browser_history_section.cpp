#include "server/browser/views/browser_history_section.h"

#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"

namespace {

BrowserExtensionService *historyBrowsers(ApplicationContext *context) {
  return context && context->services ? context->services->browserExtension() : nullptr;
}

ToastService *historyToasts(ApplicationContext *context) {
  return context && context->services ? context->services->toastService() : nullptr;
}

// Success and failure toasts of a history edit.
void reportHistoryEdit(ApplicationContext *context, QFuture<ipc::Result<void>> future, QString success,
                       QString failure) {
  ToastService *toasts = historyToasts(context);
  if (!toasts)
    return;
  future.then(toasts, [toasts, success, failure](const ipc::Result<void> &result) {
    if (result)
      toasts->setToast(success, ToastStyle::success, {}, 2000);
    else
      toasts->setToast(failure.arg(QString::fromStdString(result.error())), ToastStyle::danger, {}, 2000);
  });
}

} // namespace

std::unique_ptr<ActionPanelState> BrowserHistorySection::buildActionPanel(const Entry &entry) {
  std::unique_ptr<ActionPanelState> panel = browserRowPanel(entry.url, entry.title, *this);
  ActionPanelSectionState *danger = panel->addSection();
  AbstractAction *remove = danger->addAction(std::make_shared<StaticAction>(
      tr("Delete from History"), ImageURL::builtin(BuiltinIcon::Trash),
      StaticAction::Callback([entry](ApplicationContext *context) { confirmDelete(context, entry); })));
  remove->style = AbstractAction::Style::Danger;
  remove->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::DangerousRemoveAction)};
  danger->addAction(std::make_shared<StaticAction>(
      tr("Clear Browser History"), ImageURL::builtin(BuiltinIcon::Trash),
      StaticAction::Callback([id = entry.browserId](ApplicationContext *context) { confirmClear(context, id); })))
      ->style = AbstractAction::Style::Danger;
  return panel;
}

void BrowserHistorySection::confirmDelete(ApplicationContext *context, const Entry &entry) {
  NavigationController *navigation = context ? context->navigation : nullptr;
  if (!navigation)
    return;
  navigation->confirmAlert(
      tr("Delete from history?"),
      tr("Every visit to %1 will be removed from your browser history. This cannot be undone.")
          .arg(QString::fromStdString(entry.url)),
      [context, entry] {
        if (BrowserExtensionService *browsers = historyBrowsers(context))
          reportHistoryEdit(context, browsers->removeHistoryUrl(entry), tr("Deleted from history"),
                            tr("Failed to delete from history: %1"));
      });
}

void BrowserHistorySection::confirmClear(ApplicationContext *context, const std::string &browserId) {
  BrowserExtensionService *browsers = historyBrowsers(context);
  const BrowserExtensionService::Browser *browser = browsers ? browsers->browser(browserId) : nullptr;
  if (!browser) {
    if (ToastService *toasts = historyToasts(context))
      toasts->setToast(tr("Browser is no longer connected"), ToastStyle::danger, {}, 2000);
    return;
  }
  NavigationController *navigation = context ? context->navigation : nullptr;
  if (!navigation)
    return;
  const QString name = QString::fromStdString(browser->name);
  navigation->confirmAlert(
      tr("Clear all %1 history?").arg(name),
      tr("Your entire browsing history in %1 will be deleted. This cannot be undone.").arg(name),
      [context, browserId] {
        if (BrowserExtensionService *current = historyBrowsers(context))
          reportHistoryEdit(context, current->clearHistory(browserId), tr("History cleared"),
                            tr("Failed to clear history: %1"));
      });
}
