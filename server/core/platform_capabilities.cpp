#include "server/core/platform_capabilities.h"

#include "win32/win32.h"

#include <array>
#include <utility>

namespace {

// The first build of Windows 11 22H2.
constexpr unsigned long firstAcrylicBuild = 22621;

const void *globalShortcutsProbeOwner = nullptr;
GlobalShortcutsUsableProbe globalShortcutsProbe;

struct NamedFeature {
  QStringView name;
  PlatformFeature feature;
};

constexpr std::array namedFeatures{
    NamedFeature{u"layerShell", PlatformFeature::LayerShell},
    NamedFeature{u"globalShortcuts", PlatformFeature::GlobalShortcuts},
    NamedFeature{u"inputServer", PlatformFeature::InputServer},
    NamedFeature{u"iconThemeSelection", PlatformFeature::IconThemeSelection},
    NamedFeature{u"clientSideDecorations", PlatformFeature::ClientSideDecorations},
    NamedFeature{u"liquidGlass", PlatformFeature::LiquidGlass},
    NamedFeature{u"nativePanels", PlatformFeature::NativePanels},
    NamedFeature{u"windowMaterial", PlatformFeature::WindowMaterial},
    NamedFeature{u"customWindowRounding", PlatformFeature::CustomWindowRounding},
};

bool globalShortcutsUsable() { return globalShortcutsProbe && globalShortcutsProbe(); }

unsigned long runningWindowsBuild() {
  // RtlGetVersion, unlike GetVersionExW, is not capped by the compatibility manifest.
  RTL_OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  return NT_SUCCESS(RtlGetVersion(&version)) ? version.dwBuildNumber : 0;
}

} // namespace

bool acrylicSupportedForBuild(unsigned long build) { return build >= firstAcrylicBuild; }

bool isAcrylicSupported() {
  static const bool supported = acrylicSupportedForBuild(runningWindowsBuild());
  return supported;
}

void setGlobalShortcutsUsableProbe(const void *owner, GlobalShortcutsUsableProbe probe) {
  globalShortcutsProbeOwner = owner;
  globalShortcutsProbe = std::move(probe);
}

void clearGlobalShortcutsUsableProbe(const void *owner) {
  if (owner != globalShortcutsProbeOwner)
    return;
  globalShortcutsProbeOwner = nullptr;
  globalShortcutsProbe = nullptr;
}

bool isPlatformFeatureSupported(PlatformFeature feature) {
  switch (feature) {
  case PlatformFeature::GlobalShortcuts:
    return globalShortcutsUsable();
  case PlatformFeature::WindowMaterial:
    return isAcrylicSupported();
  case PlatformFeature::CustomWindowRounding:
    // With the acrylic backdrop the system rounds the window itself.
    return !isAcrylicSupported();
  case PlatformFeature::LayerShell:
  case PlatformFeature::InputServer:
  case PlatformFeature::IconThemeSelection:
  case PlatformFeature::ClientSideDecorations:
  case PlatformFeature::LiquidGlass:
  case PlatformFeature::NativePanels:
    return false;
  }
  return false;
}

PlatformBridge::PlatformBridge(QObject *parent) : QObject(parent) {}

bool PlatformBridge::supports(const QString &capability) const {
  for (const NamedFeature &entry : namedFeatures) {
    if (entry.name == capability)
      return isPlatformFeatureSupported(entry.feature);
  }
  return false;
}

bool PlatformBridge::preferItemPopup(const QString &surface) const { return surface != u"menu"; }
