#include "server/core/platform_capabilities.h"

#include "server/core/service_registry.h"
#include "win32/simulated_desktop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The real service lives in a folder above this one; the registry only needs a complete type to
// own one, and the probe decides what "usable" means.
class GlobalShortcutService {
public:
  bool backendUsable = false;
};

namespace {

class PlatformCapabilities : public testing::Test {
protected:
  void TearDown() override {
    setGlobalShortcutsUsableProbe(nullptr);
    win32sim::SimulatedDesktop::instance().reset();
  }

  static void installProbe() {
    setGlobalShortcutsUsableProbe([](GlobalShortcutService &service) { return service.backendUsable; });
  }

  PlatformBridge bridge;
};

TEST_F(PlatformCapabilities, FeaturesOfOtherDesktopsAreNeverSupported) {
  for (const char *name :
       {"layerShell", "inputServer", "iconThemeSelection", "clientSideDecorations", "liquidGlass", "nativePanels"})
    EXPECT_FALSE(bridge.supports(name)) << name;
  for (PlatformFeature feature :
       {PlatformFeature::LayerShell, PlatformFeature::InputServer, PlatformFeature::IconThemeSelection,
        PlatformFeature::ClientSideDecorations, PlatformFeature::LiquidGlass, PlatformFeature::NativePanels})
    EXPECT_FALSE(isPlatformFeatureSupported(feature)) << int(feature);
  EXPECT_FALSE(isPlatformFeatureSupported(static_cast<PlatformFeature>(42)));
}

TEST_F(PlatformCapabilities, GlobalShortcutsNeedTheServiceAndAUsableBackend) {
  ServiceRegistry registry;
  installProbe();
  EXPECT_FALSE(bridge.supports("globalShortcuts")) << "no service in the registry";

  auto owned = std::make_unique<GlobalShortcutService>();
  GlobalShortcutService *service = owned.get();
  registry.setGlobalShortcuts(std::move(owned));
  EXPECT_FALSE(bridge.supports("globalShortcuts")) << "backend not usable";

  service->backendUsable = true;
  EXPECT_TRUE(bridge.supports("globalShortcuts"));
  EXPECT_TRUE(isPlatformFeatureSupported(PlatformFeature::GlobalShortcuts));

  setGlobalShortcutsUsableProbe(nullptr);
  EXPECT_FALSE(bridge.supports("globalShortcuts")) << "no probe installed: nothing can tell";
}

TEST_F(PlatformCapabilities, NamesMatchExactly) {
  ServiceRegistry registry;
  registry.setGlobalShortcuts(std::make_unique<GlobalShortcutService>(GlobalShortcutService{true}));
  installProbe();
  ASSERT_TRUE(bridge.supports("globalShortcuts"));
  ASSERT_NE(bridge.supports("windowMaterial"), bridge.supports("customWindowRounding"));
  for (const char *name : {"GlobalShortcuts", "globalshortcuts", "globalShortcuts ", " globalShortcuts",
                           "WindowMaterial", "windowmaterial", "CustomWindowRounding", "", "unknown"})
    EXPECT_FALSE(bridge.supports(name)) << '"' << name << '"';
}

TEST_F(PlatformCapabilities, OnlyMenusPreferAWindowOfTheirOwn) {
  EXPECT_FALSE(bridge.preferItemPopup("menu"));
  for (const char *surface : {"", "tooltip", "popover", "Menu", "menu ", "menubar"})
    EXPECT_TRUE(bridge.preferItemPopup(surface)) << '"' << surface << '"';
}

TEST(PlatformAcrylicBackdrop, ArrivesWithWindows11Version22H2) {
  const struct {
    unsigned long build;
    bool supported;
  } cases[] = {
      {0, false}, {19045, false}, {22000, false}, {22620, false}, {22621, true}, {22631, true}, {26100, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(acrylicSupportedForBuild(c.build), c.supported) << c.build;
}

// The answer is taken once per process, so each Windows version is asked in a process of its own
// (re-executed, not forked, so no earlier answer is inherited). The child prints what it saw.
[[noreturn]] void reportWindowAnswers(unsigned build) {
  win32sim::SimulatedDesktop::instance().setWindowsBuild(build);
  PlatformBridge bridge;
  const bool material = isPlatformFeatureSupported(PlatformFeature::WindowMaterial);
  const bool rounding = isPlatformFeatureSupported(PlatformFeature::CustomWindowRounding);
  const bool bridgeAgrees =
      bridge.supports("windowMaterial") == material && bridge.supports("customWindowRounding") == rounding;
  // A later change of the system is not seen again.
  win32sim::SimulatedDesktop::instance().setWindowsBuild(build >= 22621 ? 19045 : 26100);
  const bool cached = isAcrylicSupported() == material;
  std::fprintf(stderr, "material=%d rounding=%d bridge=%d cached=%d\n", material, rounding, bridgeAgrees, cached);
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(PlatformCapabilitiesPerProcess, WindowMaterialFollowsTheWindowsBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(reportWindowAnswers(19045), testing::ExitedWithCode(0), "material=0 rounding=1 bridge=1 cached=1")
      << "Windows 10 22H2";
  EXPECT_EXIT(reportWindowAnswers(22000), testing::ExitedWithCode(0), "material=0 rounding=1 bridge=1 cached=1")
      << "Windows 11 21H2";
  EXPECT_EXIT(reportWindowAnswers(22621), testing::ExitedWithCode(0), "material=1 rounding=0 bridge=1 cached=1")
      << "Windows 11 22H2";
}

} // namespace
