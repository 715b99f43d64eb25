// What the platform offers the user interface: one question per feature, answered the same way
// for the services and models (isPlatformFeatureSupported) and for QML by capability name
// (PlatformBridge, the "Platform" singleton). Most features exist only on other desktops and are
// never offered here; the answers are the Windows answers. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

enum class PlatformFeature {
  LayerShell,
  GlobalShortcuts,
  InputServer,
  IconThemeSelection,
  ClientSideDecorations,
  LiquidGlass,
  NativePanels,
  WindowMaterial,
  CustomWindowRounding,
};

// False for a value outside the enumeration.
bool isPlatformFeatureSupported(PlatformFeature feature);

// True on Windows 11 22H2 or later, where the acrylic backdrop works. Asked of the system once
// per process; later calls repeat the first answer.
bool isAcrylicSupported();
// The rule behind isAcrylicSupported for a given Windows build number, without the cache.
bool acrylicSupportedForBuild(unsigned long build);

// Global shortcuts are usable when the global shortcut service's backend says it can bind keys.
// The service installs its probe while it exists (the one made last answers); without a probe, or
// with an empty one, global shortcuts count as unsupported.
using GlobalShortcutsUsableProbe = std::function<bool()>;
void setGlobalShortcutsUsableProbe(const void *owner, GlobalShortcutsUsableProbe probe);
// Takes `owner`'s probe away; the probe of a later owner stays.
void clearGlobalShortcutsUsableProbe(const void *owner);

class PlatformBridge : public QObject {
  Q_OBJECT

public:
  explicit PlatformBridge(QObject *parent = nullptr);

  // By exact, case-sensitive capability name ("globalShortcuts", "windowMaterial", ...); an
  // unknown name is unsupported.
  Q_INVOKABLE bool supports(const QString &capability) const;
  // Whether a popup on this surface should be an item inside the window rather than a window of
  // its own: menus become native menus, every other surface stays in the window.
  Q_INVOKABLE bool preferItemPopup(const QString &surface) const;
};
