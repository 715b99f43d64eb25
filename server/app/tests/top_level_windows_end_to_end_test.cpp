// The server's windows beside the launcher as a person meets them on a laptop's 1366×768 screen,
// end to end: the built server on an Xvfb of the test's own, real keys through xdotool, outcomes
// read in the profile's settings file, the questions a local AI provider receives and pictures of
// the screen (artefacts/e2e/windows_*.png). The windows are used from the keyboard alone, but for
// the chat sidebar's cog, which is clicked. A file dialog over one of them is seen and has the keys.
// A chat whose conversations cannot be stored is asked all the same, and stored once they can.
#include "tests/support/full_disk.h"
#include "tests/support/local_http_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/xdotool.h"
#include "tests/support/xvfb_server.h"

#include "server/core/database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <format>
#include <optional>

using testsupport::ServerProcess;
using testsupport::TempProfile;
using testsupport::XdoTool;
using testsupport::XvfbServer;

using testsupport::writeFile;
using testsupport::readFile;

namespace {

const QString kLauncherTitle = QStringLiteral("Orvanta Launcher");
const QString kSettingsTitle = QStringLiteral("Orvanta Settings");
const QString kChatTitle = QStringLiteral("AI Chat — Orvanta");
constexpr QSize kLaptopScreen(1366, 768);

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

