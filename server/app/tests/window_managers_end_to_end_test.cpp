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
//
// Then a table, a test per manager (none, herbstluftwm, herbstluftwm with focus_follows_mouse,
// i3, openbox, ratpoison, xfwm4), each on a server of its own: the keyboard goes back to the
// window before after a pick, and to it or the new window after a pick over a window that mapped;
// a toggle, and the hot key, while a picker shows hide it with the empty answer; under a manager
// whose focus follows the mouse the launcher keeps the keyboard as the pointer crosses a window
// and a window maps, and a click outside closes it; a launcher shown while another program holds
// the keyboard (orvanta-test-grab-keyboard) says so, stays, and takes it once it is let go;
// Settings opened with Ctrl+Comma has the keyboard (its search takes what is typed and Escape
// closes it); an extension form's file dialog is drawn over the launcher, read from the screen
// where it stands (artefacts/e2e/wm_table_*.png); and, where the focus follows the mouse, the
// pointer crossing the first-run window leaves the launcher up with the keyboard.
#include "tests/support/bounded_call.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/xdotool.h"
#include "tests/support/xvfb_server.h"

#include "server/app/tests/endpoint_calls.h"

#include "clients/ipc/ipc_client.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <format>
#include <initializer_list>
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

  std::string managerState(const Manager &row) {
    QByteArray output;
    if (!row.herbstluft)
      run(QStringLiteral("i3-msg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}, &output);
    return "\n" + output.toStdString();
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
    // As in a session, the manager has taken xlogo in: a manager still starting may have let it
    // map by itself, with the focus under the pointer, and focuses its own window later.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tookIn(row, holder) && xdo.focusedWindow() == holder; }, kLimit))
        << "the manager took xlogo in, with the focus";

    // Shown by the manager's key: the keys typed next are the launcher's.
    key(QStringLiteral("alt+space"));
    QString launcher = waitForServerWindow();
    ASSERT_FALSE(launcher.isEmpty()) << log();
    EXPECT_TRUE(waitForFocus(launcher)) << "the launcher has the keyboard\n" << log();
    EXPECT_EQ(placed(launcher), centred());
    type(QStringLiteral("abc"));
    EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "abc"; }, kLimit)) << describedSearchText().value_or("?");
    picture(QStringLiteral("wm_%1_launcher.png").arg(name));
    // The launcher takes no keys from the manager: its key hides it again.
    key(QStringLiteral("alt+space"));
    EXPECT_TRUE(waitForHidden()) << log();
    EXPECT_TRUE(waitForFocus(holder)) << "the keyboard goes back to xlogo, not " << xdo.focusedWindow().toStdString()
                                      << "\n" << log() << managerState(row);

    // Shown again by the command line: where it stood, and with the keyboard.
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("toggle")}));
    launcher = waitForServerWindow();
    ASSERT_FALSE(launcher.isEmpty()) << log();
    EXPECT_TRUE(waitForFocus(launcher)) << log();
    EXPECT_EQ(placed(launcher), centred()) << "the second show";
    type(QStringLiteral("zq"));
    EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText().value_or("").ends_with("zq"); }, kLimit))
        << describedSearchText().value_or("?");
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("toggle")}));
    EXPECT_TRUE(waitForHidden()) << log();
    EXPECT_TRUE(waitForFocus(holder)) << "the keyboard is with " << xdo.focusedWindow().toStdString() << "\n" << log();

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


