// The HUD in the launcher window's engine; see the header.
#include "server/launcher/hud/launcher_hud.h"

#include "server/core/qml_singleton_instances.h"
#include "server/launcher/hud/hud_bridge.h"
#include "server/views/navigation_controller.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcLauncherWindow)

LauncherHud::LauncherHud(QQmlApplicationEngine &engine, NavigationController &navigation, QUrl window,
                         QObject *parent)
    : QObject(parent), m_engine(engine), m_bridge(new HudBridge(this)), m_window(std::move(window)) {
  qmlSingletonInstances().insert(&m_engine, m_bridge);
  // The window is loaded before the bridge hears of the request, so that the bridge shows the
  // window it has just registered.
  connect(&navigation, &NavigationController::showHudRequested, this, &LauncherHud::loadWindow);
  connect(&navigation, &NavigationController::dictationHudRequested, this, &LauncherHud::loadWindow);
  connect(&navigation, &NavigationController::showHudRequested, m_bridge, &HudBridge::show);
  connect(&navigation, &NavigationController::dictationHudRequested, m_bridge, &HudBridge::showDictation);
}

void LauncherHud::loadWindow() {
  const QUrl source = std::exchange(m_window, QUrl());
  if (source.isEmpty())
    return;
  const QString file =
      source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path() : source.toLocalFile();
  if (!QFileInfo::exists(file)) {
    qCInfo(lcLauncherWindow).noquote() << "Launcher: no HUD window component at" << source.toString();
    return;
  }
  m_engine.load(source);
}
