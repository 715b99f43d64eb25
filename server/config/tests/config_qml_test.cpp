// The "Config" singleton over a configuration manager on a private user file: the resolved
// material and its opacities and rounding, the decoration sizes and switches, the following of
// configuration changes, and the per-engine lookup through qmlSingletonInstances.
#include "server/config/config_qml.h"

#include "server/config/config_manager.h"
#include "server/core/qml_singleton_instances.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Opacities are single-precision values handed over as doubles.
constexpr double kTolerance = 1e-6;

// No test combines both kinds of support. kLiquidGlass leaves acrylic off, so its cases expect the
// configured rounding, 10 by default, and not the 8 expected under acrylic.
constexpr WindowMaterialSupport kAcrylic{.acrylic = true, .liquidGlass = false};
constexpr WindowMaterialSupport kNoAcrylic{.acrylic = false, .liquidGlass = false};
constexpr WindowMaterialSupport kLiquidGlass{.acrylic = false, .liquidGlass = true};

// GoogleTest builds a new fixture object for each test, so the temporary profile and the saved
// environment value are not shared between tests.
class ConfigQml : public testing::Test {
protected:
  // The variable is process-wide, so a value inherited from the shell that runs the tests would
  // otherwise still be set while they run. It is unset here and put back in TearDown.
  void SetUp() override {
    if (qEnvironmentVariableIsSet("ORVANTA_OVERRIDES"))
      m_savedOverrides = qgetenv("ORVANTA_OVERRIDES");
    qunsetenv("ORVANTA_OVERRIDES");
  }
  // An empty optional means the variable was not set beforehand. It then stays unset, since no
  // test here sets it.
  void TearDown() override {
    if (m_savedOverrides)
      qputenv("ORVANTA_OVERRIDES", *m_savedOverrides);
  }

  fs::path userFile() const { return fs::path(m_profile.root().toStdString()) / "config" / "settings.json"; }

  // A manager over the default resource and a user file holding `userJson`.
  std::unique_ptr<config::Manager> managerWith(const std::string &userJson) {
    // The file is written before the manager is constructed on it. A second call in the same test
    // replaces the content at the same path, so the cases in a loop run one after another, each
    // with its own manager.
    testsupport::writeFile(userFile(), userJson);
    return std::make_unique<config::Manager>(userFile());
  }

  testsupport::TempProfile m_profile;
  std::optional<QByteArray> m_savedOverrides;
};

