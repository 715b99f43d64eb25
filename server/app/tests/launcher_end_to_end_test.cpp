// The built server's launcher window on an X display of the test's own, driven by real keys and
// pointer events (xdotool), over a simulated Windows desktop with two applications.
#include "tests/support/bounded_call.h"
#include "tests/support/fake_ipc_server.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/leftover_processes.h"
#include "tests/support/local_http_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/pulse_audio_server.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/xdotool.h"
#include "tests/support/xvfb_server.h"
#include "tests/support/xwd_image.h"

#include "server/app/tests/endpoint_calls.h"

#include "clients/ipc/ipc_client.h"
#include "server/core/database.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <format>
#include <functional>
#include <iostream>
#include <map>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <utility>

using testsupport::ServerProcess;
using testsupport::TempProfile;
using testsupport::XdoTool;
using testsupport::XvfbServer;

using testsupport::writeFile;

namespace {

const QString kTitle = QStringLiteral("Orvanta Launcher");
// More pixels of text than a list of a few rows shows: a view filled with lines of text.
constexpr int kDetailTextPixels = 20000;
constexpr QSize kWindowSize(770, 480);
constexpr QSize kCompactSize(770, 62);

QJsonObject readJson(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// A Start Menu with two shortcuts to programs on disk, as the simulated desktop's file.
struct SimulatedApps {
  QString desktopFile;
  QString zephyrLink;

  explicit SimulatedApps(const QString &root) {
    const QString programs = root + "/Start Menu/Programs";
    QJsonObject links;
    for (const QString &name : {QStringLiteral("Zephyr Notes"), QStringLiteral("Quartz Paint")}) {
      const QString link = programs + "/" + name + ".lnk";
      const QString program = root + "/Program Files/" + name + "/" + QString(name).remove(' ') + ".exe";
      writeFile(link, "L");
      writeFile(program, "MZ");
      links[link] = QJsonObject{{"path", program}};
    }
    zephyrLink = programs + "/Zephyr Notes.lnk";
    desktopFile = root + "/desktop.json";
    writeFile(desktopFile,
              QJsonDocument(QJsonObject{{"knownFolders", QJsonObject{{"CommonPrograms", programs}}},
                                        {"shellLinks", links}})
                  .toJson());
  }

  QStringList launched() const { return launchedFrom(desktopFile); }

  // The files the server handed to ShellExecuteW, in order, as the desktop file records them.
  static QStringList launchedFrom(const QString &desktopFile) {
    QStringList files;
    for (const QJsonValue &execution : readJson(desktopFile).value("shellExecutions").toArray())
      files.append(execution.toObject().value("file").toString());
    return files;
  }
};

// Where a screen picture goes: the build folder's artefacts/e2e.
QString artefactPath(const QString &name) {
  const QString folder = QStringLiteral(ORVANTA_ARTEFACTS_DIR "/e2e");
  QDir().mkpath(folder);
  return folder + "/" + name;
}

std::optional<bool> describedOpen() {
  const auto state = describedState();
  return state ? std::optional(state->open) : std::nullopt;
}

std::optional<std::string> describedTitle() {
  const auto state = describedState();
  return state ? state->navigationTitle : std::nullopt;
}


// A server that takes the request and never answers fails the test's call within its bound,
// instead of holding the test until ctest ends it.
TEST(EndToEndIpcCalls, ACallAHungServerNeverAnswersFailsWithinItsBound) {
  TempProfile profile;
  using testsupport::FakeIpcServer;
  FakeIpcServer server([](const FakeIpcServer::Message &) { return FakeIpcServer::Answer{}; });
  ASSERT_TRUE(server.listening());
  const auto described = overIpc([](cli::IpcClient &client) { return client.describe(); },
                                 std::chrono::milliseconds(300));
  ASSERT_FALSE(described);
  EXPECT_EQ(described.error().code, ipc::IpcErrorCode::TimedOut);
  EXPECT_EQ(described.error().message, "no answer within 300ms through the server's endpoint");
  ASSERT_EQ(server.received().size(), 1u);
  EXPECT_EQ(server.received()[0].method, "Ipc/describe");
  EXPECT_EQ(describedState(std::chrono::milliseconds(300)), std::nullopt);
}

class LauncherEndToEnd : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.started()) << xvfb.error().toStdString();
    environment = xvfb.environment(testsupport::keyringEnvironment(profile));
    environment.insert(QStringLiteral("ORVANTA_SIMULATED_DESKTOP"), apps.desktopFile);
  }

  void start(const QString &options = QStringLiteral(R"({"open":true})")) {
    server.reset();
    server.emplace(profile, QStringList{options}, environment, program);
  }

  // Starts a server with the window open and waits until its one window has the keyboard.
  QString startShown(const QString &options = QStringLiteral(R"({"open":true})")) {
    start(options);
    const QString window = waitForWindow();
    EXPECT_FALSE(window.isEmpty()) << "exactly one viewable launcher window\n" << log();
    if (window.isEmpty())
      return {};
    EXPECT_TRUE(waitForFocus(window)) << "the shown launcher takes the keyboard";
    // Started open, the server says so on its endpoint rather than in its log.
    EXPECT_TRUE(testsupport::waitUntil([] { return describedOpen() == true; }, std::chrono::seconds(30))) << log();
    // What the screen shows was drawn by the software renderer this test relies on.
    EXPECT_TRUE(server->waitForLog("RENDERER: llvmpipe")) << log();
    return window;
  }

  // The one viewable launcher window, once there is exactly one; empty otherwise.
  QString waitForWindow() {
    QStringList windows;
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindows(kTitle)).size() == 1; },
                           std::chrono::seconds(60));
    return windows.size() == 1 ? windows.front() : QString();
  }

  bool waitForFocus(const QString &window) {
    return testsupport::waitUntil([&] { return xdo.focusedWindow() == window; }, std::chrono::seconds(30));
  }

  // Shows the launcher through the command-line client.
  QString openWithClient() {
    const auto run = testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                             testsupport::keyringEnvironment(profile));
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    return waitForWindow();
  }

  bool waitForHidden() {
    return testsupport::waitUntil([&] { return xdo.visibleWindows(kTitle).isEmpty() && describedOpen() == false; },
                                  std::chrono::seconds(30));
  }

  QRect geometry(const QString &window) { return xdo.geometry(window).value_or(QRect()); }

  // `orvanta dmenu` with `lines` on its standard input; once its picker shows, its window has
  // the keyboard.
  std::unique_ptr<QProcess> showPicker(const QByteArray &lines, const QStringList &options = {}) {
    auto picker = std::make_unique<QProcess>();
    picker->setProcessEnvironment(testsupport::keyringEnvironment(profile));
    picker->start(testsupport::programPath(QStringLiteral("orvanta")), QStringList{QStringLiteral("dmenu")} + options);
    EXPECT_TRUE(picker->waitForStarted());
    picker->write(lines);
    EXPECT_TRUE(picker->waitForBytesWritten());
    picker->closeWriteChannel();
    waitForShownPicker(*picker);
    return picker;
  }
  // `orvanta dmenu` at the end of the shell pipeline `pipeline`, where "$1" names the client; shown.
  std::unique_ptr<QProcess> showPipedPicker(const QString &pipeline) {
    auto picker = std::make_unique<QProcess>();
    picker->setProcessEnvironment(testsupport::keyringEnvironment(profile));
    picker->start(QStringLiteral("bash"), {QStringLiteral("-c"), pipeline, QStringLiteral("picker"),
                                           testsupport::programPath(QStringLiteral("orvanta"))});
    EXPECT_TRUE(picker->waitForStarted());
    waitForShownPicker(*picker);
    return picker;
  }
  void waitForShownPicker(QProcess &picker) {
    EXPECT_TRUE(server->waitForLog("dmenu: picker shown", ++pickersShown))
        << log() << picker.readAllStandardError().toStdString();
    const QString window = waitForPickerWindow();
    EXPECT_FALSE(window.isEmpty()) << log();
    EXPECT_TRUE(waitForFocus(window));
  }

  // The server's one viewable window; a picker's title names the command below it.
  QString waitForPickerWindow() {
    QStringList windows;
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindowsOf(server->pid())).size() == 1; },
                           std::chrono::seconds(60));
    return windows.size() == 1 ? windows.front() : QString();
  }

  // What a picker's client printed: its exit code and standard output, once it ended.
  std::optional<std::pair<int, std::string>> pickerResult(QProcess &picker) {
    if (!picker.waitForFinished(30000) || picker.exitStatus() != QProcess::NormalExit)
      return std::nullopt;
    EXPECT_EQ(picker.readAllStandardError().toStdString(), "");
    return std::pair(picker.exitCode(), picker.readAllStandardOutput().toStdString());
  }

  // Waits for the screen to change from `before` and then hold still for a fifth of a second:
  // the typed text and the list its search filtered (the search waits out its debounce first),
  // not a frame in between. Only pictures depend on it; what the tests check waits on its own,
  // so a screen that did not settle in time is only said in the log, and its last state kept.
  // A sanitized server among other tests may take seconds for a frame.
  // `atLeast` keeps looking that long in all, for what comes a while after the first frame (an
  // alert that the window shows once its page has loaded).
  QImage waitForRedraw(const QImage &before, std::chrono::milliseconds atLeast = std::chrono::milliseconds(0)) {
    QImage now = before;
    QElapsedTimer still;
    QElapsedTimer looking;
    looking.start();
    const bool settled = testsupport::waitUntil([&] {
      const QImage read = xvfb.screen();
      if (read != now) {
        now = read;
        still.start();
      }
      return now != before && still.isValid() && still.elapsed() >= 200 && looking.elapsed() >= atLeast.count();
    }, std::chrono::seconds(30));
    if (!settled)
      std::cerr << "waitForRedraw: the screen " << (now == before ? "did not change" : "did not hold still")
                << " within 30 s; the picture shows its last state\n";
    return now;
  }

  // The view of `window` below the search bar and above the footer.
  QRect viewArea(const QString &window) {
    const QRect frame = geometry(window);
    return QRect(frame.x() + 10, frame.y() + 70, frame.width() - 20, frame.height() - 120);
  }

  // The pixels of `area` that stand out from its top left one: text on the theme's background.
  static int lightPixelsIn(const QImage &screen, const QRect &area) {
    const QColor background = screen.pixelColor(area.topLeft());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        count += std::abs(screen.pixelColor(x, y).lightness() - background.lightness()) > 60;
    return count;
  }

  // Until `done` holds of the screen, every ping in between is answered; `shown` is the last screen.
  bool answeredUntil(const std::function<bool(const QImage &)> &done, QImage &shown) {
    bool answered = true;
    const bool reached = testsupport::waitUntil([&] {
      answered = pings();
      shown = xvfb.screen();
      return !answered || (!shown.isNull() && done(shown));
    }, std::chrono::seconds(90));
    EXPECT_TRUE(answered) << "the endpoint stopped answering\n" << log();
    return answered && reached;
  }

  // Waits until the screen has held still for a fifth of a second: an alert's fade is over.
  void settle() { xvfb.waitUntilStill(); }

  bool pings() {
    return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")},
                                   testsupport::keyringEnvironment(profile))
               .exitCode == 0;
  }

  qsizetype pickersShown = 0;

  std::string log() const { return server ? server->log().toStdString() : std::string(); }

  XvfbServer xvfb;
  XdoTool xdo{xvfb.display()};
  TempProfile profile;
  SimulatedApps apps{profile.root() + "/desktop"};
  QProcessEnvironment environment;
  // Another copy of the server than the build's, when a test sets one.
  QString program;
  std::optional<ServerProcess> server;
};

TEST_F(LauncherEndToEnd, StartedOpenShowsExactlyOneFocusedWindowOfItsSize) {
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  EXPECT_EQ(geometry(window).size(), kWindowSize);
  const QImage shown = xvfb.screen();
  ASSERT_FALSE(shown.isNull()) << "the screen file reads";
  EXPECT_TRUE(shown.save(artefactPath(QStringLiteral("launcher-shown.png"))));
}

TEST_F(LauncherEndToEnd, TypingPartOfANameThenDownUpEnterLaunchesTheApplication) {
  ASSERT_FALSE(startShown().isEmpty());
  const QImage untyped = xvfb.screen();
  ASSERT_FALSE(untyped.isNull()) << "the screen file reads";
  ASSERT_TRUE(xdo.type(QStringLiteral("zeph"))) << xdo.lastError().toStdString();
  EXPECT_TRUE(waitForRedraw(untyped).save(artefactPath(QStringLiteral("launcher-typed.png"))));

  // Down and Up come back to the first match; Enter runs it and closes the launcher.
  ASSERT_TRUE(xdo.key({QStringLiteral("Down"), QStringLiteral("Up"), QStringLiteral("Return")}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !apps.launched().isEmpty(); }, std::chrono::seconds(30)))
      << log();
  EXPECT_EQ(apps.launched(), QStringList{apps.zephyrLink});
  EXPECT_TRUE(waitForHidden()) << "a launch closes the launcher\n" << log();
}

TEST_F(LauncherEndToEnd, OpenedByTheClientThenEscapeOnTheEmptyRootHides) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const QString window = openWithClient();
  ASSERT_FALSE(window.isEmpty()) << log();
  ASSERT_TRUE(waitForFocus(window));
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  EXPECT_TRUE(waitForHidden()) << "Escape on the empty root hides the launcher\n" << log();
}

// A Ctrl+drag released near the centre anchor snaps there; the position is saved and a restart
// places the window there again.
TEST_F(LauncherEndToEnd, CtrlDragNearTheCentreSnapsThereAndARestartKeepsThePlace) {
  QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  const QRect before = geometry(window);
  const QPoint centre((xvfb.screenSize().width() - before.width()) / 2,
                      (xvfb.screenSize().height() - before.height()) / 2);
  ASSERT_NE(before.topLeft(), centre) << "the launcher opens above the centre";
  const QPoint grab = before.topLeft() + QPoint(before.width() / 2, before.height() / 2);
  const QPoint release = grab + (centre + QPoint(12, -9) - before.topLeft());
  ASSERT_TRUE(xdo.mouseMove(grab));
  ASSERT_TRUE(xdo.keyDown(QStringLiteral("ctrl")));
  const qsizetype windowsBefore = xdo.visibleWindowsOf(server->pid()).size();
  ASSERT_TRUE(xdo.mouseDown());
  // As a hand does: the pointer moves once the press has shown the guide window, and on after
  // the window has followed each step.
  ASSERT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindowsOf(server->pid()).size() > windowsBefore; }))
      << "the guide window shows while dragging";
  for (int step = 1; step <= 4; ++step) {
    const QPoint pointer = grab + (release - grab) * step / 4;
    ASSERT_TRUE(xdo.mouseMove(pointer));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return geometry(window).topLeft() == before.topLeft() + (pointer - grab); }))
        << "the window follows the pointer, step " << step;
  }
  ASSERT_TRUE(xdo.mouseUp());
  ASSERT_TRUE(xdo.keyUp(QStringLiteral("ctrl")));
  EXPECT_TRUE(testsupport::waitUntil([&] { return geometry(window).topLeft() == centre; }, std::chrono::seconds(30)))
      << "the window at " << geometry(window).x() << "," << geometry(window).y() << ", not snapped to " << centre.x()
      << "," << centre.y();
  const QString positionFile = profile.localAppData() + "/orvanta/state/launcher-window.json";
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(positionFile); }));
  const QJsonObject saved = readJson(positionFile);
  EXPECT_EQ(QPoint(saved.value("x").toInt(-1), saved.value("y").toInt(-1)), centre);

  window = startShown();
  ASSERT_FALSE(window.isEmpty());
  EXPECT_EQ(geometry(window).topLeft(), centre);
}

// A fresh profile whose settings.json has one comma too many, as a person leaves it: the server
// comes up with the launcher showing an alert that names the file, the line and the fault (see
// artefacts/e2e/settings-do-not-read.png); Right and Return take its "Open File" button, which
// hands the file to the shell. The file itself is never rewritten.
TEST_F(LauncherEndToEnd, ASettingsFileThatDoesNotReadIsShownAtTheStartAndLeftAsWritten) {
  const QString settings = profile.localAppData() + "/orvanta/config/settings.json";
  const QByteArray broken = "{\n  \"favorites\": [\"applications:zephyr\"],\n}\n";
  writeFile(settings, broken);
  const QImage empty = xvfb.screen();
  start(QStringLiteral("{}"));
  const QString window = waitForWindow();
  ASSERT_FALSE(window.isEmpty()) << "the alert brings the launcher up\n" << log();
  ASSERT_TRUE(waitForFocus(window));
  EXPECT_TRUE(server->waitForLog("RENDERER: llvmpipe")) << log();
  EXPECT_TRUE(
      waitForRedraw(empty, std::chrono::seconds(2)).save(artefactPath(QStringLiteral("settings-do-not-read.png"))));

  ASSERT_TRUE(xdo.key({QStringLiteral("Right"), QStringLiteral("Return")}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return apps.launched().contains(settings); }, std::chrono::seconds(30)))
      << apps.launched().join(' ').toStdString() << "\n"
      << log();
  QFile file(settings);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), broken);
}

// A settings file saved with a value that does not read just before the launcher is opened, as a
// person saves in the editor and opens the launcher at once: that show has the alert, before any
// key reaches the root (whose Return would run its row); the watch's quiet period is not waited
// for. Each change again, a syntax fault too, is told at the show that follows it.
TEST_F(LauncherEndToEnd, ASettingsFileChangedJustBeforeAShowIsToldAtThatShow) {
  const QString settings = profile.localAppData() + "/orvanta/config/settings.json";
  writeFile(settings, "{}\n");
  ASSERT_FALSE(startShown().isEmpty());
  settle();
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  ASSERT_TRUE(waitForHidden()) << log();
  qsizetype opened = 0;
  for (const QByteArray &text : {QByteArray("{\n  \"close_on_focus_loss\": \"yes\"\n}\n"),
                                 QByteArray("{\n  \"keybinding\": \"vim\",\n}\n")}) {
    SCOPED_TRACE(text.toStdString());
    writeFile(settings, text);
    ASSERT_FALSE(openWithClient().isEmpty()) << log();
    ASSERT_TRUE(xdo.key({QStringLiteral("Right"), QStringLiteral("Return")}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return apps.launched().count(settings) == opened + 1; },
                                       std::chrono::seconds(30)))
        << "the alert's Open File took the keys\n" << apps.launched().join(' ').toStdString() << "\n" << log();
    ++opened;
    settle();
    ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
    ASSERT_TRUE(waitForHidden()) << log();
  }
}

