// The launcher's keyboard as a new user meets it, end to end: the built server on an X display of
// the test's own, real key presses through xdotool, outcomes read through IPC, the profile's files
// and the simulated desktop. Moving with the navigation keys never removes anything, the search
// field hears the keyboard again once the action panel closes, a full-output script's view is
// left with Escape and offers its actions, a script that floods its output view leaves the server
// answering, a huge dictation is searched while the server answers, a script's dropdown
// argument is picked and run from the keyboard, a command's name typed whole runs it, a
// full-output script still running ends with the server, with all it started, saved links are
// found as "quicklink", Windows Settings rows show an icon, the root list opens at its first
// row, Tab reaches a command's arguments also where a default AI model is set, a megabyte
// pasted into a snippet's content is held whole while the server answers, a clipboard entry
// goes only once its removal is confirmed, and an extension's long list and grid are paged
// through with Page Down, Page Up, Home and End.
#include "tests/support/bounded_call.h"
#include "tests/support/local_http_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/xdotool.h"
#include "tests/support/xvfb_server.h"

#include "clients/ipc/ipc_client.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using testsupport::ServerProcess;
using testsupport::TempProfile;
using testsupport::XdoTool;
using testsupport::XvfbServer;

using testsupport::writeFile;
using testsupport::readFile;

namespace {

const QString kTitle = QStringLiteral("Orvanta Launcher");

// The user file's JSON object, past the comment lines it may start with.
QJsonObject readSettings(const QString &path) {
  const QByteArray text = readFile(path);
  const qsizetype start = text.indexOf('{');
  return start < 0 ? QJsonObject() : QJsonDocument::fromJson(text.mid(start)).object();
}

QString artefactPath(const QString &name) {
  const QString folder = QStringLiteral(ORVANTA_ARTEFACTS_DIR "/e2e");
  QDir().mkpath(folder);
  return folder + "/" + name;
}

// What the server says of its window, through its endpoint; none when it does not connect or
// does not answer in time (the client itself waits without a limit), far above what a busy server
// under the sanitizers takes.
std::optional<ipc::DescribeResponse> described() {
  auto answer = testsupport::callWithin(std::chrono::seconds(20), []() -> std::optional<ipc::DescribeResponse> {
    auto client = cli::IpcClient::connect();
    if (!client)
      return std::nullopt;
    auto response = client->describe();
    if (!response)
      return std::nullopt;
    return *response;
  });
  return answer ? std::move(*answer) : std::nullopt;
}

std::optional<std::string> searchText() {
  const auto state = described();
  return state ? state->searchText : std::nullopt;
}

std::optional<std::string> navigationTitle() {
  const auto state = described();
  return state ? state->navigationTitle : std::nullopt;
}

// Two programs in the simulated Start Menu; the desktop file records what was launched.
struct Apps {
  QString desktopFile;
  QString zephyrLink;

  explicit Apps(const QString &root) {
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
    writeFile(desktopFile, QJsonDocument(QJsonObject{{"knownFolders", QJsonObject{{"CommonPrograms", programs}}},
                                                     {"shellLinks", links}})
                               .toJson());
  }

  QStringList launched() const {
    QStringList files;
    const QJsonObject desktop = QJsonDocument::fromJson(readFile(desktopFile)).object();
    for (const QJsonValue &execution : desktop.value("shellExecutions").toArray())
      files.append(execution.toObject().value("file").toString());
    return files;
  }
};

class LauncherKeys : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.started()) << xvfb.error().toStdString();
    environment = xvfb.environment(testsupport::keyringEnvironment(profile));
    environment.insert(QStringLiteral("ORVANTA_SIMULATED_DESKTOP"), apps.desktopFile);
    writeFile(settings, "{}");
  }

  void TearDown() override {
    for (auto &helper : helpers) {
      helper->kill();
      helper->waitForFinished();
    }
  }

  // A server with the window open on the test's settings file, once its window has the keyboard.
  void startShown() {
    server.emplace(profile, QStringList{QStringLiteral(R"({"open":true,"config":"%1"})").arg(settings)}, environment);
    QStringList windows;
    testsupport::waitUntil([&] { return (windows = xdo.visibleWindows(kTitle)).size() == 1; },
                           std::chrono::seconds(60));
    ASSERT_EQ(windows.size(), 1) << log();
    ASSERT_TRUE(testsupport::waitUntil([&] { return xdo.focusedWindow() == windows.front(); },
                                       std::chrono::seconds(30)));
    ASSERT_TRUE(testsupport::waitUntil([] { return described() && described()->open; }, std::chrono::seconds(30)))
        << log();
    if (const auto state = described())
      rootPlaceholder = state->searchPlaceholder.value_or("");
  }

  // The root view is shown again. Its title is the clock, which ticks, so the search field's
  // placeholder tells the root from the views it opens.
  bool atRoot() const {
    const auto state = described();
    return state && state->searchPlaceholder.value_or("") == rootPlaceholder &&
           !state->navigationTitle.value_or("").starts_with("Done in");
  }

  void keys(const QStringList &chords) { ASSERT_TRUE(xdo.key(chords)) << xdo.lastError().toStdString(); }
  void type(const QString &text) { ASSERT_TRUE(xdo.type(text)) << xdo.lastError().toStdString(); }

  bool waitForSearchText(const std::string &text) {
    return testsupport::waitUntil([&] { return searchText() == text; }, std::chrono::seconds(30));
  }

  bool waitForHidden() {
    return testsupport::waitUntil(
        [&] { return xdo.visibleWindows(kTitle).isEmpty() && described() && !described()->open; },
        std::chrono::seconds(30));
  }

  void saveScreen(const QString &name) { xvfb.screen().save(artefactPath(name)); }

  // The screen's light pixels: on the dark theme, text.
  int lightPixels() {
    const QImage screen = xvfb.screen().convertToFormat(QImage::Format_Grayscale8);
    int light = 0;
    for (int y = 0; y < screen.height(); ++y) {
      const uchar *line = screen.constScanLine(y);
      for (int x = 0; x < screen.width(); ++x)
        light += line[x] > 150 ? 1 : 0;
    }
    return light;
  }

  // Waits until the screen has held still for a fifth of a second, so the keys before have been
  // handled (the filters wait out their debounce first) before the next ones are pressed.
  void settle() { xvfb.waitUntilStill(); }

  std::string log() const { return server ? server->log().toStdString() : std::string(); }
  // The entries of the profile's clipboard history; -1 while it cannot be read.
  int clipboardEntries() const {
    const QString database = profile.localAppData() + "/orvanta/data/clipboard.db";
    sqlite3 *db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt *statement = nullptr;
      if (sqlite3_prepare_v2(db, "select count(*) from selection", -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
      sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
  }
  // Two texts copied in another program, one after the other, then the clipboard history opened.
  void copyTwiceAndOpenTheHistory() {
    for (const QString &text : {QStringLiteral("first copied"), QStringLiteral("second copied")}) {
      const int before = std::max(clipboardEntries(), 0);
      auto helper = std::make_unique<QProcess>();
      helper->setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
      helper->start(testsupport::programPath(QStringLiteral("orvanta-test-set-clipboard")), {text, "60"});
      ASSERT_TRUE(helper->waitForReadyRead(10000)) << helper->readAllStandardError().toStdString();
      helpers.push_back(std::move(helper));
      ASSERT_TRUE(testsupport::waitUntil([&] { return clipboardEntries() == before + 1; }, std::chrono::seconds(30)))
          << log();
    }
    const auto run = testsupport::runProgram(
        QStringLiteral("orvanta"), {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/clipboard/history")},
        testsupport::keyringEnvironment(profile));
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return navigationTitle() && !atRoot(); }, std::chrono::seconds(30)))
        << log();
  }

  XvfbServer xvfb;
  XdoTool xdo{xvfb.display()};
  TempProfile profile;
  Apps apps{profile.root() + "/desktop"};
  QString settings = profile.root() + "/settings.json";
  QProcessEnvironment environment;
  std::optional<ServerProcess> server;
  std::vector<std::unique_ptr<QProcess>> helpers;
  std::string rootPlaceholder;
  qint64 longestPing = 0;
};