// A set material is kept whatever the support; otherwise liquid glass comes before acrylic blur,
// and disabled blur gives "none". Unset window opacity is 0.9 for blur, 0.6 for liquid glass and 1
// for the rest. Popups share the window's opacity except under liquid glass, where they stay at
// 0.2 even if the window is set to 0.8. An opaque bridge reports 1 for all four opacities but
// keeps its material and blur flag.
TEST_F(ConfigQml, ResolvesMaterialOpacitiesAndRounding) {
  // Rows are filled by position, so the order of the members matters: the four doubles would swap
  // without a compile error.
  struct Case {
    const char *name;
    std::string userJson;
    WindowMaterialSupport support;
    bool opaque;
    const char *material;
    bool blurEnabled;
    double window, surface, popup, popupSurface;
    int rounding;
  };
  // Without acrylic the rounding is launcher_window.rounding, else the decorations' (10 by default).
  const Case cases[] = {
      {"defaults, acrylic", "{}", kAcrylic, false, "blur", true, 0.9, 0.9065, 0.9, 0.9065, 8},
      {"defaults, no acrylic", "{}", kNoAcrylic, false, "none", false, 1, 1, 1, 1, 10},
      {"window rounding, no acrylic", R"({"launcher_window":{"rounding":4,"client_side_decorations":{"rounding":6}}})",
       kNoAcrylic, false, "none", false, 1, 1, 1, 1, 4},
      {"decoration rounding, no acrylic", R"({"launcher_window":{"client_side_decorations":{"rounding":6}}})",
       kNoAcrylic, false, "none", false, 1, 1, 1, 1, 6},
      {"window rounding, acrylic", R"({"launcher_window":{"rounding":4}})", kAcrylic, false, "blur", true, 0.9, 0.9065,
       0.9, 0.9065, 8},
      {"blur disabled, auto", R"({"launcher_window":{"blur":{"enabled":false}}})", kAcrylic, false, "none", false, 1,
       1, 1, 1, 8},
      {"liquid glass set", R"({"launcher_window":{"material":"liquid_glass"}})", kNoAcrylic, false, "liquid_glass",
       true, 0.6, 0.704, 0.2, 0.616, 10},
      {"liquid glass with opacity", R"({"launcher_window":{"material":"liquid_glass","opacity":0.8}})", kNoAcrylic,
       false, "liquid_glass", true, 0.8, 0.826, 0.2, 0.616, 10},
      {"opacity 0.5, blur", R"({"launcher_window":{"material":"blur","opacity":0.5}})", kNoAcrylic, false, "blur",
       true, 0.5, 0.6625, 0.5, 0.6625, 10},
      {"opacity over none", R"({"launcher_window":{"material":"none","opacity":0.7}})", kAcrylic, false, "none", false,
       0.7, 0.7585, 0.7, 0.7585, 8},
      {"unknown material kept", R"({"launcher_window":{"material":"mica"}})", kAcrylic, false, "mica", true, 1, 1, 1,
       1, 8},
      {"auto, liquid glass offered", "{}", kLiquidGlass, false, "liquid_glass", true, 0.6, 0.704, 0.2, 0.616, 10},
      {"auto, liquid glass offered, blur disabled", R"({"launcher_window":{"blur":{"enabled":false}}})", kLiquidGlass,
       false, "none", false, 1, 1, 1, 1, 10},
      {"opaque, defaults, acrylic", "{}", kAcrylic, true, "blur", true, 1, 1, 1, 1, 8},
      {"opaque, liquid glass with opacity", R"({"launcher_window":{"material":"liquid_glass","opacity":0.5}})",
       kNoAcrylic, true, "liquid_glass", true, 1, 1, 1, 1, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto manager = managerWith(c.userJson);
    // The bridge is declared after its manager and so is destroyed first at the end of each pass.
    const ConfigBridge bridge(*manager, c.opaque, c.support);
    EXPECT_EQ(bridge.windowMaterial(), QLatin1String(c.material));
    EXPECT_EQ(bridge.popupMaterial(), QLatin1String(c.material));
    // The flag follows the resolved material, not the platform support: it is false for "none"
    // even with acrylic, and true for the unknown "mica".
    EXPECT_EQ(bridge.blurEnabled(), c.blurEnabled);
    EXPECT_NEAR(bridge.windowOpacity(), c.window, kTolerance);
    // The expected surface values fit w + 0.65 * (1 - w)^2, where w is the matching window or
    // popup opacity. For w = 0.6 this is 0.6 + 0.65 * 0.16 = 0.704, and for a popup at 0.2 it is
    // 0.2 + 0.65 * 0.64 = 0.616. At w = 1 the surface is 1 too.
    EXPECT_NEAR(bridge.surfaceOpacity(), c.surface, kTolerance);
    EXPECT_NEAR(bridge.popupOpacity(), c.popup, kTolerance);
    EXPECT_NEAR(bridge.popupSurfaceOpacity(), c.popupSurface, kTolerance);
    // With acrylic the result is 8 even when launcher_window.rounding is 4.
    EXPECT_EQ(bridge.borderRounding(), c.rounding);
  }
}

// The comparison is case-sensitive, so "Emacs" does not switch the mode on.
TEST_F(ConfigQml, EmacsModeOnlyForTheExactSchemeName) {
  const struct {
    const char *keybinding;
    bool emacs;
  } cases[] = {{"emacs", true}, {"vim", false}, {"default", false}, {"Emacs", false}, {"", false}};
  for (const auto &c : cases) {
    // The name is pasted into the JSON without escaping, so a new case must not contain quotes or
    // backslashes.
    const auto manager = managerWith(std::string(R"({"keybinding":")") + c.keybinding + "\"}");
    EXPECT_EQ(ConfigBridge(*manager, false, kAcrylic).emacsMode(), c.emacs) << c.keybinding;
  }
}

TEST_F(ConfigQml, DecorationsSizesAndSwitches) {
  {
    // The resource's decorations: a 1 px border (the record's 3 is overridden) and a 12 px shadow.
    const auto manager = managerWith("{}");
    const ConfigBridge bridge(*manager, false, kNoAcrylic);
    EXPECT_EQ(bridge.borderWidth(), 1);
    EXPECT_EQ(bridge.shadowSize(), 12);
    EXPECT_EQ(bridge.windowWidth(), 770);
    EXPECT_EQ(bridge.windowHeight(), 480);
    EXPECT_FALSE(bridge.considerPreedit());
    EXPECT_FALSE(bridge.activateOnSingleClick());
    EXPECT_TRUE(bridge.floatingStatusBar());
  }
  // These values differ from the defaults checked above, so a getter that ignored the user file
  // would fail. Disabled decorations turn the configured border of 4 and shadow of 20 into 0.
  const auto manager = managerWith(R"({
    "consider_preedit": true, "activate_on_single_click": true,
    "launcher_window": {"client_side_decorations": {"enabled": false, "border_width": 4, "shadow_size": 20,
                                                   "rounding": 6},
                        "size": {"width": 900, "height": 500}, "floating_status_bar": false}})");
  const ConfigBridge bridge(*manager, true, kNoAcrylic);
  EXPECT_EQ(bridge.borderWidth(), 0);
  EXPECT_EQ(bridge.shadowSize(), 0);
  EXPECT_EQ(bridge.borderRounding(), 6) << "the decorations' rounding holds with the decorations off";
  EXPECT_EQ(bridge.windowWidth(), 900);
  EXPECT_EQ(bridge.windowHeight(), 500);
  EXPECT_TRUE(bridge.considerPreedit());
  EXPECT_TRUE(bridge.activateOnSingleClick());
  EXPECT_FALSE(bridge.floatingStatusBar());
}

