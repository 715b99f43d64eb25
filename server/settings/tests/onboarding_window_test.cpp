// The onboarding window's controller: when "onboarding.json" makes the window due, what finishing
// writes, the window-less path, and the singletons a window of its own engine sees (and the
// launcher's engine does not).
#include "server/core/directories.h"
#include "server/desktop/platform_permissions.h"
#include "server/settings/general_settings_model.h"
#include "server/settings/onboarding_window.h"
#include "server/settings/tests/settings_fixtures.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"

#include <QDateTime>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;
namespace fs = std::filesystem;

QUrl testWindowUrl() { return QUrl(u"qrc:/settings-tests/OnboardingTestWindow.qml"_s); }
QUrl launcherProbeUrl() { return QUrl(u"qrc:/settings-tests/LauncherProbeWindow.qml"_s); }

// The headless launcher, with the settings types registered and the state folder at hand.
class OnboardingBench {
public:
  // The comma expression registers the settings types before the launcher is built. In the
  // constructor's body that would come too late, as members are built first.
  OnboardingBench() : fixture((settingstest::registerSettingsTypesOnce(), launcherProbeUrl())) {}
  fs::path stateFile() const { return OnboardingWindow::stateFilePath(); }
  void writeState(const std::string &text) const { testsupport::writeFile(stateFile(), text); }
  std::string state() const { return testsupport::readFile(stateFile()); }

  HeadlessLauncher fixture;
};

TEST(OnboardingState, TheFileDecidesWhetherTheWindowIsDue) {
  OnboardingBench bench;
  EXPECT_EQ(OnboardingWindow::stateFilePath(), core::stateDir() / "onboarding.json");
  EXPECT_TRUE(OnboardingWindow::isRequired()) << "no file";
  struct Case {
    const char *text;
    bool required;
  };
  // The window is due unless the text is a complete object with an integer "version" of at least
  // 1, at most a string "completedAt" beside it, and no unknown key. Key order and blanks don't
  // matter, nor does the content of "completedAt": "x" passes. 4294967297 is 2^32 + 1, which would
  // become 1 if cut to 32 bits.
  const std::vector<Case> cases = {
      {R"({"version":1})", false},
      {R"({ "completedAt":"x", "version": 1 })", false},
      {R"({"version":2})", false},
      {R"({"version":1,"completedAt":"2026-01-31T09:15:00Z"})", false},
      {R"({"version":1,"x":0})", true},
      {R"({"version":"1"})", true},
      {R"({"version":1.0})", true},
      {R"({"version":1e0})", true},
      {R"({"version":0})", true},
      {R"({"version":-3})", true},
      {R"({"version":4294967297})", true},
      {R"({"version":1,"completedAt":5})", true},
      {R"({"completedAt":"2026-01-31T09:15:00Z"})", true},
      {R"([1])", true},
      {R"({"version":1)", true},
      {"", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Each text replaces the one before, so isRequired() has to look at the file anew on each
    // call.
    bench.writeState(c.text);
    EXPECT_EQ(OnboardingWindow::isRequired(), c.required);
  }
  // A folder in its place is no state file.
  fs::remove(bench.stateFile());
  fs::create_directories(bench.stateFile());
  EXPECT_TRUE(OnboardingWindow::isRequired());
}

TEST(OnboardingState, FinishingWritesTheTwoKeysOnce) {
  OnboardingBench bench;
  // Starts from a file that leaves the window due. Its extra key "x" must be gone afterwards,
  // since finishing replaces the whole text.
  bench.writeState(R"({"version":1,"x":0})");
  OnboardingWindow onboarding(&bench.fixture.context(), testWindowUrl());
  onboarding.show();
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  onboarding.finish();
  const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

  const QString written = QString::fromStdString(bench.state());
  // Anchored at both ends: two keys in this order, no blanks, and a UTC time in whole seconds. The
  // "re" delimiter is needed because the pattern contains )" itself, which would end a plain raw
  // string.
  const QRegularExpression form(uR"re(^\{"version":1,"completedAt":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"\}$)re"_s);
  const QRegularExpressionMatch match = form.match(written);
  ASSERT_TRUE(match.hasMatch()) << written.toStdString();
  const QDateTime completedAt = QDateTime::fromString(match.captured(1), Qt::ISODate);
  // The stamp has no milliseconds, so the lower bound drops them too: a before of 10:00:04.700
  // becomes 10:00:04.000. Otherwise a stamp cut down to its second could seem too early.
  EXPECT_GE(completedAt, before.addMSecs(-before.time().msec()));
  EXPECT_LE(completedAt, after);
  EXPECT_FALSE(OnboardingWindow::isRequired());
  ASSERT_NE(onboarding.window(), nullptr);
  EXPECT_FALSE(onboarding.window()->isVisible());

  // The second finish only hides.
  fs::remove(bench.stateFile());
  onboarding.finish();
  // Had the second call written again, the removed file would be back.
  EXPECT_FALSE(fs::exists(bench.stateFile()));
}

