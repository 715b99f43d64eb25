// The launcher and the dmenu picker under the window managers people run them with, end to end:
// herbstluftwm with its default focus_stealing_prevention and an autostart of the user's own that
// has no rule focusing new clients, herbstluftwm with the prevention off, and i3. Each manager's
// own key bindings show the launcher (Mod1+space runs `orvanta toggle`) and run a picker script as
// herbstluftwm's wselect.sh does (Mod1+p); an xlogo holds the focus before each show. One server
// for the three, on an Xvfb of the test's own; keys through xdotool, outcomes read through the
// server's endpoint, the line the script's picker printed, the focus and pictures of the screen
// (artefacts/e2e/wm_*.png). A picker keeps the keyboard when the pointer crosses into another
// window, which i3 focuses, and when a new window maps over it, which i3 focuses too; it stays in
// view over the new window, also with no manager at all (wm_none_picker_newcomer.png), where the
// window that maps later is stacked above it.
#include "tests/support/bounded_call.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/xdotool.h"
#include "tests/support/xvfb_server.h"

#include "clients/ipc/ipc_client.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <format>
#include <optional>
#include <string>

using testsupport::ServerProcess;
using testsupport::TempProfile;
using testsupport::XdoTool;
using testsupport::XvfbServer;

// Named: the unity build puts this file beside the launcher's other end-to-end tests.
namespace window_managers {
namespace {

const QString kLauncherTitle = QStringLiteral("Orvanta Launcher");
constexpr QSize kWindowSize(770, 480);
constexpr auto kLimit = std::chrono::seconds(30);

QString artefactPath(const QString &name) {
  const QString folder = QStringLiteral(ORVANTA_ARTEFACTS_DIR "/e2e");
  QDir().mkpath(folder);
  return folder + "/" + name;
}

// The launcher's search text, through the server's endpoint; none when it does not answer.
std::optional<std::string> searchText() {
  auto answer = testsupport::callWithin(std::chrono::seconds(20), []() -> std::optional<std::string> {
    auto client = cli::IpcClient::connect();
    if (!client)
      return std::nullopt;
    auto response = client->describe();
    return response ? response->searchText : std::nullopt;
  });
  return answer ? *answer : std::nullopt;
}

// A window manager's three key bindings, the way its user writes them: Mod1+space shows and hides
// the launcher, Mod1+p runs the picker script, and Mod1+F5 changes something of the manager's own
// that the test reads back (a key that reached the manager).
struct Manager {
  const char *name;
  bool herbstluft;             // else i3
  bool preventsFocusStealing;  // herbstluftwm's setting
  bool focusesNewWindows;      // i3 does; herbstluftwm only by a rule, which the autostart has not
};

class WindowManagersEndToEnd : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.started()) << xvfb.error().toStdString();
    environment = xvfb.environment(testsupport::keyringEnvironment(profile));
    const QString orvanta = testsupport::programPath(QStringLiteral("orvanta"));
    // As wselect.sh, with its own lines: what the picker prints is the script's whole output.
    testsupport::writeFile(pickerScript, QStringLiteral("#!/bin/sh\n"
                                                        "printf 'alpha\\nbeta\\ngamma\\n' | '%1' dmenu -l 10 -p Select: "
                                                        "> '%2.partial'\nmv '%2.partial' '%2'\n")
                                             .arg(orvanta, pickerOutput)
                                             .toUtf8());
    QFile::setPermissions(pickerScript, QFile::permissions(pickerScript) | QFile::ExeOwner);
    toggle = orvanta + QStringLiteral(" toggle");
  }

  void TearDown() override {
    stop(newcomer);
    stop(focusHolder);
    stop(manager);
  }

  static void stop(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
      return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
      process.kill();
      process.waitForFinished();
    }
  }

  bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) {
    const testsupport::ProgramRun result = testsupport::runCommand(program, arguments, environment);
    if (output)
      *output = result.standardOutput;
    return result.exitCode == 0;
  }

  // Starts the manager with its bindings and waits until it answers its own client.
  bool startManager(const Manager &row) {
    stop(manager);
    manager.setProcessEnvironment(environment);
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (row.herbstluft) {
      const QString autostart = profile.root() + QStringLiteral("/herbstluftwm-autostart");
      testsupport::writeFile(
          autostart, QStringLiteral("#!/bin/sh\n"
                                    "herbstclient set focus_stealing_prevention %1\n"
                                    "herbstclient keybind Mod1-space spawn %2\n"
                                    "herbstclient keybind Mod1-p spawn '%3'\n"
                                    "herbstclient new_attr bool my_pressed false\n"
                                    "herbstclient keybind Mod1-F5 set_attr my_pressed true\n")
                         .arg(row.preventsFocusStealing ? QStringLiteral("true") : QStringLiteral("false"), toggle,
                              pickerScript)
                         .toUtf8());
      QFile::setPermissions(autostart, QFile::permissions(autostart) | QFile::ExeOwner);
      manager.start(QStringLiteral("herbstluftwm"), {QStringLiteral("--autostart"), autostart});
      // Ready once the autostart has run: its last attribute exists.
      return testsupport::waitUntil([&] { return pressed(row).has_value(); }, kLimit);
    }
    const QString config = profile.root() + QStringLiteral("/i3.conf");
    testsupport::writeFile(config, QStringLiteral("# i3 config file (v4)\n"
                                                  "font pango:DejaVu Sans 8\n"
                                                  "bindsym Mod1+space exec --no-startup-id %1\n"
                                                  "bindsym Mod1+p exec --no-startup-id '%2'\n"
                                                  "bindsym Mod1+F5 mark --add pressed\n")
                                       .arg(toggle, pickerScript)
                                       .toUtf8());
    manager.start(QStringLiteral("i3"), {QStringLiteral("-c"), config});
    return testsupport::waitUntil([&] { return pressed(row).has_value(); }, kLimit);
  }

  // Whether Mod1+F5 has reached the manager; none while it does not answer.
  std::optional<bool> pressed(const Manager &row) {
    QByteArray output;
    if (row.herbstluft)
      return run(QStringLiteral("herbstclient"), {QStringLiteral("get_attr"), QStringLiteral("my_pressed")}, &output)
                 ? std::optional(output.trimmed() == "true")
                 : std::nullopt;
    return run(QStringLiteral("i3-msg"), {QStringLiteral("-t"), QStringLiteral("get_marks")}, &output)
               ? std::optional(output.contains("\"pressed\""))
               : std::nullopt;
  }

  // A new xlogo, once it has the focus.
  QString startFocusHolder() {
    stop(focusHolder);
    focusHolder.setProcessEnvironment(environment);
    focusHolder.start(QStringLiteral("xlogo"), QStringList());
    QStringList windows;
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindows(QStringLiteral("xlogo"))).size() == 1; }, kLimit);
    if (windows.size() != 1)
      return {};
    return waitForFocus(windows.front()) ? windows.front() : QString();
  }

  // A new top-level window that takes the keyboard when given it, where the picker stands (a
  // manager that tiles may put it elsewhere), once it is viewable.
  QString mapNewcomer() {
    stop(newcomer);
    newcomer.setProcessEnvironment(environment);
    newcomer.start(QStringLiteral("xlogo"),
                   {QStringLiteral("-title"), QStringLiteral("Newcomer"), QStringLiteral("-geometry"),
                    QStringLiteral("500x400+300+250")});
    QStringList windows;
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindows(QStringLiteral("Newcomer"))).size() == 1; },
                           kLimit);
    return windows.size() == 1 ? windows.front() : QString();
  }

  // Whether the manager has taken `window` in, and given it the focus where it does so.
  bool tookIn(const Manager &row, const QString &window) {
    QByteArray output;
    const QString hex = QStringLiteral("0x%1").arg(window.toULongLong(), 0, 16);
    if (row.herbstluft) {
      if (!run(QStringLiteral("herbstclient"), {QStringLiteral("attr"), QStringLiteral("clients.") + hex}))
        return false;
      return !row.focusesNewWindows ||
             (run(QStringLiteral("herbstclient"), {QStringLiteral("attr"), QStringLiteral("clients.focus.winid")},
                  &output) &&
              output.trimmed() == hex.toUtf8());
    }
    if (!run(QStringLiteral("i3-msg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}, &output))
      return false;
    const std::optional<bool> focused = i3Focused(QJsonDocument::fromJson(output).object(), window.toLongLong());
    return focused && (*focused || !row.focusesNewWindows);
  }

  // Whether i3's node of `window` has the focus; none when the tree has no such node.
  static std::optional<bool> i3Focused(const QJsonObject &node, qint64 window) {
    if (node.value(QStringLiteral("window")).toInteger(-1) == window)
      return node.value(QStringLiteral("focused")).toBool();
    for (const char *children : {"nodes", "floating_nodes"})
      for (const QJsonValue &child : node.value(QLatin1String(children)).toArray())
        if (const std::optional<bool> found = i3Focused(child.toObject(), window))
          return found;
    return std::nullopt;
  }

  // The screen shows `window` over all its frame: on the dark theme, dark, where a window over it
  // (the white xlogo) would show light.
  bool inView(const QString &window) {
    const std::optional<QRect> frame = xdo.geometry(window);
    if (!frame)
      return false;
    const QImage screen = xvfb.screen();
    int dark = 0;
    int all = 0;
    for (int y = frame->top() + 4; y < frame->bottom() - 4; y += 5)
      for (int x = frame->left() + 4; x < frame->right() - 4; x += 5) {
        ++all;
        dark += QColor(screen.pixel(x, y)).lightness() < 100;
      }
    return all > 0 && dark * 10 > all * 9;
  }

  bool waitForFocus(const QString &window) {
    return testsupport::waitUntil([&] { return xdo.focusedWindow() == window; }, kLimit);
  }

  // The server's one viewable window; empty while there is none or more.
  QString waitForServerWindow() {
    QStringList windows;
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindowsOf(server->pid())).size() == 1; }, kLimit);
    return windows.size() == 1 ? windows.front() : QString();
  }

  bool waitForHidden() {
    return testsupport::waitUntil([&] { return xdo.visibleWindowsOf(server->pid()).isEmpty(); }, kLimit);
  }

  // Where the launcher belongs, as "x,y wxh": centred on the screen, a third of the way down.
  std::string centred() const {
    const QSize screen = xvfb.screenSize();
    return placed(QRect(QPoint((screen.width() - kWindowSize.width()) / 2, (screen.height() - kWindowSize.height()) / 3),
                        kWindowSize));
  }
  std::string placed(const QString &window) const { return placed(xdo.geometry(window).value_or(QRect())); }
  static std::string placed(const QRect &frame) {
    return std::format("{},{} {}x{}", frame.x(), frame.y(), frame.width(), frame.height());
  }

  void key(const QString &chord) { ASSERT_TRUE(xdo.key({chord})) << xdo.lastError().toStdString(); }
  void type(const QString &text) { ASSERT_TRUE(xdo.type(text)) << xdo.lastError().toStdString(); }
  void picture(const QString &name) {
    xvfb.waitUntilStill();
    EXPECT_TRUE(xvfb.screen().save(artefactPath(name)));
  }

  std::string log() const { return server ? server->log().toStdString() : std::string(); }

  XvfbServer xvfb;
  XdoTool xdo{xvfb.display()};
  TempProfile profile;
  QString pickerScript = profile.root() + QStringLiteral("/wselect.sh");
  QString pickerOutput = profile.root() + QStringLiteral("/picked");
  QString toggle;
  QProcessEnvironment environment;
  QProcess manager;
  QProcess focusHolder;
  QProcess newcomer;
  std::optional<ServerProcess> server;
};