// Ctrl+J and Ctrl+K move down and up in every list with navigation; neither runs the action whose
// shortcut shares the key's place on the keyboard (Ctrl+K sat where Ctrl+X removes).
TEST_F(LauncherKeys, CtrlJAndCtrlKMoveInTheRootList) {
  ASSERT_NO_FATAL_FAILURE(startShown());
  // Clipboard commands, each with "Disable item" on Ctrl+X ("Clipboard" alone is also the name of
  // a Windows Settings page, which would come first). Down and back up leaves the first one
  // selected, and Return opens it.
  type(QStringLiteral("clipboard history"));
  ASSERT_TRUE(waitForSearchText("clipboard history")) << log();
  keys({QStringLiteral("ctrl+j"), QStringLiteral("ctrl+k"), QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return navigationTitle() && !atRoot(); },
                                     std::chrono::seconds(30)))
      << "Return after a move down and up opens the first match\n" << log();
  EXPECT_FALSE(readSettings(settings).contains("providers")) << "nothing was disabled:\n"
                                                              << readFile(settings).toStdString();
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30)))
      << log();
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(waitForSearchText("")) << log();

  // The same on the applications.
  type(QStringLiteral("zeph"));
  ASSERT_TRUE(waitForSearchText("zeph")) << log();
  keys({QStringLiteral("ctrl+j"), QStringLiteral("ctrl+k"), QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return !apps.launched().isEmpty(); }, std::chrono::seconds(30)))
      << "Return after the moves runs the first match\n" << log();
  EXPECT_EQ(apps.launched(), QStringList{apps.zephyrLink});
  EXPECT_TRUE(waitForHidden()) << log();
  EXPECT_FALSE(readSettings(settings).contains("providers")) << readFile(settings).toStdString();
}

// A command's name typed whole, then Return, runs that command: not a longer one that the
// catalogue lists first, nor one used before.
TEST_F(LauncherKeys, ReturnOnACommandsWholeNameRunsThatCommand) {
  // "Open Last AI Chat" was used once, a minute ago; nothing else was.
  writeFile(profile.localAppData() + "/orvanta/data/metadata.json",
            QStringLiteral(R"({"visited":{"ai:last-chat":{"last_visited_at":%1,"visit_count":1}}})")
                .arg(QDateTime::currentSecsSinceEpoch() - 60)
                .toUtf8());
  ASSERT_NO_FATAL_FAILURE(startShown());

  // "Create Shortcut from Active Tab" is listed before "Create Shortcut" and needs a browser.
  type(QStringLiteral("Create Shortcut"));
  ASSERT_TRUE(waitForSearchText("Create Shortcut")) << log();
  settle();
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([] { return described() && described()->entrypoint == "manage-shortcuts:create"; },
                                     std::chrono::seconds(30)))
      << "opened " << (described() ? described()->entrypoint : std::string("nothing")) << "\n" << log();
  EXPECT_FALSE(log().contains("No browser connected")) << log();
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(waitForSearchText("")) << log();

  // "AI Chat" opens the chat window, not the last conversation in the launcher.
  type(QStringLiteral("ai chat"));
  ASSERT_TRUE(waitForSearchText("ai chat")) << log();
  settle();
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return !xdo.visibleWindows(QStringLiteral("AI Chat — Orvanta")).isEmpty(); },
                                     std::chrono::seconds(30)))
      << "opened " << (described() ? described()->entrypoint : std::string("nothing")) << "\n" << log();
  EXPECT_NE(described() ? described()->entrypoint : std::string(), "ai:last-chat");
}

TEST_F(LauncherKeys, CtrlJAndCtrlKMoveInTheClipboardHistoryAndRemoveNothing) {
  writeFile(settings, R"({"encrypt_sensitive_data":false})");
  ASSERT_NO_FATAL_FAILURE(startShown());
  ASSERT_TRUE(server->waitForLog("Clipboard server windows started successfully.")) << log();
  ASSERT_NO_FATAL_FAILURE(copyTwiceAndOpenTheHistory());
  const auto entries = [this] { return clipboardEntries(); };
  const std::string history = navigationTitle().value_or("");
  keys({QStringLiteral("ctrl+j"), QStringLiteral("ctrl+k"), QStringLiteral("ctrl+j")});
  saveScreen(QStringLiteral("keys-clipboard-moved.png"));
  // The moves are done once a typed letter behind them has arrived.
  type(QStringLiteral("c"));
  ASSERT_TRUE(waitForSearchText("c")) << log();
  EXPECT_EQ(entries(), 2) << "a move removed an entry\n" << log();
  EXPECT_EQ(navigationTitle(), history);
  EXPECT_FALSE(log().contains("Disable item")) << log();
}

// However the action panel closes, the root search takes the typed text, Escape and Return again.
TEST_F(LauncherKeys, TheRootSearchHearsTheKeyboardOnceTheActionPanelCloses) {
  ASSERT_NO_FATAL_FAILURE(startShown());
  struct Case {
    const char *name;
    std::function<void()> closePanel;
  };
  const Case cases[] = {
      {"Escape", [&] { keys({QStringLiteral("Escape")}); }},
      {"the toggle again", [&] { keys({QStringLiteral("ctrl+b")}); }},
      {"an action that keeps the window open", [&] {
         type(QStringLiteral("add to favorites"));
         keys({QStringLiteral("Return")});
       }},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    type(QStringLiteral("zeph"));
    ASSERT_TRUE(waitForSearchText("zeph")) << log();
    keys({QStringLiteral("ctrl+b")});
    saveScreen(QStringLiteral("keys-panel-open.png"));
    test.closePanel();
    type(QStringLiteral("yr"));
    EXPECT_TRUE(waitForSearchText("zephyr")) << "typing reaches the search field\n" << log();
    // Escape at the root clears the text first.
    keys({QStringLiteral("Escape")});
    EXPECT_TRUE(waitForSearchText("")) << log();
  }
  // Zephyr Notes joined the favourites once, whatever stood there before.
  const QJsonArray favorites = readSettings(settings).value("favorites").toArray();
  EXPECT_EQ(std::ranges::count_if(favorites, [](const QJsonValue &id) { return id.toString().contains("zephyr"); }), 1)
      << readFile(settings).toStdString();

  // Return after the panel closed runs the selected item.
  type(QStringLiteral("zeph"));
  ASSERT_TRUE(waitForSearchText("zeph")) << log();
  keys({QStringLiteral("ctrl+b"), QStringLiteral("Escape"), QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return !apps.launched().isEmpty(); }, std::chrono::seconds(30))) << log();
}

