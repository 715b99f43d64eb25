// The QML singleton "Config": the window look and a few behaviour switches, made ready for QML
// from the configuration. Every window's engine has its own instance (looked up in
// qmlSingletonInstances): the launcher window's follows the configured translucency, the chat,
// settings and onboarding windows get an opaque one whose opacities are always 1. Every value is
// computed from the current configuration when read; changed() tells QML to read again.
// GUI thread only.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

namespace config {
class Manager;
struct ConfigValue;
struct LauncherWindowConfig;
} // namespace config

// What the system offers for the window materials.
struct WindowMaterialSupport {
  bool acrylic = false;
  bool liquidGlass = false;

  // This system's answers: acrylic as the platform reports it (asked once per process); liquid
  // glass never exists on Windows.
  static WindowMaterialSupport ofThisSystem();
};

// The material the launcher window gets: the configured one, or for "auto" the best the system
// offers ("none" while blur is switched off).
QString resolvedWindowMaterial(const config::LauncherWindowConfig &window, WindowMaterialSupport support);
// The configured opacity, else the one that suits the resolved material (1 for an opaque one).
float effectiveWindowOpacity(const config::LauncherWindowConfig &window, WindowMaterialSupport support);

class ConfigBridge : public QObject {
  Q_OBJECT
  Q_PROPERTY(double windowOpacity READ windowOpacity NOTIFY changed)
  Q_PROPERTY(double popupOpacity READ popupOpacity NOTIFY changed)
  Q_PROPERTY(double surfaceOpacity READ surfaceOpacity NOTIFY changed)
  Q_PROPERTY(double popupSurfaceOpacity READ popupSurfaceOpacity NOTIFY changed)
  Q_PROPERTY(int borderWidth READ borderWidth NOTIFY changed)
  Q_PROPERTY(int borderRounding READ borderRounding NOTIFY changed)
  Q_PROPERTY(int shadowSize READ shadowSize NOTIFY changed)
  Q_PROPERTY(int windowWidth READ windowWidth NOTIFY changed)
  Q_PROPERTY(int windowHeight READ windowHeight NOTIFY changed)
  Q_PROPERTY(bool emacsMode READ emacsMode NOTIFY changed)
  Q_PROPERTY(bool considerPreedit READ considerPreedit NOTIFY changed)
  Q_PROPERTY(bool activateOnSingleClick READ activateOnSingleClick NOTIFY changed)
  Q_PROPERTY(bool blurEnabled READ blurEnabled NOTIFY changed)
  Q_PROPERTY(bool floatingStatusBar READ floatingStatusBar NOTIFY changed)
  Q_PROPERTY(QString windowMaterial READ windowMaterial NOTIFY changed)
  Q_PROPERTY(QString popupMaterial READ popupMaterial NOTIFY changed)

public:
  // Follows `manager`'s configChanged from now on; the system's material support.
  ConfigBridge(config::Manager &manager, bool opaque, QObject *parent = nullptr);
  ConfigBridge(config::Manager &manager, bool opaque, WindowMaterialSupport support, QObject *parent = nullptr);

  // True for the chat, settings and onboarding windows: every opacity is 1.
  bool opaque() const { return m_opaque; }
  // For tests that need another system's answers; every property may change.
  void setSupport(WindowMaterialSupport support) {
    m_support = support;
    emit changed();
  }

  double windowOpacity() const;
  double popupOpacity() const;
  // c + 0.65 × (1 − c)² of the window opacity c: surfaces stay more solid than the window.
  double surfaceOpacity() const;
  double popupSurfaceOpacity() const;
  // 0 when client-side decorations are off.
  int borderWidth() const;
  int borderRounding() const;
  // 0 when client-side decorations are off.
  int shadowSize() const;
  int windowWidth() const;
  int windowHeight() const;
  bool emacsMode() const;
  bool considerPreedit() const;
  bool activateOnSingleClick() const;
  bool blurEnabled() const;
  bool floatingStatusBar() const;
  QString windowMaterial() const;
  QString popupMaterial() const { return windowMaterial(); }

  // `color`'s red, green and blue with `alpha` in place of its own alpha (not multiplied by it).
  // An alpha outside 0 to 1 is brought into it.
  Q_INVOKABLE QColor withAlpha(const QColor &color, double alpha) const;

signals:
  // The configuration changed: every property may have a new value.
  void changed();

private:
  // The manager's configuration; the record defaults once the manager is gone.
  const config::ConfigValue &value() const;
  // The opacities of the resolved material, as if the instance were translucent.
  float resolvedWindowOpacity() const;
  float resolvedPopupOpacity() const;

  QPointer<config::Manager> m_manager;
  bool m_opaque;
  WindowMaterialSupport m_support;
};

// Registers "Config" as a singleton of the module "Orvanta" 1.0. An engine gets the bridge
// entered for it in qmlSingletonInstances, owned by the program; an engine without one gets none.
void registerConfigQmlTypes();

// Registers "Platform" (the platform's answers, PlatformBridge) as a singleton of the module
// "Orvanta" 1.0, one per engine; the server and the QML test runner both call it.
void registerPlatformQmlType();

// Registers "FileChooser" as a singleton of the module "Orvanta" 1.0: the file chooser service of
// the registry entered for the engine in qmlSingletonInstances (its window's), owned by that
// registry; an engine without one gets none.
void registerFileChooserQmlType();
