// The general settings model's setting properties over a real configuration manager: what each
// write puts into the user file (that key and nothing else), how each reads back, the texts that
// are dropped, and when the model says the configuration changed.
#include "server/settings/general_settings_model.h"
#include "server/settings/tests/settings_fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using settingstest::ConfigBench;

// Given to the model as its material support. With acrylic available and no opacity key,
// windowOpacity() reads "0.9", which the "windowOpacity empty" row counts on; with kNoMaterial it
// reads "1".
constexpr WindowMaterialSupport kAcrylic{.acrylic = true, .liquidGlass = false};
constexpr WindowMaterialSupport kNoMaterial{.acrylic = false, .liquidGlass = false};

// One write against an untouched user file. The loop below runs write, compares the file, then
// compares the value read back, so rows don't depend on each other or on their order.
struct WriteCase {
  const char *name;
  std::function<void(GeneralSettingsModel &)> write;
  // Compared character for character with the user file's compact JSON, so nesting and number form
  // count, and a default written beside the wanted key fails the row.
  std::string userKeys; // "{}": nothing written
  std::function<QVariant(const GeneralSettingsModel &)> read;
  // For a dropped text this is the default still in force: "rounding 1.5" writes nothing and reads
  // "10".
  QVariant readsBack;
};

// closeOnEscape and nativeTextRendering are bools over text keys: true writes "close_window" or
// "native", while false writes "" or "qt" and so keeps the key in the file instead of removing it.
TEST(GeneralSettingsWrites, EachWriteSetsItsOneKeyAndReadsBack) {
  using M = GeneralSettingsModel;
  // The number rows mark what is parsed. Rounding and shadow size want whole numbers, so "-4" and
  // "0" are stored while "1.5" and "2.5" are dropped. Font size and opacity take fractions, but
  // with a point: "11.5" is stored and "11,5" is not.
  const std::vector<WriteCase> cases = {
      {"searchFilesInRoot", [](M &m) { m.setSearchFilesInRoot(true); }, R"({"search_files_in_root":true})",
       [](const M &m) { return m.searchFilesInRoot(); }, true},
      {"inputServerEnabled", [](M &m) { m.setInputServerEnabled(false); }, R"({"input_server":{"enabled":false}})",
       [](const M &m) { return m.inputServerEnabled(); }, false},
      {"trayEnabled", [](M &m) { m.setTrayEnabled(false); }, R"({"tray":{"enabled":false}})",
       [](const M &m) { return m.trayEnabled(); }, false},
      {"showUpdateNotice", [](M &m) { m.setShowUpdateNotice(false); }, R"({"updates":{"show_notice":false}})",
       [](const M &m) { return m.showUpdateNotice(); }, false},
      {"closeOnFocusLoss", [](M &m) { m.setCloseOnFocusLoss(true); }, R"({"close_on_focus_loss":true})",
       [](const M &m) { return m.closeOnFocusLoss(); }, true},
      {"closeOnEscape true", [](M &m) { m.setCloseOnEscape(true); }, R"({"escape_key_behavior":"close_window"})",
       [](const M &m) { return m.closeOnEscape(); }, true},
      {"closeOnEscape false", [](M &m) { m.setCloseOnEscape(false); }, R"({"escape_key_behavior":""})",
       [](const M &m) { return m.closeOnEscape(); }, false},
      {"considerPreedit", [](M &m) { m.setConsiderPreedit(true); }, R"({"consider_preedit":true})",
       [](const M &m) { return m.considerPreedit(); }, true},
      {"popToRootOnClose", [](M &m) { m.setPopToRootOnClose(true); }, R"({"pop_to_root_on_close":true})",
       [](const M &m) { return m.popToRootOnClose(); }, true},
      {"popOnBackspace", [](M &m) { m.setPopOnBackspace(false); }, R"({"pop_on_backspace":false})",
       [](const M &m) { return m.popOnBackspace(); }, false},
      {"activateOnSingleClick", [](M &m) { m.setActivateOnSingleClick(true); }, R"({"activate_on_single_click":true})",
       [](const M &m) { return m.activateOnSingleClick(); }, true},
      {"wrapNavigation", [](M &m) { m.setWrapNavigation(true); }, R"({"wrap_navigation":true})",
       [](const M &m) { return m.wrapNavigation(); }, true},
      {"encryptSensitiveData", [](M &m) { m.setEncryptSensitiveData(false); }, R"({"encrypt_sensitive_data":false})",
       [](const M &m) { return m.encryptSensitiveData(); }, false},
      {"telemetrySystemInfo", [](M &m) { m.setTelemetrySystemInfo(false); }, R"({"telemetry":{"system_info":false}})",
       [](const M &m) { return m.telemetrySystemInfo(); }, false},
      {"layerShellEnabled", [](M &m) { m.setLayerShellEnabled(false); },
       R"({"launcher_window":{"layer_shell":{"enabled":false}}})", [](const M &m) { return m.layerShellEnabled(); },
       false},
      {"clientSideDecorations", [](M &m) { m.setClientSideDecorations(false); },
       R"({"launcher_window":{"client_side_decorations":{"enabled":false}}})",
       [](const M &m) { return m.clientSideDecorations(); }, false},
      {"compactMode", [](M &m) { m.setCompactMode(true); }, R"({"launcher_window":{"compact_mode":{"enabled":true}}})",
       [](const M &m) { return m.compactMode(); }, true},
      {"floatingStatusBar", [](M &m) { m.setFloatingStatusBar(false); },
       R"({"launcher_window":{"floating_status_bar":false}})", [](const M &m) { return m.floatingStatusBar(); }, false},
      // The rendering alone: no empty "normal" record beside it.
      {"nativeTextRendering true", [](M &m) { m.setNativeTextRendering(true); }, R"({"font":{"rendering":"native"}})",
       [](const M &m) { return m.nativeTextRendering(); }, true},
      {"nativeTextRendering false", [](M &m) { m.setNativeTextRendering(false); }, R"({"font":{"rendering":"qt"}})",
       [](const M &m) { return m.nativeTextRendering(); }, false},
      // The window's own rounding; the decorations' one stays as it was.
      {"rounding 8", [](M &m) { m.setRounding(u"8"_s); }, R"({"launcher_window":{"rounding":8}})",
       [](const M &m) { return m.rounding(); }, u"8"_s},
      {"rounding -4", [](M &m) { m.setRounding(u"-4"_s); }, R"({"launcher_window":{"rounding":-4}})",
       [](const M &m) { return m.rounding(); }, u"-4"_s},
      {"rounding 1.5", [](M &m) { m.setRounding(u"1.5"_s); }, "{}", [](const M &m) { return m.rounding(); }, u"10"_s},
      {"rounding empty", [](M &m) { m.setRounding(QString()); }, "{}", [](const M &m) { return m.rounding(); },
       u"10"_s},
      {"rounding letters", [](M &m) { m.setRounding(u"x"_s); }, "{}", [](const M &m) { return m.rounding(); },
       u"10"_s},
      {"csdBorderWidth 5", [](M &m) { m.setCsdBorderWidth(u"5"_s); },
       R"({"launcher_window":{"client_side_decorations":{"border_width":5}}})",
       [](const M &m) { return m.csdBorderWidth(); }, u"5"_s},
      {"csdBorderWidth letters", [](M &m) { m.setCsdBorderWidth(u"wide"_s); }, "{}",
       [](const M &m) { return m.csdBorderWidth(); }, u"1"_s},
      {"csdShadowSize 0", [](M &m) { m.setCsdShadowSize(u"0"_s); },
       R"({"launcher_window":{"client_side_decorations":{"shadow_size":0}}})",
       [](const M &m) { return m.csdShadowSize(); }, u"0"_s},
      {"csdShadowSize fraction", [](M &m) { m.setCsdShadowSize(u"2.5"_s); }, "{}",
       [](const M &m) { return m.csdShadowSize(); }, u"12"_s},
      {"fontSize comma", [](M &m) { m.setFontSize(u"11,5"_s); }, "{}", [](const M &m) { return m.fontSize(); },
       u"10.5"_s},
      {"fontSize point", [](M &m) { m.setFontSize(u"11.5"_s); }, R"({"font":{"normal":{"size":11.5}}})",
       [](const M &m) { return m.fontSize(); }, u"11.5"_s},
      // No range check: the consumers decide what an opacity above 1 means.
      {"windowOpacity 1.5", [](M &m) { m.setWindowOpacity(u"1.5"_s); }, R"({"launcher_window":{"opacity":1.5}})",
       [](const M &m) { return m.windowOpacity(); }, u"1.5"_s},
      {"windowOpacity empty", [](M &m) { m.setWindowOpacity(QString()); }, "{}",
       [](const M &m) { return m.windowOpacity(); }, u"0.9"_s},
      {"toggleShortcut empty", [](M &m) { m.setToggleShortcut(QString()); }, R"({"global_shortcuts":{"toggle":""}})",
       [](const M &m) { return m.toggleShortcut(); }, u""_s},
      {"toggleShortcut", [](M &m) { m.setToggleShortcut(u"control+alt+k"_s); },
       R"({"global_shortcuts":{"toggle":"control+alt+k"}})", [](const M &m) { return m.toggleShortcut(); },
       u"control+alt+k"_s},
  };
  for (const WriteCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A new bench per row starts without user keys; a shared one would carry the previous row's
    // key into the exact comparison.
    ConfigBench bench;
    // Declared after the bench and so destroyed before it, because the model is given a bare
    // pointer to the bench's configuration. The null is the theme service, which these settings
    // work without.
    GeneralSettingsModel model(&bench.config(), nullptr, kAcrylic);
    c.write(model);
    EXPECT_EQ(bench.userKeys(), c.userKeys);
    // Read from the model that wrote, with no reload in between. Number fields come back as text,
    // so the stored 8 reads "8".
    EXPECT_EQ(c.read(model), c.readsBack);
  }
}