// A full-output script's view: its actions open with the toggle and "Run script again" runs it
// again; Escape goes back to the root, as in every other view.
TEST_F(LauncherKeys, AFullOutputScriptsViewOffersItsActionsAndEscapeLeavesIt) {
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString runs = profile.root() + "/runs.txt";
  writeFile(scripts + "/report.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Nightly Report\n# @orvanta.mode fullOutput\n"
            "echo run >> '" + runs.toUtf8() + "'\necho 'collected 3 rows'\necho 'upload refused' >&2\nexit 3\n");
  ASSERT_NO_FATAL_FAILURE(startShown());
  const auto runCount = [&] { return readFile(runs).count("run"); };

  type(QStringLiteral("nightly"));
  ASSERT_TRUE(waitForSearchText("nightly")) << log();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return navigationTitle().value_or("").starts_with("Done in "); },
                                     std::chrono::seconds(30)))
      << log();
  EXPECT_TRUE(navigationTitle().value_or("").ends_with("(exit=3)")) << navigationTitle().value_or("");
  EXPECT_EQ(runCount(), 1);
  saveScreen(QStringLiteral("keys-full-output-failed.png"));

  keys({QStringLiteral("ctrl+b")});
  saveScreen(QStringLiteral("keys-full-output-actions.png"));
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return runCount() == 2; }, std::chrono::seconds(30)))
      << "\"Run script again\" ran it\n" << log();

  keys({QStringLiteral("Escape")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30)))
      << "Escape goes back from the output: " << navigationTitle().value_or("?") << "\n" << log();
  // Back at the root, the search field has the keyboard.
  type(QStringLiteral("q"));
  EXPECT_TRUE(testsupport::waitUntil([] { return searchText().value_or("").ends_with("q"); }, std::chrono::seconds(30)))
      << log();
}

// A full-output script that prints one line of 1.1 MB, then floods its view with tens of megabytes
// with and without line ends: the view shows the newest output and says that earlier output was
// dropped, the server answers its endpoint all the while, and SIGTERM still ends it cleanly.
TEST_F(LauncherKeys, AFloodingFullOutputScriptLeavesTheServerAnswering) {
  // Light pixels of a page of the long line's rows, and of a page of short lines; the launcher's
  // own texts around an empty view light about 1,500.
  constexpr int kDrawnLongLine = 20000;
  constexpr int kDrawnShortLines = 3500;
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString stage = profile.root() + "/stage";
  const QByteArray stageText = stage.toUtf8();
  writeFile(scripts + "/flood.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Flood Output\n# @orvanta.mode fullOutput\n"
            "head -c 1100000 /dev/zero | tr '\\0' a; echo; echo 'long line printed'\n"
            "touch '" + stageText + ".line'\n"
            "while [ ! -e '" + stageText + ".go' ]; do sleep 0.05; done\n"
            "while [ ! -e '" + stageText + ".stop' ]; do\n"
            "  head -c 10000000 /dev/zero | tr '\\0' b; yes 'a line of output' | head -c 10000000\n"
            "  touch '" + stageText + ".flooding'\n"
            "done\n"
            "echo; echo 'flood over'\n");
  ASSERT_NO_FATAL_FAILURE(startShown());
  const auto ping = [&] {
    return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")},
                                   testsupport::keyringEnvironment(profile))
               .exitCode == 0;
  };

  type(QStringLiteral("flood output"));
  ASSERT_TRUE(waitForSearchText("flood output")) << log();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(stage + ".line"); }, std::chrono::seconds(60)))
      << log();
  // The giant line is on screen, broken into lines the text area lays out piece by piece.
  EXPECT_TRUE(ping()) << "the server answers while the long line is shown\n" << log();
  // The text edit draws a large text only around where it last drew: the view once stayed
  // blank after the long line until more output came.
  EXPECT_TRUE(testsupport::waitUntil([&] { return lightPixels() > kDrawnLongLine; }, std::chrono::seconds(30)))
      << "the long line is drawn: " << lightPixels() << " light pixels";
  // Only for the picture: the progress toast's spinner never lets the screen hold still.
  testsupport::settle(std::chrono::milliseconds(1000));
  saveScreen(QStringLiteral("keys-full-output-long-line.png"));

  writeFile(stage + ".go", "");
  ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(stage + ".flooding"); }, std::chrono::seconds(120)))
      << log();
  // Still flooding: every request is answered meanwhile.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(ping()) << "ping " << i << " during the flood\n" << log();
  EXPECT_FALSE(navigationTitle().value_or("").starts_with("Done in")) << "the flood was still running";
  saveScreen(QStringLiteral("keys-full-output-flood.png"));

  writeFile(stage + ".stop", "");
  ASSERT_TRUE(testsupport::waitUntil([&] { return navigationTitle().value_or("").starts_with("Done in"); },
                                     std::chrono::seconds(120)))
      << log();
  EXPECT_TRUE(navigationTitle().value_or("").ends_with("(exit=0)")) << navigationTitle().value_or("");
  settle();
  EXPECT_GT(lightPixels(), kDrawnShortLines) << "the end of the output is drawn";
  saveScreen(QStringLiteral("keys-full-output-flood-done.png"));
  EXPECT_TRUE(ping());
  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
}

// A dictation history holding a dictation of 30 MB, searched as a person does: the typed words
// of its beginning find it and a word only its far end holds does not, each keystroke answered
// while the endpoint keeps answering (artefacts/e2e/keys-huge-dictation-*.png).
TEST_F(LauncherKeys, AHugeDictationIsFoundByItsFirstWordsWhileTheServerAnswers) {
  QByteArray huge = "Meeting notes of the quarterly review ";
  while (huge.size() < 30'000'000)
    huge += "and then we talked about it ";
  huge += "farewell";
  writeFile(profile.localAppData() + "/orvanta/data/dictation-history.json",
            R"({"entries":[{"text":"a short farewell","createdAt":1700000200,"durationMs":2000},)"
            R"({"text":")" + huge + R"(","createdAt":1700000100,"durationMs":4000}]})");
  ASSERT_NO_FATAL_FAILURE(startShown());
  const auto ping = [&] {
    return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")},
                                   testsupport::keyringEnvironment(profile))
               .exitCode == 0;
  };
  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/dictation/history")},
                                           testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !atRoot(); }, std::chrono::seconds(30))) << log();
  settle();
  saveScreen(QStringLiteral("keys-huge-dictation-list.png"));

  for (const char *words : {"meeting notes", "farewell"}) {
    SCOPED_TRACE(words);
    const QString typed = QString::fromLatin1(words);
    for (const QChar c : typed) {
      type(QString(c));
      EXPECT_TRUE(ping()) << "the endpoint answers between keystrokes\n" << log();
    }
    EXPECT_TRUE(waitForSearchText(words)) << log();
    settle();
    saveScreen(QStringLiteral("keys-huge-dictation-%1.png").arg(QString(typed).replace(u' ', u'-')));
    keys(QStringList(typed.size(), QStringLiteral("BackSpace")));
    EXPECT_TRUE(waitForSearchText("")) << log();
  }
  EXPECT_TRUE(ping());
}