// A settings file that stops reading while the server runs is told whole, in words, by the alert
// the start shows: at once while the launcher shows, else when it next opens (never popping up
// over the editor), and not at all when the file reads again by then; shown, it closes once the
// file reads again.
TEST_F(LauncherEndToEnd, ASettingsFileThatStopsReadingIsToldWholeWhenTheLauncherShows) {
  const QString settings = profile.localAppData() + "/orvanta/config/settings.json";
  writeFile(settings, "{}\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  const QByteArray loadError = "error - ConfigManager: Failed to read JSONC file at " + settings.toUtf8();
  qsizetype errors = 0;
  const auto breakSettings = [&](const QByteArray &text) {
    writeFile(settings, text);
    ASSERT_TRUE(server->waitForLog(loadError, ++errors)) << log();
  };
  const auto openTheFileFromTheAlert = [&](qsizetype opened) {
    ASSERT_TRUE(xdo.key({QStringLiteral("Right"), QStringLiteral("Return")}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return apps.launched().count(settings) == opened; },
                                       std::chrono::seconds(30)))
        << apps.launched().join(' ').toStdString() << "\n" << log();
  };

  // While the launcher shows: the alert at once, with the whole text.
  QImage before = xvfb.screen();
  breakSettings("{\n  \"keybinding\": \"vim\",\n  close_on_focus_loss: true\n}\n");
  EXPECT_TRUE(waitForRedraw(before, std::chrono::seconds(1)).save(artefactPath(QStringLiteral("settings-stop-reading.png"))));
  openTheFileFromTheAlert(1);

  // Hidden: nothing pops up; the alert waits for the next open.
  settle();
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  ASSERT_TRUE(waitForHidden()) << log();
  breakSettings("{\"favorites\": [\"a:b\",]}");
  EXPECT_TRUE(pings());
  EXPECT_TRUE(xdo.visibleWindows(kTitle).isEmpty()) << "the launcher popped up over the editor";
  ASSERT_FALSE(openWithClient().isEmpty()) << log();
  settle();
  openTheFileFromTheAlert(2);

  // A change made meanwhile is refused, and the alert says why, whole.
  settle();
  ASSERT_TRUE(xdo.type(QStringLiteral("zephyr")));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "zephyr"; }, std::chrono::seconds(30)))
      << log();
  before = xvfb.screen();
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+shift+f")}));
  EXPECT_TRUE(waitForRedraw(before, std::chrono::seconds(1)).save(artefactPath(QStringLiteral("settings-change-refused.png"))));
  openTheFileFromTheAlert(3);
  settle();
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == ""; }, std::chrono::seconds(30))) << log();

  // Fixed before the next open: no alert, and the search field takes the typing.
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  ASSERT_TRUE(waitForHidden()) << log();
  breakSettings("{\"keybinding\" \"vim\"}");
  writeFile(settings, "{\"keybinding\": \"vim\"}");
  ASSERT_TRUE(server->waitForLog("reads again; its settings are in force")) << log();
  ASSERT_FALSE(openWithClient().isEmpty()) << log();
  ASSERT_TRUE(xdo.type(QStringLiteral("zephyr")));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "zephyr"; }, std::chrono::seconds(30)))
      << "an alert took the typing\n" << log();

  // Fixed while its alert shows: the alert closes, and the search field takes the typing again
  // (artefacts/e2e/settings-fixed-alert-gone.png).
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == ""; }, std::chrono::seconds(30))) << log();
  before = xvfb.screen();
  breakSettings("{\"keybinding\": }");
  waitForRedraw(before, std::chrono::seconds(1));
  before = xvfb.screen();
  writeFile(settings, "{\"keybinding\": \"vim\"}");
  ASSERT_TRUE(server->waitForLog("reads again; its settings are in force", 2)) << log();
  EXPECT_TRUE(waitForRedraw(before).save(artefactPath(QStringLiteral("settings-fixed-alert-gone.png"))));
  ASSERT_TRUE(xdo.type(QStringLiteral("quartz")));
  EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "quartz"; }, std::chrono::seconds(30)))
      << "the alert stayed and took the typing\n" << log();
}

// Held Ctrl on the root numbers its first rows, after a search that found fewer rows, whose rows of
// before the list keeps for reuse, and once that search is erased and the list takes them back
// (artefacts/e2e/root-quick-access.png, root-quick-access-typed.png, root-quick-access-erased.png).
TEST_F(LauncherEndToEnd, CtrlHeldOnTheRootShowsOneBadgePerRow) {
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  settle();
  const QRect frame = geometry(window);
  // The right end of the rows, where the badges take the accessories' place.
  const QRect rowEnds(frame.right() - 150, frame.y() + 70, 140, frame.height() - 120);
  const auto hold = [&](const QString &name) {
    const QImage before = xvfb.screen().copy(rowEnds);
    ASSERT_TRUE(xdo.keyDown(QStringLiteral("ctrl")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return xvfb.screen().copy(rowEnds) != before; }))
        << "the badges show";
    settle();
    const QImage held = xvfb.screen();
    ASSERT_TRUE(xdo.keyUp(QStringLiteral("ctrl")));
    EXPECT_TRUE(held.copy(frame).save(artefactPath(name)));
    settle();
  };
  hold(QStringLiteral("root-quick-access.png"));
  ASSERT_TRUE(xdo.type(QStringLiteral("clipboard h")));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == std::string("clipboard h"); }));
  settle();
  // Four rows are left; below them the rows of before wait for reuse, and none of them shows its
  // badge of before there.
  const QRect belowTheRows(rowEnds.x(), frame.y() + 300, rowEnds.width(), frame.height() - 360);
  EXPECT_EQ(lightPixelsIn(xvfb.screen(), belowTheRows), 0);
  const QImage unheld = xvfb.screen().copy(rowEnds);
  ASSERT_TRUE(xdo.keyDown(QStringLiteral("ctrl")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return xvfb.screen().copy(rowEnds) != unheld; }));
  settle();
  const QImage typed = xvfb.screen();
  ASSERT_TRUE(xdo.keyUp(QStringLiteral("ctrl")));
  EXPECT_TRUE(typed.copy(frame).save(artefactPath(QStringLiteral("root-quick-access-typed.png"))));
  EXPECT_EQ(lightPixelsIn(typed, belowTheRows), 0) << "a badge stands below the rows";
  settle();
  for (int i = 0; i < 11; ++i)
    ASSERT_TRUE(xdo.key({QStringLiteral("BackSpace")}));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == std::string(); }));
  settle();
  hold(QStringLiteral("root-quick-access-erased.png"));
  EXPECT_TRUE(pings()) << log();
}

// A window the person resizes (here through xdotool, as a manager that ignores the size hints
// does) lays its rows and footer out in the size it was given (artefacts/e2e/launcher-500x300.png).
TEST_F(LauncherEndToEnd, AWindowResizedByThePersonIsLaidOutAgain) {
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  settle();
  // The footer's right end, "Actions" and its keys, as the full window draws it.
  const QSize corner(120, 36);
  const auto cornerOf = [&](const QImage &screen) {
    const QRect frame = geometry(window);
    return screen.copy(QRect(frame.bottomRight() - QPoint(corner.width() - 1, corner.height() - 1), corner));
  };
  // Pixels of the window's corner unlike the footer's.
  const auto unlike = [&](const QImage &footer, const QImage &screen) {
    const QImage now = cornerOf(screen);
    int differing = 0;
    for (int y = 0; y < corner.height(); ++y)
      for (int x = 0; x < corner.width(); ++x)
        differing += std::abs(footer.pixelColor(x, y).lightness() - now.pixelColor(x, y).lightness()) > 40;
    return differing;
  };
  const QImage before = xvfb.screen();
  const QImage footer = cornerOf(before);
  ASSERT_TRUE(xdo.resize(window, QSize(500, 300))) << xdo.lastError().toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return geometry(window).size() == QSize(500, 300); }))
      << geometry(window).width() << "x" << geometry(window).height();
  // The same footer comes to stand in the resized window's corner, where the rows ran on past its
  // edges and hid it.
  QImage shown;
  int differing = 0;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    shown = xvfb.screen();
    differing = unlike(footer, shown);
    return differing < corner.width() * corner.height() / 50;
  })) << "pixels unlike the footer's: " << differing;
  EXPECT_TRUE(shown.copy(geometry(window)).save(artefactPath(QStringLiteral("launcher-500x300.png"))));
  EXPECT_TRUE(pings()) << log();
}

TEST_F(LauncherEndToEnd, CompactModeShowsOnlyTheSearchBand) {
  const QString config = profile.root() + "/compact.json";
  // Without the usage report its news item is gone too, which would keep the window expanded.
  writeFile(config, R"({"launcher_window": {"compact_mode": {"enabled": true}}, "telemetry": {"system_info": false}})");
  const QString window = startShown(QStringLiteral(R"({"open":true,"config":"%1"})").arg(config));
  ASSERT_FALSE(window.isEmpty());
  EXPECT_EQ(geometry(window).size(), kCompactSize);
}

// Ctrl+comma in the launcher opens the settings window; the sidebar's search takes the first
// Escape and the window the second. Reopened, Advanced's "Update notice" is switched off from
// the keyboard and the user file says so. Pictures go to artefacts/e2e/settings_*.png.
TEST_F(LauncherEndToEnd, CtrlCommaOpensTheSettingsWindowWhoseChangesReachTheUserFile) {
  const QString config = profile.root() + "/settings-e2e.json";
  writeFile(config, "{}");
  const QString launcher = startShown(QStringLiteral(R"({"open":true,"config":"%1"})").arg(config));
  ASSERT_FALSE(launcher.isEmpty());
  const QString title = QStringLiteral("Orvanta Settings");
  const auto openSettings = [&] {
    QStringList windows;
    EXPECT_TRUE(xdo.key({QStringLiteral("ctrl+comma")}));
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindows(title)).size() == 1; },
                           std::chrono::seconds(60));
    return windows.size() == 1 ? windows.front() : QString();
  };

  QString settings = openSettings();
  ASSERT_FALSE(settings.isEmpty()) << log();
  EXPECT_EQ(geometry(settings).size(), QSize(980, 680));
  // On the launcher's screen, centred in it, where it stood at the screen's top left.
  EXPECT_EQ(geometry(settings).topLeft(), QPoint((1280 - 980) / 2, (1024 - 680) / 2));
  ASSERT_TRUE(waitForFocus(settings));
  const QImage before = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("adv")));
  waitForRedraw(before).save(artefactPath(QStringLiteral("settings_search.png")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  EXPECT_FALSE(testsupport::waitUntil([&] { return xdo.visibleWindows(title).isEmpty(); }, std::chrono::seconds(2)))
      << "the first Escape only clears the search";
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindows(title).isEmpty(); }, std::chrono::seconds(30)))
      << log();

  // The launcher may have hidden while the settings had the keyboard; the server's own word, as a
  // window search of a busy display may come back empty.
  if (describedOpen() != true)
    ASSERT_FALSE(openWithClient().isEmpty());
  ASSERT_TRUE(waitForFocus(waitForWindow()));
  settings = openSettings();
  ASSERT_FALSE(settings.isEmpty()) << log();
  ASSERT_TRUE(waitForFocus(settings));
  QImage shown = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("adv")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  shown = waitForRedraw(shown);
  // From the search field, the Tab chain runs through the page's controls in order: four
  // switches, the scheme, a switch, the favicon service, "Tray icon" and, as "Input server" is
  // not there on Windows, "Update notice" ninth.
  for (int i = 0; i < 9; ++i)
    ASSERT_TRUE(xdo.key({QStringLiteral("Tab")}));
  ASSERT_TRUE(xdo.key({QStringLiteral("space")}));
  const auto storedNotice = [&]() -> QJsonValue {
    QFile file(config);
    if (!file.open(QIODevice::ReadOnly))
      return {};
    const QByteArray text = file.readAll();
    const qsizetype start = text.indexOf('{');
    if (start < 0)
      return {};
    return QJsonDocument::fromJson(text.mid(start)).object().value("updates").toObject().value("show_notice");
  };
  EXPECT_TRUE(testsupport::waitUntil([&] { return storedNotice() == QJsonValue(false); }, std::chrono::seconds(30)))
      << log();
  waitForRedraw(shown).save(artefactPath(QStringLiteral("settings_advanced.png")));
}

// A provider's page in the settings window from the keyboard: the sidebar's search picks the
// clipboard, Tab goes on from the search field to the page's first control, its first
// preference, and Space switches it off in the user file. The page is pictured in
// artefacts/e2e/settings_provider.png.
TEST_F(LauncherEndToEnd, AProvidersPageSwitchesAPreferenceFromTheKeyboard) {
  const QString config = profile.root() + "/settings-e2e.json";
  writeFile(config, "{}");
  const QString launcher = startShown(QStringLiteral(R"({"open":true,"config":"%1"})").arg(config));
  ASSERT_FALSE(launcher.isEmpty());
  QStringList windows;
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+comma")}));
  testsupport::waitUntil([&] { return (windows = xdo.visibleWindows(QStringLiteral("Orvanta Settings"))).size() == 1; },
                         std::chrono::seconds(60));
  ASSERT_EQ(windows.size(), 1) << log();
  ASSERT_TRUE(waitForFocus(windows.front()));
  const QImage before = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("clipboard")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  waitForRedraw(before).save(artefactPath(QStringLiteral("settings_provider.png")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Tab")}));
  ASSERT_TRUE(xdo.key({QStringLiteral("space")}));
  const auto storedMonitoring = [&]() -> QJsonValue {
    QFile file(config);
    if (!file.open(QIODevice::ReadOnly))
      return {};
    const QByteArray text = file.readAll();
    const qsizetype start = text.indexOf('{');
    if (start < 0)
      return {};
    return QJsonDocument::fromJson(text.mid(start))
        .object()
        .value("providers")
        .toObject()
        .value("clipboard")
        .toObject()
        .value("preferences")
        .toObject()
        .value("monitoring");
  };
  EXPECT_TRUE(testsupport::waitUntil([&] { return storedMonitoring() == QJsonValue(false); }, std::chrono::seconds(30)))
      << log();
}

// The first-run window of a fresh profile, until its last step has been completed once.
class OnboardingEndToEnd : public LauncherEndToEnd {
protected:
  const QString title = QStringLiteral("Welcome to Orvanta");

  QString stateFile() const { return profile.localAppData() + "/orvanta/state/onboarding.json"; }

  // Starts a server without the launcher shown and waits for its first-run window to have the
  // keyboard; empty when it does not show.
  QString startFirstRun(qsizetype starts) {
    start(QStringLiteral("{}"));
    EXPECT_TRUE(server->waitForLog("Orvanta server successfully started", starts)) << log();
    QStringList windows;
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindows(title)).size() == 1; },
                           std::chrono::seconds(60));
    if (windows.size() != 1)
      return {};
    EXPECT_TRUE(waitForFocus(windows.front())) << "the first-run window takes the keyboard";
    return windows.front();
  }

  // A second start: its log line, then a moment in which no first-run window shows.
  bool restartShowsNoOnboarding(qsizetype starts) {
    start(QStringLiteral("{}"));
    EXPECT_TRUE(server->waitForLog("Orvanta server successfully started", starts)) << log();
    return !testsupport::waitUntil([&] { return !xdo.visibleWindows(title).isEmpty(); }, std::chrono::seconds(3));
  }
};

TEST_F(OnboardingEndToEnd, ReturnThroughTheStepsRecordsCompletionOnce) {
  profile.keepFirstRun();
  const QString window = startFirstRun(1);
  ASSERT_FALSE(window.isEmpty()) << log();
  const QRect frame = geometry(window);
  EXPECT_EQ(frame.size(), QSize(700, 480));
  EXPECT_EQ(frame.topLeft(), QPoint((1280 - 700) / 2, (1024 - 480) / 2)) << "centred on the launcher's screen";
  // Its first frame: the screen starts black.
  const QImage screen = xvfb.screen();
  QImage black(screen.size(), screen.format());
  black.fill(Qt::black);
  const QImage shown = waitForRedraw(black);
  shown.save(artefactPath(QStringLiteral("onboarding_welcome.png")));
  // Beside its middle, where the pointer of the empty screen stands once the window is centred.
  EXPECT_NE(shown.pixelColor(frame.center() + QPoint(frame.width() / 4, 0)), QColor(Qt::black))
      << "the window draws its background";
  for (int step = 0; step < 3; ++step)
    ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindows(title).isEmpty(); }, std::chrono::seconds(30)))
      << log();
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(stateFile()); }, std::chrono::seconds(30)));
  QFile file(stateFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\{"version":1,"completedAt":"[^"]+Z"\}$)")).match(text).hasMatch())
      << text.toStdString();
  EXPECT_TRUE(restartShowsNoOnboarding(2)) << "a completed onboarding does not come back";
}

TEST_F(OnboardingEndToEnd, EscapeHidesItWithoutRecordingAnything) {
  profile.keepFirstRun();
  ASSERT_FALSE(startFirstRun(1).isEmpty()) << log();
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindows(title).isEmpty(); }, std::chrono::seconds(30)))
      << log();
  EXPECT_FALSE(QFile::exists(stateFile()));
  EXPECT_FALSE(startFirstRun(2).isEmpty()) << "the next start shows it again\n" << log();
}

// The calculator row of the root search: Return copies the answer, which another program can
// paste, and keeps the calculation in the history, which its own command lists. The main database
// is left unencrypted so that the test can read its rows.
TEST_F(LauncherEndToEnd, ReturnOnACalculationCopiesTheAnswerAndKeepsItInTheHistory) {
  const QString settings = profile.root() + "/settings.json";
  writeFile(settings, R"({"encrypt_sensitive_data":false})");
  environment.insert(QStringLiteral("ORVANTA_DISABLE_AUTO_RATE_REFRESH"), QStringLiteral("1"));
  ASSERT_FALSE(startShown(QStringLiteral(R"({"open":true,"config":"%1"})").arg(settings)).isEmpty());
  ASSERT_TRUE(server->waitForLog("Started Tallix calculator backend")) << log();

  const QImage untyped = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("6*7"))) << xdo.lastError().toStdString();
  EXPECT_TRUE(waitForRedraw(untyped).save(artefactPath(QStringLiteral("calculator-answer.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));

  // What a paste in another program gets.
  const QProcessEnvironment display = xvfb.environment(QProcessEnvironment::systemEnvironment());
  QString pasted;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    pasted = QString::fromUtf8(testsupport::runProgram(QStringLiteral("orvanta-test-get-clipboard"), {}, display).standardOutput);
    return pasted == QStringLiteral("42");
  }, std::chrono::seconds(30))) << pasted.toStdString() << "\n" << log();
  EXPECT_TRUE(waitForHidden()) << "the HUD closes the launcher";

  const std::filesystem::path mainDb =
      std::filesystem::path(profile.localAppData().toStdString()) / "orvanta" / "data" / "orvanta.db";
  const auto rows = [&]() -> std::string {
    auto opened = db::open(mainDb);
    if (!opened)
      return opened.error();
    const db::Statement statement = db::prepare(
        opened->get(), "SELECT group_concat(question || '|' || answer || '|' || type_hint || '|' || "
                       "(pinned_at IS NULL) || '|' || length(id), ';') FROM calculator_history");
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
      return db::errorMessage(opened->get());
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    return text ? text : "<none>";
  };
  std::string stored;
  EXPECT_TRUE(testsupport::waitUntil([&] { return (stored = rows()) != "<none>"; }, std::chrono::seconds(30)));
  EXPECT_EQ(stored, "6*7|42|0|1|36");

  // The history is a root command, and its view lists the entry under today's date.
  const auto listed = overIpc([](cli::IpcClient &client) { return client.listCommands(); });
  ASSERT_TRUE(listed) << listed.error();
  const auto history = std::ranges::find(listed->commands, std::string("calculator:history"), &ipc::CommandInfo::id);
  ASSERT_NE(history, listed->commands.end());
  EXPECT_EQ(history->name, "Calculator History");
  const QImage hidden = xvfb.screen();
  const auto launched = overIpc([](cli::IpcClient &client) {
    return client.launchCommand(ipc::LaunchCommandRequest{.entrypoint = "calculator:history"});
  });
  ASSERT_TRUE(launched) << launched.error();
  // Launched from outside, the window shows the view; its title names the command.
  const QString window = waitForPickerWindow();
  ASSERT_FALSE(window.isEmpty()) << log();
  EXPECT_TRUE(waitForRedraw(hidden).save(artefactPath(QStringLiteral("calculator-history.png"))));
  EXPECT_FALSE(server->log().contains("unknown entrypoint")) << log();
}