  // Two of three points across the window's middle show something other than the black of the
  // empty screen: a window centred on the screen has the pointer, drawn black and white, over one.
  // Its place is read each time, as the window moves to the launcher's screen once it shows.
  bool waitForDrawn(const QString &window) {
    return testsupport::waitUntil(
        [&] {
          const QRect frame = geometry(window);
          if (!frame.isValid())
            return false;
          const QImage screen = xvfb.screen();
          int drawn = 0;
          for (const int quarter : {1, 2, 3})
            drawn += screen.pixelColor(frame.x() + frame.width() * quarter / 4, frame.center().y()) != QColor(Qt::black);
          return drawn >= 2;
        },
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
// Return records a new one, the recorded key ends the recording and gives the keyboard back to the
// page, so the next Tab is no key recorded and Escape closes the window.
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

  saveScreen(QStringLiteral("windows_hotkey_recorded.png"));
  keys({QStringLiteral("Tab")});
  xvfb.waitUntilStill();
  EXPECT_EQ(storedValue(settings, QStringLiteral("global_shortcuts.toggle")), QJsonValue(QStringLiteral("control+alt+K")))
      << "the Tab after the recorded key was recorded too\n"
      << stored();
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
  // The recorded key ended the recording: the keyboard is back on the shortcut field.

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

// The AI chat window on the laptop's screen: it opens inside the screen, a model chosen from the
// composer's menu with Return leaves the keyboard in the composer (what is typed next is sent to
// that model), and the settings window its sidebar's cog brings to the AI page takes Escape at
// once, also when the page it replaced had the keyboard.
TEST_F(TopLevelWindows, TheChatWindowFitsTheScreenAndKeepsTheKeyboardAfterAModelIsChosen) {
  testsupport::LocalHttpServer lab;
  ASSERT_TRUE(lab.listening());
  lab.setResponse("/v1/models",
                  {200, R"({"object":"list","data":[{"id":"tiny"},{"id":"zebra"}]})", "application/json"});
  lab.setResponse("/v1/chat/completions",
                  {200,
                   "data: {\"choices\":[{\"delta\":{\"content\":\"Hello!\"}}]}\n\n"
                   "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n",
                   "text/event-stream"});
  writeFile(settings, R"({"providers":{"ai":{"preferences":{"providers":{"lab":{)"
                      R"("type":"openai-compatible","fields":{"url":")" +
                          lab.baseUrl().toString().toUtf8() + R"(/v1"}}}}}}})");
  ASSERT_NO_FATAL_FAILURE(startShown());
  // The settings window is already open, the keyboard on a control of its General page, which the
  // cog later replaces with the AI page.
  const QString settingsWindow = openSettingsFromLauncher();
  ASSERT_FALSE(settingsWindow.isEmpty());
  keys({QStringLiteral("Tab")});
  settle();
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("open")},
                                    testsupport::keyringEnvironment(profile))
                .exitCode,
            0);
  ASSERT_TRUE(waitForFocus(waitForWindow(kLauncherTitle))) << log();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        const auto models =
            testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ai"), QStringLiteral("models")},
                                    testsupport::keyringEnvironment(profile));
        return models.standardOutput.contains("lab:zebra");
      },
      std::chrono::seconds(60)))
      << log();

  type(QStringLiteral("AI Chat"));
  settle();
  keys({QStringLiteral("Return")});
  const QString chat = waitForWindow(kChatTitle);
  ASSERT_FALSE(chat.isEmpty()) << log();
  ASSERT_TRUE(waitForFocus(chat)) << log();
  ASSERT_TRUE(waitForDrawn(chat)) << log();
  saveScreen(QStringLiteral("windows_chat_opened.png"));
  const QRect frame = geometry(chat);
  EXPECT_TRUE(QRect(QPoint(0, 0), kLaptopScreen).contains(frame))
      << "the chat window reaches past the screen: " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
      << frame.height();
  EXPECT_EQ(frame.x(), (kLaptopScreen.width() - frame.width()) / 2) << "centred on the launcher's screen";

  // Tab past the attach button to the menu, Return opens it, the model by its name, Return; then
  // a question typed at once.
  keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
  settle();
  saveScreen(QStringLiteral("windows_chat_model_focused.png"));
  keys({QStringLiteral("Return")});
  settle();
  type(QStringLiteral("zebra"));
  settle();
  saveScreen(QStringLiteral("windows_chat_model_menu.png"));
  keys({QStringLiteral("Return")});
  settle();
  type(QStringLiteral("hi there"));
  settle();
  saveScreen(QStringLiteral("windows_chat_model_chosen.png"));
  keys({QStringLiteral("Return")});
  // The body of the first question to the provider that holds `text`, once it came.
  const auto asked = [&](const QByteArray &text) {
    QByteArray body;
    testsupport::waitUntil(
        [&] {
          for (const testsupport::ReceivedRequest &request : lab.received())
            if (request.target == "/v1/chat/completions" && request.body.contains(text))
              return !(body = request.body).isEmpty();
          return false;
        },
        std::chrono::seconds(30));
    return body;
  };
  const QByteArray first = asked("hi there");
  ASSERT_FALSE(first.isEmpty()) << "nothing was sent: the keys after the menu went nowhere\n" << log();
  EXPECT_EQ(QJsonDocument::fromJson(first).object().value("model").toString(), QStringLiteral("zebra"))
      << first.toStdString();

  // Once answered, the composer sits in the dock below the answer: the menu from its key there,
  // opened on the current model, and the one above it with the arrow key.
  ASSERT_TRUE(xvfb.waitUntilStill());
  keys({QStringLiteral("ctrl+p")});
  settle();
  keys({QStringLiteral("Up")});
  settle();
  keys({QStringLiteral("Return")});
  settle();
  type(QStringLiteral("and again"));
  keys({QStringLiteral("Return")});
  const QByteArray second = asked("and again");
  ASSERT_FALSE(second.isEmpty()) << "the keys after the menu went nowhere\n" << log();
  EXPECT_EQ(QJsonDocument::fromJson(second).object().value("model").toString(), QStringLiteral("tiny"))
      << second.toStdString();

  // The attach button's file dialog, Tab and Return from the composer: over the chat, with the
  // keyboard, which no window manager hands it here, and seen on the screen where it stands, its
  // pixels its own (artefacts/e2e/windows_chat_attach_dialog.png); Escape closes it.
  ASSERT_TRUE(xvfb.waitUntilStill());
  const QImage beforeDialog = xvfb.screen();
  keys({QStringLiteral("Tab"), QStringLiteral("Return")});
  QString dialog;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return !(dialog = xdo.visibleWindows(QStringLiteral("Select files")).value(0)).isEmpty(); },
      std::chrono::seconds(30)))
      << log();
  EXPECT_EQ(xdo.transientFor(dialog), chat);
  EXPECT_TRUE(testsupport::waitUntil([&] { return xdo.focusedWindow() == dialog; }, std::chrono::seconds(30)))
      << "the dialog has no keyboard: " << xdo.focusedWindow().toStdString();
  const std::optional<QRect> dialogFrame = xdo.geometry(dialog);
  ASSERT_TRUE(dialogFrame.has_value());
  const auto seen = [&] { return testsupport::XvfbServer::drawnOver(beforeDialog, xvfb.screen(), *dialogFrame); };
  EXPECT_TRUE(testsupport::waitUntil(seen, std::chrono::seconds(30))) << "the screen does not show the dialog";
  saveScreen(QStringLiteral("windows_chat_attach_dialog.png"));
  keys({QStringLiteral("Escape")});
  EXPECT_TRUE(testsupport::waitUntil([&] { return xdo.visibleWindows(QStringLiteral("Select files")).isEmpty(); },
                                     std::chrono::seconds(30)));
  saveScreen(QStringLiteral("windows_chat_attach_dialog_closed.png"));
  EXPECT_TRUE(waitForFocus(chat)) << log();

  // Sixteen mebibytes of words pasted into the composer, as a person pastes what they copied in
  // another program: refused and said on its problem line while the server answers, and what is
  // typed after goes to the model alone.
  ASSERT_TRUE(xvfb.waitUntilStill());
  QByteArray pasted;
  pasted.reserve(16 * 1024 * 1024 + 80);
  for (int line = 0; pasted.size() < 16 * 1024 * 1024; ++line)
    pasted += "Line " + QByteArray::number(line) + " of the pasted text, with words to wrap and more words\n";
  const QString source = profile.root() + "/pasted.txt";
  writeFile(source, pasted);
  QProcess helper;
  helper.setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
  helper.start(testsupport::programPath(QStringLiteral("orvanta-test-set-clipboard")), {"--file", source, "120"});
  ASSERT_TRUE(helper.waitForReadyRead(30000)) << helper.readAllStandardError().toStdString();
  const auto ping = [&] {
    return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ping")},
                                   testsupport::keyringEnvironment(profile))
               .exitCode == 0;
  };
  const QImage before = xvfb.screen();
  keys({QStringLiteral("ctrl+v")});
  // Until the screen has shown the refusal and held still, every ping in between is answered.
  bool answered = true;
  QImage shown = before;
  QElapsedTimer still;
  still.start();
  testsupport::waitUntil([&] {
    answered = ping();
    const QImage now = xvfb.screen();
    if (now != shown) {
      shown = now;
      still.restart();
    }
    return !answered || (shown != before && still.elapsed() >= 300);
  }, std::chrono::seconds(60));
  EXPECT_TRUE(answered) << "the endpoint stopped answering\n" << log();
  saveScreen(QStringLiteral("windows_chat_paste_refused.png"));
  type(QStringLiteral("after the paste"));
  keys({QStringLiteral("Return")});
  const QByteArray third = asked("after the paste");
  ASSERT_FALSE(third.isEmpty()) << "the composer took no keys after the paste\n" << log();
  EXPECT_LT(third.size(), 64 * 1024) << "the paste went to the model";
  EXPECT_FALSE(third.contains("of the pasted text")) << "the paste went to the model";
  helper.kill();
  helper.waitForFinished();

  // An answer that comes fast: 200,000 chunks of 64 characters, 12.8 MB, from the provider at
  // once. While it streams in and is shown, every ping is answered, and all of it is shown.
  QByteArray fast;
  fast.reserve(200'000 * 110);
  for (int i = 0; i < 200'000; ++i) {
    QByteArray chunk = "Words of the answer " + QByteArray::number(i).rightJustified(6, '0') + " stream in";
    chunk += i % 16 == 15 ? QByteArray(".\\n\\n") : QByteArray(", on ");
    fast += R"(data: {"choices":[{"delta":{"content":")" + chunk.leftJustified(64, 'w', true) + "\"}}]}\n\n";
  }
  // Its usage, which the server logs, marks the end of what the provider sent.
  fast += "data: {\"choices\":[{\"delta\":{\"content\":\"The very end.\"},\"finish_reason\":\"stop\"}],"
          "\"usage\":{\"prompt_tokens\":7,\"completion_tokens\":4242}}\n\n"
          "data: [DONE]\n\n";
  lab.setResponse("/v1/chat/completions", {200, fast, "text/event-stream"});
  ASSERT_TRUE(xvfb.waitUntilStill());
  type(QStringLiteral("a long one, fast"));
  keys({QStringLiteral("Return")});
  ASSERT_FALSE(asked("a long one, fast").isEmpty()) << log();
  qint64 longestPing = 0;
  int pings = 0;
  int slowPings = 0;
  QElapsedTimer streaming;
  streaming.start();
  qint64 lastSlow = 0;
  const auto timedPing = [&] {
    QElapsedTimer timer;
    timer.start();
    const bool ok = ping();
    longestPing = std::max(longestPing, timer.elapsed());
    ++pings;
    if (timer.elapsed() >= 100) {
      ++slowPings;
      lastSlow = streaming.elapsed();
    }
    return ok;
  };
  // Until all of it came and the transcript holds still, every ping is answered. The composer
  // below it, whose caret blinks, is left out.
  const QRect answerFrame = geometry(chat);
  const QRect transcript(answerFrame.topLeft(), QSize(answerFrame.width(), answerFrame.height() - 160));
  answered = true;
  shown = xvfb.screen().copy(transcript);
  still.restart();
  testsupport::waitUntil([&] {
    answered = timedPing();
    const QImage now = xvfb.screen().copy(transcript);
    if (now != shown) {
      shown = now;
      still.restart();
    }
    return !answered || (still.elapsed() >= 500 && server->log().contains("output=4242"));
  }, std::chrono::seconds(120));
  EXPECT_TRUE(answered) << "the endpoint stopped answering\n" << log();
  RecordProperty("fast_answer_longest_ping_ms", int(longestPing));
  std::printf("fast answer: %d pings, %d of them 100 ms or more, the last of those %lld ms in, the longest %lld ms\n",
              pings, slowPings, static_cast<long long>(lastSlow), static_cast<long long>(longestPing));
  saveScreen(QStringLiteral("windows_chat_fast_answer.png"));

  // The cog at the foot of the sidebar.
  const QRect chatFrame = geometry(chat);
  ASSERT_TRUE(xdo.mouseMove(chatFrame.bottomLeft() + QPoint(26, -26)));
  ASSERT_TRUE(xdo.mouseDown());
  ASSERT_TRUE(xdo.mouseUp());
  ASSERT_EQ(waitForWindow(kSettingsTitle), settingsWindow) << log();
  ASSERT_TRUE(waitForFocus(settingsWindow)) << log();
  ASSERT_TRUE(waitForDrawn(settingsWindow)) << log();
  saveScreen(QStringLiteral("windows_chat_settings.png"));
  EXPECT_TRUE(QRect(QPoint(0, 0), kLaptopScreen).contains(geometry(settingsWindow)));
  keys({QStringLiteral("Escape")});
  EXPECT_TRUE(waitForGone(kSettingsTitle)) << log();
}