// rounding() falls back to the decorations' value while the window has none of its own. The file
// starts with 6 there, so the model reads "6"; writing "8" adds the window's key, and from then on
// "8" wins.
TEST(GeneralSettingsWrites, RoundingWritesTheWindowKeyOverTheDecorationsOne) {
  ConfigBench bench(R"({"launcher_window": {"client_side_decorations": {"rounding": 6}}})");
  GeneralSettingsModel model(&bench.config(), nullptr, kAcrylic);
  EXPECT_EQ(model.rounding(), u"6"_s);
  model.setRounding(u"8"_s);
  EXPECT_EQ(bench.userKeys(), R"({"launcher_window":{"client_side_decorations":{"rounding":6},"rounding":8}})");
  EXPECT_EQ(model.rounding(), u"8"_s);
  // Asks the typed configuration directly, since rounding() can't show the decorations' value once
  // the window has its own.
  EXPECT_EQ(bench.config().value().launcher_window.client_side_decorations.rounding, 6);
}

// One reading of a prepared user file. No setter is involved, so rows can hold texts that the
// setters don't write, such as "navigate_back" or "QT".
struct ReadCase {
  const char *name;
  std::string userJson;
  std::function<QVariant(const GeneralSettingsModel &)> read;
  QVariant expected;
};