// Offline, before any exchange rate has arrived, a typed currency conversion says the rates are
// missing instead of leaving the list empty, and Return asks for them.
TEST_F(LauncherEndToEnd, ACurrencyConversionWithoutRatesOffersTheirRefresh) {
  environment.insert(QStringLiteral("ORVANTA_DISABLE_AUTO_RATE_REFRESH"), QStringLiteral("1"));
  ASSERT_FALSE(startShown(QStringLiteral(R"({"open":true})")).isEmpty());
  ASSERT_TRUE(server->waitForLog("Started Tallix calculator backend")) << log();
  ASSERT_FALSE(server->log().contains("/v1/currencies")) << log();

  const QImage untyped = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("10 usd to eur"))) << xdo.lastError().toStdString();
  EXPECT_TRUE(waitForRedraw(untyped).save(artefactPath(QStringLiteral("calculator-no-rates.png"))));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "10 usd to eur"; },
                                     std::chrono::seconds(30)))
      << log();
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_TRUE(server->waitForLog("/v1/currencies")) << "Return ran the refresh\n" << log();
}

// The sample desktop that `tools/dev run --sample-desktop` lays out: its programs are found by
// typing part of a name, and a launch is recorded in its file.
TEST_F(LauncherEndToEnd, TheSampleDesktopsProgramsAreFoundAndLaunched) {
  const QString folder = profile.root() + "/sample-desktop";
  const auto laidOut = testsupport::runCommand(QStringLiteral("python3"),
                                               {QStringLiteral(ORVANTA_SAMPLE_DESKTOP_SCRIPT), folder},
                                               QProcessEnvironment::systemEnvironment());
  ASSERT_EQ(laidOut.exitCode, 0) << laidOut.standardError.toStdString();
  const QString desktopFile = QString::fromUtf8(laidOut.standardOutput).trimmed();
  ASSERT_EQ(desktopFile, folder + "/desktop.json");
  environment.insert(QStringLiteral("ORVANTA_SIMULATED_DESKTOP"), desktopFile);

  ASSERT_FALSE(startShown().isEmpty());
  const QImage untyped = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("note"))) << xdo.lastError().toStdString();
  EXPECT_TRUE(waitForRedraw(untyped).save(artefactPath(QStringLiteral("sample-desktop-note.png"))));

  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !SimulatedApps::launchedFrom(desktopFile).isEmpty(); },
                                     std::chrono::seconds(30)))
      << log();
  const QStringList launched = SimulatedApps::launchedFrom(desktopFile);
  ASSERT_EQ(launched.size(), 1);
  EXPECT_TRUE(launched.front().endsWith("/Notepad.lnk") || launched.front().endsWith("/Sticky Notes.lnk"))
      << launched.front().toStdString();
}

// The picker's footer shows its default action on Return; Return runs it: the client prints the
// highlighted line and succeeds.
TEST_F(LauncherEndToEnd, DMenuTypedThenReturnPrintsThePickedLine) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const auto picker = showPicker("apple\nbanana\ncherry\n");
  const QImage untyped = xvfb.screen();
  ASSERT_FALSE(untyped.isNull());
  ASSERT_TRUE(xdo.type(QStringLiteral("ban"))) << xdo.lastError().toStdString();
  EXPECT_TRUE(waitForRedraw(untyped).save(artefactPath(QStringLiteral("dmenu-typed.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_EQ(pickerResult(*picker), std::pair(0, std::string("banana\n"))) << log();
  EXPECT_TRUE(waitForHidden()) << "a pick closes the launcher\n" << log();

  // Two letters from inside a word find the line that holds them, as dmenu does.
  const auto inside = showPicker("apple\nbanana\ncherry\n");
  ASSERT_TRUE(xdo.type(QStringLiteral("an"))) << xdo.lastError().toStdString();
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "an"; }, std::chrono::seconds(30))) << log();
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_EQ(pickerResult(*inside), std::pair(0, std::string("banana\n"))) << log();
}

// Scripts that offer words and wait for the one typed: among lines of the best score, Return
// picks the line equal to the typed text (case as -i says), then the shorter. herbstcommander's
// lists as `herbstclient complete 0` writes them ("add_monitor" before "add"), with its -i.
TEST_F(LauncherEndToEnd, DMenuReturnPicksTheTypedLineAmongItsEquals) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const struct {
    const char *name;
    QByteArray lines;
    QStringList options;
    QString typed;
    std::string printed;
  } cases[] = {
      {"herbstcommander's add", "add_monitor\nadd\nand\n", {"-i", "-p", "herbstluft: "}, "add", "add\n"},
      {"herbstcommander's focus", "focus_monitor\nfocus\nfocus_edge\n", {"-i"}, "focus", "focus\n"},
      {"-i takes another case", "add_monitor\nAdd\n", {"-i"}, "add", "Add\n"},
      {"without -i the shorter", "add_monitor\nAdd\n", {}, "add", "Add\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto picker = showPicker(c.lines, c.options);
    ASSERT_TRUE(xdo.type(c.typed)) << xdo.lastError().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return describedSearchText() == c.typed.toStdString(); },
                                       std::chrono::seconds(30)))
        << log();
    ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
    EXPECT_EQ(pickerResult(*picker), std::pair(0, c.printed)) << log();
    EXPECT_TRUE(waitForHidden()) << log();
  }
}

// Inputs past what one frame carries, as `find / -xdev` (300,584 paths) and `apt-cache dumpavail`
// (1.28 million lines) write them: the picker shows them, Down moves and Return prints the line,
// and a typed line is found among them all. The server's peak memory is told for each.
TEST_F(LauncherEndToEnd, DMenuPicksFromInputsOfMillionsOfLines) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const struct {
    const char *name;
    QString lines; // an awk program's printf for line i
    int count;
    QString typed;
    std::string found;
  } cases[] = {
      {"find / -xdev", QStringLiteral(R"("/usr/share/doc/package-%06d/examples/file.txt\n")"), 300584,
       QStringLiteral("package-300583/"), "/usr/share/doc/package-300583/examples/file.txt\n"},
      {"apt-cache dumpavail", QStringLiteral(R"("Description-md5: %07d0f2b9c4e1a\n")"), 1280000,
       QStringLiteral("1279999"), "Description-md5: 12799990f2b9c4e1a\n"},
  };
  const auto line = [](const QString &format, int i) {
    return QString::asprintf(format.mid(1, format.size() - 4).toLatin1().constData(), i).toStdString() + "\n";
  };
  const auto tellMemory = [this](const std::string &when) {
    QFile status(QStringLiteral("/proc/%1/status").arg(server->pid()));
    if (!status.open(QIODevice::ReadOnly))
      return;
    for (const QByteArray &field : status.readAll().split('\n'))
      if (field.startsWith("VmHWM:") || field.startsWith("VmRSS:"))
        std::cout << "orvanta-server " << when << ": " << field.simplified().toStdString() << "\n";
  };
  tellMemory("before the pickers");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString pipeline =
        QStringLiteral("awk 'BEGIN { for (i = 0; i < %1; ++i) printf %2, i }' | \"$1\" dmenu").arg(c.count).arg(c.lines);
    {
      const auto picker = showPipedPicker(pipeline);
      ASSERT_TRUE(xdo.key({QStringLiteral("Down")}));
      ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
      EXPECT_EQ(pickerResult(*picker), std::pair(0, line(c.lines, 1))) << log();
      EXPECT_TRUE(waitForHidden()) << log();
    }
    const auto picker = showPipedPicker(pipeline);
    ASSERT_TRUE(xdo.type(c.typed)) << xdo.lastError().toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return describedSearchText() == c.typed.toStdString(); },
                                       std::chrono::seconds(60)))
        << log();
    ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
    EXPECT_EQ(pickerResult(*picker), std::pair(0, c.found)) << log();
    EXPECT_TRUE(waitForHidden()) << log();
    tellMemory(std::string("after the pickers of ") + c.name);
  }
}

// Lines written with CR LF ends, as Windows tools write them, come back without the CR; Page Down
// in the search field moves by pages and stops on the last line.
TEST_F(LauncherEndToEnd, DMenuCrLfLinesAndPageDown) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  {
    const auto picker = showPicker("alpha\r\nbeta\r\n");
    ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
    EXPECT_EQ(pickerResult(*picker), std::pair(0, std::string("alpha\n"))) << log();
    EXPECT_TRUE(waitForHidden()) << log();
  }
  QByteArray lines;
  for (int i = 1; i <= 40; ++i)
    lines += "line " + QByteArray::number(i) + "\r\n";
  const auto picker = showPicker(lines);
  const QImage unpaged = xvfb.screen();
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(xdo.key({QStringLiteral("Next")})) << xdo.lastError().toStdString();
  EXPECT_TRUE(waitForRedraw(unpaged).save(artefactPath(QStringLiteral("dmenu-paged.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_EQ(pickerResult(*picker), std::pair(0, std::string("line 40\n"))) << log();
  EXPECT_TRUE(waitForHidden()) << log();
}

// Command lines of scripts written for dmenu, passmenu's first: the picker shows with the prompt
// as its placeholder, dmenu's other flags change nothing, and Return prints the pick. -l makes
// the window as tall as that many rows of the list (its header on top), no taller than the screen,
// from its first frame on: passmenu's picker is the first of a fresh server, whose first show
// loads the parts around the list (the status bar) a while after the rows on a busy machine.
TEST_F(LauncherEndToEnd, DMenuTakesTheCommandLinesOfDMenuScripts) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const QString entries = QStringLiteral("Search entries...");
  const struct {
    const char *name;
    QStringList options;
    QString placeholder;
    std::string printed;
  } lines[] = {
      {"passmenu", {"-i", "-l", "10", "-p", "Password:"}, QStringLiteral("Password:"), "alpha\n"},
      {"colours", {"-fn", "monospace-10", "-nb", "#222222", "-nf", "#bbbbbb", "-sb", "#005577", "-sf", "#eeeeee"},
       entries, "alpha\n"},
      {"3 rows", {"-b", "-f", "-m", "0", "-w", "4194311", "-l", "3"}, entries, "alpha\n"},
      {"3 rows without section", {"-l", "3", "--no-section"}, entries, "alpha\n"},
      {"3 rows by index", {"-f", "index", "-l", "3", "-p", "-> "}, QStringLiteral("-> "), "0\n"},
      {"more rows than the screen", {"-l", "1000"}, entries, "alpha\n"},
  };
  std::map<std::string, int> heights;
  for (const auto &line : lines) {
    SCOPED_TRACE(line.name);
    QProcess picker;
    picker.setProcessEnvironment(testsupport::keyringEnvironment(profile));
    picker.start(testsupport::programPath(QStringLiteral("orvanta")), QStringList{QStringLiteral("dmenu")} + line.options);
    ASSERT_TRUE(picker.waitForStarted());
    picker.write("alpha\nbeta\ngamma\ndelta\nepsilon");
    picker.closeWriteChannel();
    // Every height the window has, in order, from the first frame that shows it drawn, until
    // one has held for half a second.
    std::vector<int> shown;
    QElapsedTimer still;
    EXPECT_TRUE(testsupport::waitUntil([&] {
      const QStringList windows = xdo.visibleWindowsOf(server->pid());
      if (windows.size() != 1)
        return false;
      const QRect frame = geometry(windows.front());
      const bool drawn = !frame.isEmpty() && xvfb.screen().pixelColor(frame.center()) != QColor(Qt::black);
      if (!drawn)
        return false;
      if (shown.empty() || shown.back() != frame.height()) {
        shown.push_back(frame.height());
        still.start();
      }
      return still.elapsed() >= 500;
    }, std::chrono::seconds(60))) << log() << picker.readAllStandardError().toStdString();
    ASSERT_FALSE(shown.empty());
    std::string seen;
    for (const int height : shown)
      seen += std::to_string(height) + " ";
    EXPECT_EQ(shown.size(), 1u) << "the heights it showed at: " << seen;
    heights[line.name] = shown.back();
    EXPECT_TRUE(server->waitForLog("dmenu: picker shown", ++pickersShown)) << log();
    const QString window = waitForPickerWindow();
    EXPECT_TRUE(waitForFocus(window));
    EXPECT_EQ(geometry(window).width(), kWindowSize.width());
    const auto state = describedState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->searchPlaceholder.value_or(""), line.placeholder.toStdString());
    testsupport::settle(std::chrono::milliseconds(200));
    const QString picture = QStringLiteral("dmenu-lines-%1.png").arg(QString::fromLatin1(line.name).replace(' ', '-'));
    EXPECT_TRUE(xvfb.screen().save(artefactPath(picture)));
    ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
    EXPECT_EQ(pickerResult(picker), std::pair(0, line.printed)) << log();
    EXPECT_TRUE(waitForHidden()) << log();
  }
  constexpr int kRow = 38;
  constexpr int kSectionHeader = 30;
  std::string measured;
  for (const auto &[name, height] : heights)
    measured += name + ": " + std::to_string(height) + "\n";
  SCOPED_TRACE(measured);
  EXPECT_EQ(heights["colours"], kWindowSize.height()) << "no -l keeps the configured height";
  EXPECT_LT(heights["3 rows"], kWindowSize.height());
  EXPECT_EQ(heights["passmenu"] - heights["3 rows"], 7 * kRow);
  EXPECT_EQ(heights["3 rows"] - heights["3 rows without section"], kSectionHeader);
  EXPECT_EQ(heights["3 rows by index"], heights["3 rows"]);
  EXPECT_EQ(heights["more rows than the screen"], xvfb.screenSize().height());
}

// Whether the picture shows the quick-look pane's vertical divider: a thin line in the band where
// the list meets the pane (35 % of the window), below the rows, where the picture is otherwise of
// one colour.
bool showsPaneDivider(const QImage &screen, const QRect &window) {
  const int y = window.top() + window.height() * 3 / 4;
  for (int x = window.left() + window.width() / 4; x < window.left() + window.width() * 9 / 20; ++x) {
    const QColor left = screen.pixelColor(x - 3, y);
    const QColor here = screen.pixelColor(x, y);
    const QColor right = screen.pixelColor(x + 3, y);
    const auto differs = [](const QColor &a, const QColor &b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 12;
    };
    if (!differs(left, right) && differs(here, left))
      return true;
  }
  return false;
}

// A line that names an existing file opens the quick-look pane beside the list, and Return prints
// that line; a window narrower than 500 pixels has no quick look.
TEST_F(LauncherEndToEnd, DMenuQuickLookShowsAFilesPaneAndReturnPrintsItsPath) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const QString file = profile.root() + QStringLiteral("/notes.txt");
  {
    QFile notes(file);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Notes for the quick look.\n");
  }
  struct Case {
    QStringList options;
    bool pane;
    const char *picture;
  };
  for (const Case &c : {Case{{}, true, "dmenu-quick-look.png"},
                        Case{{QStringLiteral("-W"), QStringLiteral("500")}, true, "dmenu-quick-look-500.png"},
                        Case{{QStringLiteral("-W"), QStringLiteral("499")}, false, "dmenu-quick-look-499.png"}}) {
    SCOPED_TRACE(c.picture);
    const auto picker = showPicker((file + QStringLiteral("\nhello\n")).toUtf8(), c.options);
    const QRect window = geometry(waitForPickerWindow());
    ASSERT_FALSE(window.isEmpty());
    // The picker drawn at its own size: its window's middle is no longer the empty screen's black
    // and the picture holds still.
    QImage shown;
    QElapsedTimer still;
    EXPECT_TRUE(testsupport::waitUntil([&] {
      const QImage read = xvfb.screen();
      if (read != shown) {
        shown = read;
        still.start();
      }
      return shown.pixelColor(window.center()) != QColor(Qt::black) && still.elapsed() >= 300;
    }, std::chrono::seconds(30)));
    EXPECT_TRUE(shown.save(artefactPath(QString::fromLatin1(c.picture))));
    EXPECT_EQ(showsPaneDivider(shown, window), c.pane)
        << window.x() << "," << window.y() << " " << window.width() << "x" << window.height();
    ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
    EXPECT_EQ(pickerResult(*picker), std::pair(0, file.toStdString() + "\n")) << log();
    EXPECT_TRUE(waitForHidden()) << log();
  }
}

// However a picker ends, its own client hears once, with the empty text when nothing was picked,
// and no client is left waiting: Escape, a close, a toggle, a newer picker, its client gone.
TEST_F(LauncherEndToEnd, DMenuEveryEndingAnswersItsOwnClient) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const auto client = [this](const char *command) {
    testsupport::runProgram(QStringLiteral("orvanta"), {QString::fromLatin1(command)},
                            testsupport::keyringEnvironment(profile));
  };
  const std::pair<int, std::string> nothingPicked(1, "");

  const struct {
    const char *name;
    std::function<void()> end;
  } endings[] = {
      {"Escape", [&] { ASSERT_TRUE(xdo.key({QStringLiteral("Escape")})); }},
      {"close", [&] { client("close"); }},
      {"toggle", [&] { client("toggle"); }},
  };
  for (const auto &ending : endings) {
    SCOPED_TRACE(ending.name);
    const auto picker = showPicker("one\ntwo\n");
    ending.end();
    EXPECT_EQ(pickerResult(*picker), nothingPicked) << log();
    client("close"); // a toggle may show the root again where the window was not in front
    EXPECT_TRUE(waitForHidden()) << log();
  }

  // A newer picker ends the older one; the newer one is picked as usual.
  const auto older = showPicker("one\ntwo\n");
  const auto newer = showPicker("red\ngreen\n");
  EXPECT_EQ(pickerResult(*older), nothingPicked) << log();
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_EQ(pickerResult(*newer), std::pair(0, std::string("red\n"))) << log();
  EXPECT_TRUE(waitForHidden()) << log();

  // A client killed while its picker shows: the picker closes; the next one answers Escape.
  auto killed = showPicker("one\ntwo\n");
  killed->kill();
  ASSERT_TRUE(killed->waitForFinished(30000));
  EXPECT_TRUE(waitForHidden()) << "a vanished client's picker closes\n" << log();
  const auto next = showPicker("three\n");
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  EXPECT_EQ(pickerResult(*next), nothingPicked) << log();
  EXPECT_TRUE(pings());
}

