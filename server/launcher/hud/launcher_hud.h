// The HUD in the launcher window's engine: its bridge, entered as the engine's singleton "Hud",
// and the HUD window, loaded into the engine at the first HUD request, since most runs go long
// without one. Without its window the bridge still follows every request; nothing is drawn.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QUrl>

class HudBridge;
class NavigationController;
class QQmlApplicationEngine;

class LauncherHud : public QObject {
  Q_OBJECT

public:
  LauncherHud(QQmlApplicationEngine &engine, NavigationController &navigation, QUrl window, QObject *parent = nullptr);

  HudBridge *bridge() const { return m_bridge; }

private:
  void loadWindow();

  QQmlApplicationEngine &m_engine;
  HudBridge *m_bridge = nullptr;
  QUrl m_window; // until the HUD window is loaded
};