// A snippet of 30 MB in one paragraph, opened in Manage Snippets as a person opens it: its preview
// shows, and a click into it, Ctrl+A and Ctrl+C copy the preview as it reads, one paragraph with
// no line break where it is laid out in pieces; Escape leaves the view, and the view goes quietly
// (artefacts/e2e/keys-huge-snippet.png).
TEST_F(LauncherKeys, AHugeSnippetsPreviewIsCopiedAsItReadsAndEscapeLeavesIt) {
  QByteArray huge = "Dear reader, ";
  while (huge.size() < 30'000'000)
    huge += "clause ";
  writeFile(profile.localAppData() + "/orvanta/data/snippets/snippets.json",
            R"([{"id":"huge","name":"A letter","data":{"text":")" + huge + R"("},"createdAt":1700000000}])");
  ASSERT_NO_FATAL_FAILURE(startShown());
  const QString window = xdo.visibleWindows(kTitle).value(0);
  const std::optional<QRect> frame = xdo.geometry(window);
  ASSERT_TRUE(frame) << xdo.lastError().toStdString();
  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/snippets/manage")},
                                           testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !atRoot(); }, std::chrono::seconds(30))) << log();
  // The preview fills the right of the window below the search bar: on the dark theme, light text.
  const QRect pane(frame->x() + frame->width() / 2, frame->y() + frame->height() / 5, frame->width() / 2 - 20,
                   frame->height() / 2);
  const auto previewShown = [&] {
    const QImage screen = xvfb.screen().convertToFormat(QImage::Format_Grayscale8);
    int light = 0;
    for (int y = pane.top(); y <= pane.bottom() && y < screen.height(); ++y)
      for (int x = pane.left(); x <= pane.right() && x < screen.width(); ++x)
        light += screen.constScanLine(y)[x] > 150 ? 1 : 0;
    return light > 2000;
  };
  ASSERT_TRUE(testsupport::waitUntil(previewShown, std::chrono::seconds(60))) << log();
  settle();
  saveScreen(QStringLiteral("keys-huge-snippet.png"));

  ASSERT_TRUE(xdo.mouseMove(pane.center()));
  ASSERT_TRUE(xdo.mouseDown());
  ASSERT_TRUE(xdo.mouseUp());
  settle();
  keys({QStringLiteral("ctrl+a")});
  settle();
  keys({QStringLiteral("ctrl+c")});
  const QProcessEnvironment display = xvfb.environment(QProcessEnvironment::systemEnvironment());
  QString copied;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    copied = QString::fromUtf8(
        testsupport::runProgram(QStringLiteral("orvanta-test-get-clipboard"), {}, display).standardOutput);
    return copied.startsWith(u"Dear reader, clause clause");
  }, std::chrono::seconds(30))) << copied.left(200).toStdString() << "\n" << log();
  EXPECT_GE(copied.size(), 16'000);
  EXPECT_EQ(copied.left(16'000).indexOf(u'\n'), -1) << "a line break at " << copied.indexOf(u'\n');

  keys({QStringLiteral("Escape")});
  settle();
  saveScreen(QStringLiteral("keys-huge-snippet-escaped.png"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
  settle();
  EXPECT_FALSE(log().contains("TypeError")) << log();
}

// A megabyte pasted into Create Snippet's Content, as a person pastes what they copied in another
// program: the field holds it, read-only, with the note of a held text, the endpoint answers
// while it comes in, and the snippet saved is the whole text as copied, not a character more,
// even when the server is asked to end right after the save.
TEST_F(LauncherKeys, AMegabytePastedIntoASnippetsContentIsHeldWholeWhileTheServerAnswers) {
  QByteArray pasted;
  for (int line = 0; pasted.size() < 1'000'000; ++line)
    pasted += "Line " + QByteArray::number(line) + " of the pasted text, with words to wrap\n";
  const QString source = profile.root() + "/pasted.txt";
  writeFile(source, pasted);
  ASSERT_NO_FATAL_FAILURE(startShown());
  const auto ping = [&] {
    QElapsedTimer timer;
    timer.start();
    const bool answered = testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")},
                                                  testsupport::keyringEnvironment(profile))
                              .exitCode == 0;
    longestPing = std::max(longestPing, timer.elapsed());
    return answered;
  };
  const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                           {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/snippets/create")},
                                           testsupport::keyringEnvironment(profile));
  ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !atRoot(); }, std::chrono::seconds(30))) << log();
  settle();
  // The title first, then Tab into Content.
  type(QStringLiteral("Pasted"));
  keys({QStringLiteral("Tab")});
  settle();
  const QImage before = xvfb.screen();

  auto helper = std::make_unique<QProcess>();
  helper->setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
  helper->start(testsupport::programPath(QStringLiteral("orvanta-test-set-clipboard")), {"--file", source, "60"});
  ASSERT_TRUE(helper->waitForReadyRead(10000)) << helper->readAllStandardError().toStdString();
  helpers.push_back(std::move(helper));
  longestPing = 0;
  keys({QStringLiteral("ctrl+v")});
  // Until the screen has shown the paste and held still, every ping in between is answered.
  QImage shown = before;
  QElapsedTimer still;
  still.start();
  bool answered = true;
  testsupport::waitUntil([&] {
    answered = ping();
    const QImage now = xvfb.screen();
    if (now != shown) {
      shown = now;
      still.restart();
    }
    return !answered || (shown != before && still.elapsed() >= 200);
  }, std::chrono::seconds(60));
  EXPECT_TRUE(answered) << "the endpoint stopped answering\n" << log();
  RecordProperty("longest_ping_ms", int(longestPing));
  std::printf("longest ping while pasting: %lld ms\n", static_cast<long long>(longestPing));
  saveScreen(QStringLiteral("keys-snippet-pasted.png"));

  // A held field takes no typing; Ctrl+Return saves.
  type(QStringLiteral("x"));
  settle();
  keys({QStringLiteral("ctrl+Return")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
  EXPECT_TRUE(ping()) << log();
  // The write runs in the background: the person quits at once, and the file holds the snippet.
  ASSERT_EQ(server->signalAndWait(SIGTERM), 0) << log();
  const QJsonArray saved =
      QJsonDocument::fromJson(readFile(profile.localAppData() + "/orvanta/data/snippets/snippets.json")).array();
  ASSERT_EQ(saved.size(), 1) << log();
  EXPECT_EQ(saved.at(0).toObject().value("name").toString(), QStringLiteral("Pasted"));
  const QString content = saved.at(0).toObject().value("data").toObject().value("text").toString();
  EXPECT_EQ(content.size(), QString::fromUtf8(pasted).size());
  EXPECT_TRUE(content == QString::fromUtf8(pasted)) << "the saved content is not the text pasted";
}

// A dropdown argument as scripts write it, a list of choices: the completer's dropdown offers the
// three in the script's order, and the one picked with the keyboard reaches the script.
TEST_F(LauncherKeys, AScriptsDropdownArgumentOffersItsChoicesAndThePickedValueReachesTheScript) {
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString received = profile.root() + "/received.txt";
  writeFile(scripts + "/deploy.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Deploy Site\n# @orvanta.mode silent\n"
            R"(# @orvanta.argument1 {"type":"dropdown","placeholder":"Target","data":[)"
            R"({"title":"Production","value":"prod"},{"title":"Staging","value":"stage"},)"
            R"({"title":"Local","value":"local"}]})"
            "\nprintf '%s' \"$1\" > '" + received.toUtf8() + "'\n");
  ASSERT_NO_FATAL_FAILURE(startShown());

  type(QStringLiteral("deploy site"));
  ASSERT_TRUE(waitForSearchText("deploy site")) << log();
  settle();
  // Tab reaches the argument, Return opens its choices.
  keys({QStringLiteral("Tab")});
  settle();
  keys({QStringLiteral("Return")});
  settle();
  saveScreen(QStringLiteral("keys-script-dropdown-choices.png"));
  // The third choice, then back to the search field, whose Return runs the script.
  keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
  settle();
  saveScreen(QStringLiteral("keys-script-dropdown-picked.png"));
  keys({QStringLiteral("Tab")});
  settle();
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return readFile(received) == "local"; }, std::chrono::seconds(30)))
      << "the script received \"" << readFile(received).toStdString() << "\"\n" << log();
}

