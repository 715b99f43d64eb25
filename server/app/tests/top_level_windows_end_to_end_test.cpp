// The server's windows beside the launcher as a person meets them on a laptop's 1366×768 screen,
// end to end: the built server on an Xvfb of the test's own, real keys through xdotool, outcomes
// read in the profile's settings file and pictures of the screen (artefacts/e2e/windows_*.png).
// The settings window is used from the keyboard alone.
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"
#include "tests/support/xdotool.h"
#include "tests/support/xvfb_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

using testsupport::ServerProcess;
using testsupport::TempProfile;
using testsupport::XdoTool;
using testsupport::XvfbServer;

namespace {

const QString kLauncherTitle = QStringLiteral("Orvanta Launcher");
const QString kSettingsTitle = QStringLiteral("Orvanta Settings");
constexpr QSize kLaptopScreen(1366, 768);

void writeFile(const QString &path, const QByteArray &content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(content), content.size());
}

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value at a dotted key of a settings file, past the comment lines it may start with;
// undefined when absent.
QJsonValue storedValue(const QString &path, const QString &dottedKey) {
  const QByteArray text = readFile(path);
  const qsizetype start = text.indexOf('{');
  QJsonValue value = start < 0 ? QJsonValue() : QJsonValue(QJsonDocument::fromJson(text.mid(start)).object());
  for (const QString &key : dottedKey.split('.'))
    value = value.toObject().value(key);
  return value;
}

QString artefactPath(const QString &name) {
  const QString folder = QStringLiteral(ORVANTA_ARTEFACTS_DIR "/e2e");
  QDir().mkpath(folder);
  return folder + "/" + name;
}

class TopLevelWindows : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.started()) << xvfb.error().toStdString();
    environment = xvfb.environment(testsupport::keyringEnvironment(profile));
    writeFile(settings, "{}");
  }

  void start(const QString &options) {
    server.reset();
    server.emplace(profile, QStringList{options}, environment);
  }

  // The server with the launcher shown on the test's settings file, once it has the keyboard.
  void startShown(const QString &extra = {}) {
    start(QStringLiteral(R"({"open":true,"config":"%1"%2})").arg(settings, extra));
    const QString launcher = waitForWindow(kLauncherTitle);
    ASSERT_FALSE(launcher.isEmpty()) << log();
    ASSERT_TRUE(waitForFocus(launcher)) << log();
    ASSERT_TRUE(server->waitForLog("RENDERER: llvmpipe")) << log();
  }

  // The one viewable window titled `title`, once there is exactly one; empty otherwise.
  QString waitForWindow(const QString &title) {
    QStringList windows;
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindows(title)).size() == 1; },
                           std::chrono::seconds(60));
    return windows.size() == 1 ? windows.front() : QString();
  }

  bool waitForFocus(const QString &window) {
    return testsupport::waitUntil([&] { return xdo.focusedWindow() == window; }, std::chrono::seconds(30));
  }

  bool waitForGone(const QString &title) {
    return testsupport::waitUntil([&] { return xdo.visibleWindows(title).isEmpty(); }, std::chrono::seconds(30));
  }

  // Ctrl+comma in the launcher; the settings window once it has the keyboard and is drawn.
  QString openSettingsFromLauncher() {
    EXPECT_TRUE(xdo.key({QStringLiteral("ctrl+comma")}));
    const QString window = waitForWindow(kSettingsTitle);
    EXPECT_FALSE(window.isEmpty()) << log();
    EXPECT_TRUE(window.isEmpty() || waitForFocus(window)) << log();
    EXPECT_TRUE(window.isEmpty() || waitForDrawn(window)) << log();
    return window;
  }

  // The window's middle shows something other than the black of the empty screen.
  bool waitForDrawn(const QString &window) {
    const QPoint middle = geometry(window).center();
    return testsupport::waitUntil([&] { return xvfb.screen().pixelColor(middle) != QColor(Qt::black); },
                                  std::chrono::seconds(30));
  }

  bool waitForStored(const QString &dottedKey, const QJsonValue &value) {
    return testsupport::waitUntil([&] { return storedValue(settings, dottedKey) == value; },
                                  std::chrono::seconds(30));
  }

  QRect geometry(const QString &window) { return xdo.geometry(window).value_or(QRect()); }

  void keys(const QStringList &chords) { ASSERT_TRUE(xdo.key(chords)) << xdo.lastError().toStdString(); }
  void type(const QString &text) { ASSERT_TRUE(xdo.type(text)) << xdo.lastError().toStdString(); }

  // Waits until the screen has held still for a fifth of a second.
  void settle() { xvfb.waitUntilStill(); }
  void saveScreen(const QString &name) {
    settle();
    xvfb.screen().save(artefactPath(name));
  }

  std::string log() const { return server ? server->log().toStdString() : std::string(); }
  std::string stored() const { return readFile(settings).toStdString(); }

  XvfbServer xvfb{kLaptopScreen};
  XdoTool xdo{xvfb.display()};
  TempProfile profile;
  QString settings = profile.root() + "/settings.json";
  QProcessEnvironment environment;
  std::optional<ServerProcess> server;
};