// `seq 1 1000000 | orvanta dmenu`, with "999999" typed key by key while `orvanta ping`s come one
// after another from the picker's start: every key reaches the search, in order, every ping is
// answered while the picker loads its lines and while they are filtered, and Return prints the
// line that the final text shows, not one of an earlier text.
TEST_F(LauncherEndToEnd, DMenuOverAMillionLinesTakesEveryKeyAndAnswersEveryPing) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const QProcessEnvironment clients = testsupport::keyringEnvironment(profile);
  const QString orvanta = testsupport::programPath(QStringLiteral("orvanta"));
  // One ping after another until the stop file is there, a line for each saying how it went.
  const QString stop = profile.tmp() + QStringLiteral("/stop-pinging");
  QProcess pinger;
  pinger.setProcessEnvironment(clients);
  pinger.start(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral(R"(for i in $(seq 100000); do [ -e "$1" ] && break; )"
                               R"("$2" ping > /dev/null 2>&1 && echo answered || echo failed; done)"),
                QStringLiteral("pinger"), stop, orvanta});
  ASSERT_TRUE(pinger.waitForStarted());
  const auto stopPinging = qScopeGuard([&] {
    writeFile(stop, "");
    pinger.waitForFinished(60000);
  });

  const std::unique_ptr<QProcess> picker = showPipedPicker(QStringLiteral(R"(seq 1 1000000 | "$1" dmenu)"));
  ASSERT_FALSE(HasFailure());

  const QImage untyped = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("999999"))) << xdo.lastError().toStdString();
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "999999"; }, std::chrono::seconds(60)))
      << describedSearchText().value_or("no answer") << "\n" << log();
  EXPECT_TRUE(waitForRedraw(untyped).save(artefactPath(QStringLiteral("dmenu-million-typed.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_EQ(pickerResult(*picker), std::pair(0, std::string("999999\n"))) << log();

  writeFile(stop, "");
  ASSERT_TRUE(pinger.waitForFinished(60000));
  const QByteArray pinged = pinger.readAllStandardOutput();
  EXPECT_EQ(pinged.count("failed"), 0) << pinged.toStdString();
  EXPECT_GE(pinged.count("answered"), 3) << "pings came while the picker loaded and filtered";
}

// A move and Return typed at once after the text over a million lines: the rows of the text come
// from the pool a moment later, and the move waits for them, where it moved in the rows of before
// and was lost when the new rows replaced them (Return then printed the first line, "apple1").
TEST_F(LauncherEndToEnd, DMenuOverAMillionLinesMovesInTheRowsOfTheTextTypedBeforeTheMove) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  // A million lines, as `seq` writes them.
  const std::unique_ptr<QProcess> picker =
      showPipedPicker(QStringLiteral(R"({ printf 'apple1\napple2\n'; seq 1 999998; } | "$1" dmenu)"));
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(xdo.key({QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("Down"), QStringLiteral("Return")}))
      << xdo.lastError().toStdString();
  EXPECT_EQ(pickerResult(*picker), std::pair(0, std::string("apple2\n"))) << log();
}

// Sizes no screen holds, asked by a picker or configured, draw a window kept to the screen, and
// the server lives on.
TEST_F(LauncherEndToEnd, OversizedWindowsAreKeptToTheScreen) {
  start(QStringLiteral("{}"));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const QSize screen = xvfb.screenSize();
  const struct {
    QStringList options;
    QSize shown;
  } requests[] = {
      {{QStringLiteral("-W"), QStringLiteral("2147483647")}, QSize(screen.width(), kWindowSize.height())},
      {{QStringLiteral("-W"), QStringLiteral("100000"), QStringLiteral("-H"), QStringLiteral("100000")}, screen},
      {{QStringLiteral("-W"), QStringLiteral("65535"), QStringLiteral("-H"), QStringLiteral("65535")}, screen},
  };
  for (const auto &request : requests) {
    SCOPED_TRACE(request.options.join(u' ').toStdString());
    const auto picker = showPicker("a\n", request.options);
    const QString window = waitForPickerWindow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return geometry(window).size() == request.shown; }))
        << geometry(window).width() << "x" << geometry(window).height() << "\n" << log();
    ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
    EXPECT_EQ(pickerResult(*picker), std::pair(1, std::string())) << log();
    EXPECT_TRUE(waitForHidden()) << log();
  }

  const QString config = profile.root() + "/huge.json";
  writeFile(config, R"({"launcher_window": {"size": {"width": 2147483647, "height": 2147483647}}})");
  start(QStringLiteral(R"({"config":"%1"})").arg(config));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedOpen() == false; }, std::chrono::seconds(30))) << log();
  const testsupport::ProgramRun toggle = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("toggle")}, testsupport::keyringEnvironment(profile));
  EXPECT_EQ(toggle.exitCode, 0) << toggle.standardError.toStdString();
  const QString window = waitForWindow();
  ASSERT_FALSE(window.isEmpty()) << log();
  EXPECT_TRUE(testsupport::waitUntil([&] { return geometry(window).size() == screen; }))
      << geometry(window).width() << "x" << geometry(window).height();
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("oversized-config.png"))));
  EXPECT_TRUE(pings()) << log();
}

// A store page opened by a deep link draws what the store serves: the own store's list, asked of
// the address the environment names, and the extension's icon at the header's place.
TEST_F(LauncherEndToEnd, AStoreDeepLinkDrawsTheServedPage) {
  testsupport::LocalHttpServer store;
  ASSERT_TRUE(store.listening());
  const QString base = store.baseUrl().toString();
  QImage magenta(64, 64, QImage::Format_ARGB32);
  magenta.fill(QColor(255, 0, 255));
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && magenta.save(&buffer, "PNG"));
  store.setResponse(QStringLiteral("/icon.png"), {.status = 200, .body = png, .contentType = "image/png"});
  const QJsonObject record{{"id", "raw-weather"},
                           {"name", "weather"},
                           {"title", "Weather"},
                           {"description", "Skies over the desktop"},
                           {"downloadCount", 1200},
                           {"icons", QJsonObject{{"light", base + "/icon.png"}, {"dark", base + "/icon.png"}}},
                           {"author", QJsonObject{{"handle", "acme"}, {"name", "Acme"}, {"avatarUrl", ""}}},
                           {"platforms", QJsonArray{"Windows"}}};
  store.setResponse(QStringLiteral("/v1/store/list?page=1&limit=500"),
                    {.status = 200,
                     .body = QJsonDocument(QJsonObject{{"extensions", QJsonArray{record}}}).toJson(QJsonDocument::Compact),
                     .contentType = "application/json"});
  environment.insert(QStringLiteral("ORVANTA_API_URL"), base + "/v1");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  const QRect frame = geometry(window);

  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://extensions/acme/weather")},
                                           testsupport::keyringEnvironment(profile));
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();

  // The icon is 64 square at the header's 25-pixel margin, below the search bar: the window's
  // top-left part, away from the search bar's own icon.
  const QRect header(frame.x(), frame.y() + 40, 160, 200);
  const auto magentaPixels = [&header](const QImage &screen) {
    int count = 0;
    for (int y = header.top(); y <= header.bottom(); ++y)
      for (int x = header.left(); x <= header.right(); ++x) {
        const QColor pixel = screen.pixelColor(x, y);
        count += pixel.red() > 230 && pixel.green() < 30 && pixel.blue() > 230;
      }
    return count;
  };
  QImage shown;
  const bool drawn = testsupport::waitUntil([&] {
    shown = xvfb.screen();
    return !shown.isNull() && magentaPixels(shown) >= 60 * 60;
  }, std::chrono::seconds(60));
  if (!shown.isNull())
    EXPECT_TRUE(shown.save(artefactPath(QStringLiteral("store-page-deeplink.png"))));
  EXPECT_TRUE(drawn) << "magenta pixels at the header: " << (shown.isNull() ? -1 : magentaPixels(shown)) << "\n"
                     << log();
  EXPECT_GE(store.requests().count(QStringLiteral("/v1/store/list?page=1&limit=500")), 1);
}

// An extension's view as a person opens it: a detail whose markdown is one word as long as one
// text may be is drawn, and drawn further down as the reader scrolls, while the endpoint keeps
// answering. Once the test leaves a file for it, the
// extension shows a list whose title is as long too, drawn cut to one line, and hands in a HUD and
// a render past the bound: both are answered with the error it writes down, the person sees why
// in a toast, and the endpoint answers throughout.
TEST_F(LauncherEndToEnd, AnExtensionsHugeTextsLeaveTheServerAnswering) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/huge";
  const QString next = profile.root() + "/next";
  const QString answers = profile.root() + "/answers";
  writeFile(bundle + "/package.json", R"({"name":"huge","title":"Huge","author":"acme",
      "commands":[{"name":"page","title":"Page","mode":"view"}]})");
  writeFile(bundle + "/page.js", "'use strict';\n"
                                 "const React = require('react');\n"
                                 "const fs = require('fs');\n"
                                 "const h = React.createElement;\n"
                                 "const bound = 1024 * 1024;\n"
                                 "const refused = async (call) => {\n"
                                 "  try { await call(); return 'ok'; } catch (error) { return String(error); }\n"
                                 "};\n"
                                 "exports.default = () => {\n"
                                 "  const [stage, setStage] = React.useState(0);\n"
                                 "  React.useEffect(() => {\n"
                                 "    if (stage === 0) {\n"
                                 "      const timer = setInterval(() => { if (fs.existsSync('" +
                                     next.toUtf8() +
                                     "')) setStage(1); }, 50);\n"
                                     "      return () => clearInterval(timer);\n"
                                     "    }\n"
                                     "    const ui = globalThis.orvanta.client.UI;\n"
                                     "    const past = 'p'.repeat(bound + 1);\n"
                                     "    const view = JSON.stringify({ views: [{ dirty: false, root: { $t: 'list',\n"
                                     "      children: [{ $t: 'list-item', title: past }] } }] });\n"
                                     "    Promise.all([refused(() => ui.showHud(past, false, 'Default')),\n"
                                     "                 refused(() => ui.render(view))])\n"
                                     "      .then((outcomes) => fs.writeFileSync('" +
                                     answers.toUtf8() +
                                     "', outcomes.join('\\n')));\n"
                                     "  }, [stage]);\n"
                                     "  if (stage === 0)\n"
                                     "    return h('detail', { markdown: 'w'.repeat(bound) });\n"
                                     "  const title = 'As long as one text may be ';\n"
                                     "  return h('list', {}, h('list-item', { title: title + 'q'.repeat(bound - title.length) }));\n"
                                     "};\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
  const QRect view = viewArea(window);
  const auto textPixels = [&view](const QImage &screen) { return lightPixelsIn(screen, view); };

  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/huge/page")},
                                           testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  // The word fills the view with lines of text.
  QImage detail;
  const bool drawn = answeredUntil([&](const QImage &screen) { return textPixels(screen) > kDetailTextPixels; }, detail);
  if (!detail.isNull())
    EXPECT_TRUE(detail.save(artefactPath(QStringLiteral("extension-huge-word-detail.png"))));
  EXPECT_TRUE(drawn) << "text pixels in the view: " << (detail.isNull() ? -1 : textPixels(detail)) << "\n" << log();
  // The word is laid out in pieces: further down, the pieces below are drawn as the reader
  // comes to them, and the endpoint answers meanwhile.
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(xdo.key({QStringLiteral("Down")}));
  QImage scrolled;
  EXPECT_TRUE(answeredUntil([&](const QImage &screen) { return screen != detail && textPixels(screen) > kDetailTextPixels; },
                            scrolled))
      << "text pixels after scrolling: " << (scrolled.isNull() ? -1 : textPixels(scrolled)) << "\n" << log();
  if (!scrolled.isNull())
    EXPECT_TRUE(scrolled.save(artefactPath(QStringLiteral("extension-huge-word-scrolled.png"))));

  writeFile(next, "go");
  const auto answered = [&answers] {
    QFile file(answers);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  QImage list;
  EXPECT_TRUE(answeredUntil([&](const QImage &screen) {
    return !answered().isEmpty() && textPixels(screen) < kDetailTextPixels;
  }, list)) << log();
  const QByteArray tooLong = "Text too long: at most 1048576 bytes may stand in one text";
  EXPECT_EQ(answered().toStdString(), (tooLong + "\n" + tooLong).toStdString());
  // The toast's picture comes once it is drawn; what the test checks does not wait for it.
  list = waitForRedraw(list);
  if (!list.isNull())
    EXPECT_TRUE(list.save(artefactPath(QStringLiteral("extension-huge-title-list.png"))));
  EXPECT_TRUE(pings()) << log();
}

// An extension that hands in nodes the check of a render cannot see as nodes, as a person met it:
// a form of 10,000 fields without "$t", then a list of 200,000 items whose tag stands under an
// escaped key. Both are answered at once and refused as they are read: the list it showed stays,
// the person sees why, the endpoint answers throughout, and the server ends cleanly afterwards.
TEST_F(LauncherEndToEnd, AnExtensionsNodesWithoutPlainTagsPastTheBoundsLeaveTheServerAnswering) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/untagged";
  const QString answers = profile.root() + "/answers";
  writeFile(bundle + "/package.json", R"({"name":"untagged","title":"Untagged","author":"acme",
      "commands":[{"name":"page","title":"Page","mode":"view"}]})");
  writeFile(bundle + "/page.js", "'use strict';\n"
                                 "const React = require('react');\n"
                                 "const fs = require('fs');\n"
                                 "const h = React.createElement;\n"
                                 "const outcome = async (call) => {\n"
                                 "  try { await call(); return 'ok'; } catch (error) { return String(error); }\n"
                                 "};\n"
                                 "const view = (root) => '{\"views\":[{\"dirty\":true,\"root\":' + root + '}]}';\n"
                                 "exports.default = () => {\n"
                                 "  React.useEffect(() => {\n"
                                 "    const ui = globalThis.orvanta.client.UI;\n"
                                 "    const fields = [];\n"
                                 "    for (let i = 0; i < 10000; ++i)\n"
                                 "      fields.push('{\"id\":\"f' + i + '\",\"title\":\"Field\"}');\n"
                                 "    const items = [];\n"
                                 "    for (let i = 0; i < 200000; ++i)\n"
                                 "      items.push('{\"\\\\u0024t\":\"list-item\",\"title\":\"Item ' + i + '\"}');\n"
                                 "    const form = view('{\"$t\":\"form\",\"children\":[' + fields.join(',') + ']}');\n"
                                 "    const list = view('{\"$t\":\"list\",\"children\":[' + items.join(',') + ']}');\n"
                                 "    (async () => {\n"
                                 "      const outcomes = [await outcome(() => ui.render(form)),\n"
                                 "                        await outcome(() => ui.render(list))];\n"
                                 "      fs.writeFileSync('" +
                                     answers.toUtf8() +
                                     "', outcomes.join('\\n'));\n"
                                     "    })();\n"
                                     "  }, []);\n"
                                     "  return h('list', {}, h('list-item', { title: 'Shown before' }));\n"
                                     "};\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();

  const auto run =
      testsupport::runProgram(QStringLiteral("orvanta"),
                              {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/untagged/page")},
                              testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  const auto answered = [&answers] {
    QFile file(answers);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray tooManyRows =
      "Too many form rows: at most 256 fields, descriptions and separators may stand in one render";
  const QByteArray tooManyNodes = "Too many nodes: at most 100000 may stand in one render";
  // Every ping until both are refused is answered.
  bool answering = true;
  const bool refused = testsupport::waitUntil([&] {
    answering = pings();
    const QByteArray text = server->log();
    return !answering || (!answered().isEmpty() && text.contains(tooManyRows) && text.contains(tooManyNodes));
  }, std::chrono::seconds(90));
  EXPECT_TRUE(answering) << "the endpoint stopped answering\n" << log();
  EXPECT_TRUE(refused) << log();
  // The renders are answered before they are read; the reader's refusal is the person's to see.
  EXPECT_EQ(answered().toStdString(), "ok\nok");
  // The toast's picture, once the screen holds still.
  const QImage shown = waitForRedraw(QImage());
  if (!shown.isNull())
    EXPECT_TRUE(shown.save(artefactPath(QStringLiteral("extension-untagged-nodes-refused.png"))));
  EXPECT_TRUE(pings()) << log();
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// An extension that hands one list item 200,000 accessories, as a person met it: the row shows
// the first of them, as many as a row can hold (artefacts/e2e/extension-countless-accessories.png);
// the endpoint answers throughout, while the render is read and while its row is drawn, and the
// server ends cleanly afterwards.
TEST_F(LauncherEndToEnd, AnExtensionsItemWithCountlessAccessoriesLeavesTheServerAnswering) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/crowded";
  writeFile(bundle + "/package.json", R"({"name":"crowded","title":"Crowded","author":"acme",
      "commands":[{"name":"page","title":"Page","mode":"view"}]})");
  writeFile(bundle + "/page.js", "'use strict';\n"
                                 "const h = require('react').createElement;\n"
                                 "const accessories = Array.from({ length: 200000 }, (_, i) => ({ text: 'a' + (i % 10) }));\n"
                                 "exports.default = () => h('list', { navigationTitle: 'Crowded' },\n"
                                 "  h('list-item', { title: 'Crowded', accessories }));\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();

  const auto run =
      testsupport::runProgram(QStringLiteral("orvanta"),
                              {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/crowded/page")},
                              testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  // Every ping until the view takes the render is answered, and for a while after, as its rows
  // are drawn.
  bool answering = true;
  const bool taken = testsupport::waitUntil(
      [&] { return !(answering = pings()) || describedTitle() == "Crowded"; }, std::chrono::seconds(90));
  EXPECT_TRUE(answering) << "the endpoint stopped answering\n" << log();
  ASSERT_TRUE(taken) << log();
  QElapsedTimer drawing;
  drawing.start();
  while (answering && drawing.elapsed() < 3000)
    answering = pings();
  EXPECT_TRUE(answering) << "the endpoint stopped answering while the view was drawn\n" << log();
  settle();
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("extension-countless-accessories.png"))));
  EXPECT_TRUE(pings()) << log();
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// An extension's detail at every bound at once (256 metadata rows, 32 of them tag lists of 256
// tags, all the tags a render may hold) and a list of 100 rows of 64 accessories of 2,000
// characters: every ping is answered while each is taken and drawn, where the tags once held the
// window 9.5 s and the accessories 0.9 s. The longest ping is printed, never checked
// (artefacts/e2e/extension-every-bound-detail.png, extension-long-accessories.png).
TEST_F(LauncherEndToEnd, AnExtensionsTagListsAndLongAccessoriesLeaveTheServerAnswering) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/bounds";
  writeFile(bundle + "/package.json", R"({"name":"bounds","title":"Bounds","author":"acme",
      "commands":[{"name":"tags","title":"Tags","mode":"view"},{"name":"accessories","title":"Accessories","mode":"view"}]})");
  writeFile(bundle + "/tags.js",
            "'use strict';\n"
            "const h = require('react').createElement;\n"
            "const { Detail } = require('@raycast/api');\n"
            "const M = Detail.Metadata;\n"
            "const rows = Array.from({ length: 256 }, (_, i) => i % 8 === 0\n"
            "  ? h(M.TagList, { key: i, title: 'Tags ' + i }, Array.from({ length: 256 }, (_, j) =>\n"
            "      h(M.TagList.Item, { key: j, text: 'tag ' + j, color: j % 2 ? '#e05050' : '#50a050' })))\n"
            "  : h(M.Label, { key: i, title: 'Label ' + i, text: 'value '.repeat(300) + i }));\n"
            "exports.default = () => h(Detail, { navigationTitle: 'Every Bound', markdown: '# At every bound',\n"
            "  metadata: h(M, null, rows) });\n");
  writeFile(bundle + "/accessories.js",
            "'use strict';\n"
            "const h = require('react').createElement;\n"
            "const { List } = require('@raycast/api');\n"
            "const text = 'A long accessory '.repeat(118);\n"
            "const accessories = Array.from({ length: 64 }, (_, j) => j % 2 ? { tag: text } : { text });\n"
            "exports.default = () => h(List, { navigationTitle: 'Long Accessories' },\n"
            "  Array.from({ length: 100 }, (_, i) => h(List.Item, { key: i, id: 'i' + i, title: 'Item ' + i, accessories })));\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();

  qint64 longest = 0;
  const auto timedPing = [&] {
    QElapsedTimer ping;
    ping.start();
    const bool answered = pings();
    longest = std::max(longest, ping.elapsed());
    return answered;
  };
  const auto open = [&](const char *command, const char *title, const QString &picture) {
    const auto run = testsupport::runProgram(
        QStringLiteral("orvanta"),
        {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/bounds/") + QLatin1StringView(command)},
        testsupport::keyringEnvironment(profile));
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    bool answering = true;
    const bool taken = testsupport::waitUntil(
        [&] { return !(answering = timedPing()) || describedTitle() == title; }, std::chrono::seconds(90));
    EXPECT_TRUE(answering) << "the endpoint stopped answering\n" << log();
    ASSERT_TRUE(taken) << log();
    QElapsedTimer drawing;
    drawing.start();
    while (answering && drawing.elapsed() < 3000)
      answering = timedPing();
    EXPECT_TRUE(answering) << "the endpoint stopped answering while the view was drawn\n" << log();
    settle();
    EXPECT_TRUE(xvfb.screen().save(artefactPath(picture)));
  };
  ASSERT_NO_FATAL_FAILURE(open("tags", "Every Bound", QStringLiteral("extension-every-bound-detail.png")));
  std::cout << "longest ping while the detail at every bound was taken and drawn: " << longest << " ms\n";
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  longest = 0;
  ASSERT_NO_FATAL_FAILURE(open("accessories", "Long Accessories", QStringLiteral("extension-long-accessories.png")));
  std::cout << "longest ping while the long accessories were taken and drawn: " << longest << " ms\n";
  EXPECT_FALSE(log().contains("Too many")) << log();
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// An installed extension whose command files are a FIFO and a link to /dev/zero: launched from
// the launcher, each is refused with a toast that says why (artefacts/e2e/extension-fifo-command-
// refused.png), where the extension manager once waited on the FIFO for good and read /dev/zero
// until it held gigabytes; the endpoint answers all the while, and the extension's other command
// runs after them.
TEST_F(LauncherEndToEnd, AnExtensionCommandWhoseFileIsAFifoOrADeviceIsRefusedAndTheNextRuns) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/odd";
  writeFile(bundle + "/package.json", R"({"name":"odd","title":"Odd","author":"acme","commands":[
      {"name":"fifo","title":"Fifo Page","mode":"view"},{"name":"zero","title":"Zero Page","mode":"view"},
      {"name":"fine","title":"Fine Page","mode":"view"}]})");
  writeFile(bundle + "/fine.js", "'use strict';\n"
                                 "const h = require('react').createElement;\n"
                                 "exports.default = () => h('list', {}, h('list-item', { title: 'Still here' }));\n");
  const testsupport::FifoWatchdog fifo((bundle + "/fifo.js").toStdString());
  ASSERT_TRUE(fifo.made());
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), bundle + "/zero.js"));
  ASSERT_FALSE(startShown().isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
  const auto launch = [&](const char *command) {
    const QString link = QStringLiteral("orvanta://launch/@acme/odd/%1").arg(command);
    const auto run = testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("deeplink"), link},
                                             testsupport::keyringEnvironment(profile));
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  };

  for (const char *command : {"fifo", "zero"}) {
    SCOPED_TRACE(command);
    const QImage before = xvfb.screen();
    launch(command);
    const QByteArray refused =
        QStringLiteral("Failed to load extension odd - the command's file %1.js is not a regular file")
            .arg(command)
            .toUtf8();
    EXPECT_TRUE(server->waitForLog(refused)) << log();
    EXPECT_TRUE(pings()) << log();
    const QImage shown = waitForRedraw(before);
    if (std::string_view(command) == "fifo") {
      EXPECT_TRUE(shown.save(artefactPath(QStringLiteral("extension-fifo-command-refused.png"))));
    }
  }
  EXPECT_FALSE(fifo.fired()) << "the FIFO was waited on";

  launch("fine");
  EXPECT_TRUE(server->waitForLog("Started extension odd:fine")) << log();
  EXPECT_TRUE(testsupport::waitUntil([] { return describedTitle() == "Fine Page"; }, std::chrono::seconds(30)))
      << describedTitle().value_or("?") << "\n" << log();
  EXPECT_TRUE(pings()) << log();
}