// With a default AI model, Tab on a root item with arguments goes to its first field, as without
// one; on an item without arguments it asks the AI, as the hint says.
TEST_F(LauncherKeys, TabReachesACommandsArgumentsAlsoWithADefaultAIModel) {
  testsupport::LocalHttpServer lab;
  ASSERT_TRUE(lab.listening());
  lab.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"tiny"}]})", "application/json"});
  writeFile(settings, R"({"providers":{"ai":{"preferences":{"defaultModel":"lab:tiny","providers":{"lab":{)"
                      R"("type":"openai-compatible","fields":{"url":")" +
                          lab.baseUrl().toString().toUtf8() + R"(/v1"}}}}}}})");
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString received = profile.root() + "/received.txt";
  writeFile(scripts + "/greet.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Greet Someone\n# @orvanta.mode silent\n"
            R"(# @orvanta.argument1 {"type":"text","placeholder":"Name"})"
            "\nprintf '%s' \"$1\" > '" + received.toUtf8() + "'\n");
  ASSERT_NO_FATAL_FAILURE(startShown());
  // The model is known once the server has listed it.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        const auto models = testsupport::runProgram(
            QStringLiteral("orvanta"), {QStringLiteral("ai"), QStringLiteral("models")},
            testsupport::keyringEnvironment(profile));
        return models.standardOutput.contains("lab:tiny");
      },
      std::chrono::seconds(60)))
      << log();

  type(QStringLiteral("greet someone"));
  ASSERT_TRUE(waitForSearchText("greet someone")) << log();
  settle();
  keys({QStringLiteral("Tab")});
  settle();
  saveScreen(QStringLiteral("keys-tab-argument-with-ai.png"));
  EXPECT_TRUE(atRoot()) << "Tab left the root for " << (described() ? described()->entrypoint : std::string()) << "\n"
                        << log();
  type(QStringLiteral("Ada"));
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return readFile(received) == "Ada"; }, std::chrono::seconds(30)))
      << "the script received \"" << readFile(received).toStdString() << "\"\n" << log();
  ASSERT_TRUE(waitForHidden()) << log();

  // Nothing to fill in: Tab opens Quick AI with the text.
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                    testsupport::keyringEnvironment(profile))
                .exitCode,
            0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return described() && described()->open; }, std::chrono::seconds(30)));
  ASSERT_TRUE(waitForSearchText("")) << log();
  type(QStringLiteral("what is a pangram"));
  ASSERT_TRUE(waitForSearchText("what is a pangram")) << log();
  settle();
  keys({QStringLiteral("Tab")});
  EXPECT_TRUE(testsupport::waitUntil([] { return described() && described()->entrypoint == "ai:quick"; },
                                     std::chrono::seconds(30)))
      << "opened " << (described() ? described()->entrypoint : std::string("nothing")) << "\n" << log();
}

// Gone, or a zombie waiting for whoever inherited it: nothing runs any more.
bool processGone(qint64 pid) {
  if (::kill(pid_t(pid), 0) != 0)
    return true;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return true;
  const QByteArray text = stat.readAll();
  const qsizetype end = text.lastIndexOf(')');
  return end >= 0 && text.mid(end + 2, 1) == "Z";
}

// A full-output script opened in the launcher and still running, with a child of its own, when the
// server is asked to end: the server ended in a moment, and the script and its child ran on. Now
// its process group ends with the server.
TEST_F(LauncherKeys, AFullOutputScriptStillRunningEndsWithTheServerAndAllItStarted) {
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString stage = profile.root() + "/stage";
  const QByteArray stageText = stage.toUtf8();
  writeFile(scripts + "/wait.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Long Wait\n# @orvanta.mode fullOutput\n"
            "echo waiting\nsleep 300 &\necho $! > '" + stageText + ".child'\necho $$ > '" + stageText +
                ".script'\nwait\n");
  ASSERT_NO_FATAL_FAILURE(startShown());

  type(QStringLiteral("long wait"));
  ASSERT_TRUE(waitForSearchText("long wait")) << log();
  keys({QStringLiteral("Return")});
  const auto written = [&](const char *name) { return !readFile(stage + name).isEmpty(); };
  ASSERT_TRUE(testsupport::waitUntil([&] { return written(".child") && written(".script"); }, std::chrono::seconds(60)))
      << log();
  const qint64 script = readFile(stage + ".script").trimmed().toLongLong();
  const qint64 child = readFile(stage + ".child").trimmed().toLongLong();
  ASSERT_GT(script, 0);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(testsupport::waitUntil([&] { return !atRoot(); }, std::chrono::seconds(30)))
      << "its output view\n" << log();
  EXPECT_FALSE(navigationTitle().value_or("").starts_with("Done in")) << "the script runs while the server ends";
  // Only for the picture: the progress toast's spinner never lets the screen hold still.
  testsupport::settle(std::chrono::milliseconds(1000));
  saveScreen(QStringLiteral("keys-full-output-running.png"));

  EXPECT_EQ(server->signalAndWait(SIGTERM), 0) << log();
  EXPECT_TRUE(
      testsupport::waitUntil([&] { return processGone(script) && processGone(child); }, std::chrono::seconds(30)))
      << "the script's group runs on\n"
      << log();
  EXPECT_TRUE(server->log().contains("Ended 1 script commands still running")) << log();
  // Nothing of it is left behind should the server have failed to end it.
  if (!processGone(script) || !processGone(child))
    ::kill(-pid_t(script), SIGKILL);
}

// Once a choice is picked, the footer says "Run script ↵" and Return does that, from the dropdown
// itself; Space opens the choices again for another pick.
TEST_F(LauncherKeys, ReturnAfterADropdownPickRunsTheScript) {
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString received = profile.root() + "/received.txt";
  writeFile(scripts + "/deploy.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Deploy To\n# @orvanta.mode silent\n"
            R"(# @orvanta.argument1 {"type":"dropdown","placeholder":"Target","data":[)"
            R"({"title":"Production","value":"prod"},{"title":"Staging","value":"stage"},)"
            R"({"title":"Local","value":"local"}]})"
            "\nprintf '%s' \"$1\" >> '" + received.toUtf8() + "'\n");
  ASSERT_NO_FATAL_FAILURE(startShown());

  type(QStringLiteral("deploy to"));
  ASSERT_TRUE(waitForSearchText("deploy to")) << log();
  settle();
  saveScreen(QStringLiteral("keys-dropdown-unfocused.png"));
  keys({QStringLiteral("Tab")});
  settle();
  keys({QStringLiteral("Return")});
  settle();
  keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
  settle();
  saveScreen(QStringLiteral("keys-dropdown-picked-focused.png"));
  // Space reopens the choices, whose filter takes the typed text; Return picks the match.
  keys({QStringLiteral("space")});
  settle();
  type(QStringLiteral("stag"));
  settle();
  saveScreen(QStringLiteral("keys-dropdown-reopened.png"));
  keys({QStringLiteral("Return")});
  settle();
  EXPECT_EQ(readFile(received), "") << "a pick runs nothing by itself";
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return !readFile(received).isEmpty(); }, std::chrono::seconds(30)))
      << "Return after the pick ran nothing\n" << log();
  EXPECT_EQ(readFile(received), "stage");
  EXPECT_TRUE(waitForHidden()) << log();
}

// Reopened on a pick, a script's dropdown takes Up for itself: Space, at once after the pick,
// opens the choices on the picked one, Up moves to the one above it and Return picks that, where
// the root search took Up for a step back in its history (its list on the first row) and Return
// picked the old choice.
TEST_F(LauncherKeys, UpInReopenedDropdownChoicesMovesToTheChoiceAbove) {
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString received = profile.root() + "/received.txt";
  writeFile(scripts + "/deploy.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Deploy Now\n# @orvanta.mode silent\n"
            R"(# @orvanta.argument1 {"type":"dropdown","placeholder":"Target","data":[)"
            R"({"title":"Production","value":"prod"},{"title":"Staging","value":"stage"},)"
            R"({"title":"Local","value":"local"}]})"
            "\nprintf '%s' \"$1\" > '" + received.toUtf8() + "'\n");
  ASSERT_NO_FATAL_FAILURE(startShown());

  type(QStringLiteral("deploy now"));
  ASSERT_TRUE(waitForSearchText("deploy now")) << log();
  settle();
  keys({QStringLiteral("Tab")});
  settle();
  keys({QStringLiteral("space")});
  settle();
  keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
  settle();
  keys({QStringLiteral("space")});
  settle();
  keys({QStringLiteral("Up")});
  settle();
  saveScreen(QStringLiteral("keys-dropdown-reopened-up.png"));
  keys({QStringLiteral("Return")});
  settle();
  EXPECT_EQ(readFile(received), "") << "a pick runs nothing by itself";
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return !readFile(received).isEmpty(); }, std::chrono::seconds(30)))
      << "Return after the pick ran nothing\n" << log();
  EXPECT_EQ(readFile(received), "stage");
}