// The text keys are compared exactly. Escape closes the window for "close_window" alone, so
// capitals and an empty text read false. Rendering leans the other way: "qt" and the unset key
// read false, while "native", "" and "QT" read true.
TEST(GeneralSettingsReads, ConfiguredValuesReadAsThePagesShowThem) {
  using M = GeneralSettingsModel;
  auto escape = [](const M &m) { return QVariant(m.closeOnEscape()); };
  auto rendering = [](const M &m) { return QVariant(m.nativeTextRendering()); };
  // The default rows pin the values that dropped writes fall back to in the table above, so a
  // changed default has to be changed in both. Switching blur off makes an unset opacity read "1"
  // even with acrylic available.
  const std::vector<ReadCase> cases = {
      {"escape default", "{}", escape, false},
      {"escape navigate_back", R"({"escape_key_behavior": "navigate_back"})", escape, false},
      {"escape empty", R"({"escape_key_behavior": ""})", escape, false},
      {"escape in capitals", R"({"escape_key_behavior": "CLOSE_WINDOW"})", escape, false},
      {"escape close_window", R"({"escape_key_behavior": "close_window"})", escape, true},
      {"rendering default", "{}", rendering, false},
      {"rendering empty", R"({"font": {"rendering": ""}})", rendering, true},
      {"rendering native", R"({"font": {"rendering": "native"}})", rendering, true},
      {"rendering QT", R"({"font": {"rendering": "QT"}})", rendering, true},
      {"rendering qt", R"({"font": {"rendering": "qt"}})", rendering, false},
      {"rounding default", "{}", [](const M &m) { return m.rounding(); }, u"10"_s},
      {"border width default", "{}", [](const M &m) { return m.csdBorderWidth(); }, u"1"_s},
      {"shadow size default", "{}", [](const M &m) { return m.csdShadowSize(); }, u"12"_s},
      {"font size default", "{}", [](const M &m) { return m.fontSize(); }, u"10.5"_s},
      {"toggle default", "{}", [](const M &m) { return m.toggleShortcut(); }, u"alt+space"_s},
      {"opacity configured", R"({"launcher_window": {"opacity": 0.9}})", [](const M &m) { return m.windowOpacity(); },
       u"0.9"_s},
      {"opacity with blur off", R"({"launcher_window": {"blur": {"enabled": false}}})",
       [](const M &m) { return m.windowOpacity(); }, u"1"_s},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.name);
    ConfigBench bench(c.userJson);
    GeneralSettingsModel model(&bench.config(), nullptr, kAcrylic);
    EXPECT_EQ(c.read(model), c.expected);
  }
}