TEST(OnboardingState, AFailedWriteIsLoggedAndLeavesTheWindowDue) {
  OnboardingBench bench;
  // A folder at the file's path makes the write fail.
  fs::create_directories(bench.stateFile());
  OnboardingWindow onboarding(&bench.fixture.context(), testWindowUrl());
  testsupport::LogCapture log;
  onboarding.finish();
  bool warned = false;
  for (const std::string &line : log.texts(QtWarningMsg))
    warned = warned || line.find("Failed to write onboarding state file") != std::string::npos;
  EXPECT_TRUE(warned);
  EXPECT_TRUE(OnboardingWindow::isRequired());
}

// With no QML to load, show() still creates the general model and finish() still writes the state
// file, so the window is not due again.
TEST(OnboardingWindow, WithoutAComponentNothingShowsAndNothingIsLogged) {
  OnboardingBench bench;
  OnboardingWindow onboarding(&bench.fixture.context(), QUrl(u"qrc:/settings-tests/NoSuchWindow.qml"_s));
  testsupport::LogCapture log;
  onboarding.show();
  EXPECT_EQ(onboarding.window(), nullptr);
  EXPECT_NE(onboarding.generalModel(), nullptr);
  onboarding.finish();
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(OnboardingWindow::isRequired());
}

// The constructor leaves models and QML alone; they come with show(), so generalModel() and
// permissions() are null until then.
TEST(OnboardingWindow, NothingIsLoadedBeforeTheWindowIsShown) {
  OnboardingBench bench;
  OnboardingWindow onboarding(&bench.fixture.context(), testWindowUrl());
  EXPECT_EQ(onboarding.generalModel(), nullptr);
  EXPECT_EQ(onboarding.permissions(), nullptr);
  EXPECT_TRUE(onboarding.engine().rootObjects().isEmpty());
}

// The test reads the QML side through properties of the two windows. Comparing model pointers
// shows that the window got the controller's own object and not a second one.
TEST(OnboardingWindow, TheWindowReadsItsOwnSingletonsAndTheLauncherGetsNone) {
  OnboardingBench bench;
  OnboardingWindow onboarding(&bench.fixture.context(), testWindowUrl());
  onboarding.show();
  QQuickWindow *window = onboarding.window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->property("model").value<QObject *>(), onboarding.generalModel());
  EXPECT_FALSE(window->property("themeName").toString().isEmpty());
  EXPECT_EQ(window->property("configOpacity").toDouble(), 1.0);
  EXPECT_EQ(window->property("permissionsSupported"), false);
  EXPECT_FALSE(onboarding.permissions()->supported());

  ASSERT_NE(bench.fixture.window(), nullptr);
  // The launcher's window belongs to another engine, where the onboarding singleton must not turn
  // up.
  EXPECT_EQ(bench.fixture.window()->property("hasOnboarding"), false);
}

TEST(OnboardingWindow, TheLoginItemStaysOff) {
  OnboardingBench bench;
  OnboardingWindow onboarding(&bench.fixture.context(), testWindowUrl());
  QSignalSpy changed(&onboarding, &OnboardingWindow::loginItemEnabledChanged);
  // True says only that the property exists and accepts a write; the value stays false and no
  // change is signalled.
  EXPECT_TRUE(onboarding.setProperty("loginItemEnabled", true));
  EXPECT_EQ(onboarding.property("loginItemEnabled"), false);
  EXPECT_EQ(onboarding.property("loginItemSupported"), false);
  EXPECT_EQ(changed.count(), 0);
}

TEST(OnboardingWindow, ItsButtonsOpenPagesOfTheProject) {
  EXPECT_TRUE(OnboardingWindow::repositoryUrl().startsWith(u"https://github.com/"_s));
  const QUrl sponsors(OnboardingWindow::sponsorUrl());
  EXPECT_EQ(sponsors.host(), u"github.com"_s);
  // Splitting a path such as "/owner/name" at the slashes gives an empty section 0 and "owner" as
  // section 1, so the sponsor page must be that of the repository's owner.
  EXPECT_EQ(sponsors.path(), u"/sponsors/"_s + QUrl(OnboardingWindow::repositoryUrl()).path().section(u'/', 1, 1));
  EXPECT_TRUE(QUrl(OnboardingWindow::shortcutHelpUrl()).isValid());
  EXPECT_TRUE(OnboardingWindow::shortcutHelpUrl().startsWith(u"https://"_s));
}

TEST(OnboardingWindow, ItsModelAndTheSettingsModelBothSeeAWrite) {
  OnboardingBench bench;
  OnboardingWindow onboarding(&bench.fixture.context(), testWindowUrl());
  onboarding.show();
  // A second model over the same configuration. The write goes through this one into the shared
  // configuration, and each model then signals the change once.
  GeneralSettingsModel settings(bench.fixture.services().config(), bench.fixture.services().themeService());
  QSignalSpy settingsChanged(&settings, &GeneralSettingsModel::configChanged);
  QSignalSpy onboardingChanged(onboarding.generalModel(), &GeneralSettingsModel::configChanged);
  settings.setCompactMode(true);
  EXPECT_EQ(settingsChanged.count(), 1);
  EXPECT_EQ(onboardingChanged.count(), 1);
  EXPECT_TRUE(onboarding.generalModel()->compactMode());
}

} // namespace