// In a command's argument field the keys are the field's: Up there, with the command on the root
// list's first row and a search in the history, leaves the search text and the typed argument as
// they are, where the root search took it for a step back in its history and the command and its
// argument went; Return then runs the command with what was typed.
TEST_F(LauncherKeys, UpInAnArgumentFieldKeepsTheSearchAndTheArgument) {
  const QString scripts = profile.localAppData() + "/orvanta/data/scripts";
  const QString greeted = profile.root() + "/greeted.txt";
  const QString received = profile.root() + "/received.txt";
  writeFile(scripts + "/greet.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Greet Everyone\n# @orvanta.mode silent\n"
            "printf 'hi' > '" + greeted.toUtf8() + "'\n");
  writeFile(scripts + "/note.sh",
            "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Note Down\n# @orvanta.mode silent\n"
            R"(# @orvanta.argument1 {"type":"text","placeholder":"Text"})"
            "\nprintf '%s' \"$1\" > '" + received.toUtf8() + "'\n");
  ASSERT_NO_FATAL_FAILURE(startShown());

  // A search that ran something is in the history.
  type(QStringLiteral("greet everyone"));
  ASSERT_TRUE(waitForSearchText("greet everyone")) << log();
  settle();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return !readFile(greeted).isEmpty(); }, std::chrono::seconds(30))) << log();
  ASSERT_TRUE(waitForHidden()) << log();
  const auto opened = testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                              testsupport::keyringEnvironment(profile));
  ASSERT_EQ(opened.exitCode, 0) << opened.standardError.toStdString();
  ASSERT_TRUE(testsupport::waitUntil([] { return described() && described()->open; }, std::chrono::seconds(30)));
  settle();

  type(QStringLiteral("note down"));
  ASSERT_TRUE(waitForSearchText("note down")) << log();
  settle();
  keys({QStringLiteral("Tab")});
  settle();
  type(QStringLiteral("milk"));
  settle();
  keys({QStringLiteral("Up")});
  settle();
  saveScreen(QStringLiteral("keys-argument-up.png"));
  EXPECT_EQ(searchText(), std::optional<std::string>("note down"))
      << "Up in the argument field stepped the search history";
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return !readFile(received).isEmpty(); }, std::chrono::seconds(30)))
      << "Return in the argument field ran nothing\n" << log();
  EXPECT_EQ(readFile(received), "milk");
}

} // namespace

namespace {

// Saved links go by "quicklink" elsewhere: typed so, the root list offers the commands that create
// and manage them and the saved link itself, each run from the keyboard (Return on the first,
// second and third row), where it once offered only the file search.
TEST_F(LauncherKeys, QuicklinkFindsTheSavedLinkCommandsAndTheSavedLinks) {
  const QString zephyr = profile.root() + "/desktop/Program Files/Zephyr Notes/ZephyrNotes.exe";
  writeFile(profile.localAppData() + "/orvanta/data/shortcuts/shortcuts.json",
            QJsonDocument(QJsonArray{QJsonObject{{"id", "sct-0123456789ab"},
                                                 {"name", "Team Wiki"},
                                                 {"icon", ""},
                                                 {"url", "https://wiki.example/"},
                                                 {"app", "win32:" + zephyr.toLower()},
                                                 {"openCount", 0},
                                                 {"createdAt", 1700000000},
                                                 {"updatedAt", 1700000000}}})
                .toJson());
  ASSERT_NO_FATAL_FAILURE(startShown());

  QStringList reached;
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    // The server's own word: a window search of a busy display may come back empty.
    if (const auto state = described(); !state || !state->open) {
      ASSERT_EQ(testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                        testsupport::keyringEnvironment(profile))
                    .exitCode,
                0);
      ASSERT_TRUE(testsupport::waitUntil([] { return described() && described()->open; }, std::chrono::seconds(30)));
    }
    type(QStringLiteral("quicklink"));
    ASSERT_TRUE(waitForSearchText("quicklink")) << log();
    settle();
    if (row == 0)
      saveScreen(QStringLiteral("keys-quicklink.png"));
    const qsizetype launches = apps.launched().size();
    keys(QStringList(row, QStringLiteral("Down")) << QStringLiteral("Return"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !atRoot() || apps.launched().size() > launches; },
                                       std::chrono::seconds(30)))
        << log();
    if (apps.launched().size() > launches) {
      EXPECT_EQ(readFile(apps.desktopFile).count("https://wiki.example/"), 1) << "the link went to the program";
      reached.append(QStringLiteral("the link"));
      ASSERT_TRUE(waitForHidden()) << log();
      continue;
    }
    reached.append(QString::fromStdString(navigationTitle().value_or("")));
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitForSearchText("")) << log();
  }
  reached.sort();
  EXPECT_EQ(reached.join(", ").toStdString(), "Create Shortcut, Manage Shortcuts, the link");

  // "link" finds them too, among what else the word matches.
  if (const auto state = described(); !state || !state->open) {
    const auto opened = testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                                testsupport::keyringEnvironment(profile));
    ASSERT_EQ(opened.exitCode, 0) << opened.standardError.toStdString();
  }
  ASSERT_TRUE(testsupport::waitUntil([] { return described() && described()->open; }, std::chrono::seconds(30)));
  type(QStringLiteral("link"));
  ASSERT_TRUE(waitForSearchText("link")) << log();
  settle();
  saveScreen(QStringLiteral("keys-link.png"));
}

} // namespace

namespace {

// The Windows Settings pages show an icon a person can read where the Windows icon fonts are
// missing, not the empty box of a character the font stood in for lacks: the first row's icon
// lights more than a box's outline would (artefacts/e2e/keys-settings-icon.png).
TEST_F(LauncherKeys, WindowsSettingsRowsShowAnIconWithoutTheWindowsIconFont) {
  ASSERT_NO_FATAL_FAILURE(startShown());
  const QRect frame = xdo.geometry(xdo.visibleWindows(kTitle).value(0)).value_or(QRect());
  ASSERT_FALSE(frame.isEmpty());
  type(QStringLiteral("bluetooth"));
  ASSERT_TRUE(waitForSearchText("bluetooth")) << log();
  settle();
  saveScreen(QStringLiteral("keys-settings-icon.png"));
  // The first row's icon, left of its title: a cog lights about 120 pixels, a box's outline 40.
  const QImage screen = xvfb.screen().convertToFormat(QImage::Format_Grayscale8);
  int lit = 0;
  for (int y = frame.y() + 100; y < frame.y() + 130; ++y)
    for (int x = frame.x() + 10; x < frame.x() + 42; ++x)
      lit += screen.constScanLine(y)[x] > 150;
  EXPECT_GT(lit, 80) << "the first row's icon lights " << lit << " pixels";
}

} // namespace