// A regular file where the conversations' folder should be, as a person met it: the chat opens
// and says that it cannot read them where the conversations would be listed, a question is asked
// and answered, its turn is marked "Not saved" with the system's word why, and once the folder is
// back the turn is stored by itself, without a restart (read from the file while the server runs,
// unkeyed for the test), the sidebar lists it and the mark goes (artefacts/e2e/windows_chat_*.png).
TEST_F(TopLevelWindows, AChatTurnAskedWhileTheConversationsCannotBeStoredIsMarkedAndStoredOnceTheyCan) {
  testsupport::LocalHttpServer lab;
  ASSERT_TRUE(lab.listening());
  lab.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"tiny"}]})", "application/json"});
  lab.setResponse("/v1/chat/completions",
                  {200,
                   "data: {\"choices\":[{\"delta\":{\"content\":\"Noted, the blue door.\"}}]}\n\n"
                   "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n",
                   "text/event-stream"});
  writeFile(settings, R"({"encrypt_sensitive_data":false,"providers":{"ai":{"preferences":{"providers":{"lab":{)"
                      R"("type":"openai-compatible","fields":{"url":")" +
                          lab.baseUrl().toString().toUtf8() + R"(/v1"}}}}}}})");
  const std::filesystem::path data = std::filesystem::path(profile.localAppData().toStdString()) / "orvanta" / "data";
  const std::filesystem::path folder = data / "conversations";
  writeFile(folder, "not a folder");

  ASSERT_NO_FATAL_FAILURE(startShown());
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ai"), QStringLiteral("models")},
                                       testsupport::keyringEnvironment(profile))
            .standardOutput.contains("lab:tiny");
      },
      std::chrono::seconds(60)))
      << log();
  type(QStringLiteral("AI Chat"));
  settle();
  keys({QStringLiteral("Return")});
  const QString chat = waitForWindow(kChatTitle);
  ASSERT_FALSE(chat.isEmpty()) << log();
  ASSERT_TRUE(waitForFocus(chat)) << log();
  ASSERT_TRUE(waitForDrawn(chat)) << log();
  saveScreen(QStringLiteral("windows_chat_conversations_unavailable.png"));

  // The model from the composer's menu, past the attach button, then the question.
  keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
  settle();
  keys({QStringLiteral("Return")});
  settle();
  type(QStringLiteral("tiny"));
  settle();
  keys({QStringLiteral("Return")});
  settle();
  type(QStringLiteral("remember the blue door"));
  keys({QStringLiteral("Return")});
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        return std::ranges::any_of(lab.received(), [](const testsupport::ReceivedRequest &request) {
          return request.target == "/v1/chat/completions" && request.body.contains("remember the blue door");
        });
      },
      std::chrono::seconds(30)))
      << log();
  ASSERT_TRUE(server->waitForLog("Conversation storage: could not save your chat to")) << log();
  EXPECT_TRUE(server->log().contains("conversations.db: Not a directory. The turns marked \"Not saved\"")) << log();
  saveScreen(QStringLiteral("windows_chat_turn_not_saved.png"));

  // The folder back: the turn lands while the server runs.
  std::filesystem::remove(folder);
  std::filesystem::create_directory(folder);
  const auto storedQueries = [&] {
    std::vector<std::string> queries;
    auto connection = db::openChecked(folder / "conversations.db", std::nullopt);
    if (!connection)
      return queries;
    const db::Statement select = db::prepare(connection->get(), "SELECT query FROM turn");
    while (select && sqlite3_step(select.get()) == SQLITE_ROW)
      queries.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 0)));
    return queries;
  };
  EXPECT_TRUE(testsupport::waitUntil(
      [&] { return storedQueries() == std::vector<std::string>{"remember the blue door"}; },
      std::chrono::seconds(60)))
      << log();
  ASSERT_TRUE(server->waitForLog("Conversation storage: opened")) << log();
  saveScreen(QStringLiteral("windows_chat_turn_saved.png"));
  EXPECT_TRUE(server->running());
  EXPECT_FALSE(server->log().contains("invalid nullptr parameter")) << log();
  EXPECT_EQ(server->log().count("Conversation storage: could not open"), 1) << "once for its one reason\n" << log();
}