// herbstluftwm's own herbstcommander.sh, with `dmenu` standing for `orvanta dmenu` as a person
// links it: it offers the commands as `herbstclient complete 0` lists them ("add_monitor" before
// "add"), and "add" typed and Return goes on to the name of the tag to add, where the picker gave
// "add_monitor" and the script waited for a monitor's geometry; the tag typed then is made.
TEST_F(WindowManagersEndToEnd, HerbstcommanderRunsTheCommandTyped) {
  const QString script = QStringLiteral("/usr/share/doc/herbstluftwm/examples/herbstcommander.sh");
  ASSERT_TRUE(QFile::exists(script)) << "herbstluftwm's examples are in the build root";
  ASSERT_TRUE(startManager({"herbstluftwm", true, false, false}));
  server.emplace(profile, QStringList{QStringLiteral("{}")}, environment);
  ASSERT_TRUE(server->waitForLog(testsupport::kServerStarted)) << log();
  QByteArray commands;
  ASSERT_TRUE(run(QStringLiteral("herbstclient"), {QStringLiteral("complete"), QStringLiteral("0")}, &commands));
  ASSERT_LT(commands.indexOf("add_monitor\n"), commands.indexOf("\nadd\n")) << commands.toStdString();

  const QString bin = profile.root() + QStringLiteral("/bin");
  ASSERT_TRUE(QDir().mkpath(bin));
  testsupport::writeFile(bin + QStringLiteral("/dmenu"),
                         QStringLiteral("#!/bin/sh\nexec '%1' dmenu \"$@\"\n")
                             .arg(testsupport::programPath(QStringLiteral("orvanta")))
                             .toUtf8());
  QFile::setPermissions(bin + QStringLiteral("/dmenu"),
                        QFile::permissions(bin + QStringLiteral("/dmenu")) | QFile::ExeOwner);
  QProcessEnvironment shell = environment;
  shell.insert(QStringLiteral("PATH"), bin + QStringLiteral(":") + shell.value(QStringLiteral("PATH")));
  QProcess commander;
  commander.setProcessEnvironment(shell);
  commander.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  commander.start(QStringLiteral("bash"), {script});
  ASSERT_TRUE(commander.waitForStarted());

  const auto waitForPrompt = [&](const std::string &prompt) {
    return testsupport::waitUntil([&] {
      const auto state = describedState();
      return state && state->open && state->searchPlaceholder == prompt && state->searchText == "";
    }, kLimit);
  };
  ASSERT_TRUE(waitForPrompt("herbstluft: ")) << log();
  ASSERT_FALSE(waitForServerWindow().isEmpty()) << log();
  type(QStringLiteral("add"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "add"; }, kLimit)) << log();
  key(QStringLiteral("Return"));
  // The script asks for the command's argument, the command being "add".
  ASSERT_TRUE(waitForPrompt("herbstluft: add")) << describedState().value_or(ipc::DescribeResponse{})
                                                          .searchPlaceholder.value_or("?") << "\n" << log();
  picture(QStringLiteral("wm_herbstcommander_add.png"));
  type(QStringLiteral("picked"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "picked"; }, kLimit)) << log();
  key(QStringLiteral("Return"));
  EXPECT_TRUE(commander.waitForFinished(30000)) << log();
  EXPECT_EQ(commander.exitCode(), 0);
  EXPECT_TRUE(run(QStringLiteral("herbstclient"), {QStringLiteral("attr"), QStringLiteral("tags.by-name.picked")}))
      << "the tag was added";
}

// --- the managers' table ---

enum class Wm { None, Herbstluft, HerbstluftFollowingMouse, I3, Openbox, Ratpoison, Xfwm4 };

struct TableRow {
  const char *name;
  Wm wm;
  bool followsMouse; // the focus goes to the window under the pointer
  bool fileDialog;   // the extension form's file dialog is looked at here
};

// As gtest names the test of each row.
std::string rowName(const testing::TestParamInfo<TableRow> &info) { return info.param.name; }

class ManagerTable : public WindowManagersEndToEnd, public testing::WithParamInterface<TableRow> {
protected:
  void SetUp() override {
    WindowManagersEndToEnd::SetUp();
    // An extension form with a file picker, as a person's extension has one.
    const QString bundle = profile.localAppData() + "/orvanta/data/extensions/keys";
    testsupport::writeFile(bundle + "/package.json",
                           R"({"name":"keys","title":"Keys","author":"acme","commands":[)"
                           R"({"name":"pick","title":"Pick File","mode":"view"}]})");
    testsupport::writeFile(bundle + "/pick.js",
                           "'use strict';\n"
                           "const React = require('react');\n"
                           "const { Form } = require('@raycast/api');\n"
                           "exports.default = () => React.createElement(Form, null, React.createElement(Form.FilePicker,\n"
                           "  { id: 'file', title: 'File', allowMultipleSelection: false }));\n");
  }

  void TearDown() override {
    stop(picker);
    WindowManagersEndToEnd::TearDown();
    // After the manager, whose settings daemon it started and which asks it on its way out.
    stop(bus);
  }