namespace {

// The root list as it opens, after a restart of a profile with a What's New item, favourites and
// suggestions, and after the person had moved far down before closing: each time it shows its
// first row at the top, just as a new query starts it (typed and erased). Only the list is
// compared, not the search field's caret nor the footer's clock (artefacts/e2e/keys-root-*.png).
TEST_F(LauncherKeys, TheRootListOpensAtItsFirstRowAfterARestartAndAfterMovingDown) {
  const QString quartz = profile.root() + "/desktop/Program Files/Quartz Paint/QuartzPaint.exe";
  writeFile(settings, QJsonDocument(QJsonObject{{"favorites", QJsonArray{"applications:win32:" + quartz.toLower(),
                                                                         "clipboard:history"}}})
                          .toJson());
  ASSERT_NO_FATAL_FAILURE(startShown());
  // A suggestion of one's own: a program run from the list.
  type(QStringLiteral("zeph"));
  ASSERT_TRUE(waitForSearchText("zeph")) << log();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(waitForHidden()) << log();
  ASSERT_EQ(server->signalAndWait(SIGTERM), 0) << log();
  server.reset();

  ASSERT_NO_FATAL_FAILURE(startShown());
  ASSERT_TRUE(xdo.mouseMove(QPoint(2, 2)));
  const QRect frame = xdo.geometry(xdo.visibleWindows(kTitle).value(0)).value_or(QRect());
  ASSERT_FALSE(frame.isEmpty());
  const QRect list(frame.x(), frame.y() + 64, frame.width(), frame.height() - 64 - 44);
  const auto listShown = [&](const QString &name) {
    settle();
    saveScreen(name);
    return xvfb.screen().copy(list);
  };
  // Rows drawn again differ from their first drawing in the odd edge pixel of a glyph; a list
  // scrolled by as little as a row differs nearly everywhere there is text.
  const auto clearlyDiffering = [](const QImage &a, const QImage &b) {
    const QImage first = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage second = b.convertToFormat(QImage::Format_Grayscale8);
    int count = 0;
    for (int y = 0; y < std::min(first.height(), second.height()); ++y)
      for (int x = 0; x < std::min(first.width(), second.width()); ++x)
        count += std::abs(first.constScanLine(y)[x] - second.constScanLine(y)[x]) > 48;
    return count;
  };
  const QImage opened = listShown(QStringLiteral("keys-root-restarted.png"));

  type(QStringLiteral("x"));
  ASSERT_TRUE(waitForSearchText("x")) << log();
  keys({QStringLiteral("BackSpace")});
  ASSERT_TRUE(waitForSearchText("")) << log();
  const QImage started = listShown(QStringLiteral("keys-root-started.png"));
  EXPECT_LT(clearlyDiffering(opened, started), 200) << "the list opened after the restart differs from its start";

  keys(QStringList(14, QStringLiteral("Down")));
  settle();
  saveScreen(QStringLiteral("keys-root-moved-down.png"));
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(waitForHidden()) << log();
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                    testsupport::keyringEnvironment(profile))
                .exitCode,
            0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindows(kTitle).size() == 1 && described()->open; },
                                     std::chrono::seconds(30)));
  const QImage reopened = listShown(QStringLiteral("keys-root-reopened.png"));
  EXPECT_LT(clearlyDiffering(reopened, started), 200) << "the list reopened where it was left";
}

// An extension's list of 500 rows and grid of 200 cells, paged through from the keyboard as a
// person does: Page Down and Page Up move by a page and stop at the ends, End and Home (while the
// search field is empty) and Ctrl+End and Ctrl+Home go to the last and the first; with text typed,
// Home and End move the caret in the field instead, while Ctrl+End and Ctrl+Home still move the
// selection. The extension writes down each selection it hears of.
TEST_F(LauncherKeys, PageHomeAndEndMoveThroughAnExtensionsLongListAndGrid) {
  const QString bundle = profile.localAppData() + "/orvanta/data/extensions/long";
  const QString picked = profile.root() + "/picked";
  writeFile(bundle + "/package.json", R"({"name":"long","title":"Long","author":"acme",
      "commands":[{"name":"rows","title":"Many Rows","mode":"view"},
                  {"name":"cells","title":"Many Cells","mode":"view"}]})");
  const QByteArray prelude = "'use strict';\n"
                             "const React = require('react');\n"
                             "const fs = require('fs');\n"
                             "const { List, Grid } = require('@raycast/api');\n"
                             "const h = React.createElement;\n"
                             "const pick = (id) => fs.writeFileSync('" + picked.toUtf8() + "', String(id));\n";
  writeFile(bundle + "/rows.js",
            prelude + "const ids = Array.from({ length: 500 }, (_, i) => i + 1);\n"
                      "exports.default = () => h(List, { onSelectionChange: pick },\n"
                      "  ids.map((i) => h(List.Item, { key: i, id: 'r' + i, title: 'Row ' + i })));\n");
  writeFile(bundle + "/cells.js",
            prelude + "const ids = Array.from({ length: 200 }, (_, i) => i + 1);\n"
                      "exports.default = () => h(Grid, { columns: 5, onSelectionChange: pick },\n"
                      "  ids.map((i) => h(Grid.Item, { key: i, id: 'c' + i, title: 'Cell ' + i,\n"
                      "    content: { color: '#3050d0' } })));\n");
  ASSERT_NO_FATAL_FAILURE(startShown());
  ASSERT_TRUE(server->waitForLog("Started extension manager")) << log();
  // The extension writes the file anew at each selection: a read between its truncation and its
  // write finds it empty, which is no selection.
  QString lastSelection;
  const auto selection = [&] {
    if (const QString read = QString::fromUtf8(readFile(picked)); !read.isEmpty())
      lastSelection = read;
    return lastSelection;
  };
  const auto number = [&] { return selection().mid(1).toInt(); };
  const auto waitForSelection = [&](const QString &id) {
    return testsupport::waitUntil([&] { return selection() == id; }, std::chrono::seconds(30));
  };
  const auto launch = [&](const QString &command, const std::string &title) {
    const auto run = testsupport::runProgram(QStringLiteral("orvanta"),
                                             {QStringLiteral("deeplink"), "orvanta://launch/@acme/long/" + command},
                                             testsupport::keyringEnvironment(profile));
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return navigationTitle() == title; }, std::chrono::seconds(30))) << log();
  };

  ASSERT_NO_FATAL_FAILURE(launch(QStringLiteral("rows"), "Many Rows"));
  ASSERT_TRUE(waitForSelection(QStringLiteral("r1"))) << selection().toStdString() << "\n" << log();
  keys({QStringLiteral("Next")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return selection() != "r1"; }, std::chrono::seconds(30)))
      << "Page Down moved nothing\n" << log();
  const int page = number() - 1;
  EXPECT_GT(page, 1) << "a page is more than a row";
  EXPECT_LT(page, 20) << "a page is what the window shows";
  settle();
  saveScreen(QStringLiteral("keys-extension-list-paged.png"));
  const struct {
    QStringList keys;
    QString selected;
  } listMoves[] = {
      {{QStringLiteral("Next")}, "r" + QString::number(1 + 2 * page)},
      {{QStringLiteral("Prior")}, "r" + QString::number(1 + page)},
      {{QStringLiteral("End")}, QStringLiteral("r500")},
      // At the end Page Down stays there: the row above the last is one Up away.
      {{QStringLiteral("Next"), QStringLiteral("Up")}, QStringLiteral("r499")},
      {{QStringLiteral("Home")}, QStringLiteral("r1")},
      {{QStringLiteral("ctrl+End")}, QStringLiteral("r500")},
      {{QStringLiteral("ctrl+Home")}, QStringLiteral("r1")},
      {{QStringLiteral("Prior"), QStringLiteral("Down")}, QStringLiteral("r2")},
  };
  for (const auto &move : listMoves) {
    keys(move.keys);
    EXPECT_TRUE(waitForSelection(move.selected))
        << move.keys.join(' ').toStdString() << " selected " << selection().toStdString() << ", not "
        << move.selected.toStdString();
  }

  // With text in the field, Home and End are the caret's.
  type(QStringLiteral("o"));
  ASSERT_TRUE(waitForSearchText("o")) << log();
  keys({QStringLiteral("Home")});
  type(QStringLiteral("R"));
  keys({QStringLiteral("End")});
  type(QStringLiteral("w"));
  EXPECT_TRUE(waitForSearchText("Row")) << searchText().value_or("(none)");
  settle();
  const QString first = selection();
  keys({QStringLiteral("ctrl+End")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return selection() != first; }, std::chrono::seconds(30)))
      << "Ctrl+End with text typed moved nothing from " << first.toStdString();
  keys({QStringLiteral("ctrl+Home")});
  EXPECT_TRUE(waitForSelection(first)) << selection().toStdString();
  EXPECT_EQ(searchText(), "Row");

  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
  ASSERT_NO_FATAL_FAILURE(launch(QStringLiteral("cells"), "Many Cells"));
  ASSERT_TRUE(waitForSelection(QStringLiteral("c1"))) << selection().toStdString() << "\n" << log();
  // Five cells a row: a page down keeps the column and moves whole rows.
  keys({QStringLiteral("Right"), QStringLiteral("Next")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return selection() != "c1" && selection() != "c2"; },
                                     std::chrono::seconds(30)))
      << "Page Down moved nothing in the grid: " << selection().toStdString();
  const int rows = (number() - 2) / 5;
  EXPECT_EQ((number() - 2) % 5, 0) << selection().toStdString() << " is not in the second column";
  EXPECT_GT(rows, 0);
  settle();
  saveScreen(QStringLiteral("keys-extension-grid-paged.png"));
  const struct {
    QStringList keys;
    QString selected;
  } gridMoves[] = {
      {{QStringLiteral("Prior")}, QStringLiteral("c2")},
      {{QStringLiteral("End")}, QStringLiteral("c200")},
      {{QStringLiteral("Home")}, QStringLiteral("c1")},
      {{QStringLiteral("ctrl+End")}, QStringLiteral("c200")},
      {{QStringLiteral("ctrl+Home")}, QStringLiteral("c1")},
  };
  for (const auto &move : gridMoves) {
    keys(move.keys);
    EXPECT_TRUE(waitForSelection(move.selected))
        << move.keys.join(' ').toStdString() << " selected " << selection().toStdString() << ", not "
        << move.selected.toStdString();
  }
}

} // namespace