// With no opacity key the answer depends on the material support given to the model: both models
// here read the same configuration and still differ.
TEST(GeneralSettingsReads, WindowOpacityWithoutAKeyFollowsTheBackdrop) {
  ConfigBench bench;
  EXPECT_EQ(GeneralSettingsModel(&bench.config(), nullptr, kAcrylic).windowOpacity(), u"0.9"_s);
  EXPECT_EQ(GeneralSettingsModel(&bench.config(), nullptr, kNoMaterial).windowOpacity(), u"1"_s);
}

// Writing and signalling are separate decisions. A write of the value already in force still puts
// its key into the file, but configChanged comes only when the resulting value differs.
TEST(GeneralSettingsSignals, AnEqualWriteLandsInTheFileWithoutAChange) {
  ConfigBench bench;
  GeneralSettingsModel model(&bench.config(), nullptr, kAcrylic);
  // Created after the model, so nothing from the set-up is counted. The counts below add up and
  // are not reset.
  QSignalSpy changed(&model, &GeneralSettingsModel::configChanged);
  model.setSearchFilesInRoot(false);
  EXPECT_EQ(bench.userKeys(), R"({"search_files_in_root":false})");
  EXPECT_EQ(changed.count(), 0);
  model.setSearchFilesInRoot(true);
  EXPECT_EQ(changed.count(), 1);
  // A text that does not parse neither writes nor signals.
  model.setFontSize(u"big"_s);
  EXPECT_EQ(changed.count(), 1);
}

// A change made outside the model reaches it through the configuration manager: the bench edits
// the file, the manager takes it in, and the model passes on one configChanged.
TEST(GeneralSettingsSignals, AnEditOfTheFileSignalsOnce) {
  ConfigBench bench;
  GeneralSettingsModel model(&bench.config(), nullptr, kAcrylic);
  QSignalSpy changed(&model, &GeneralSettingsModel::configChanged);
  bench.editUserFile(R"({"tray": {"enabled": false}})");
  // Checked straight after the edit, with no event loop run here, so the signal has to arrive
  // before editUserFile returns.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(model.trayEnabled());
  // Loading the same file again changes nothing.
  bench.config().reload();
  EXPECT_EQ(changed.count(), 1);
}

// Here the manager outlives the model, the reverse of the other tests. A subscription left behind
// by the model would make the edit call into a destroyed object.
TEST(GeneralSettingsSignals, AModelDestroyedFirstLeavesTheManagerQuiet) {
  ConfigBench bench;
  auto model = std::make_unique<GeneralSettingsModel>(&bench.config(), nullptr, kAcrylic);
  model.reset();
  bench.editUserFile(R"({"wrap_navigation": true})");
  // Shows that the edit was really loaded after the model had gone, so the test can't pass because
  // nothing happened.
  EXPECT_TRUE(bench.config().value().wrap_navigation);
}

} // namespace