TEST_F(ConfigQml, FollowsConfigurationChanges) {
  auto manager = managerWith("{}");
  const ConfigBridge bridge(*manager, false, kAcrylic);
  // The spy has to be connected before the reload, or the signal would be missed.
  QSignalSpy changed(&bridge, &ConfigBridge::changed);
  ASSERT_NEAR(bridge.windowOpacity(), 0.9, kTolerance);

  testsupport::writeFile(userFile(), R"({"launcher_window":{"opacity":0.5,"material":"none"},"keybinding":"emacs"})");
  // Three settings differ in the new file, yet one reload emits a single signal. The same bridge
  // then returns the new values without being rebuilt.
  manager->reload();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_NEAR(bridge.windowOpacity(), 0.5, kTolerance);
  EXPECT_EQ(bridge.windowMaterial(), QStringLiteral("none"));
  EXPECT_TRUE(bridge.emacsMode());

  // Outliving its manager, the bridge reads the record defaults.
  manager.reset();
  // Just before the reset the material was "none", and the resource sets the border to 1, so both
  // answers must change here. Values kept from the destroyed manager would fail.
  EXPECT_EQ(bridge.windowMaterial(), QStringLiteral("blur"));
  EXPECT_EQ(bridge.borderWidth(), 3);
}

TEST_F(ConfigQml, WithAlphaReplacesTheAlpha) {
  const auto manager = managerWith("{}");
  const ConfigBridge bridge(*manager, false, kAcrylic);
  // The starting alpha of 128 is about one half, which tells replacing from multiplying: an alpha
  // of 0.25 must give 0.25, not about 0.125.
  const QColor half(40, 80, 120, 128);
  const struct {
    double alpha;
    double expected;
  } cases[] = {{0.25, 0.25}, {1.0, 1.0}, {0.0, 0.0}, {1.5, 1.0}, {-0.5, 0.0}};
  // Alphas outside 0 to 1 are clamped and still give a valid color: 1.5 becomes 1 and -0.5 becomes
  // 0.
  for (const auto &c : cases) {
    const QColor color = bridge.withAlpha(half, c.alpha);
    ASSERT_TRUE(color.isValid()) << c.alpha;
    // QColor stores alpha in 16 bits, so 0.25 becomes 16384 / 65535, about 0.250004. That is
    // already beyond kTolerance, hence the wider margin.
    EXPECT_NEAR(color.alphaF(), c.expected, 1e-4) << c.alpha;
    // rgb() leaves the alpha out, so the two values compare equal although their alphas differ.
    EXPECT_EQ(color.rgb(), half.rgb()) << "red, green and blue unchanged";
  }
  // A color given in HSV must keep its RGB equivalent as well.
  const QColor hsv = QColor::fromHsv(200, 150, 100);
  EXPECT_EQ(bridge.withAlpha(hsv, 0.5).rgb(), hsv.rgb());
}