namespace {

// A saved link made as a newcomer makes it, "Open with" left as the form starts it on a desktop
// that names no web browser: Return after its argument opens the link, as the panel's "Open
// shortcut" does after a restart, where before nothing opened and nothing said why.
TEST_F(LauncherKeys, ALinkLeftOnTheDefaultApplicationOpensFromTheRootAndItsPanel) {
  ASSERT_NO_FATAL_FAILURE(startShown());
  type(QStringLiteral("Create Shortcut"));
  ASSERT_TRUE(waitForSearchText("Create Shortcut")) << log();
  settle();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(testsupport::waitUntil([] { return described() && described()->entrypoint == "manage-shortcuts:create"; },
                                     std::chrono::seconds(30)))
      << log();
  settle();
  type(QStringLiteral("Qt Docs"));
  keys({QStringLiteral("Tab")});
  type(QStringLiteral("https://doc.qt.io/search?q={argument}"));
  settle();
  saveScreen(QStringLiteral("keys-link-form.png"));
  keys({QStringLiteral("ctrl+Return")});
  ASSERT_TRUE(testsupport::waitUntil([&] { return atRoot(); }, std::chrono::seconds(30))) << log();
  const QString store = profile.localAppData() + "/orvanta/data/shortcuts/shortcuts.json";
  const QJsonArray saved = QJsonDocument::fromJson(readFile(store)).array();
  ASSERT_EQ(saved.size(), 1) << readFile(store).toStdString();
  EXPECT_EQ(saved.at(0).toObject().value("app").toString(), QStringLiteral("default"));
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(waitForSearchText("")) << log();

  const auto opened = [&](const QString &link) { return apps.launched().contains(link); };
  type(QStringLiteral("Qt Docs"));
  ASSERT_TRUE(waitForSearchText("Qt Docs")) << log();
  settle();
  keys({QStringLiteral("Tab")});
  type(QStringLiteral("QAction"));
  settle();
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return opened(QStringLiteral("https://doc.qt.io/search?q=QAction")); },
                                     std::chrono::seconds(30)))
      << "launched " << apps.launched().join(", ").toStdString() << "\n" << log();
  saveScreen(QStringLiteral("keys-link-opened.png"));
  EXPECT_TRUE(waitForHidden()) << log();
  EXPECT_TRUE(log().contains("Shell-opening https://doc.qt.io/search?q=QAction")) << log();

  // As stored, after a restart, through the panel.
  ASSERT_EQ(server->signalAndWait(SIGTERM), 0) << log();
  server.reset();
  ASSERT_NO_FATAL_FAILURE(startShown());
  type(QStringLiteral("Qt Docs"));
  ASSERT_TRUE(waitForSearchText("Qt Docs")) << log();
  settle();
  keys({QStringLiteral("Tab")});
  type(QStringLiteral("QWidget"));
  settle();
  keys({QStringLiteral("ctrl+b")});
  settle();
  saveScreen(QStringLiteral("keys-link-panel.png"));
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return opened(QStringLiteral("https://doc.qt.io/search?q=QWidget")); },
                                     std::chrono::seconds(30)))
      << "launched " << apps.launched().join(", ").toStdString() << "\n" << log();
  EXPECT_TRUE(waitForHidden()) << log();
}

} // namespace

namespace {

// "Remove entry" (Ctrl+X) in the clipboard history asks first, where it removed at once: the
// question opens on "Cancel", so Return keeps the entry and the history stays open; Right and
// Return confirm, and only then is the entry gone.
TEST_F(LauncherKeys, RemovingAClipboardEntryAsksFirstAndRemovesOnlyOnceConfirmed) {
  writeFile(settings, R"({"encrypt_sensitive_data":false})");
  ASSERT_NO_FATAL_FAILURE(startShown());
  ASSERT_TRUE(server->waitForLog("Clipboard server windows started successfully.")) << log();
  ASSERT_NO_FATAL_FAILURE(copyTwiceAndOpenTheHistory());
  const std::string history = navigationTitle().value_or("");
  settle();

  // Each key below answers with a change on the screen (the question opens, its choice moves, it
  // closes), waited for before the next key, so a busy machine cannot take a key meant for the
  // question before it shows.
  QImage before = xvfb.screen();
  keys({QStringLiteral("ctrl+x")});
  ASSERT_TRUE(xvfb.waitUntilChangedFrom(before)) << "no question\n" << log();
  saveScreen(QStringLiteral("keys-clipboard-remove-asked.png"));
  EXPECT_EQ(clipboardEntries(), 2) << "removed without asking\n" << log();
  before = xvfb.screen();
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(xvfb.waitUntilChangedFrom(before)) << "the question stayed\n" << log();
  // The question has closed: the search field takes the keyboard again.
  type(QStringLiteral("c"));
  ASSERT_TRUE(waitForSearchText("c")) << log();
  EXPECT_EQ(clipboardEntries(), 2) << "Return on the question's default removed\n" << log();
  EXPECT_EQ(navigationTitle(), history) << "Return reached the entry instead of the question";
  keys({QStringLiteral("BackSpace")});
  ASSERT_TRUE(waitForSearchText("")) << log();
  settle();

  before = xvfb.screen();
  keys({QStringLiteral("ctrl+x")});
  ASSERT_TRUE(xvfb.waitUntilChangedFrom(before)) << "no question\n" << log();
  before = xvfb.screen();
  keys({QStringLiteral("Right")});
  ASSERT_TRUE(xvfb.waitUntilChangedFrom(before)) << "Right did not reach the question\n" << log();
  saveScreen(QStringLiteral("keys-clipboard-remove-confirm.png"));
  keys({QStringLiteral("Return")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return clipboardEntries() == 1; }, std::chrono::seconds(30))) << log();
  EXPECT_EQ(navigationTitle(), history);
  EXPECT_TRUE(described() && described()->open) << log();
}

} // namespace