// As a person met it: the data folder a small tmpfs, one turn stored, the disk then filled to the
// last byte; four times `orvanta cmd launch ai:chat`, which opens the same conversation again, a
// question, its answer and Escape; then the chat once more with three follow-ups. Every turn is
// marked "Not saved" in the stores' words (artefacts/e2e/windows_chat_kept_on_full_disk.png), and
// once there is room every one of them is stored, in the order asked, while the server runs.
TEST_F(TopLevelWindows, ChatTurnsAskedWhileTheDiskIsFullAreAllStoredThroughChatsOpenedAgain) {
  testsupport::LocalHttpServer lab;
  ASSERT_TRUE(lab.listening());
  lab.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"tiny"}]})", "application/json"});
  lab.setResponse("/v1/chat/completions",
                  {200,
                   "data: {\"choices\":[{\"delta\":{\"content\":\"Noted.\"}}]}\n\n"
                   "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n",
                   "text/event-stream"});
  writeFile(settings, R"({"encrypt_sensitive_data":false,"providers":{"ai":{"preferences":{"providers":{"lab":{)"
                      R"("type":"openai-compatible","fields":{"url":")" +
                          lab.baseUrl().toString().toUtf8() + R"(/v1"}}}}}}})");
  // The lab's answer names the conversation too.
  const QString kTitledChat = QStringLiteral("Noted. — Orvanta");
  const std::filesystem::path data = std::filesystem::path(profile.localAppData().toStdString()) / "orvanta" / "data";
  testsupport::FullDisk disk(data, 48 << 20);
  ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
  const std::filesystem::path database = data / "conversations" / "conversations.db";
  const auto storedQueries = [&] {
    std::vector<std::string> queries;
    auto connection = db::openChecked(database, std::nullopt);
    if (!connection)
      return queries;
    // All of one conversation, the one the launch opens again.
    const db::Statement select = db::prepare(
        connection->get(), "SELECT query FROM turn WHERE (SELECT COUNT(DISTINCT conversation_id) FROM turn) = 1 "
                           "ORDER BY position");
    while (select && sqlite3_step(select.get()) == SQLITE_ROW)
      queries.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 0)));
    return queries;
  };
  const auto asked = [&](const QString &question) {
    return testsupport::waitUntil(
        [&] {
          return std::ranges::any_of(lab.received(), [&](const testsupport::ReceivedRequest &request) {
            return request.target == "/v1/chat/completions" && request.body.contains(question.toUtf8());
          });
        },
        std::chrono::seconds(30));
  };
  // The chat as `orvanta cmd launch ai:chat` opens it, with the keyboard.
  const auto launchChat = [&] {
    const auto launched = testsupport::runProgram(QStringLiteral("orvanta"),
                                                  {QStringLiteral("cmd"), QStringLiteral("launch"), QStringLiteral("ai:chat")},
                                                  testsupport::keyringEnvironment(profile));
    EXPECT_EQ(launched.exitCode, 0) << launched.standardError.toStdString();
    // Titled as a new chat until the conversation it opens again is read, then by its title.
    QString chat;
    testsupport::waitUntil(
        [&] {
          const QStringList windows = xdo.visibleWindows(kChatTitle) + xdo.visibleWindows(kTitledChat);
          chat = windows.size() == 1 ? windows.front() : QString();
          return !chat.isEmpty();
        },
        std::chrono::seconds(60));
    EXPECT_FALSE(chat.isEmpty()) << log();
    EXPECT_TRUE(!chat.isEmpty() && waitForFocus(chat) && waitForDrawn(chat)) << log();
    settle();
  };
  const auto ask = [&](const QString &question) {
    type(question);
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(asked(question)) << log();
    settle();
  };

  ASSERT_NO_FATAL_FAILURE(startShown());
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("ai"), QStringLiteral("models")},
                                       testsupport::keyringEnvironment(profile))
            .standardOutput.contains("lab:tiny");
      },
      std::chrono::seconds(60)))
      << log();
  launchChat();
  // The model from the composer's menu, past the attach button, then the first question.
  keys({QStringLiteral("Tab"), QStringLiteral("Tab")});
  settle();
  keys({QStringLiteral("Return")});
  settle();
  type(QStringLiteral("tiny"));
  settle();
  keys({QStringLiteral("Return")});
  settle();
  ASSERT_NO_FATAL_FAILURE(ask(QStringLiteral("the first question")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return storedQueries() == std::vector<std::string>{"the first question"}; },
                                     std::chrono::seconds(30)))
      << log();
  keys({QStringLiteral("Escape")});
  ASSERT_TRUE(waitForGone(kChatTitle) && waitForGone(kTitledChat)) << log();
  ASSERT_TRUE(disk.fill());

  std::vector<std::string> expected{"the first question"};
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NO_FATAL_FAILURE(launchChat());
    const QString question = QStringLiteral("question %1 between").arg(i);
    ASSERT_NO_FATAL_FAILURE(ask(question));
    expected.push_back(question.toStdString());
    keys({QStringLiteral("Escape")});
    ASSERT_TRUE(waitForGone(kChatTitle) && waitForGone(kTitledChat)) << log();
  }
  ASSERT_NO_FATAL_FAILURE(launchChat());
  for (int i = 1; i <= 3; ++i) {
    const QString question = QStringLiteral("follow-up %1").arg(i);
    ASSERT_NO_FATAL_FAILURE(ask(question));
    expected.push_back(question.toStdString());
  }
  ASSERT_TRUE(server->waitForLog("Conversation storage: could not save your chat to")) << log();
  EXPECT_TRUE(server->log().contains("Database or disk is full")) << log();
  saveScreen(QStringLiteral("windows_chat_kept_on_full_disk.png"));
  EXPECT_EQ(storedQueries(), std::vector<std::string>{"the first question"}) << "nothing more fits meanwhile";

  disk.makeRoom();
  EXPECT_TRUE(testsupport::waitUntil([&] { return storedQueries() == expected; }, std::chrono::seconds(90)))
      << testing::PrintToString(storedQueries()) << log();
  ASSERT_TRUE(server->waitForLog("Conversation storage: what was kept unsaved is saved")) << log();
  saveScreen(QStringLiteral("windows_chat_kept_saved.png"));
  EXPECT_TRUE(server->running());
}

} // namespace
