/*
 * Backs views whose rows depend on a browser permission. updateAccess() turns the service's
 * browser list into `m_access`, and the empty page's title, description, icon and panel are all
 * derived from that one value. Views must have updateAccess() called when the browsers change,
 * since nothing here subscribes to the service. The host also owns the detail setting, which it
 * shares with the rows and keeps in the command's storage.
 */
#include "server/browser/views/browser_access_view_host.h"

#include "server/commands/command_controller.h"
#include "server/core/application_context.h"
#include "server/core/local_storage_scope.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

#include <QJsonValue>
#include <QPointer>

#include <utility>

namespace {

const QString kDetailKey = QStringLiteral("showDetail");

} // namespace

BrowserAccessViewHost::BrowserAccessViewHost(std::string permission, EmptyPage page)
    : m_permission(std::move(permission)), m_page(std::move(page)) {}

// Gives null without a context or its services, so each caller checks the result before use.
BrowserExtensionService *BrowserAccessViewHost::service() const {
  const ApplicationContext *application = context();
  return application && application->services ? application->services->browserExtension() : nullptr;
}

void BrowserAccessViewHost::attachRows(SectionSource &rows, BrowserRowDetailSwitch &detail) {
  listModel()->addSource(&rows);
  if (const CommandController *controller = commandController()) {
    const QJsonValue stored = controller->storage().getItem(kDetailKey);
    // A missing value, or one that is not a bool, leaves the detail hidden.
    m_showDetail = stored.isBool() && stored.toBool();
  }
  m_detail = &detail;
  // The rows get the stored state together with the handler, so they start out in step with the
  // host.
  m_detail->detailShown = m_showDetail;
  m_detail->detailToggleHandler = [this] { toggleDetail(); };
}

// The view receives the host object itself. The cast is needed because the method is const while
// the variant holds a plain QObject pointer.
QVariantMap BrowserAccessViewHost::qmlProperties() const {
  return {{QStringLiteral("host"),
           QVariant::fromValue(static_cast<QObject *>(const_cast<BrowserAccessViewHost *>(this)))}};
}

QString BrowserAccessViewHost::emptyTitle() const {
  switch (m_access) {
  case BrowserAccess::AccessNeeded:
    return m_page.accessNeededTitle;
  case BrowserAccess::UpdateNeeded:
    return tr("Browser extension update needed");
  case BrowserAccess::NoBrowser:
    return tr("No browser connected");
  // Ready has no empty page, so it yields an empty text.
  default:
    return {};
  }
}

QString BrowserAccessViewHost::emptyDescription() const {
  switch (m_access) {
  case BrowserAccess::AccessNeeded:
    return m_page.accessNeededDescription;
  case BrowserAccess::UpdateNeeded:
    return m_page.updateNeededDescription;
  case BrowserAccess::NoBrowser:
    return tr("You need to connect at least one browser to Orvanta using the browser extension in order to use "
              "this command.");
  default:
    return {};
  }
}

ImageURL BrowserAccessViewHost::emptyIcon() const {
  switch (m_access) {
  case BrowserAccess::AccessNeeded:
    return ImageURL::builtin(BuiltinIcon::Lock).setFill(ColorLike(ThemeColorRole::AccentOrange));
  case BrowserAccess::UpdateNeeded:
    return ImageURL::builtin(m_page.updateNeededIcon).setFill(ColorLike(ThemeColorRole::AccentOrange));
  case BrowserAccess::NoBrowser:
    return ImageURL::builtin(BuiltinIcon::Link).setFill(ColorLike(ThemeColorRole::AccentRed));
  default:
    return {};
  }
}

QString BrowserAccessViewHost::emptyIconSource() const {
  const ImageURL icon = emptyIcon();
  // In the Ready state the icon is invalid and becomes an empty string.
  return icon.isValid() ? icon.toString() : QString();
}

std::unique_ptr<ActionPanelState> BrowserAccessViewHost::emptyActionPanel() {
  const BrowserExtensionService *browsers = service();
  if (!browsers)
    return nullptr;
  // The panel may outlive this host, so its actions hold a guarded pointer and do nothing once the
  // host is gone. The %1 is filled with each browser's name.
  return browserAccessPanel(m_access, browsers->browsers(), m_permission, tr("Allow in %1"),
                            tr("Open documentation"), [self = QPointer(this)](const std::string &id) {
                              if (self)
                                self->requestAccess(id);
                            });
}

void BrowserAccessViewHost::updateAccess() {
  const BrowserExtensionService *browsers = service();
  // A missing service is treated like an empty browser list.
  const BrowserAccess access =
      browsers ? browserAccess(browsers->browsers(), m_permission) : BrowserAccess::NoBrowser;
  if (access == m_access)
    return;
  m_access = access;
  emit accessChanged();
}

void BrowserAccessViewHost::toggleDetail() {
  // The new value reaches the shared switch before the selection is reapplied, so anything rebuilt
  // by that step reads the new state.
  m_showDetail = !m_showDetail;
  if (m_detail)
    m_detail->detailShown = m_showDetail;
  if (const CommandController *controller = commandController())
    controller->storage().setItem(kDetailKey, m_showDetail);
  listModel()->reapplySelection();
  emit detailChanged();
}

void BrowserAccessViewHost::requestAccess(const std::string &browserId) {
  BrowserExtensionService *browsers = service();
  ApplicationContext *application = context();
  if (!browsers || !application || !application->navigation)
    return;
  NavigationController *navigation = application->navigation;
  ToastService *toasts = application->services ? application->services->toastService() : nullptr;
  // The answer can arrive after this host is gone, so the continuation captures the navigation and
  // toast pointers instead of the host. With `navigation` as its context, it runs in that object's
  // thread and is dropped if the object is destroyed first.
  browsers->requestPermission(browserId, m_permission)
      .then(navigation, [navigation, toasts](const ipc::Result<void> &result) {
        if (result)
          navigation->showHud(tr("Check your browser to allow access"));
        else if (toasts)
          toasts->setToast(tr("Failed to request access: %1").arg(QString::fromStdString(result.error())),
                           ToastStyle::danger, {}, 2000);
      });
}