// A speech server whose one model the dictation is set to use, in the profile's settings.
void useSpeechServer(testsupport::LocalHttpServer &speech, const testsupport::TempProfile &profile) {
  speech.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"whisper"}]})", "application/json"});
  writeFile(profile.localAppData() + "/orvanta/config/settings.json",
            R"({"providers":{"ai":{"preferences":{"providers":{"speech":{"type":"audio-cpp","fields":{"url":")" +
                speech.baseUrl().toString().toUtf8() +
                R"("}}}}},"dictation":{"preferences":{"model":"speech:whisper"}}}})");
}

// `orvanta dictation start` until it fails: until the model list has come, the command shows its
// set-up page and the start succeeds.
testsupport::ProgramRun failedDictationStart(const testsupport::TempProfile &profile) {
  testsupport::ProgramRun start;
  testsupport::waitUntil(
      [&] {
        start = testsupport::runProgram(QStringLiteral("orvanta"),
                                        {QStringLiteral("dictation"), QStringLiteral("start")},
                                        testsupport::keyringEnvironment(profile));
        return start.exitCode != 0;
      },
      std::chrono::seconds(60));
  return start;
}

// The first dictation over an audio module cut short, beside a copy of the server: it ended the
// server with SIGBUS inside the system's loader. Now the HUD says why (artefacts/e2e/dictation-
// cut-module-hud.png), the command line fails with the reason, and the server answers and ends
// cleanly.
TEST_F(LauncherEndToEnd, ADictationOverACutAudioModuleSaysWhyInTheHud) {
  const QString programs = profile.root() + "/programs";
  QDir().mkpath(programs);
  QFile module(testsupport::programPath(QStringLiteral("liborvanta_dictation_multimedia.so")));
  ASSERT_TRUE(module.open(QIODevice::ReadOnly));
  writeFile(programs + "/liborvanta_dictation_multimedia.so", module.read(4096));
  program = programs + "/orvanta-server";
  ASSERT_TRUE(QFile::copy(testsupport::programPath(QStringLiteral("orvanta-server")), program));
  testsupport::LocalHttpServer speech;
  useSpeechServer(speech, profile);
  ASSERT_FALSE(startShown().isEmpty());

  const testsupport::ProgramRun start = failedDictationStart(profile);
  EXPECT_EQ(start.exitCode, 1) << log();
  EXPECT_EQ(start.standardError.toStdString(), "Failed to start dictation: The audio module is cut short\n");
  // The HUD's window is titled with what it says.
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return xdo.visibleWindows(QStringLiteral("The audio module is cut short")).size() == 1; },
      std::chrono::seconds(30)))
      << log();
  testsupport::settle(std::chrono::milliseconds(500));
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("dictation-cut-module-hud.png"))));
  EXPECT_TRUE(pings()) << log();
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// `orvanta dictation start` on a machine without a microphone: the audio module finds no input on
// its thread a moment after the start, and the command line waits for that and fails with why (as
// the HUD says it), where it answered success.
TEST_F(LauncherEndToEnd, ADictationStartWithoutAMicrophoneFailsAndSaysWhy) {
  environment = testsupport::noPulseAudioServerEnvironment(environment);
  testsupport::LocalHttpServer speech;
  useSpeechServer(speech, profile);
  ASSERT_FALSE(startShown().isEmpty());

  const testsupport::ProgramRun start = failedDictationStart(profile);
  EXPECT_EQ(start.exitCode, 1) << log();
  EXPECT_EQ(start.standardError.toStdString(), "Failed to start dictation: Could not start recording\n") << log();
  EXPECT_TRUE(pings()) << log();
}

// A server that dictates as a person dictates with it: a sound server of the test's own (its
// microphone a pipe the test feeds, its speaker a null sink, which holds each sound about two
// seconds), a transcriber on 127.0.0.1 whose one model the dictation uses, and the command line's
// `orvanta dictation`.
class DictatingEndToEnd : public LauncherEndToEnd {
protected:
  void SetUp() override {
    LauncherEndToEnd::SetUp();
    ASSERT_TRUE(sound.started()) << sound.error().toStdString();
    environment = sound.environment(environment);
    useSpeechServer(transcriber, profile);
    transcriber.setResponse("/v1/audio/transcriptions", {200, R"({"text":"hello there"})", "application/json"});
    start(QStringLiteral("{}"));
    ASSERT_TRUE(logged(testsupport::kServerStarted)) << log();
  }

  testsupport::ProgramRun dictation(const char *verb) {
    return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("dictation"), QString::fromLatin1(verb)},
                                   testsupport::keyringEnvironment(profile));
  }

  // Waits for the log to hold `text` `count` times, the transcriber answering meanwhile.
  bool logged(const QByteArray &text, qsizetype count = 1) {
    return testsupport::waitUntil([&] { return server->log().count(text) >= count || !server->running(); },
                                  std::chrono::seconds(60)) &&
           server->log().count(text) >= count;
  }

  // The X server killed while clients ping: the server ends through its own teardown, with status
  // 1 and the teardown's last line in its log, and the dictation delivered before is in the
  // history the teardown finished writing.
  void endsThroughItsTeardownWhenTheDisplayGoes() {
    std::atomic<bool> stopPinging = false;
    std::atomic<int> answered = 0;
    std::thread pinger([&] {
      while (!stopPinging) {
        auto client = cli::IpcClient::connect();
        if (!client || !client->ping())
          return;
        ++answered;
      }
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return answered > 0; })) << log();
    xvfb.kill();
    const int status = server->waitForExit();
    stopPinging = true;
    pinger.join();

    EXPECT_EQ(status, 1) << log();
    EXPECT_TRUE(log().contains("Server: the display connection broke; quitting")) << log();
    EXPECT_TRUE(log().contains("Server: ended through its teardown after the display connection broke")) << log();
    QFile history(profile.localAppData() + "/orvanta/data/dictation-history.json");
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_TRUE(history.readAll().contains(R"("text":"hello there")"));
    server->stop(); // reads its standard error for a sanitizer's report
  }

  // Starts a dictation and waits until its microphone records. Until the transcriber's model
  // list is in, a start shows the set-up page instead.
  bool record() {
    const qsizetype before = server->log().count("Recorder: capturing from");
    return testsupport::waitUntil(
        [&] {
          if (dictation("start").exitCode != 0)
            return false;
          if (testsupport::waitUntil([&] { return server->log().count("Recorder: capturing from") > before; },
                                     std::chrono::seconds(2)))
            return true;
          testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("close")},
                                  testsupport::keyringEnvironment(profile));
          return false;
        },
        std::chrono::seconds(60));
  }

  // A dictation spoken and stopped until one is transcribed: the sound server hands the microphone's
  // samples on in its own time, so a stop may come before any arrived ("Nothing to transcribe").
  bool deliverDictation() {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!record())
        return false;
      // What the microphone plays before the sound server has the recording's stream is lost.
      std::optional<std::vector<int>> recording;
      if (!testsupport::waitUntil([&] { return (recording = sound.recordingStreams()) && !recording->empty(); },
                                  std::chrono::seconds(30)))
        return false;
      std::vector<float> tone(48000);
      for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.2 * std::sin(2 * 3.14159265358979 * 440 * double(i) / 48000));
      sound.feed(std::move(tone));
      const qsizetype recorded = server->log().count("Dictation: recorded");
      const qsizetype transcribed = server->log().count("Dictation: transcribed");
      if (!testsupport::waitUntil([&] { return sound.fedAll(); }, std::chrono::seconds(30)) ||
          dictation("stop").exitCode != 0 || !logged("Dictation: recorded", recorded + 1))
        return false;
      const QByteArray now = server->log();
      // Nothing arrived: that dictation shows its message a while, and the next start ends it.
      if (now.mid(now.lastIndexOf("Dictation: recorded")).startsWith("Dictation: recorded 0 samples"))
        continue;
      return logged("Dictation: transcribed", transcribed + 1);
    }
    return false;
  }

  testsupport::PulseAudioServer sound{48000};
  testsupport::LocalHttpServer transcriber;
};