TEST_F(ConfigQml, EachEngineGetsItsOwnObjectFromTheTable) {
  registerConfigQmlTypes();
  const auto manager = managerWith(R"({"launcher_window":{"material":"blur"}})");
  // Both bridges read the same manager and differ in the opaque flag, so the different opacities
  // below show which object an engine received. They are declared before the engines and therefore
  // outlive them.
  ConfigBridge launcherConfig(*manager, false, kNoAcrylic);
  ConfigBridge settingsConfig(*manager, true, kNoAcrylic);
  QmlSingletonInstances &table = qmlSingletonInstances();
  // The table is shared beyond this test, so the counts below are relative to this starting value.
  const qsizetype enginesBefore = table.engineCount();

  auto launcherEngine = std::make_unique<QQmlEngine>();
  auto settingsEngine = std::make_unique<QQmlEngine>();
  // The entries go in before the first lookup, because an engine keeps the singleton instance it
  // has once obtained.
  table.insert(launcherEngine.get(), &launcherConfig);
  table.insert(settingsEngine.get(), &settingsConfig);

  // What a window's QML reads.
  const auto opacityIn = [](QQmlEngine &engine) {
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Orvanta\nQtObject { property real opacity: Config.windowOpacity }",
                      QUrl(QStringLiteral("qrc:/config_test.qml")));
    // create() returns null if the QML fails to compile, for instance when the import is unknown.
    // The lambda then returns -1, which matches no expected opacity.
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object ? object->property("opacity").toDouble() : -1.0;
  };
  EXPECT_EQ(launcherEngine->singletonInstance<QObject *>("Orvanta", "Config"), &launcherConfig);
  EXPECT_EQ(settingsEngine->singletonInstance<QObject *>("Orvanta", "Config"), &settingsConfig);
  EXPECT_NEAR(opacityIn(*launcherEngine), 0.9, kTolerance);
  EXPECT_NEAR(opacityIn(*settingsEngine), 1.0, kTolerance);

  // The address is kept as a lookup key and is not dereferenced after the engine is gone.
  const QQmlEngine *gone = settingsEngine.get();
  // Destroying the engine is enough to drop its entry; the test makes no removal call.
  settingsEngine.reset();
  EXPECT_FALSE(table.contains(gone));
  EXPECT_EQ(table.engineCount(), enginesBefore + 1);
  EXPECT_TRUE(settingsConfig.opaque()) << "the engine never owned its singleton";

  QQmlEngine thirdEngine;
  // An engine without an entry gets null, not the object of another engine.
  EXPECT_EQ(thirdEngine.singletonInstance<QObject *>("Orvanta", "Config"), nullptr);

  launcherEngine.reset();
  // thirdEngine is still alive here, so the count also shows that its failed lookup added no
  // entry.
  EXPECT_EQ(table.engineCount(), enginesBefore);
}

} // namespace