// The General page from the sidebar's search field: Tab reaches the launcher's hot key first,
// Return records a new one, and once the recorder has gone, Escape closes the window.
TEST_F(TopLevelWindows, TheLauncherHotKeyIsRecordedFromTheKeyboardAndEscapeThenCloses) {
  ASSERT_NO_FATAL_FAILURE(startShown());
  const QString window = openSettingsFromLauncher();
  ASSERT_FALSE(window.isEmpty());

  keys({QStringLiteral("Tab")});
  saveScreen(QStringLiteral("windows_hotkey_focused.png"));
  keys({QStringLiteral("Return")});
  saveScreen(QStringLiteral("windows_hotkey_recording.png"));
  keys({QStringLiteral("ctrl+alt+k")});
  EXPECT_TRUE(waitForStored(QStringLiteral("global_shortcuts.toggle"), QStringLiteral("control+alt+K"))) << stored();
  EXPECT_EQ(storedValue(settings, QStringLiteral("close_on_focus_loss")), QJsonValue(QJsonValue::Undefined))
      << "the keys went to the switch below the hot key\n"
      << stored();

  // The first Escape ends the recorder, the second closes the window.
  keys({QStringLiteral("Escape")});
  saveScreen(QStringLiteral("windows_hotkey_recorded.png"));
  ASSERT_FALSE(xdo.visibleWindows(kSettingsTitle).isEmpty()) << "the recorder's Escape closed the window";
  keys({QStringLiteral("Escape")});
  EXPECT_TRUE(waitForGone(kSettingsTitle)) << log();
}

// A command that "Disable item" switched off is switched on again on its provider's page from the
// keyboard: Tab goes through each row's shortcut, alias and enabled box, each shown focused, and
// Space flips the box; a shortcut recorded there is stored too, and Escape still closes.
TEST_F(TopLevelWindows, ADisabledCommandIsEnabledAgainFromTheKeyboard) {
  writeFile(settings,
            R"({"providers":{"manage-shortcuts":{"entrypoints":{"manage":{"enabled":false}}}}})");
  ASSERT_NO_FATAL_FAILURE(startShown());
  const QString window = openSettingsFromLauncher();
  ASSERT_FALSE(window.isEmpty());
  type(QStringLiteral("manage shortcuts"));
  keys({QStringLiteral("Return")});
  saveScreen(QStringLiteral("windows_command_page.png"));

  // "Create Shortcut": its shortcut field records Ctrl+Shift+Y.
  keys({QStringLiteral("Tab")});
  saveScreen(QStringLiteral("windows_command_shortcut_focused.png"));
  keys({QStringLiteral("space")});
  keys({QStringLiteral("ctrl+shift+y")});
  EXPECT_TRUE(waitForStored(QStringLiteral("providers.manage-shortcuts.entrypoints.create.shortcut"),
                            QStringLiteral("control+shift+Y")))
      << stored();
  keys({QStringLiteral("Escape")});

  // On past its alias and box, and the next row's shortcut and alias, to "Manage Shortcuts"'s box.
  keys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
        QStringLiteral("Tab")});
  saveScreen(QStringLiteral("windows_command_box_focused.png"));
  keys({QStringLiteral("space")});
  EXPECT_TRUE(waitForStored(QStringLiteral("providers.manage-shortcuts.entrypoints.manage.enabled"), true))
      << stored();
  saveScreen(QStringLiteral("windows_command_enabled.png"));

  keys({QStringLiteral("Escape")});
  EXPECT_TRUE(waitForGone(kSettingsTitle)) << log();
}

} // namespace