  // A session bus of the test's own, which it ends: a bus that dbus-run-session started outlives
  // the run once the run is ended by a signal, and so would the daemons it activated.
  std::optional<QString> startBus() {
    bus.setProcessEnvironment(environment);
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QByteArray address;
    testsupport::waitUntil(
        [&] {
          address += bus.readAllStandardOutput();
          return address.endsWith('\n') || bus.state() == QProcess::NotRunning;
        },
        kLimit);
    if (!address.endsWith('\n'))
      return std::nullopt;
    return QString::fromUtf8(address.trimmed());
  }

  // The manager of the row, its focus holder with the keyboard, and the server.
  void startAll() {
    const TableRow &row = GetParam();
    manager.setProcessEnvironment(environment);
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    switch (row.wm) {
    case Wm::None:
      break;
    case Wm::Herbstluft:
    case Wm::HerbstluftFollowingMouse: {
      const QString autostart = profile.root() + QStringLiteral("/herbstluftwm-autostart");
      testsupport::writeFile(autostart, row.followsMouse ? "#!/bin/sh\nherbstclient set focus_follows_mouse 1\n"
                                                         : "#!/bin/sh\n");
      QFile::setPermissions(autostart, QFile::permissions(autostart) | QFile::ExeOwner);
      manager.start(QStringLiteral("herbstluftwm"), {QStringLiteral("--autostart"), autostart});
      break;
    }
    case Wm::I3: {
      const QString config = profile.root() + QStringLiteral("/i3.conf");
      testsupport::writeFile(config, "# i3 config file (v4)\nfont pango:DejaVu Sans 8\n");
      manager.start(QStringLiteral("i3"), {QStringLiteral("-c"), config});
      break;
    }
    case Wm::Openbox:
      manager.start(QStringLiteral("openbox"), QStringList());
      break;
    case Wm::Ratpoison:
      manager.start(QStringLiteral("ratpoison"), QStringList());
      break;
    case Wm::Xfwm4: {
      // Its settings come from a settings daemon on the session bus, which the bus starts.
      const std::optional<QString> address = startBus();
      ASSERT_TRUE(address) << "the session bus did not start";
      QProcessEnvironment managerEnvironment = environment;
      managerEnvironment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), *address);
      manager.setProcessEnvironment(managerEnvironment);
      manager.start(QStringLiteral("xfwm4"), {QStringLiteral("--compositor=off")});
      break;
    }
    }
    server.emplace(profile, QStringList{QStringLiteral("{}")}, environment);
    ASSERT_TRUE(server->waitForLog(testsupport::kServerStarted)) << log();
    // A manager focuses the window it takes in (once it runs); without one the program sets it.
    focusHolder.setProcessEnvironment(environment);
    focusHolder.start(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), QStringLiteral("200x200+0+800")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return (holder = xdo.visibleWindows("xlogo").value(0)).size() > 0; },
                                       kLimit));
    ASSERT_NO_FATAL_FAILURE(giveHolderTheFocus());
  }

  // xlogo, once it has the focus. Where the manager does not give it (xfwm4 leaves a window
  // mapped at the screen's edge unfocused, ratpoison one that comes back into its frame), the
  // person clicks into it; without a manager a click moves no focus, and the test sets it.
  void giveHolderTheFocus() {
    if (!testsupport::waitUntil([&] { return xdo.focusedWindow() == holder; }, std::chrono::seconds(5))) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return xdo.focus(holder); }, kLimit)) << "xlogo is viewable";
    }
    ASSERT_TRUE(waitForFocus(holder)) << "xlogo has the focus";
  }

  // `orvanta dmenu` over three lines, as a script runs it, once its picker has the keyboard.
  QString showPicker() {
    stop(picker);
    picker.setProcessEnvironment(environment);
    picker.start(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("dmenu")});
    if (!picker.waitForStarted(10000))
      return {};
    picker.write("alpha\nbeta\ngamma\n");
    picker.closeWriteChannel();
    const QString window = waitForServerWindow();
    return !window.isEmpty() && waitForFocus(window) ? window : QString();
  }

  // What the picker printed once it ended; none while it runs.
  std::optional<QByteArray> answer() {
    if (!testsupport::waitUntil([&] { return picker.state() == QProcess::NotRunning; }, kLimit))
      return std::nullopt;
    return picker.readAllStandardOutput();
  }

  QString openLauncher() {
    if (!run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("open")}))
      return {};
    const QString window = waitForServerWindow();
    return !window.isEmpty() && waitForFocus(window) ? window : QString();
  }

  // Whether the manager counts `window` focused (herbstluftwm and i3, the ones whose focus
  // follows the mouse here).
  bool managerFocused(const QString &window) {
    QByteArray output;
    const QString hex = QStringLiteral("0x%1").arg(window.toULongLong(), 0, 16);
    if (GetParam().wm == Wm::I3)
      return run(QStringLiteral("i3-msg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}, &output) &&
             i3Focused(QJsonDocument::fromJson(output).object(), window.toLongLong()) == true;
    return run(QStringLiteral("herbstclient"), {QStringLiteral("attr"), QStringLiteral("clients.focus.winid")},
               &output) &&
           output.trimmed() == hex.toUtf8();
  }

  // Whether the screen shows the dialog where it stands, changed from `before`.
  bool dialogDrawn(const QString &dialog, const QImage &before) {
    const std::optional<QRect> frame = xdo.geometry(dialog);
    return frame && XvfbServer::drawnOver(before, xvfb.screen(), *frame);
  }

  QString shotName(const char *what) const {
    return QStringLiteral("wm_table_%1_%2.png").arg(QString::fromLatin1(GetParam().name), QString::fromLatin1(what));
  }

  QString holder;
  QProcess picker;
  QProcess bus;
};

TEST_P(ManagerTable, TheKeyboardIsWhereThePersonLooks) {
  const TableRow &row = GetParam();
  ASSERT_NO_FATAL_FAILURE(startAll());

  {
    SCOPED_TRACE("a pick gives the keyboard back to the window before");
    const QString window = showPicker();
    ASSERT_FALSE(window.isEmpty()) << log();
    type(QStringLiteral("bet"));
    key(QStringLiteral("Return"));
    EXPECT_EQ(answer(), QByteArray("beta\n"));
    EXPECT_TRUE(waitForHidden()) << log();
    EXPECT_TRUE(waitForFocus(holder)) << "the focus is with " << xdo.focusedWindow().toStdString();
  }

  {
    // The manager gives a window that maps the focus, or keeps it for a window of its own
    // (ratpoison's, once the new window hid the one before in its frame): the pick gives the
    // keyboard back to the window the person was in, or the new one, never the manager's.
    SCOPED_TRACE("a window maps while a picker shows");
    const QString window = showPicker();
    ASSERT_FALSE(window.isEmpty()) << log();
    const QString arrived = mapNewcomer();
    ASSERT_FALSE(arrived.isEmpty());
    EXPECT_TRUE(waitForFocus(window)) << "the picker keeps the keyboard\n" << log();
    type(QStringLiteral("gam"));
    key(QStringLiteral("Return"));
    EXPECT_EQ(answer(), QByteArray("gamma\n"));
    EXPECT_TRUE(waitForHidden()) << log();
    const auto withThePerson = [&] {
      const QString focus = xdo.focusedWindow();
      return focus == holder || focus == arrived;
    };
    EXPECT_TRUE(testsupport::waitUntil(withThePerson, kLimit))
        << "the focus is with " << xdo.focusedWindow().toStdString() << "\n" << log();
    xvfb.waitUntilStill();
    EXPECT_TRUE(withThePerson()) << "the focus went on to " << xdo.focusedWindow().toStdString();
    stop(newcomer);
    ASSERT_NO_FATAL_FAILURE(giveHolderTheFocus());
  }

  if (row.wm == Wm::None) {
    // The launcher closed, the person goes to another window, and opens and closes it again at
    // once, while the keyboard of the first close may still be on its way back: it goes back to
    // the window the person went to.
    SCOPED_TRACE("shown again at once, after the person went to another window");
    ASSERT_FALSE(openLauncher().isEmpty()) << log();
    const QString other = mapNewcomer();
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("close")}));
    ASSERT_TRUE(waitForHidden()) << log();
    ASSERT_TRUE(xdo.focus(other));
    ASSERT_TRUE(waitForFocus(other)) << "the focus is with " << xdo.focusedWindow().toStdString();
    ASSERT_FALSE(openLauncher().isEmpty()) << log();
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("close")}));
    EXPECT_TRUE(waitForFocus(other)) << "the focus is with " << xdo.focusedWindow().toStdString() << "\n" << log();
    stop(newcomer);
    ASSERT_TRUE(xdo.focus(holder));
  }

  for (const bool hotKey : {false, true}) {
    SCOPED_TRACE(hotKey ? "the hot key while a picker shows" : "a toggle while a picker shows");
    const QString window = showPicker();
    ASSERT_FALSE(window.isEmpty()) << log();
    if (hotKey)
      key(QStringLiteral("alt+space"));
    else
      ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("toggle")}));
    EXPECT_EQ(answer(), QByteArray()) << "the picker's client gets the empty answer";
    EXPECT_TRUE(waitForHidden()) << "the window still shows\n" << log();
    EXPECT_TRUE(waitForFocus(holder)) << "the focus is with " << xdo.focusedWindow().toStdString();
  }

  if (row.followsMouse) {
    SCOPED_TRACE("the pointer crosses a window, a window maps, a click outside");
    ASSERT_TRUE(xdo.mouseMove(QPoint(640, 300)));
    const QString launcher = openLauncher();
    ASSERT_FALSE(launcher.isEmpty()) << log();
    ASSERT_TRUE(xdo.mouseMove(QPoint(100, 900)));
    EXPECT_TRUE(testsupport::waitUntil([&] { return managerFocused(holder); }, kLimit)) << "the manager moved the focus";
    EXPECT_TRUE(waitForFocus(launcher)) << "the launcher took the keyboard back\n" << log();
    type(QStringLiteral("abc"));
    EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "abc"; }, kLimit)) << describedSearchText().value_or("?");
    EXPECT_EQ(waitForServerWindow(), launcher) << "the launcher closed";
    const QString arrived = mapNewcomer();
    ASSERT_FALSE(arrived.isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return managerFocused(arrived); }, kLimit)) << "the manager moved the focus";
    EXPECT_TRUE(waitForFocus(launcher)) << "the launcher took the keyboard back from the new window\n" << log();
    type(QStringLiteral("de"));
    EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "abcde"; }, kLimit)) << describedSearchText().value_or("?");
    EXPECT_TRUE(testsupport::waitUntil([&] { return inView(launcher); }, kLimit)) << "the launcher is in view";
    picture(shotName("followed_mouse"));
    stop(newcomer);
    // A click on xlogo is the person's: the launcher closes.
    ASSERT_TRUE(xdo.mouseMove(QPoint(100, 900)));
    ASSERT_TRUE(xdo.mouseDown());
    ASSERT_TRUE(xdo.mouseUp());
    EXPECT_TRUE(waitForHidden()) << "a click outside left the launcher up\n" << log();
  }

  {
    // Another program holds the keyboard as the launcher shows, and lets go after the launcher's
    // first wait for it is over: the launcher says so meanwhile, keeps showing through the focus
    // the manager moves, and takes the keyboard once it is free.
    SCOPED_TRACE("another program holds the keyboard as the launcher shows");
    QProcess grabber;
    grabber.setProcessEnvironment(environment);
    grabber.start(testsupport::programPath(QStringLiteral("orvanta-test-grab-keyboard")), QStringList());
    QByteArray said;
    const auto grabberSaid = [&](const QByteArray &line) {
      return testsupport::waitUntil(
          [&] {
            said += grabber.readAllStandardOutput();
            return said.contains(line) || grabber.state() == QProcess::NotRunning;
          },
          kLimit) &&
             said.contains(line);
    };
    ASSERT_TRUE(grabberSaid("grabbed")) << said.toStdString();
    ASSERT_TRUE(xdo.mouseMove(QPoint(640, 300)));
    const qsizetype notices = server->log().count("Launcher: another program holds the keyboard");
    const QString launcher = openLauncher();
    ASSERT_FALSE(launcher.isEmpty()) << log();
    EXPECT_TRUE(server->waitForLog("Launcher: another program holds the keyboard", notices + 1)) << log();
    picture(shotName("keyboard_held_elsewhere"));
    // Past the first wait, which gave up on the keyboard for the rest of the show.
    EXPECT_TRUE(server->waitForLog("Launcher: the window could not take the keyboard within")) << log();
    if (row.followsMouse) {
      ASSERT_TRUE(xdo.mouseMove(QPoint(100, 900)));
      EXPECT_TRUE(testsupport::waitUntil([&] { return managerFocused(holder); }, kLimit))
          << "the manager moved the focus";
      EXPECT_TRUE(waitForFocus(launcher)) << "the launcher took the focus back\n" << log();
    }
    EXPECT_EQ(waitForServerWindow(), launcher) << "the launcher closed";
    grabber.closeWriteChannel();
    ASSERT_TRUE(grabberSaid("released")) << said.toStdString();
    EXPECT_TRUE(server->waitForLog("Launcher: the window took the keyboard after")) << log();
    type(QStringLiteral("qj"));
    EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText().value_or("").ends_with("qj"); }, kLimit))
        << describedSearchText().value_or("?");
    picture(shotName("keyboard_taken"));
    if (row.followsMouse) {
      // Held now, as at any show: the pointer crossing a window leaves it the launcher's.
      ASSERT_TRUE(xdo.mouseMove(QPoint(640, 300)));
      ASSERT_TRUE(xdo.mouseMove(QPoint(100, 900)));
      EXPECT_TRUE(waitForFocus(launcher)) << log();
      type(QStringLiteral("x"));
      EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText().value_or("").ends_with("qjx"); }, kLimit))
          << describedSearchText().value_or("?");
    }
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("close")}));
    EXPECT_TRUE(waitForHidden()) << log();
    EXPECT_TRUE(waitForFocus(holder)) << "the focus is with " << xdo.focusedWindow().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return grabber.state() == QProcess::NotRunning; }, kLimit));
  }

  {
    SCOPED_TRACE("Settings opened with Ctrl+Comma has the keyboard");
    ASSERT_TRUE(xdo.mouseMove(QPoint(640, 300)));
    ASSERT_FALSE(openLauncher().isEmpty()) << log();
    key(QStringLiteral("ctrl+comma"));
    QString settings;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !(settings = xdo.visibleWindows(QStringLiteral("Orvanta Settings")).value(0)).isEmpty(); },
        kLimit))
        << log();
    EXPECT_TRUE(waitForFocus(settings)) << "the focus is with " << xdo.focusedWindow().toStdString() << "\n" << log();
    xvfb.waitUntilStill();
    // What is typed goes to its search: the first Escape clears it, the second closes the window.
    type(QStringLiteral("zq"));
    xvfb.waitUntilStill();
    picture(shotName("settings"));
    key(QStringLiteral("Escape"));
    xvfb.waitUntilStill();
    EXPECT_FALSE(xdo.visibleWindows(QStringLiteral("Orvanta Settings")).isEmpty())
        << "Escape closed Settings at once: its search had nothing typed";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindows(QStringLiteral("Orvanta Settings")).isEmpty(); },
                                       kLimit));
    EXPECT_TRUE(waitForFocus(holder)) << "the focus is with " << xdo.focusedWindow().toStdString();
  }

  if (row.fileDialog) {
    SCOPED_TRACE("an extension form's file dialog is drawn over the launcher");
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")),
                    {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/keys/pick")}));
    const QString launcher = waitForServerWindow();
    ASSERT_FALSE(launcher.isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([] { return describedState() && describedState()->navigationTitle == "Pick File"; },
                                       kLimit))
        << log();
    ASSERT_TRUE(waitForFocus(launcher));
    xvfb.waitUntilStill();
    const QImage before = xvfb.screen();
    key(QStringLiteral("space"));
    QString dialog;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !(dialog = xdo.visibleWindows(QStringLiteral("Select a file")).value(0)).isEmpty(); }, kLimit))
        << log();
    EXPECT_TRUE(waitForFocus(dialog)) << "the focus is with " << xdo.focusedWindow().toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return dialogDrawn(dialog, before); }, kLimit))
        << "the screen does not show the dialog where it stands";
    picture(shotName("file_dialog"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindows(QStringLiteral("Select a file")).isEmpty(); },
                                       kLimit));
    EXPECT_TRUE(waitForFocus(launcher)) << "the keyboard went back to the launcher";
  }

  if (row.followsMouse) {
    // The first-run window, another window of this program that was there before the launcher:
    // the manager focuses it as the pointer crosses it, and the launcher keeps the keyboard as it
    // does for another program's window.
    SCOPED_TRACE("the pointer crosses the first-run window");
    server.reset();
    QFile::remove(profile.localAppData() + "/orvanta/state/onboarding.json");
    profile.keepFirstRun();
    server.emplace(profile, QStringList{QStringLiteral("{}")}, environment);
    ASSERT_TRUE(server->waitForLog(testsupport::kServerStarted)) << log();
    QString firstRun;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !(firstRun = xdo.visibleWindows(QStringLiteral("Welcome to Orvanta")).value(0)).isEmpty(); },
        kLimit))
        << log();
    // A point of `frame` that none of `others` covers (a manager may float the first-run window
    // over xlogo, or tile the two).
    const auto pointOf = [](const QRect &frame, std::initializer_list<QRect> others) -> std::optional<QPoint> {
      for (int y = frame.top() + 10; y < frame.bottom() - 10; y += 10)
        for (int x = frame.left() + 10; x < frame.right() - 10; x += 10)
          if (std::ranges::none_of(others, [&](const QRect &other) { return other.contains(QPoint(x, y)); }))
            return QPoint(x, y);
      return std::nullopt;
    };
    // Through the first-run window onto xlogo, which has the focus then.
    const std::optional<QRect> holderFrame = xdo.geometry(holder);
    const std::optional<QRect> firstRunFrame = xdo.geometry(firstRun);
    ASSERT_TRUE(holderFrame && firstRunFrame);
    const std::optional<QPoint> onHolder = pointOf(*holderFrame, {*firstRunFrame});
    ASSERT_TRUE(onHolder) << "the first-run window covers xlogo";
    // The pointer moves from `from` onto `onto` until the manager gives `window` the focus: a
    // crossing whose enter event a busy machine's manager missed is made again a second later.
    const auto crossUntilFocused = [&](QPoint from, QPoint onto, const QString &window) {
      QElapsedTimer since;
      return testsupport::waitUntil(
          [&] {
            if (managerFocused(window))
              return true;
            if (!since.isValid() || since.elapsed() > 1000) {
              xdo.mouseMove(from);
              xdo.mouseMove(onto);
              since.start();
            }
            return false;
          },
          kLimit);
    };
    EXPECT_TRUE(crossUntilFocused(firstRunFrame->center(), *onHolder, holder)) << "the manager moved the focus";
    const qsizetype settled = server->log().count("\"Orvanta Launcher\" has the keyboard after");
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("open")}));
    QString launcher;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !(launcher = xdo.visibleWindows(kLauncherTitle).value(0)).isEmpty(); }, kLimit))
        << log();
    ASSERT_TRUE(waitForFocus(launcher)) << log();
    // The pointer crosses a point of the first-run window that the launcher does not cover.
    const std::optional<QRect> launcherFrame = xdo.geometry(launcher);
    ASSERT_TRUE(launcherFrame);
    const std::optional<QPoint> crossing = pointOf(*firstRunFrame, {launcherFrame->adjusted(-10, -10, 10, 10)});
    ASSERT_TRUE(crossing) << "the launcher covers the first-run window";
    // Once the show's hand-over is over, as a person's pointer moves: the launcher's own watch
    // keeps the keyboard then, no longer the hand-over's.
    ASSERT_TRUE(server->waitForLog("\"Orvanta Launcher\" has the keyboard after", settled + 1)) << log();
    EXPECT_TRUE(crossUntilFocused(*onHolder, *crossing, firstRun)) << "the manager moved the focus";
    EXPECT_TRUE(waitForFocus(launcher)) << "the launcher took the keyboard back from the first-run window\n" << log();
    type(QStringLiteral("kw"));
    EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText().value_or("").ends_with("kw"); }, kLimit))
        << describedSearchText().value_or("?");
    EXPECT_EQ(xdo.visibleWindows(kLauncherTitle).value(0), launcher) << "the launcher closed";
    picture(shotName("first_run_crossed"));
    ASSERT_TRUE(run(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("close")}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindows(kLauncherTitle).isEmpty(); }, kLimit));
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, ManagerTable,
                         testing::Values(TableRow{"none", Wm::None, false, true},
                                         TableRow{"herbstluftwm", Wm::Herbstluft, false, true},
                                         TableRow{"herbstluftwm_following_the_mouse", Wm::HerbstluftFollowingMouse,
                                                  true, false},
                                         TableRow{"i3", Wm::I3, true, true},
                                         TableRow{"openbox", Wm::Openbox, false, false},
                                         TableRow{"ratpoison", Wm::Ratpoison, false, false},
                                         TableRow{"xfwm4", Wm::Xfwm4, false, false}),
                         rowName);

} // namespace
} // namespace window_managers