// The launcher shown by the manager's key or the command line has the keyboard and stands
// centred, the second time as the first; it gives the keyboard back when it hides. The picker
// takes the keyboard as dmenu does, so the manager's own keys wait until it ends, and gives it
// back then.
TEST_F(WindowManagersEndToEnd, TheirKeysShowALauncherAndAPickerThatHaveTheKeyboard) {
  const Manager managers[] = {
      {"herbstluftwm", true, true, false},
      {"herbstluftwm without focus stealing prevention", true, false, false},
      {"i3", false, false, true},
  };
  for (const Manager &row : managers) {
    SCOPED_TRACE(row.name);
    const QString name = QString::fromLatin1(row.name).section(' ', 0, 1).replace(' ', '_');
    ASSERT_TRUE(startManager(row));
    if (!server) {
      // As in a session: the manager first, then the programs of its autostart.
      server.emplace(profile, QStringList{QStringLiteral("{}")}, environment);
      ASSERT_TRUE(server->waitForLog(testsupport::kServerStarted)) << log();
    }
    const QString holder = startFocusHolder();
    ASSERT_FALSE(holder.isEmpty()) << "xlogo has the focus";

    // Shown by the manager's key: the keys typed next are the launcher's.
    key(QStringLiteral("alt+space"));
    QString launcher = waitForServerWindow();
    ASSERT_FALSE(launcher.isEmpty()) << log();
    EXPECT_TRUE(waitForFocus(launcher)) << "the launcher has the keyboard\n" << log();
    EXPECT_EQ(placed(launcher), centred());
    type(QStringLiteral("abc"));
    EXPECT_TRUE(testsupport::waitUntil([] { return searchText() == "abc"; }, kLimit)) << searchText().value_or("?");
    picture(QStringLiteral("wm_%1_launcher.png").arg(name));
    // The launcher takes no keys from the manager: its key hides it again.
    key(QStringLiteral("alt+space"));
    EXPECT_TRUE(waitForHidden()) << log();
    EXPECT_TRUE(waitForFocus(holder)) << "the keyboard goes back to xlogo";

    // Shown again by the command line: where it stood, and with the keyboard.
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("toggle")}));
    launcher = waitForServerWindow();
    ASSERT_FALSE(launcher.isEmpty()) << log();
    EXPECT_TRUE(waitForFocus(launcher)) << log();
    EXPECT_EQ(placed(launcher), centred()) << "the second show";
    type(QStringLiteral("zq"));
    EXPECT_TRUE(testsupport::waitUntil([] { return searchText().value_or("").ends_with("zq"); }, kLimit))
        << searchText().value_or("?");
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("toggle")}));
    EXPECT_TRUE(waitForHidden()) << log();
    EXPECT_TRUE(waitForFocus(holder));

    // The picker of the manager's key: the text typed and Return are its, and the manager's own
    // key reaches the manager only once the picker has ended.
    QFile::remove(pickerOutput);
    key(QStringLiteral("alt+p"));
    const QString picker = waitForServerWindow();
    ASSERT_FALSE(picker.isEmpty()) << log();
    EXPECT_TRUE(waitForFocus(picker)) << log();
    // The pointer moved onto xlogo, which i3 then focuses: the picker keeps the keyboard and goes
    // on, as dmenu does.
    const QSize screen = xvfb.screenSize();
    ASSERT_TRUE(xdo.mouseMove(QPoint(20, screen.height() - 20)));
    EXPECT_TRUE(waitForFocus(picker)) << "the picker took the keyboard back\n" << log();
    // A new window maps over it, which i3 gives the focus: the picker keeps the keyboard and
    // stays in view.
    ASSERT_FALSE(mapNewcomer().isEmpty()) << "the new window maps";
    EXPECT_TRUE(testsupport::waitUntil([&] { return tookIn(row, xdo.visibleWindows("Newcomer").value(0)); }, kLimit))
        << "the manager takes the new window in";
    EXPECT_TRUE(waitForFocus(picker)) << "the picker took the keyboard back from the new window\n" << log();
    EXPECT_TRUE(testsupport::waitUntil([&] { return inView(picker); }, kLimit)) << "the picker is in view";
    key(QStringLiteral("alt+F5"));
    type(QStringLiteral("bet"));
    picture(QStringLiteral("wm_%1_picker.png").arg(name));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(pickerOutput); }, kLimit)) << log();
    EXPECT_EQ(testsupport::readFile(pickerOutput).toStdString(), "beta\n");
    EXPECT_TRUE(waitForHidden()) << log();
    stop(newcomer);
    EXPECT_TRUE(waitForFocus(holder)) << "the picker gives the keyboard back";
    EXPECT_EQ(pressed(row), false) << "the manager's key went past the picker";
    key(QStringLiteral("alt+F5"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return pressed(row) == true; }, kLimit)) << "the keyboard is back";
  }

  // With no manager at all, the picker started from a terminal: a window that maps later is
  // stacked above it, and the picker raises itself over it again.
  stop(manager);
  QFile::remove(pickerOutput);
  QProcess script;
  script.setProcessEnvironment(environment);
  script.start(pickerScript, {});
  const QString picker = waitForServerWindow();
  ASSERT_FALSE(picker.isEmpty()) << log();
  EXPECT_TRUE(waitForFocus(picker)) << log();
  ASSERT_FALSE(mapNewcomer().isEmpty()) << "the new window maps";
  EXPECT_TRUE(testsupport::waitUntil([&] { return inView(picker); }, kLimit)) << "the picker is in view\n" << log();
  picture(QStringLiteral("wm_none_picker_newcomer.png"));
  type(QStringLiteral("bet"));
  key(QStringLiteral("Return"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(pickerOutput); }, kLimit)) << log();
  EXPECT_EQ(testsupport::readFile(pickerOutput).toStdString(), "beta\n");
  EXPECT_TRUE(script.waitForFinished(30000));
}

} // namespace
} // namespace window_managers
