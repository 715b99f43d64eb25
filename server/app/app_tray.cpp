#include "server/app/app_tray.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/desktop/tray_service.h"
#include "server/platform/windows/tray_service_windows.h"
#include "server/updates/update_service.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

#include "build_info.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

// The pages the tray's links open, settings of the build.
QUrl trayLinkAddress(TrayService::Link link) {
  switch (link) {
  case TrayService::Link::Sponsor:
    return QUrl(QString::fromUtf8(build_info::sponsorUrl));
  case TrayService::Link::Discord:
    return QUrl(QString::fromUtf8(build_info::communityUrl));
  case TrayService::Link::Follow:
    return QUrl(QString::fromUtf8(build_info::followUrl));
  }
  return {};
}

// The version text the tray shows: the version and, in brackets, the commit.
QString trayVersionText() {
  return QStringLiteral("%1 [%2]").arg(QLatin1StringView(build_info::version), QLatin1StringView(build_info::commit));
}

} // namespace

std::unique_ptr<TrayService> createTray(ServiceRegistry &registry, ApplicationContext &context) {
  std::unique_ptr<TrayService> made = createTrayService();
  TrayService *tray = made.get();
  tray->setVersion(trayVersionText());
  NavigationController *navigation = context.navigation;
  UpdateService *updates = registry.updateService();
  tray->setUpdatesEnabled(updates && updates->isEnabled());
  if (updates) {
    // A known update is shown in the root search; otherwise the entry asks for a check.
    QObject::connect(tray, &TrayService::checkForUpdatesRequested, updates, [updates, navigation] {
      if (!updates->availableUpdate()) {
        updates->checkForUpdates();
        return;
      }
      navigation->popToRoot(true);
      navigation->showWindow();
    });
    QObject::connect(updates, &UpdateService::updateChanged, tray, [updates, tray] {
      tray->setAvailableUpdate(updates->availableUpdate() ? updates->availableUpdate()->tag : QString());
    });
  }
  QObject::connect(tray, &TrayService::toggleRequested, navigation, [navigation] { navigation->toggleWindow(); });
  SettingsController *settings = context.settings;
  QObject::connect(tray, &TrayService::openSettingsRequested, settings, [settings](const QString &tab) {
    if (tab.isEmpty())
      settings->ensureWindow();
    else
      settings->openPage(tab);
  });
  QObject::connect(tray, &TrayService::quitRequested, tray, [] { QCoreApplication::quit(); });
  AppService *apps = registry.appService();
  QObject::connect(tray, &TrayService::openLinkRequested, tray,
                   [apps](TrayService::Link link) { apps->openUrl(trayLinkAddress(link)); });
  return made;
}