// A dictation cancelled while its start cue still plays, and the next one right after, through
// `orvanta dictation`: once the server has answered the cancel and a ping, the cancelled cue still
// plays (its stream is still in the sound server), where the server used to wait until the sound
// had drained before it answered anyone; the next dictation records at once, and the cue's stream
// ends by itself. How long the server stalls over many such cycles is measured by
// bench/dictation_cues_bench.cpp.
TEST_F(DictatingEndToEnd, ACancelledDictationsCuePlaysOnWhileTheServerAnswersAndTheNextRecords) {
  ASSERT_TRUE(record()) << log();
  std::optional<std::vector<int>> playing;
  ASSERT_TRUE(testsupport::waitUntil([&] { return (playing = sound.playingStreams()) && playing->size() == 1; },
                                     std::chrono::seconds(30)))
      << "the start cue\n" << log();
  const int startCue = playing->front();

  const testsupport::ProgramRun cancelled = dictation("cancel");
  EXPECT_EQ(cancelled.exitCode, 0) << cancelled.standardError.toStdString();
  // Looked at right after the answer: the null sink holds the cue about two seconds, and a ping's
  // client started first took those up on a busy machine under the sanitizers.
  playing = sound.playingStreams();
  ASSERT_TRUE(playing);
  EXPECT_TRUE(std::ranges::contains(*playing, startCue)) << "the cue plays on once the server answered";
  EXPECT_TRUE(pings()) << log();

  const qsizetype recordings = server->log().count("Recorder: capturing from");
  const testsupport::ProgramRun next = dictation("start");
  EXPECT_EQ(next.exitCode, 0) << next.standardError.toStdString();
  EXPECT_TRUE(logged("Recorder: capturing from", recordings + 1)) << log();
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return (playing = sound.playingStreams()) && !std::ranges::contains(*playing, startCue); },
      std::chrono::seconds(30)))
      << "the cancelled cue ends by itself";
  const testsupport::ProgramRun cancelledAgain = dictation("cancel");
  EXPECT_EQ(cancelledAgain.exitCode, 0) << cancelledAgain.standardError.toStdString();
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// The sound server killed during a dictation, in its start cue, while it records and in its stop
// cue, and started again after a dictation meanwhile failed (Qt Multimedia there gives up its
// connection for good): the next dictation records and is transcribed, where every later one
// failed with "Could not start recording" until the server restarted, and the server answers
// throughout and ends cleanly.
TEST_F(DictatingEndToEnd, ADictationAfterTheSoundServerCameBackRecordsAndIsTranscribed) {
  ASSERT_TRUE(deliverDictation()) << log();
  for (const char *moment : {"in its start cue", "while it records", "in its stop cue"}) {
    SCOPED_TRACE(moment);
    if (std::string_view(moment) == "in its start cue") {
      ASSERT_EQ(dictation("start").exitCode, 0) << log();
    } else {
      ASSERT_TRUE(record()) << log();
      if (std::string_view(moment) == "in its stop cue")
        ASSERT_EQ(dictation("stop").exitCode, 0) << log();
    }
    sound.kill();
    const testsupport::ProgramRun meanwhile = failedDictationStart(profile);
    EXPECT_EQ(meanwhile.standardError.toStdString(), "Failed to start dictation: Could not start recording\n")
        << log();
    EXPECT_TRUE(pings()) << log();
    ASSERT_TRUE(sound.restart()) << sound.error().toStdString();
    EXPECT_TRUE(deliverDictation()) << log();
    EXPECT_TRUE(pings()) << log();
  }
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// The audio host killed while the server records through it, as a crash in Qt Multimedia or the
// sound server's library ends it: the server goes on answering, the dictation ends, and the next
// one records through a new host and is transcribed; the server ends cleanly.
TEST_F(DictatingEndToEnd, ADictationWhoseAudioHostDiesEndsAndTheNextIsTranscribed) {
  ASSERT_TRUE(record()) << log();
  std::vector<pid_t> hosts;
  for (const testsupport::Descendant &process : testsupport::descendants())
    if (!process.zombie && process.commandLine.find("--audio-host") != std::string::npos)
      hosts.push_back(process.pid);
  ASSERT_FALSE(hosts.empty()) << log();
  for (const pid_t host : hosts)
    ::kill(host, SIGKILL);
  EXPECT_TRUE(logged("Recorder: the audio host crashed")) << log();
  EXPECT_TRUE(pings()) << log();
  EXPECT_TRUE(deliverDictation()) << log();
  EXPECT_TRUE(pings()) << log();
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// The display going away under a server that dictates while clients ping it: the server ends
// through its own teardown, with status 1 and the teardown's last line in its log, where Qt's
// exit from the thread drawing the dictation's window ended the process under its GUI thread (a
// crash in the endpoint's accept, seen under the sanitizers). The dictation delivered just before
// is in the dictation history the teardown finished writing.
TEST_F(DictatingEndToEnd, AServerWhoseDisplayGoesAwayWhileItDictatesEndsThroughItsTeardown) {
  ASSERT_TRUE(deliverDictation()) << log();
  ASSERT_TRUE(record()) << log();
  // The dictation's window on the screen, as it draws its waveform.
  EXPECT_TRUE(testsupport::waitUntil([&] { return !xdo.visibleWindowsOf(server->pid()).isEmpty(); },
                                     std::chrono::seconds(30)))
      << log();

  endsThroughItsTeardownWhenTheDisplayGoes();
}

// The display going away under a dictating server in each state a person leaves it in, while
// clients ping it: idle with no window shown, the launcher showing a view that loads (its bar
// sweeps on every frame), and the dictation's HUD while it waits for the transcriber (its spinner
// turning). Each ends through its own teardown with status 1, where the sanitized server ended in
// an overflow on Qt's render thread as it presented a frame into the broken display, or as the
// teardown's deleting of the windows had their render threads make their graphics current once
// more; the dictation delivered just before is in the dictation history.
enum class DisplayLossState { Idle, LauncherAnimates, HudShows };

class DisplayLossEndToEnd : public DictatingEndToEnd, public testing::WithParamInterface<DisplayLossState> {
protected:
  void SetUp() override {
    writeFile(profile.localAppData() + "/orvanta/data/extensions/slow/package.json",
              R"({"name":"slow","title":"Slow","author":"acme","commands":[{"name":"page","title":"Slow Page","mode":"view"}]})");
    writeFile(profile.localAppData() + "/orvanta/data/extensions/slow/page.js",
              "'use strict';\n"
              "const h = require('react').createElement;\n"
              "exports.default = () => h('list', { isLoading: true }, h('list-item', { title: 'Loading row' }));\n");
    DictatingEndToEnd::SetUp();
  }

  // Leaves the server, which has just delivered a dictation, in `state`.
  void bring(DisplayLossState state) {
    // Idle: once the delivered dictation's HUD has gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindowsOf(server->pid()).isEmpty(); },
                                       std::chrono::seconds(60)))
        << log();
    if (state == DisplayLossState::LauncherAnimates) {
      ASSERT_FALSE(openWithClient().isEmpty()) << log();
      ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
      const auto run = testsupport::runProgram(
          QStringLiteral("orvanta"), {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/slow/page")},
          testsupport::keyringEnvironment(profile));
      ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
      ASSERT_TRUE(server->waitForLog("Started extension slow:page")) << log();
      expectAnimating();
    } else if (state == DisplayLossState::HudShows) {
      transcriber.setResponse("/v1/audio/transcriptions", {.hang = true});
      ASSERT_TRUE(record()) << log();
      sound.feed(std::vector<float>(48000, 0.2f));
      const qsizetype recorded = server->log().count("Dictation: recorded");
      ASSERT_TRUE(testsupport::waitUntil([&] { return sound.fedAll(); }, std::chrono::seconds(30)));
      ASSERT_EQ(dictation("stop").exitCode, 0) << log();
      ASSERT_TRUE(logged("Dictation: recorded", recorded + 1)) << log();
      ASSERT_FALSE(xdo.visibleWindowsOf(server->pid()).isEmpty()) << log();
      expectAnimating();
    }
  }

  // The screen changes by itself, frame after frame.
  void expectAnimating() {
    for (int frame = 0; frame < 2; ++frame) {
      const QImage before = xvfb.screen();
      EXPECT_TRUE(testsupport::waitUntil([&] { return xvfb.screen() != before; }, std::chrono::seconds(30)))
          << "no frame came\n" << log();
    }
  }
};

TEST_P(DisplayLossEndToEnd, TheServerEndsThroughItsTeardown) {
  ASSERT_TRUE(deliverDictation()) << log();
  bring(GetParam());
  if (HasFatalFailure())
    return;

  endsThroughItsTeardownWhenTheDisplayGoes();
}

INSTANTIATE_TEST_SUITE_P(States, DisplayLossEndToEnd,
                         testing::Values(DisplayLossState::Idle, DisplayLossState::LauncherAnimates,
                                         DisplayLossState::HudShows),
                         [](const testing::TestParamInfo<DisplayLossState> &info) {
                           switch (info.param) {
                           case DisplayLossState::Idle:
                             return std::string("Idle");
                           case DisplayLossState::LauncherAnimates:
                             return std::string("LauncherAnimates");
                           case DisplayLossState::HudShows:
                             return std::string("HudShows");
                           }
                           return std::string();
                         });

// An extension's form and alert as a person meets them, each text as long as one text may be: a
// form whose description is one word of a megabyte, whose field's title is a megabyte, with 200
// text areas of 30 KB each, is drawn and Tab moves through it; then a confirmation alert whose
// title and message are a megabyte each is drawn and Escape answers it. The endpoint answers
// throughout, and the server ends cleanly on SIGTERM afterwards.
TEST_F(LauncherEndToEnd, AnExtensionsHugeFormAndAlertLeaveTheServerAnswering) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/hugeform";
  const QString next = profile.root() + "/next";
  const QString answers = profile.root() + "/answers";
  writeFile(bundle + "/package.json", R"({"name":"hugeform","title":"Huge Form","author":"acme",
      "commands":[{"name":"page","title":"Page","mode":"view"}]})");
  writeFile(bundle + "/page.js", "'use strict';\n"
                                 "const React = require('react');\n"
                                 "const fs = require('fs');\n"
                                 "const h = React.createElement;\n"
                                 "const bound = 1024 * 1024;\n"
                                 "const area = ('lorem ipsum dolor sit amet, '.repeat(3) + '\\n').repeat(370);\n"
                                 "exports.default = () => {\n"
                                 "  const [stage, setStage] = React.useState(0);\n"
                                 "  React.useEffect(() => {\n"
                                 "    if (stage !== 0)\n"
                                 "      return;\n"
                                 "    const timer = setInterval(() => {\n"
                                 "      if (!fs.existsSync('" + next.toUtf8() + "'))\n"
                                 "        return;\n"
                                 "      clearInterval(timer);\n"
                                 "      setStage(1);\n"
                                 "      globalThis.orvanta.client.UI.confirmAlert({ title: 't'.repeat(bound),\n"
                                 "        description: 'm'.repeat(bound), primaryAction: { title: 'Go' },\n"
                                 "        dismissAction: { title: 'Stay' } })\n"
                                 "        .then((answer) => fs.writeFileSync('" + answers.toUtf8() + "', String(answer)),\n"
                                 "              (error) => fs.writeFileSync('" + answers.toUtf8() + "', String(error)));\n"
                                 "    }, 50);\n"
                                 "    return () => clearInterval(timer);\n"
                                 "  }, [stage]);\n"
                                 "  const areas = [];\n"
                                 "  for (let i = 0; i < 200; ++i)\n"
                                 "    areas.push(h('text-area-field', { key: 'a' + i, id: 'a' + i, title: 'Notes ' + i, value: area }));\n"
                                 "  return h('form', {},\n"
                                 "    h('text-field', { id: 'name', title: 'q'.repeat(bound) }),\n"
                                 "    h('form-description', { title: 'One word', text: 'w'.repeat(bound) }),\n"
                                 "    h('text-field', { id: 'after', title: 'After' }),\n"
                                 "    ...areas);\n"
                                 "};\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
  const QRect view = viewArea(window);
  const auto textPixels = [&view](const QImage &screen) { return lightPixelsIn(screen, view); };

  const QImage before = xvfb.screen();
  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/hugeform/page")},
                                           testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  // The description's lines fill the view.
  QImage form;
  EXPECT_TRUE(answeredUntil([&](const QImage &screen) { return textPixels(screen) > kDetailTextPixels; }, form))
      << "text pixels in the view: " << (form.isNull() ? -1 : textPixels(form)) << "\n" << log();
  if (!form.isNull())
    EXPECT_TRUE(waitForRedraw(before).save(artefactPath(QStringLiteral("extension-huge-form.png"))));
  // Tab goes down the form, to the text areas past the description.
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(xdo.key({QStringLiteral("Tab")}));
  QImage tabbed;
  EXPECT_TRUE(answeredUntil([&](const QImage &screen) { return screen != form; }, tabbed)) << log();
  if (!tabbed.isNull())
    EXPECT_TRUE(waitForRedraw(form).save(artefactPath(QStringLiteral("extension-huge-form-tabbed.png"))));

  writeFile(next, "go");
  QImage alert;
  const QImage formShown = xvfb.screen();
  EXPECT_TRUE(answeredUntil([&](const QImage &screen) { return screen != formShown; }, alert)) << log();
  alert = waitForRedraw(formShown, std::chrono::seconds(1));
  if (!alert.isNull())
    EXPECT_TRUE(alert.save(artefactPath(QStringLiteral("extension-huge-alert.png"))));
  EXPECT_TRUE(pings()) << log();
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  const auto answered = [&answers] {
    QFile file(answers);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  EXPECT_TRUE(testsupport::waitUntil([&] { return !answered().isEmpty(); }, std::chrono::seconds(30))) << log();
  EXPECT_EQ(answered().toStdString(), "false");
  EXPECT_TRUE(pings()) << log();
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// A real Chromium, headless, with the test extension loaded: its link announces the browser and
// its tabs, the tabs command lists the served pages, and Return on the first row reaches the
// extension as a focus request for that tab.
TEST_F(LauncherEndToEnd, BrowserTabsOfARealChromiumAreListedAndFocused) {
  const QString chromium = QStringLiteral("/usr/bin/chromium");
  if (!QFileInfo::exists(chromium))
    GTEST_SKIP() << "no chromium";
  testsupport::LocalHttpServer pages;
  ASSERT_TRUE(pages.listening());
  for (const auto &[path, title] : {std::pair{"/page/alpha", "Orvanta Alpha Page"}, std::pair{"/page/beta", "Orvanta Beta Page"}})
    pages.setResponse(QString::fromLatin1(path),
                      {.status = 200,
                       .body = QByteArray("<html><head><title>") + title + "</title></head><body>" + title + "</body></html>",
                       .contentType = "text/html"});
  for (const char *report : {"/report/tabs", "/report/focus", "/report/disconnected"})
    pages.setResponse(QString::fromLatin1(report), {.status = 200, .body = "ok", .contentType = "text/plain"});

  // The extension with the test's address beside it; its key fixes its id.
  const QString extension = profile.root() + "/browser-extension";
  for (const char *name : {"manifest.json", "background.js"}) {
    QFile source(QStringLiteral(ORVANTA_TEST_BROWSER_EXTENSION_DIR "/") + name);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    writeFile(extension + "/" + name, source.readAll());
  }
  writeFile(extension + "/config.js", "self.testBase = '" + pages.baseUrl().toString().toUtf8() + "';\n");
  const QString userData = profile.root() + "/chromium";
  writeFile(userData + "/NativeMessagingHosts/com.orvanta.orvanta.json",
            QJsonDocument(QJsonObject{{"name", "com.orvanta.orvanta"},
                                      {"description", "Orvanta Native Messaging Host"},
                                      {"path", testsupport::programPath(QStringLiteral("orvanta-browser-link"))},
                                      {"type", "stdio"},
                                      {"allowed_origins", QJsonArray{"chrome-extension://ghoonnoahhcianchbbjmmfbjoboobnpo/"}}})
                .toJson());

  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());

  QProcess browser;
  browser.setProcessEnvironment(environment);
  browser.setProcessChannelMode(QProcess::MergedChannels);
  browser.start(chromium, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                           QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                           QStringLiteral("--user-data-dir=") + userData,
                           QStringLiteral("--disable-features=DisableLoadExtensionCommandLineSwitch"),
                           QStringLiteral("--disable-extensions-except=") + extension,
                           QStringLiteral("--load-extension=") + extension, QStringLiteral("about:blank")});
  ASSERT_TRUE(browser.waitForStarted());
  const auto stopBrowser = qScopeGuard([&browser] {
    browser.kill();
    browser.waitForFinished(10000);
  });

  // The tab list the extension last pushed, once both pages have their titles.
  const auto lastTabs = [&pages]() -> QJsonArray {
    for (qsizetype i = pages.received().size() - 1; i >= 0; --i)
      if (pages.received()[i].target == u"/report/tabs")
        return QJsonDocument::fromJson(pages.received()[i].body).array();
    return {};
  };
  const auto titled = [](const QJsonArray &tabs) {
    int count = 0;
    for (const QJsonValue &tab : tabs)
      count += tab.toObject().value("title").toString().startsWith(u"Orvanta ");
    return count;
  };
  ASSERT_TRUE(testsupport::waitUntil([&] { return titled(lastTabs()) == 2; }, std::chrono::seconds(60)))
      << browser.readAll().toStdString() << log();

  const QImage before = xvfb.screen();
  const auto run = testsupport::runProgram(
      QStringLiteral("orvanta"),
      {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/browser-extension/browse-tabs")},
      testsupport::keyringEnvironment(profile));
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  const QImage shown = waitForRedraw(before);
  EXPECT_TRUE(shown.save(artefactPath(QStringLiteral("browser-tabs.png"))));

  // The first row is the tab used last.
  const QJsonArray tabs = lastTabs();
  int expected = -1;
  double newest = -1;
  for (const QJsonValue &tab : tabs)
    if (const QJsonObject record = tab.toObject(); record.value("lastAccessed").toDouble() > newest) {
      newest = record.value("lastAccessed").toDouble();
      expected = record.value("id").toInt();
    }
  ASSERT_GE(expected, 0);
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  const auto focused = [&pages]() -> std::optional<int> {
    for (const testsupport::ReceivedRequest &request : pages.received())
      if (request.target == u"/report/focus")
        return QJsonDocument::fromJson(request.body).object().value("tabId").toInt(-1);
    return std::nullopt;
  };
  ASSERT_TRUE(testsupport::waitUntil([&] { return focused().has_value(); }, std::chrono::seconds(30)))
      << browser.readAll().toStdString() << log();
  EXPECT_EQ(*focused(), expected);
  EXPECT_TRUE(pings()) << log();
}

// --- what a new user meets in the first hour ---

// Opens a command of the root list by typing its name and pressing Return; true once its view is
// on top (the search field's placeholder is no longer the root's).
bool openFromRoot(testsupport::XdoTool &xdo, const QString &name) {
  const auto root = describedState();
  if (!root || !xdo.type(name))
    return false;
  if (!testsupport::waitUntil([&] { return describedSearchText() == name.toStdString(); }, std::chrono::seconds(30)))
    return false;
  if (!xdo.key({QStringLiteral("Return")}))
    return false;
  return testsupport::waitUntil([&] {
    const auto state = describedState();
    return state && state->searchPlaceholder != root->searchPlaceholder;
  }, std::chrono::seconds(30));
}

// No file index answers on this desktop (neither Windows Search nor Everything runs): "Search
// Files" says so where its list would be, `orvanta fs query` fails with the reason on standard
// error, and the log says it (artefacts/e2e/files-no-index.png).
TEST_F(LauncherEndToEnd, WithoutAFileIndexSearchFilesAndTheCommandLineSayWhy) {
  ASSERT_FALSE(startShown().isEmpty());
  const auto query = testsupport::runProgram(QStringLiteral("orvanta"),
                                             {QStringLiteral("fs"), QStringLiteral("query"), QStringLiteral("notepad")},
                                             testsupport::keyringEnvironment(profile));
  EXPECT_EQ(query.exitCode, 1);
  EXPECT_EQ(query.standardOutput, "");
  EXPECT_TRUE(query.standardError.startsWith("Failed to search files: No file index answers on this computer."))
      << query.standardError.toStdString();
  EXPECT_TRUE(query.standardError.contains("Windows Search")) << query.standardError.toStdString();
  EXPECT_TRUE(server->waitForLog("FileService: no file index answers")) << log();

  ASSERT_TRUE(openFromRoot(xdo, QStringLiteral("search files"))) << log();
  const QImage opened = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("notepad"))) << xdo.lastError().toStdString();
  EXPECT_TRUE(waitForRedraw(opened).save(artefactPath(QStringLiteral("files-no-index.png"))));
  EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "notepad"; }, std::chrono::seconds(30)));
  EXPECT_EQ(server->log().count("FileService: no file index answers"), 1) << "said once, not per keystroke";
}

// The sample desktop's Windows Search index holds a few documents and pictures: the command line
// and "Search Files" find them, and the found file's path can be copied from its panel
// (artefacts/e2e/files-sample-notepad.png).
TEST_F(LauncherEndToEnd, TheSampleDesktopsFilesAreFoundBySearchFilesAndTheCommandLine) {
  const QString folder = profile.root() + "/sample-desktop";
  const auto laidOut = testsupport::runCommand(QStringLiteral("python3"),
                                               {QStringLiteral(ORVANTA_SAMPLE_DESKTOP_SCRIPT), folder},
                                               QProcessEnvironment::systemEnvironment());
  ASSERT_EQ(laidOut.exitCode, 0) << laidOut.standardError.toStdString();
  environment.insert(QStringLiteral("ORVANTA_SIMULATED_DESKTOP"), QString::fromUtf8(laidOut.standardOutput).trimmed());
  const QString tips = folder + "/Users/Sample/Documents/Notepad tips.txt";

  ASSERT_FALSE(startShown().isEmpty());
  const auto query = testsupport::runProgram(QStringLiteral("orvanta"),
                                             {QStringLiteral("fs"), QStringLiteral("query"), QStringLiteral("notepad")},
                                             testsupport::keyringEnvironment(profile));
  EXPECT_EQ(query.exitCode, 0) << query.standardError.toStdString();
  EXPECT_EQ(query.standardOutput, (tips + "\n").toUtf8());
  const auto pictures = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("fs"), QStringLiteral("query"), QStringLiteral("holiday"),
                                  QStringLiteral("-c"), QStringLiteral("image")},
      testsupport::keyringEnvironment(profile));
  EXPECT_TRUE(pictures.standardOutput.endsWith("/Pictures/Holiday.png\n")) << pictures.standardOutput.toStdString();

  ASSERT_TRUE(openFromRoot(xdo, QStringLiteral("search files"))) << log();
  const QImage opened = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("notepad"))) << xdo.lastError().toStdString();
  // The panel of the file found, once it shows: the first redraw may be the search text alone.
  waitForRedraw(opened);
  settle();
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("files-sample-notepad.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+b")}));
  ASSERT_TRUE(xdo.type(QStringLiteral("copy file path")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  const QProcessEnvironment display = xvfb.environment(QProcessEnvironment::systemEnvironment());
  QString pasted;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    pasted = QString::fromUtf8(testsupport::runProgram(QStringLiteral("orvanta-test-get-clipboard"), {}, display).standardOutput);
    return pasted == tips;
  }, std::chrono::seconds(30))) << pasted.toStdString() << "\n" << log();
  EXPECT_FALSE(server->log().contains("no file index answers")) << log();
}

// orvanta-mcp as an MCP client starts it: one JSON-RPC message a line in, the server's answers a
// line each out, kept by their ids.
class McpBridge {
public:
  explicit McpBridge(const QProcessEnvironment &environment) {
    m_process.setProcessEnvironment(environment);
    m_process.start(testsupport::programPath(QStringLiteral("orvanta-mcp")), QStringList{});
    EXPECT_TRUE(m_process.waitForStarted());
  }
  ~McpBridge() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
      m_process.kill();
      m_process.waitForFinished();
    }
  }

  // Sends the lines at once, in one write, so that the server takes them in a row.
  void send(const QList<QByteArray> &lines) {
    m_process.write(lines.join('\n') + '\n');
    m_process.waitForBytesWritten();
  }
  // The "result" of the answer to `id`, once it came.
  std::optional<QJsonObject> result(int id) {
    testsupport::waitUntil([&] {
      read();
      return m_answers.contains(id);
    }, std::chrono::seconds(60));
    if (!m_answers.contains(id))
      return std::nullopt;
    return m_answers.value(id).value(QStringLiteral("result")).toObject();
  }
  std::string standardError() { return m_process.readAllStandardError().toStdString(); }

  static QByteArray call(int id, const QByteArray &tool, const QByteArray &arguments) {
    return "{\"jsonrpc\":\"2.0\",\"id\":" + QByteArray::number(id) +
           R"(,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" + arguments + "}}";
  }

private:
  void read() {
    m_buffer += m_process.readAllStandardOutput();
    for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
      const QJsonObject message = QJsonDocument::fromJson(m_buffer.left(end)).object();
      m_buffer.remove(0, end + 1);
      if (message.contains(QStringLiteral("id")))
        m_answers.insert(message.value(QStringLiteral("id")).toInt(), message);
    }
  }

  QProcess m_process;
  QByteArray m_buffer;
  QHash<int, QJsonObject> m_answers;
};

