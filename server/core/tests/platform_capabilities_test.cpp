/*
 * Checks which desktop features are reported as supported, asking both by name through the bridge
 * and by enum value, on a simulated Windows desktop. Global shortcuts are answered by a shared
 * probe that a service installs under its own address, so one test makes and destroys services in
 * a chosen order. The window answers last as long as the process, so each Windows build is tried
 * in a child process that prints its findings for the parent to match.
 */
#include "server/core/platform_capabilities.h"

#include "win32/simulated_desktop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The real service lives in a folder above this one and installs its probe as it is made; here two
// stand-ins of it do.
struct ShortcutService {
  bool backendUsable = false;
  // The probe captures this, so it must not outlive the service. The same address serves as the
  // owner key, and the destructor passes it again to withdraw the probe.
  void install() { setGlobalShortcutsUsableProbe(this, [this] { return backendUsable; }); }
  ~ShortcutService() { clearGlobalShortcutsUsableProbe(this); }
};

class PlatformCapabilities : public testing::Test {
protected:
  // The simulated desktop is one object for the whole process; without the reset, a change made in
  // one test would carry over into the next.
  void TearDown() override { win32sim::SimulatedDesktop::instance().reset(); }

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
  EXPECT_FALSE(bridge.supports("globalShortcuts")) << "no service";
  auto first = std::make_unique<ShortcutService>();
  first->install();
  EXPECT_FALSE(bridge.supports("globalShortcuts")) << "backend not usable";
  // The probe reads the flag at the time of the question, so the answer changes without a second
  // install().
  first->backendUsable = true;
  EXPECT_TRUE(bridge.supports("globalShortcuts"));
  EXPECT_TRUE(isPlatformFeatureSupported(PlatformFeature::GlobalShortcuts));

  // The one made last answers; the end of an earlier one leaves it in place.
  auto later = std::make_unique<ShortcutService>();
  later->install();
  EXPECT_FALSE(bridge.supports("globalShortcuts")) << "the later one's backend is not usable";
  // The first service's destructor clears with its own address, which no longer matches the
  // installed probe's owner. The later probe stays and answers true once its flag is set.
  first.reset();
  later->backendUsable = true;
  EXPECT_TRUE(bridge.supports("globalShortcuts"));
  later.reset();
  EXPECT_FALSE(bridge.supports("globalShortcuts")) << "the last one went: nothing can tell";

  setGlobalShortcutsUsableProbe(nullptr, {});
  EXPECT_FALSE(bridge.supports("globalShortcuts")) << "an empty probe";
}

TEST_F(PlatformCapabilities, NamesMatchExactly) {
  ShortcutService service{.backendUsable = true};
  service.install();
  ASSERT_TRUE(bridge.supports("globalShortcuts"));
  // Names that are not recognised give false, so two different answers prove that at least one of
  // these names is known. Otherwise the misspellings below could pass for the wrong reason.
  ASSERT_NE(bridge.supports("windowMaterial"), bridge.supports("customWindowRounding"));
  for (const char *name : {"GlobalShortcuts", "globalshortcuts", "globalShortcuts ", " globalShortcuts",
                           "WindowMaterial", "windowmaterial", "CustomWindowRounding", "", "unknown"})
    EXPECT_FALSE(bridge.supports(name)) << '"' << name << '"';
}

// Just the exact string "menu" gets false; an empty name, another case or a trailing space falls
// on the true side.
TEST_F(PlatformCapabilities, OnlyMenusPreferAWindowOfTheirOwn) {
  EXPECT_FALSE(bridge.preferItemPopup("menu"));
  for (const char *surface : {"", "tooltip", "popover", "Menu", "menu ", "menubar"})
    EXPECT_TRUE(bridge.preferItemPopup(surface)) << '"' << surface << '"';
}

TEST(PlatformAcrylicBackdrop, ArrivesWithWindows11Version22H2) {
  // The rows 22620 and 22621 sit on either side of the limit, so an off-by-one in the comparison
  // fails here.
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
  // The build has to be set before the first question, because that question fixes the answer for
  // this process.
  win32sim::SimulatedDesktop::instance().setWindowsBuild(build);
  PlatformBridge bridge;
  const bool material = isPlatformFeatureSupported(PlatformFeature::WindowMaterial);
  const bool rounding = isPlatformFeatureSupported(PlatformFeature::CustomWindowRounding);
  const bool bridgeAgrees =
      bridge.supports("windowMaterial") == material && bridge.supports("customWindowRounding") == rounding;
  // A later change of the system is not seen again.
  win32sim::SimulatedDesktop::instance().setWindowsBuild(build >= 22621 ? 19045 : 26100);
  // With build 22621 material is true and the desktop then claims 19045, for which a fresh look
  // would say false; still getting true shows that the first answer was kept.
  const bool cached = isAcrylicSupported() == material;
  // EXPECT_EXIT matches its pattern against the child's stderr, so the findings go there and not
  // to stdout.
  std::fprintf(stderr, "material=%d rounding=%d bridge=%d cached=%d\n", material, rounding, bridgeAgrees, cached);
  std::fflush(stderr);
  // Leaves without running static destructors or exit handlers, so the exit code is 0 whatever
  // teardown would do.
  std::_Exit(0);
}

TEST(PlatformCapabilitiesPerProcess, WindowMaterialFollowsTheWindowsBuild) {
  // The "threadsafe" style is what starts the test program afresh for each child. GoogleTest
  // restores its flags after the test, so others keep their style.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(reportWindowAnswers(19045), testing::ExitedWithCode(0), "material=0 rounding=1 bridge=1 cached=1")
      << "Windows 10 22H2";
  EXPECT_EXIT(reportWindowAnswers(22000), testing::ExitedWithCode(0), "material=0 rounding=1 bridge=1 cached=1")
      << "Windows 11 21H2";
  EXPECT_EXIT(reportWindowAnswers(22621), testing::ExitedWithCode(0), "material=1 rounding=0 bridge=1 cached=1")
      << "Windows 11 22H2";
}

} // namespace