// "Search Files" on the sample desktop as a person uses it. The empty search lists the recently
// used files, newest first, and Return opens the first; "holiday" finds Holiday.png, whose preview
// is the picture (artefacts/e2e/files-sample-holiday.png); the picture opened from the view heads
// the recent files the next time; and the category dropdown beside the search field is opened
// with its key, Ctrl+P, where "Documents" picked from the keyboard leaves the recent documents,
// and the keyboard back in the search field (artefacts/e2e/files-sample-categories.png);
// a search under a category that finds nothing names the category, and Return searches all files.
TEST_F(LauncherEndToEnd, TheSampleDesktopsFileSearchListsRecentFilesShowsThePictureAndTakesItsCategoryByKey) {
  const QString folder = profile.root() + "/sample-desktop";
  const auto laidOut = testsupport::runCommand(QStringLiteral("python3"),
                                               {QStringLiteral(ORVANTA_SAMPLE_DESKTOP_SCRIPT), folder},
                                               QProcessEnvironment::systemEnvironment());
  ASSERT_EQ(laidOut.exitCode, 0) << laidOut.standardError.toStdString();
  const QString desktopFile = QString::fromUtf8(laidOut.standardOutput).trimmed();
  environment.insert(QStringLiteral("ORVANTA_SIMULATED_DESKTOP"), desktopFile);
  const QString user = folder + "/Users/Sample";
  const QString filesPlaceholder = QStringLiteral("Search for files...");
  // A Recent folder as a person's is after a while: thousands of shortcuts older than the two
  // documents, to files long gone, which each walk reads.
  const std::filesystem::path recentFolder = (user + "/AppData/Roaming/Microsoft/Windows/Recent").toStdString();
  for (int i = 0; i < 3000; ++i) {
    const std::filesystem::path stale = recentFolder / std::format("gone {}.txt.lnk", i);
    writeFile(QString::fromStdString(stale.string()), "L");
    std::filesystem::last_write_time(stale, std::filesystem::file_time_type::clock::now() - std::chrono::days(30));
  }

  ASSERT_FALSE(startShown().isEmpty());

  // The AI's recent-files tool called through orvanta-mcp while "Search Files" opens on the same
  // recent files through its deep link: every call answers with the whole list, calls sent in a
  // row too, and the view lists the files (Return below opens the first), where a listing of
  // one cancelled the other's and the call answered "The tool did not return a result.".
  {
    McpBridge mcp(testsupport::keyringEnvironment(profile));
    mcp.send({R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
              R"("capabilities":{},"clientInfo":{"name":"e2e","version":"1"}}})",
              R"({"jsonrpc":"2.0","method":"notifications/initialized"})"});
    ASSERT_TRUE(mcp.result(1)) << mcp.standardError() << log();
    const QStringList recentFiles = {user + "/Documents/Meeting notes.md", user + "/Documents/Notepad tips.txt"};
    QProcess link;
    link.setProcessEnvironment(testsupport::keyringEnvironment(profile));
    link.start(testsupport::programPath(QStringLiteral("orvanta-url-handler")),
               {QStringLiteral("orvanta://launch/files/search")});
    ASSERT_TRUE(link.waitForStarted());
    const auto viewShown = [&] {
      const auto state = describedState();
      return state && state->searchPlaceholder == filesPlaceholder.toStdString();
    };
    int id = 2;
    bool shown = false;
    // Pairs of calls while the view opens, and one pair after it showed.
    for (int pair = 0; pair < 60 && !shown; ++pair) {
      shown = viewShown();
      mcp.send({McpBridge::call(id, "files_search", R"({"query":""})"),
                McpBridge::call(id + 1, "files_search", R"({"query":"","limit":5})")});
      for (const int call : {id, id + 1}) {
        SCOPED_TRACE(call);
        const std::optional<QJsonObject> answer = mcp.result(call);
        ASSERT_TRUE(answer) << mcp.standardError() << log();
        const QString text =
            answer->value("content").toArray().at(0).toObject().value("text").toString();
        EXPECT_FALSE(answer->value("isError").toBool()) << text.toStdString();
        QStringList paths;
        for (const QJsonValue &found : QJsonDocument::fromJson(text.toUtf8()).array())
          paths.append(found.toObject().value("path").toString());
        EXPECT_EQ(paths.join('\n').toStdString(), recentFiles.join('\n').toStdString());
      }
      id += 2;
    }
    EXPECT_TRUE(shown) << log();
    ASSERT_TRUE(link.state() == QProcess::NotRunning || link.waitForFinished(30000));
    EXPECT_EQ(link.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(link.exitCode(), 0) << link.readAllStandardError().toStdString();
    std::cerr << "recent files: " << id / 2 - 1 << " pairs of calls while the view opened\n";
  }
  // The view with an empty search field, from the root or where the window was left.
  const auto showFileSearch = [&] {
    // Reopened where it was left, the window's title names the view: it is the server's one window.
    if (!describedOpen().value_or(false)) {
      const auto run = testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                               testsupport::keyringEnvironment(profile));
      ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
      const QString shown = waitForPickerWindow();
      ASSERT_FALSE(shown.isEmpty()) << log();
      ASSERT_TRUE(waitForFocus(shown));
    }
    const auto cleared = [&] {
      ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
      ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == ""; }, std::chrono::seconds(30)));
    };
    // Backspace in the view's empty field goes back to the root: only text is cleared there.
    const auto state = describedState();
    if (state && state->searchPlaceholder == filesPlaceholder.toStdString()) {
      if (state->searchText.value_or("") != "")
        ASSERT_NO_FATAL_FAILURE(cleared());
      return;
    }
    ASSERT_NO_FATAL_FAILURE(cleared());
    ASSERT_TRUE(openFromRoot(xdo, QStringLiteral("search files"))) << log();
  };
  // Return on the selected row opens its file, which the desktop's file records.
  const auto returnOpens = [&](const QString &file) {
    const qsizetype before = SimulatedApps::launchedFrom(desktopFile).size();
    EXPECT_TRUE(xdo.key({QStringLiteral("Return")}));
    QStringList launched;
    EXPECT_TRUE(testsupport::waitUntil([&] {
      launched = SimulatedApps::launchedFrom(desktopFile);
      return launched.size() > before;
    }, std::chrono::seconds(30))) << "Return opened nothing\n" << log();
    return launched.value(before) == file;
  };

  ASSERT_NO_FATAL_FAILURE(showFileSearch());
  xvfb.waitUntilStill();
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("files-sample-recent.png"))));
  EXPECT_TRUE(returnOpens(user + "/Documents/Meeting notes.md")) << SimulatedApps::launchedFrom(desktopFile).join(' ').toStdString();
  ASSERT_TRUE(waitForHidden()) << log();

  ASSERT_NO_FATAL_FAILURE(showFileSearch());
  const QString window = waitForPickerWindow();
  const QImage empty = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("holiday")));
  ASSERT_TRUE(xdo.mouseMove(QPoint(1, 1)));
  // The picture is sky over sand: its sky blue fills the preview, where a placeholder icon has none.
  const QRect frame = geometry(window);
  const QRect pane(frame.x() + frame.width() / 2, frame.y() + 70, frame.width() / 2 - 10, frame.height() - 120);
  const auto skyPixels = [&](const QImage &screen) {
    int count = 0;
    for (int y = pane.top(); y <= pane.bottom(); ++y)
      for (int x = pane.left(); x <= pane.right(); ++x) {
        const QColor c = screen.pixelColor(x, y);
        count += c.blue() > 180 && c.red() < 130 && c.green() > 120 && c.green() < 200;
      }
    return count;
  };
  QImage shown;
  EXPECT_TRUE(testsupport::waitUntil([&] { return skyPixels(shown = xvfb.screen()) > 2000; }, std::chrono::seconds(30)))
      << "the preview shows " << skyPixels(shown) << " pixels of the picture's sky";
  EXPECT_TRUE(waitForRedraw(empty, std::chrono::milliseconds(300)).save(artefactPath(QStringLiteral("files-sample-holiday.png"))));
  EXPECT_TRUE(returnOpens(user + "/Pictures/Holiday.png")) << SimulatedApps::launchedFrom(desktopFile).join(' ').toStdString();
  ASSERT_TRUE(waitForHidden()) << log();

  ASSERT_NO_FATAL_FAILURE(showFileSearch());
  EXPECT_TRUE(returnOpens(user + "/Pictures/Holiday.png")) << "the file opened last heads the recent files";
  ASSERT_TRUE(waitForHidden()) << log();

  ASSERT_NO_FATAL_FAILURE(showFileSearch());
  xvfb.waitUntilStill();
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+p")}));
  ASSERT_TRUE(xdo.type(QStringLiteral("Documents")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_TRUE(testsupport::waitUntil([] { return describedSearchText() == ""; }, std::chrono::seconds(30)))
      << "the space went to the search field: " << describedSearchText().value_or("(none)");
  xvfb.waitUntilStill();
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("files-sample-categories.png"))));
  EXPECT_TRUE(returnOpens(user + "/Documents/Meeting notes.md")) << "the recent documents, the picture left out";
  ASSERT_TRUE(waitForHidden()) << log();
  // The pick is kept, and the keyboard is the search field's again after it.
  ASSERT_NO_FATAL_FAILURE(showFileSearch());
  ASSERT_TRUE(xdo.type(QStringLiteral("budget")));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "budget"; }, std::chrono::seconds(30)));
  xvfb.waitUntilStill();
  EXPECT_TRUE(returnOpens(user + "/Documents/Budget 2024.csv"));
  ASSERT_TRUE(waitForHidden()) << log();

  // "Images" chosen and left; later the root's fallback searches the notes under it, finds none,
  // says so naming the category (artefacts/e2e/files-none-in-images.png), and Return searches all
  // files, where the notes are.
  ASSERT_NO_FATAL_FAILURE(showFileSearch());
  xvfb.waitUntilStill();
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+p")}));
  ASSERT_TRUE(xdo.type(QStringLiteral("Images")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  xvfb.waitUntilStill();
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const auto state = describedState();
    return state && state->searchPlaceholder != filesPlaceholder.toStdString();
  }, std::chrono::seconds(30))) << log();
  ASSERT_TRUE(xdo.type(QStringLiteral("meeting")));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedSearchText() == "meeting"; }, std::chrono::seconds(30)));
  // The root lists the notes it found, then the fallback "Search Files".
  xvfb.waitUntilStill();
  ASSERT_TRUE(xdo.key({QStringLiteral("Down"), QStringLiteral("Return")}));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const auto state = describedState();
    return state && state->searchPlaceholder == filesPlaceholder.toStdString() && state->searchText == "meeting";
  }, std::chrono::seconds(30))) << log();
  xvfb.waitUntilStill();
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("files-none-in-images.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  xvfb.waitUntilStill();
  EXPECT_TRUE(returnOpens(user + "/Documents/Meeting notes.md")) << SimulatedApps::launchedFrom(desktopFile).join(' ').toStdString();
}

// A theme file that does not parse is told once per version of it, in the footer, with the
// file's name, where the error is and what it is, also across starts; `orvanta theme set` on its
// id says it does not parse and why, and sends nobody to the help as a wrong command line does
// (artefacts/e2e/theme-broken-told.png, theme-broken-told-again.png).
TEST_F(LauncherEndToEnd, ABrokenThemeFileIsToldOnceAndThemeSetSaysWhy) {
  writeFile(profile.localAppData() + "/orvanta/data/themes/broken.toml", "[meta\nname = 'Broken'\n");
  ASSERT_FALSE(startShown().isEmpty());
  ASSERT_TRUE(server->waitForLog("ThemeDatabase: told the user about")) << log();
  EXPECT_TRUE(server->log().contains("broken.toml")) << log();
  testsupport::settle(std::chrono::milliseconds(300));
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("theme-broken-told.png"))));

  const auto set = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("theme"), QStringLiteral("set"), QStringLiteral("broken")},
                                           testsupport::keyringEnvironment(profile));
  EXPECT_EQ(set.exitCode, 1);
  EXPECT_TRUE(set.standardError.startsWith(
      "Failed to set theme: theme file broken.toml does not parse: Parsing error: line 1, column 6: "))
      << set.standardError.toStdString();
  // The command line was right: nothing sends the person to the help.
  EXPECT_FALSE(set.standardError.contains("--help")) << set.standardError.toStdString();
  // The rescan of `theme set` tells nothing new.
  testsupport::settle(std::chrono::milliseconds(300));
  EXPECT_EQ(server->log().count("ThemeDatabase: told the user about"), 1) << log();

  // Saved again, still broken: told again, once, as this version of it.
  writeFile(profile.localAppData() + "/orvanta/data/themes/broken.toml", "[meta]\nname = 'Broken\n");
  EXPECT_TRUE(server->waitForLog("ThemeDatabase: told the user about", 2)) << log();
  testsupport::settle(std::chrono::milliseconds(300));
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("theme-broken-told-again.png"))));
  // The next start finds the same file: nothing new to tell.
  ASSERT_FALSE(startShown().isEmpty());
  EXPECT_TRUE(server->waitForLog("Failed to parse theme file at", 4)) << log();
  testsupport::settle(std::chrono::milliseconds(300));
  EXPECT_EQ(server->log().count("ThemeDatabase: told the user about"), 2) << log();
}

// The own store unreachable: the failed page's Retry answers Return, and the action panel lists it
// (artefacts/e2e/store-offline-actions.png).
TEST_F(LauncherEndToEnd, TheOfflineStoresRetryAnswersReturnAndTheActionPanel) {
  environment.insert(QStringLiteral("ORVANTA_API_URL"), QStringLiteral("http://127.0.0.1:9/v1"));
  ASSERT_FALSE(startShown().isEmpty());
  ASSERT_TRUE(openFromRoot(xdo, QStringLiteral("extension store"))) << log();
  // The welcome page first, the first time: Return continues to the listing.
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  ASSERT_TRUE(server->waitForLog("[OrvantaStore] fetch error:")) << log();
  testsupport::settle(std::chrono::milliseconds(300));
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("store-offline.png"))));

  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_TRUE(server->waitForLog("[OrvantaStore] fetch error:", 2)) << "Return retried\n" << log();
  testsupport::settle(std::chrono::milliseconds(300));
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+b")}));
  testsupport::settle(std::chrono::milliseconds(300));
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("store-offline-actions.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  EXPECT_TRUE(server->waitForLog("[OrvantaStore] fetch error:", 3)) << "the panel's Retry retried\n" << log();
}

// An inline script runs as soon as its row shows, without being run by hand: its output is the
// row's subtitle and is stored (artefacts/e2e/inline-script-shown.png).
TEST_F(LauncherEndToEnd, AnInlineScriptRunsWhenItsRowFirstShows) {
  writeFile(profile.localAppData() + "/orvanta/data/scripts/tea.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Tea Timer\n# @orvanta.mode inline\n"
            "# @orvanta.refreshTime 10s\necho 'It is tea time'\n");
  ASSERT_FALSE(startShown().isEmpty());
  const QString stored = profile.localAppData() + "/orvanta/data/script-metadata.json";
  const QImage untyped = xvfb.screen();
  ASSERT_TRUE(xdo.type(QStringLiteral("tea timer"))) << xdo.lastError().toStdString();
  EXPECT_TRUE(testsupport::waitUntil([&] {
    QFile file(stored);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArray("It is tea time").toBase64());
  }, std::chrono::seconds(30))) << log();
  testsupport::settle(std::chrono::milliseconds(300));
  EXPECT_TRUE(waitForRedraw(untyped).save(artefactPath(QStringLiteral("inline-script-shown.png"))));
}

// "Create Shortcut" on a desktop that names no web browser: a name and a link typed, Ctrl+Return
// saves at the first try (artefacts/e2e/shortcut-form-filled.png).
TEST_F(LauncherEndToEnd, AShortcutIsSavedAtTheFirstSubmitWithoutAWebBrowser) {
  ASSERT_FALSE(startShown().isEmpty());
  // Its row shares the words of "Create Shortcut from Active Tab"; the link names the one meant.
  const auto open = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/manage-shortcuts/create")},
      testsupport::keyringEnvironment(profile));
  ASSERT_EQ(open.exitCode, 0) << open.standardError.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([] {
    const auto state = describedState();
    return state && state->navigationTitle.value_or("") == "Create Shortcut";
  }, std::chrono::seconds(30))) << log();
  testsupport::settle(std::chrono::milliseconds(300));
  ASSERT_TRUE(xdo.type(QStringLiteral("Docs")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Tab")}));
  ASSERT_TRUE(xdo.type(QStringLiteral("https://docs.invalid/search?q={argument}")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Tab")}));
  testsupport::settle(std::chrono::milliseconds(300));
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("shortcut-form-filled.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+Return")}));
  const QString file = profile.localAppData() + "/orvanta/data/shortcuts/shortcuts.json";
  EXPECT_TRUE(testsupport::waitUntil([&] {
    QFile stored(file);
    return stored.open(QIODevice::ReadOnly) && stored.readAll().contains("https://docs.invalid/search?q={argument}");
  }, std::chrono::seconds(30))) << log();
}


// Create Snippet with its folder blocked (a regular file where it should be, as a folder made
// unwritable stops any user but root): Ctrl+Return keeps the form and what was typed, and says
// why (artefacts/e2e/snippet-save-failed.png). Once the folder is back the snippet reaches the
// file by itself; the next Ctrl+Return, over the text typed on since, closes the form, and a kill
// right after loses nothing.
TEST_F(LauncherEndToEnd, ASnippetWhoseSaveFailsKeepsItsFormAndLandsOnceItsFolderIsBack) {
  ASSERT_FALSE(startShown().isEmpty());
  const auto open = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/snippets/create")},
      testsupport::keyringEnvironment(profile));
  ASSERT_EQ(open.exitCode, 0) << open.standardError.toStdString();
  const auto formShown = [] {
    const auto state = describedState();
    return state && state->navigationTitle.value_or("") == "Create Snippet";
  };
  ASSERT_TRUE(testsupport::waitUntil(formShown, std::chrono::seconds(30))) << log();
  testsupport::settle(std::chrono::milliseconds(300));
  ASSERT_TRUE(xdo.type(QStringLiteral("Sig")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Tab")}));
  ASSERT_TRUE(xdo.type(QStringLiteral("Best regards")));

  const std::filesystem::path folder = std::filesystem::path(profile.localAppData().toStdString()) / "orvanta/data/snippets";
  const std::filesystem::path file = folder / "snippets.json";
  const std::filesystem::path away = std::filesystem::path(folder).concat(".away");
  std::filesystem::rename(folder, away);
  testsupport::writeFile(folder, "not a folder");
  const QImage before = xvfb.screen();
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+Return")}));
  ASSERT_TRUE(server->waitForLog("Snippets: Failed to save snippets on disk")) << log();
  EXPECT_TRUE(waitForRedraw(before).save(artefactPath(QStringLiteral("snippet-save-failed.png"))));
  EXPECT_TRUE(formShown()) << "the form stays\n" << log();

  std::filesystem::remove(folder);
  std::filesystem::rename(away, folder);
  const auto fileHolds = [&](const char *text) {
    QFile stored(QString::fromStdString(file.string()));
    return stored.open(QIODevice::ReadOnly) && stored.readAll().contains(text);
  };
  ASSERT_TRUE(testsupport::waitUntil([&] { return fileHolds("Best regards"); }, std::chrono::seconds(30)))
      << "written again once the folder is back\n" << log();
  EXPECT_TRUE(formShown());

  ASSERT_TRUE(xdo.type(QStringLiteral(" and thanks")));
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+Return")}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return fileHolds("Best regards and thanks"); }, std::chrono::seconds(30)))
      << log();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !formShown(); }, std::chrono::seconds(30))) << log();
  EXPECT_EQ(server->signalAndWait(SIGKILL), 128 + SIGKILL);
  EXPECT_TRUE(fileHolds("Best regards and thanks"));
  const QString stored = QString::fromStdString(testsupport::readFile(file));
  EXPECT_EQ(stored.count(QStringLiteral("\"id\":")), 1) << "one snippet, changed: " << stored.toStdString();
}

// A form of an extension written for the Raycast API, as a person fills it in twice. The first
// launch: a title marked storeValue, a body marked storeValue={false} (as extensions set it from a
// preference), a controlled date picker of a day alone, typed into key by key; the submit hands the
// extension every field, the day as a date, and its popToRoot lets the form go without a word in
// the log. The next launch starts with the kept title; a submit while the title shows the
// extension's error is refused with a toast naming it, and the focus goes to the title, where the
// next keys land (artefacts/e2e/extension-form-*.png).
TEST_F(LauncherEndToEnd, AnExtensionsFormSubmitsEveryFieldAndKeepsTheMarkedOnesForTheNextLaunch) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/notes";
  const QString submitted = profile.root() + "/submitted";
  const QString state = profile.root() + "/state";
  writeFile(bundle + "/package.json", R"({"name":"notes","title":"Notes","author":"acme",
      "commands":[{"name":"compose","title":"Compose Note","mode":"view"}]})");
  writeFile(bundle + "/compose.js",
            "'use strict';\n"
            "const React = require('react');\n"
            "const fs = require('fs');\n"
            "const { Form, ActionPanel, Action, popToRoot } = require('@raycast/api');\n"
            "const h = React.createElement;\n"
            "const two = (n) => String(n).padStart(2, '0');\n"
            "const shown = (v) => v instanceof Date ? `date ${v.getFullYear()}-${two(v.getMonth() + 1)}-${two(v.getDate())} ` +\n"
            "  `${two(v.getHours())}:${two(v.getMinutes())}` : v;\n"
            "exports.default = () => {\n"
            "  const [due, setDue] = React.useState(new Date(2026, 11, 24));\n"
            "  const [titleError, setTitleError] = React.useState(undefined);\n"
            "  React.useEffect(() => fs.writeFileSync('" + state.toUtf8() + "',\n"
            "    JSON.stringify({ due: shown(due) ?? null, titleError: titleError ?? null })));\n"
            "  const submit = (values) => {\n"
            "    const described = {};\n"
            "    for (const [key, value] of Object.entries(values)) described[key] = shown(value);\n"
            "    fs.appendFileSync('" + submitted.toUtf8() + "', JSON.stringify(described) + '\\n');\n"
            "    popToRoot();\n"
            "  };\n"
            "  return h(Form, { actions: h(ActionPanel, null, h(Action.SubmitForm, { title: 'Save', onSubmit: submit })) },\n"
            "    h(Form.TextField, { id: 'title', title: 'Title', storeValue: true, error: titleError,\n"
            "      onChange: (value) => setTitleError(value ? undefined : 'Required') }),\n"
            "    h(Form.TextArea, { id: 'body', title: 'Body', storeValue: false }),\n"
            "    h(Form.DatePicker, { id: 'due', title: 'Due', type: Form.DatePicker.Type.Date, value: due, onChange: setDue }));\n"
            "};\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
  const auto read = [](const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const auto stateIs = [&](const QByteArray &expected) {
    const bool reached = testsupport::waitUntil([&] { return read(state) == expected; }, std::chrono::seconds(30));
    EXPECT_TRUE(reached) << "the extension's state: " << read(state).toStdString() << "\n" << log();
    return reached;
  };
  const auto submittedLines = [&] { return read(submitted).split('\n'); };
  const auto launch = [&] {
    const QImage before = xvfb.screen();
    const auto run = testsupport::runProgram(
        QStringLiteral("orvanta"), {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/notes/compose")},
        testsupport::keyringEnvironment(profile));
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ASSERT_TRUE(stateIs(R"({"due":"date 2026-12-24 00:00","titleError":null})"));
    ASSERT_TRUE(testsupport::waitUntil([] { return describedTitle() == "Compose Note"; }, std::chrono::seconds(30)));
    waitForRedraw(before);
  };

  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("extension-form-opened.png"))));
  ASSERT_TRUE(xdo.type(QStringLiteral("Plans")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Tab")}));
  ASSERT_TRUE(xdo.type(QStringLiteral("Hello")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Tab"), QStringLiteral("ctrl+a")}));
  // Key by key: the extension hears of no date until the text names one, and none is lost.
  ASSERT_TRUE(xdo.type(QStringLiteral("2026-12-29")));
  ASSERT_TRUE(stateIs(R"({"due":"date 2026-12-29 00:00","titleError":null})"));
  const QImage filled = waitForRedraw(xvfb.screen(), std::chrono::milliseconds(300));
  EXPECT_TRUE(filled.save(artefactPath(QStringLiteral("extension-form-filled.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+Return")}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return submittedLines().size() == 2; }, std::chrono::seconds(30))) << log();
  EXPECT_EQ(submittedLines().front().toStdString(),
            R"({"body":"Hello","due":"date 2026-12-29 00:00","title":"Plans"})");
  ASSERT_TRUE(testsupport::waitUntil([] { return describedTitle() != "Compose Note"; }, std::chrono::seconds(30)));
  EXPECT_FALSE(log().contains("TypeError")) << log();

  // The next launch: the title is back, the body and the date start afresh.
  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_TRUE(xvfb.screen().save(artefactPath(QStringLiteral("extension-form-kept.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
  ASSERT_TRUE(stateIs(R"({"due":"date 2026-12-24 00:00","titleError":"Required"})"));
  ASSERT_TRUE(xdo.key({QStringLiteral("Tab")}));
  ASSERT_TRUE(xdo.type(QStringLiteral("x")));
  const QImage beforeRefusal = waitForRedraw(xvfb.screen(), std::chrono::milliseconds(300));
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+Return")}));
  const QImage refused = waitForRedraw(beforeRefusal);
  EXPECT_TRUE(refused.save(artefactPath(QStringLiteral("extension-form-refused.png"))));
  // The focus went to the title: what is typed now lands there, and the submit goes through.
  ASSERT_TRUE(xdo.type(QStringLiteral("Again")));
  ASSERT_TRUE(stateIs(R"({"due":"date 2026-12-24 00:00","titleError":null})"));
  // The render that drops the error is on its way as the extension writes its state; a submit
  // that comes before it is refused as the person's would be, and they press again.
  const auto refusals = [&] {
    const std::string text = log();
    std::size_t count = 0;
    for (std::size_t at = text.find("One or more fields have errors"); at != std::string::npos;
         at = text.find("One or more fields have errors", at + 1))
      ++count;
    return count;
  };
  for (int attempt = 0; attempt < 5 && submittedLines().size() < 3; ++attempt) {
    const std::size_t before = refusals();
    ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+Return")}));
    testsupport::waitUntil([&] { return submittedLines().size() == 3 || refusals() > before; }, std::chrono::seconds(30));
  }
  ASSERT_EQ(submittedLines().size(), 3) << log();
  EXPECT_EQ(submittedLines()[1].toStdString(), R"({"body":"x","due":"date 2026-12-24 00:00","title":"Again"})");
  EXPECT_FALSE(log().contains("TypeError")) << log();
}

// The smaller parts of an extension's views written for the Raycast API, as a person sees them: a
// grid section's subtitle beside its title, and in an item's action panel the copy action with its
// icon and an action whose icon the layer does not know with none, drawn as the same action
// without an icon in the next item's panel (artefacts/e2e/extension-grid-sections.png,
// extension-grid-actions.png and extension-grid-actions-plain.png).
TEST_F(LauncherEndToEnd, AnExtensionsGridShowsSectionSubtitlesAndItsActionsIcons) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/gallery";
  writeFile(bundle + "/package.json", R"({"name":"gallery","title":"Gallery","author":"acme",
      "commands":[{"name":"browse","title":"Browse Gallery","mode":"view"}]})");
  writeFile(bundle + "/browse.js",
            "'use strict';\n"
            "const React = require('react');\n"
            "const { Grid, ActionPanel, Action, Icon, Color } = require('@raycast/api');\n"
            "const h = React.createElement;\n"
            "const actions = (unknown) => h(ActionPanel, null,\n"
            "  h(Action.CopyToClipboard, { content: 'colour' }),\n"
            "  h(Action, { title: 'Other', icon: unknown ? { source: Icon.NoSuchIcon, tintColor: Color.Red } : undefined,\n"
            "    onAction() {} }),\n"
            "  h(Action, { title: 'Star', icon: Icon.Star, onAction() {} }));\n"
            "exports.default = () => h(Grid, { columns: 5 },\n"
            "  h(Grid.Section, { title: 'Warm', subtitle: '2 colours' },\n"
            "    h(Grid.Item, { id: 'red', title: 'Red', content: { color: '#d03030' }, actions: actions(true) }),\n"
            "    h(Grid.Item, { id: 'orange', title: 'Orange', content: { color: '#e08020' }, actions: actions(false) })),\n"
            "  h(Grid.Section, { title: 'Cool' },\n"
            "    h(Grid.Item, { id: 'blue', title: 'Blue', content: { color: '#3050d0' }, actions: actions(false) })));\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
  const QImage before = xvfb.screen();
  const auto run = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/gallery/browse")},
      testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([] { return describedTitle() == "Browse Gallery"; }, std::chrono::seconds(30)));
  // The pointer away from the panel, where it would hide an icon.
  ASSERT_TRUE(xdo.mouseMove(QPoint(1, 1)));
  const QImage grid = waitForRedraw(before, std::chrono::seconds(1));
  EXPECT_TRUE(grid.save(artefactPath(QStringLiteral("extension-grid-sections.png"))));
  // The panel opens over the right half of the view, where no cell is: the rows of the two panels
  // there are one picture (above the filter field, whose caret blinks). Each is taken once that
  // half has changed and held still, as the search field's caret blinks on meanwhile.
  const QRect frame = geometry(window);
  const QRect right(frame.center().x(), frame.top() + 70, frame.right() - frame.center().x(), frame.height() - 170);
  const auto panelOver = [&](const QImage &from) {
    QImage now = xvfb.screen();
    QElapsedTimer still;
    still.start();
    const bool settled = testsupport::waitUntil([&] {
      const QImage read = xvfb.screen();
      if (read.copy(right) != now.copy(right)) {
        now = read;
        still.start();
      }
      return now.copy(right) != from.copy(right) && still.elapsed() >= 300;
    }, std::chrono::seconds(30));
    EXPECT_TRUE(settled) << "the panel did not show and hold still";
    return now;
  };
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+b")}));
  const QImage unknown = panelOver(grid);
  EXPECT_TRUE(unknown.save(artefactPath(QStringLiteral("extension-grid-actions.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  const QImage closed = waitForRedraw(unknown, std::chrono::milliseconds(300));
  ASSERT_TRUE(xdo.key({QStringLiteral("Right")}));
  const QImage next = waitForRedraw(closed, std::chrono::milliseconds(300));
  ASSERT_TRUE(xdo.key({QStringLiteral("ctrl+b")}));
  const QImage plain = panelOver(next);
  EXPECT_TRUE(plain.save(artefactPath(QStringLiteral("extension-grid-actions-plain.png"))));
  EXPECT_TRUE(unknown.copy(right) == plain.copy(right)) << "the panels differ within " << right.x() << "," << right.y()
                                                         << " " << right.width() << "x" << right.height();
  EXPECT_FALSE(log().contains("TypeError")) << log();
}

// A list's search-bar dropdown marked storeValue, as a person picks from it with the pointer and
// the keyboard: the next launch starts on the pick, and the extension hears of it first thing
// (artefacts/e2e/extension-dropdown-picked.png, extension-dropdown-kept.png).
TEST_F(LauncherEndToEnd, AnExtensionsSearchBarDropdownStartsTheNextLaunchOnThePick) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/fruit";
  const QString picks = profile.root() + "/picks";
  writeFile(bundle + "/package.json", R"({"name":"fruit","title":"Fruit","author":"acme",
      "commands":[{"name":"browse","title":"Browse Fruit","mode":"view"}]})");
  writeFile(bundle + "/browse.js",
            "'use strict';\n"
            "const React = require('react');\n"
            "const fs = require('fs');\n"
            "const { List } = require('@raycast/api');\n"
            "const h = React.createElement;\n"
            "exports.default = () => {\n"
            "  const [kind, setKind] = React.useState('all');\n"
            "  const pick = (value) => { fs.appendFileSync('" + picks.toUtf8() + "', value + '\\n'); setKind(value); };\n"
            "  return h(List, { searchBarAccessory: h(List.Dropdown, { tooltip: 'Kind', storeValue: true, onChange: pick },\n"
            "      h(List.Dropdown.Item, { title: 'Apples', value: 'apples' }),\n"
            "      h(List.Dropdown.Item, { title: 'Bananas', value: 'bananas' }),\n"
            "      h(List.Dropdown.Item, { title: 'Cherries', value: 'cherries' })) },\n"
            "    h(List.Item, { title: 'Showing ' + kind }));\n"
            "};\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
  const auto heard = [&picks] {
    QFile file(picks);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                                          : QStringList();
  };
  const auto launch = [&] {
    const auto run = testsupport::runProgram(
        QStringLiteral("orvanta"), {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/fruit/browse")},
        testsupport::keyringEnvironment(profile));
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ASSERT_TRUE(testsupport::waitUntil([] { return describedTitle() == "Browse Fruit"; }, std::chrono::seconds(30)));
  };

  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(testsupport::waitUntil([&] { return heard() == QStringList{"apples"}; }, std::chrono::seconds(30)))
      << heard().join(',').toStdString() << "\n" << log();
  // The dropdown stands at the search bar's right end.
  const QRect frame = geometry(window);
  const QImage shown = waitForRedraw(xvfb.screen(), std::chrono::milliseconds(300));
  ASSERT_TRUE(xdo.mouseMove(QPoint(frame.right() - 60, frame.top() + 30)));
  ASSERT_TRUE(xdo.mouseDown());
  ASSERT_TRUE(xdo.mouseUp());
  waitForRedraw(shown, std::chrono::milliseconds(300));
  ASSERT_TRUE(xdo.type(QStringLiteral("Ban")));
  ASSERT_TRUE(xdo.key({QStringLiteral("Return")}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return heard() == QStringList{"apples", "bananas"}; }, std::chrono::seconds(30)))
      << heard().join(',').toStdString() << "\n" << log();
  EXPECT_TRUE(waitForRedraw(shown, std::chrono::milliseconds(300)).save(artefactPath(QStringLiteral("extension-dropdown-picked.png"))));
  ASSERT_TRUE(xdo.key({QStringLiteral("Escape")}));
  ASSERT_TRUE(testsupport::waitUntil([] { return describedTitle() != "Browse Fruit"; }, std::chrono::seconds(30)));

  const QImage root = xvfb.screen();
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_TRUE(testsupport::waitUntil([&] { return heard().size() == 3; }, std::chrono::seconds(30))) << log();
  EXPECT_EQ(heard().back(), "bananas");
  EXPECT_TRUE(waitForRedraw(root, std::chrono::milliseconds(500)).save(artefactPath(QStringLiteral("extension-dropdown-kept.png"))));
}

// An extension's detail as a person opens it, with each of the texts that are hardest on a
// document view at about the bound of one text: 200,000 nested HTML elements, a table of 5,000
// rows of 100 columns, CJK text, emphasis, links and lists nested 1,000 deep. Each is drawn (the
// view shows text that differs from the one before) while every ping is answered, and the server
// ends cleanly on SIGTERM afterwards (artefacts/e2e/extension-hard-detail-*.png).
TEST_F(LauncherEndToEnd, AnExtensionsHardDetailsAreDrawnWhileTheServerAnswers) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/hard";
  const QString stageFile = profile.root() + "/stage";
  writeFile(bundle + "/package.json", R"({"name":"hard","title":"Hard","author":"acme",
      "commands":[{"name":"page","title":"Page","mode":"view"}]})");
  writeFile(bundle + "/page.js", "'use strict';\n"
                                 "const React = require('react');\n"
                                 "const fs = require('fs');\n"
                                 "const h = React.createElement;\n"
                                 "const bound = 1024 * 1024;\n"
                                 "const fill = (unit) => unit.repeat(Math.floor(bound / Buffer.byteLength(unit)));\n"
                                 "const row = '|a'.repeat(100) + '|\\n';\n"
                                 "const lists = [];\n"
                                 "for (let i = 0; i < 1000; ++i) lists.push(' '.repeat(2 * i) + '- item ' + i);\n"
                                 "const documents = [\n"
                                 "  '<div>'.repeat(200000),\n"
                                 "  row + '|-'.repeat(100) + '|\\n' + row.repeat(5000),\n"
                                 "  fill('漢字仮名交じり文は空白なしで続く長い段落になる。'),\n"
                                 "  fill('*a* '),\n"
                                 "  fill('[a](https://example.com/) '),\n"
                                 "  lists.join('\\n'),\n"
                                 "];\n"
                                 "const stage = () => {\n"
                                 "  try { return Number(fs.readFileSync('" +
                                     stageFile.toUtf8() +
                                     "', 'utf8')); } catch { return -1; }\n"
                                     "};\n"
                                     "exports.default = () => {\n"
                                     "  const [shown, setShown] = React.useState(-1);\n"
                                     "  React.useEffect(() => {\n"
                                     "    const timer = setInterval(() => setShown(stage()), 50);\n"
                                     "    return () => clearInterval(timer);\n"
                                     "  }, []);\n"
                                     "  return h('detail', { markdown: shown < 0 ? 'Ready.' : documents[shown] });\n"
                                     "};\n");
  const QString window = startShown();
  ASSERT_FALSE(window.isEmpty());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
  const QRect frame = geometry(window);
  // The view below the search bar (and the loading bar along its top), above the footer and left
  // of the scroll bar, whose handle follows the measuring of the rows below.
  const QRect view(frame.x() + 10, frame.y() + 70, frame.width() - 40, frame.height() - 120);
  const auto shownView = [&view](const QImage &screen) { return screen.copy(view); };
  // The view once it has held still for a fifth of a second (at most 30 s).
  const auto stillView = [&] {
    QImage now = shownView(xvfb.screen());
    QElapsedTimer still;
    still.start();
    testsupport::waitUntil([&] {
      const QImage read = shownView(xvfb.screen());
      if (read != now) {
        now = read;
        still.restart();
      }
      return still.elapsed() >= 200;
    }, std::chrono::seconds(30));
    return now;
  };
  const auto textPixels = [](const QImage &shown) {
    const QColor background = shown.pixelColor(0, 0);
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        count += std::abs(shown.pixelColor(x, y).lightness() - background.lightness()) > 60;
    return count;
  };
  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/@acme/hard/page")},
                                           testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  QImage before;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const QImage screen = xvfb.screen();
    return !screen.isNull() && textPixels(before = shownView(screen)) > 0;
  }, std::chrono::seconds(60))) << "the detail says it is ready\n" << log();

  const char *names[] = {"nested-html", "table", "cjk", "emphasis", "links", "nested-lists"};
  for (int stage = 0; stage < 6; ++stage) {
    SCOPED_TRACE(names[stage]);
    writeFile(stageFile, QByteArray::number(stage));
    bool answered = true;
    QImage screen;
    const bool drawn = testsupport::waitUntil([&] {
      answered = pings();
      screen = xvfb.screen();
      if (!answered || screen.isNull())
        return !answered;
      const QImage shown = shownView(screen);
      return shown != before && textPixels(shown) > 2000;
    }, std::chrono::seconds(120));
    EXPECT_TRUE(answered) << "the endpoint stopped answering\n" << log();
    stillView();
    screen = xvfb.screen();
    if (!screen.isNull())
      EXPECT_TRUE(screen.save(artefactPath(QStringLiteral("extension-hard-detail-%1.png").arg(names[stage]))));
    EXPECT_TRUE(drawn) << log();
    // The reader moves on while the rest is measured; the endpoint answers meanwhile. The next
    // text is told from what the view shows once it holds still again.
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(xdo.key({QStringLiteral("Down")}));
    EXPECT_TRUE(pings()) << log();
    before = stillView();
  }
  // Lists nested deeper than the view shows are drawn at its deepest level, not recursed into.
  EXPECT_EQ(log().find("RangeError"), std::string::npos) << log();
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

} // namespace
