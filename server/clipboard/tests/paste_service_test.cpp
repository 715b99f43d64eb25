// The paste service over a real clipboard service with a loopback clipboard server (which
// confirms writes or keeps quiet) and the test desktop's window manager. The timers are read and
// fired by the tests, never waited for.
#include "server/clipboard/paste_service.h"

#include "server/clipboard/clipboard_service.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/log_capture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::LogCapture;

// Records every keystroke with the window and application it was given.
class RecordingPasteBackend final : public AbstractPasteService {
public:
  // Keeps ids instead of the pointers paste() was given, so the entries can be read after the
  // window or application is gone.
  struct Paste {
    QString windowId; // empty: no window
    QString appId;    // empty: no application
    QString clipboardText;
  };

  // server points to the fixture's own pointer, which is read at each paste. It may therefore
  // still be null when the backend is built.
  RecordingPasteBackend(bool supports, std::vector<Paste> *pastes, testsupport::LoopbackClipboardServer **server)
      : m_supports(supports), m_pastes(pastes), m_server(server) {}

  bool supportsPaste() const override { return m_supports; }
  bool paste(const AbstractWindowManager::AbstractWindow *window, const AbstractApplication *application) override {
    // Without a server of the test's own the write went to the system clipboard.
    QString text = QGuiApplication::clipboard()->text();
    // The newest write is what a real application would receive at this moment, so a paste sent
    // before its write shows up as an empty or older text.
    if (*m_server)
      text = (*m_server)->written.empty() ? QString() : (*m_server)->written.back().text;
    m_pastes->push_back({window ? window->id() : QString(), application ? application->id() : QString(), text});
    return false; // not looked at
  }

private:
  bool m_supports;
  std::vector<Paste> *m_pastes;
  testsupport::LoopbackClipboardServer **m_server;
};

// The service's own info lines; the clipboard service logs beside it.
std::vector<std::string> pasteLines(const LogCapture &log) {
  // Filters by the start of the text, so that tests can count paste lines exactly.
  std::vector<std::string> lines;
  for (const std::string &text : log.texts(QtInfoMsg))
    if (text.starts_with("Pasting"))
      lines.push_back(text);
  return lines;
}

// As the event loop would: a single-shot timer is no longer active when it times out.
void fire(const QTimer &timer) {
  // Firing a timer the service has not started fails the test, so each fire() also checks that the
  // service is in the expected wait. The assertion leaves just this helper; the calling test goes
  // on.
  ASSERT_TRUE(timer.isActive());
  // A repeating timer stays active, so the service itself has to stop its focus poll.
  if (timer.isSingleShot())
    const_cast<QTimer &>(timer).stop();
  // Invoked by name because QTimer's timeout is a private signal that other code cannot emit. The
  // const_cast is needed as the service shows its timers as const.
  ASSERT_TRUE(QMetaObject::invokeMethod(const_cast<QTimer *>(&timer), "timeout"));
}

class PasteServiceTest : public testing::Test {
protected:
  // Builds the services from scratch and may be called several times in one test. It does not
  // clear pastes, which the tests that loop do themselves.
  void make(bool tracksFocus, bool supports = true, bool withServer = true) {
    // The order matters: the paste service was given references to the clipboard service and the
    // window manager, so it goes first. Both are gone before the desktop is replaced and before
    // the same clipboard.db is opened again.
    paste.reset();
    clipboard.reset();
    desktop = std::make_unique<testsupport::TestDesktopServices>(tracksFocus);
    // An empty factory leaves the clipboard service without a server. The fixture's server pointer
    // then stays null, and the recording backend reads the system clipboard instead.
    ClipboardServerFactory servers = withServer ? testsupport::loopbackClipboardFactory(server) : ClipboardServerFactory{};
    clipboard = std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = std::filesystem::path(dir.path().toStdString()) / "clipboard.db",
                                  .databaseKey = std::nullopt,
                                  .editDirectory = {},
                                  .findApp = {},
                                  .frontmostApp = {}},
        servers);
    clipboard->setMonitoring(true);
    paste = std::make_unique<PasteService>(
        *clipboard, *desktop->windowManager,
        [this](const QString &windowClass) -> ApplicationPtr {
          if (windowClass == u"Notepad")
            return notepad;
          return nullptr;
        },
        std::make_unique<RecordingPasteBackend>(supports, &pastes, &server));
    // Reads ownFocus at each call, so a test can set it after make().
    paste->setFocusWindowSource([this] { return ownFocus; });
  }

  testsupport::TestWindowManager &backend() {
    // The cast holds because TestDesktopServices runs its window manager on the test provider.
    return *static_cast<testsupport::TestWindowManager *>(desktop->windowManager->provider());
  }
  void focus(const QString &id, const QString &title, const QString &wmClass) {
    backend().changeFocus(testsupport::makeWindow({.id = id, .title = title, .wmClass = wmClass}));
  }
  // The result tells whether the request was accepted, not whether a keystroke was sent; that
  // happens later, from the timers.
  bool pasteText(const QString &text, bool immediate = false) {
    return paste->pasteContent(ClipboardText{text}, {}, immediate);
  }
  // The user's own content, which a paste's restore puts back.
  void userCopied() {
    emit server->selectionAdded(ClipboardSelection{{{QStringLiteral("text/plain"), "own"}}, std::nullopt, false});
  }

  QTemporaryDir dir;
  // The members are destroyed in reverse order: paste, then clipboard, then desktop, the same
  // order make() keeps.
  std::unique_ptr<testsupport::TestDesktopServices> desktop;
  // Not owned here; set through the loopback factory and null until a server is made.
  testsupport::LoopbackClipboardServer *server = nullptr;
  std::unique_ptr<ClipboardService> clipboard;
  std::unique_ptr<PasteService> paste;
  std::vector<RecordingPasteBackend::Paste> pastes;
  QWindow *ownFocus = nullptr;
  ApplicationPtr notepad = std::make_shared<testsupport::TestApplication>("notepad", "Notepad");
};

// Follows one paste through its stages: write, confirmation, a focus poll every 5 ms, a 30 ms
// pause, the keystroke, and the 800 ms wait before the clipboard is restored.
TEST_F(PasteServiceTest, AConfirmedWriteWaitsForTheFocusToMove) {
  make(true);
  userCopied();
  // With an own window in front there is no target yet, so the polls have something to wait for.
  backend().changeFocus(testsupport::makeOwnWindow("own"));
  LogCapture log;
  ASSERT_TRUE(pasteText("hello"));
  // The loopback server confirmed during the write.
  EXPECT_FALSE(paste->confirmationTimer().isActive());
  ASSERT_TRUE(paste->focusPollTimer().isActive());
  EXPECT_EQ(paste->focusPollTimer().interval(), 5);
  EXPECT_FALSE(paste->focusPollTimer().isSingleShot());

  fire(paste->focusPollTimer());
  fire(paste->focusPollTimer());
  EXPECT_EQ(paste->pollCount(), 2);
  // The change alone sends nothing: the poll timer is still running, as the next fire() requires,
  // and it is the poll that notices the new window.
  focus("7", "Notes.txt", "Notepad");
  fire(paste->focusPollTimer());
  EXPECT_FALSE(paste->focusPollTimer().isActive());
  EXPECT_EQ(paste->keystrokeTimer().interval(), 30);
  EXPECT_TRUE(pastes.empty());

  fire(paste->keystrokeTimer());
  ASSERT_EQ(pastes.size(), 1u);
  EXPECT_EQ(pastes[0].windowId, "7");
  EXPECT_EQ(pastes[0].appId, "notepad");
  EXPECT_EQ(pastes[0].clipboardText, "hello");
  ASSERT_EQ(pasteLines(log).size(), 1u);
  // The elapsed time between the two checked ends of the line varies from run to run, so the line
  // is not compared whole.
  EXPECT_TRUE(pasteLines(log)[0].starts_with("Pasting to \"Notes.txt\" (class=\"Notepad\",app=\"notepad\") "))
      << pasteLines(log)[0];
  EXPECT_TRUE(pasteLines(log)[0].ends_with(" ms after request"));
  EXPECT_TRUE(clipboard->restoreTimer().isActive());
  EXPECT_EQ(clipboard->restoreTimer().interval(), 800);

  // Done: a late poll or confirmation pastes nothing more.
  emit server->selectionWritten();
  // A confirmation that arrives after the paste has to find no request waiting, otherwise the same
  // text would be pasted twice.
  EXPECT_FALSE(paste->keystrokeTimer().isActive());
  EXPECT_EQ(pastes.size(), 1u);
}

TEST_F(PasteServiceTest, WithoutAClipboardServerThePasteFollowsTheWrite) {
  // No focus tracking, paste supported, no server. Nothing could confirm the write, so the
  // confirmation wait is skipped.
  make(false, true, false);
  ASSERT_FALSE(clipboard->isServerAvailable());
  ASSERT_TRUE(pasteText("plain"));
  EXPECT_FALSE(paste->confirmationTimer().isActive());
  // Focus cannot be tracked: a fixed wait instead.
  EXPECT_TRUE(paste->keystrokeTimer().isActive());
  EXPECT_EQ(paste->keystrokeTimer().interval(), 150);
  // The focus changes during the wait, and the paste below still goes to window 9: the target is
  // read when the keystroke is sent, not when the paste is requested.
  focus("9", "Mail", "Outlook");
  LogCapture log;
  fire(paste->keystrokeTimer());
  ASSERT_EQ(pastes.size(), 1u);
  EXPECT_EQ(pastes[0].clipboardText, "plain");
  EXPECT_EQ(pastes[0].windowId, "9");
  EXPECT_EQ(pastes[0].appId, "");
  ASSERT_EQ(pasteLines(log).size(), 1u);
  EXPECT_TRUE(pasteLines(log)[0].starts_with("Pasting to \"Mail\" (class=\"Outlook\",app=\"<none>\") "))
      << pasteLines(log)[0];
}

TEST_F(PasteServiceTest, AnUnconfirmedWritePastesAfterTheTimeOutAndALateConfirmationIsIgnored) {
  make(false);
  // Set after make(), which creates the server; from here the write succeeds but no confirmation
  // follows.
  server->reportsWrites = false;
  ASSERT_TRUE(pasteText("slow"));
  ASSERT_TRUE(paste->confirmationTimer().isActive());
  EXPECT_EQ(paste->confirmationTimer().interval(), 400);
  EXPECT_TRUE(paste->confirmationTimer().isSingleShot());
  EXPECT_FALSE(paste->keystrokeTimer().isActive());

  LogCapture log;
  fire(paste->confirmationTimer());
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"Paste: clipboard write was not confirmed in time, pasting anyway"});
  EXPECT_EQ(paste->keystrokeTimer().interval(), 150);
  fire(paste->keystrokeTimer());
  EXPECT_EQ(pastes.size(), 1u);

  // The request was already finished by the time-out, so this must not start a second keystroke.
  emit server->selectionWritten();
  EXPECT_FALSE(paste->keystrokeTimer().isActive());
  EXPECT_FALSE(paste->focusPollTimer().isActive());
  EXPECT_EQ(pastes.size(), 1u);
}

TEST_F(PasteServiceTest, AnImmediatePasteWhileTheOwnWindowHasTheFocusGoesToNoWindow) {
  make(true);
  server->reportsWrites = false;
  QWindow own;
  ownFocus = &own;
  // The window manager names window 7 while the application's own window has the focus. The own
  // window decides, so the backend gets neither window nor application.
  focus("7", "Notes.txt", "Notepad");
  ASSERT_TRUE(pasteText("spoken", true));
  // Even an immediate paste waits for the write to be confirmed; what it leaves out is the wait
  // for the focus.
  EXPECT_FALSE(paste->keystrokeTimer().isActive());
  emit server->selectionWritten();
  EXPECT_FALSE(paste->focusPollTimer().isActive());
  // The short pause applies because focus can be tracked; 150 ms is for desktops where it cannot.
  EXPECT_EQ(paste->keystrokeTimer().interval(), 30);
  LogCapture log;
  fire(paste->keystrokeTimer());
  ASSERT_EQ(pastes.size(), 1u);
  EXPECT_EQ(pastes[0].windowId, "");
  EXPECT_EQ(pastes[0].appId, "");
  ASSERT_EQ(pasteLines(log).size(), 1u);
  EXPECT_TRUE(pasteLines(log)[0].starts_with("Pasting to unknown window ")) << pasteLines(log)[0];
  EXPECT_TRUE(pasteLines(log)[0].ends_with(" ms after request"));
}

TEST_F(PasteServiceTest, FocusThatNeverLeavesTheOwnWindowDropsThePasteAfterAThousandPolls) {
  make(true);
  backend().changeFocus(testsupport::makeOwnWindow("own"));
  ASSERT_TRUE(pasteText("kept"));
  LogCapture log;
  // Fires 999 times without a warning; the poll after the loop is the thousandth and gives up. At
  // 5 ms each that is about five seconds.
  for (int poll = 1; poll < 1000; ++poll)
    fire(paste->focusPollTimer());
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
  fire(paste->focusPollTimer());
  EXPECT_FALSE(paste->focusPollTimer().isActive());
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"Paste: timed out waiting for focus transfer, dropping paste"});
  EXPECT_FALSE(paste->keystrokeTimer().isActive());
  EXPECT_TRUE(pastes.empty());
  // The content stays on the clipboard.
  EXPECT_EQ(server->written.back().text, "kept");
}

// The restore after a paste writes back what the person had, whether the paste's content was
// concealed or recorded (and so reported back by the server like a copy of the person's own);
// after a dropped paste the next copy of the person's is the one kept.
TEST_F(PasteServiceTest, TheRestoreWritesBackWhatThePersonHadWhateverThePastedContent) {
  for (const bool concealed : {false, true}) {
    SCOPED_TRACE(concealed ? "concealed" : "recorded");
    // New services for each pass, so that nothing held back by the first can make the second
    // succeed.
    make(true);
    userCopied();
    focus("7", "Notes.txt", "Notepad");
    ClipboardCopyOptions options;
    options.concealed = concealed;
    ASSERT_TRUE(paste->pasteContent(ClipboardText{QStringLiteral("pasted")}, options, false));
    if (concealed)
      emit server->selectionWritten(); // kept out of the history, the write is confirmed apart
    fire(paste->focusPollTimer());
    fire(paste->keystrokeTimer());
    ASSERT_EQ(pastes.size(), 1u);
    EXPECT_EQ(pastes.back().clipboardText, "pasted");
    fire(clipboard->restoreTimer());
    EXPECT_EQ(server->written.back().text, "own");
    // The restore is marked transient, which tells it apart from an ordinary copy.
    EXPECT_TRUE(server->written.back().options.transient);
    // make() leaves the list alone, and the next pass expects exactly one entry.
    pastes.clear();
  }

  // A paste dropped for want of focus holds nothing back: the person's next copy is restored.
  make(true);
  backend().changeFocus(testsupport::makeOwnWindow("own"));
  ASSERT_TRUE(pasteText("dropped"));
  for (int poll = 0; poll < 1000; ++poll)
    fire(paste->focusPollTimer());
  emit server->selectionAdded(ClipboardSelection{{{QStringLiteral("text/plain"), "newer"}}, std::nullopt, false});
  focus("7", "Notes.txt", "Notepad");
  ClipboardCopyOptions concealed;
  concealed.concealed = true;
  ASSERT_TRUE(paste->pasteContent(ClipboardText{QStringLiteral("again")}, concealed, false));
  // A concealed write needs its confirmation sent by hand, as in the loop above; without it the
  // focus poll would not be running for the next line.
  emit server->selectionWritten();
  fire(paste->focusPollTimer());
  fire(paste->keystrokeTimer());
  fire(clipboard->restoreTimer());
  EXPECT_EQ(server->written.back().text, "newer");
}

TEST_F(PasteServiceTest, AnOwnWindowMarkedAsPasteTargetReceivesThePaste) {
  make(true);
  QWindow own;
  // The property makes an own window count as a target, so a single poll is enough. Without it the
  // poll would go on waiting for another window.
  own.setProperty("orvantaPasteTarget", true);
  ownFocus = &own;
  ASSERT_TRUE(pasteText("into us"));
  fire(paste->focusPollTimer());
  fire(paste->keystrokeTimer());
  ASSERT_EQ(pastes.size(), 1u);
  EXPECT_EQ(pastes[0].windowId, "");
}

TEST_F(PasteServiceTest, ASecondRequestReplacesTheOneStillWaiting) {
  // The first request is caught in a different wait each time: in the focus poll when focus is
  // tracked, in the 150 ms keystroke wait when it is not. Both have to be taken over by the
  // second.
  for (bool tracksFocus : {true, false}) {
    SCOPED_TRACE(tracksFocus);
    pastes.clear();
    make(tracksFocus);
    backend().changeFocus(testsupport::makeOwnWindow("own"));
    ASSERT_TRUE(pasteText("first"));
    ASSERT_TRUE(pasteText("second"));
    focus("7", "Notes.txt", "Notepad");
    if (tracksFocus)
      fire(paste->focusPollTimer());
    fire(paste->keystrokeTimer());
    EXPECT_FALSE(paste->keystrokeTimer().isActive());
    EXPECT_FALSE(paste->focusPollTimer().isActive());
    // One entry, not two: the first request sends no keystroke of its own, and the text is that of
    // the later write.
    ASSERT_EQ(pastes.size(), 1u);
    EXPECT_EQ(pastes[0].clipboardText, "second");
  }
}

TEST_F(PasteServiceTest, WithoutPasteSupportNothingIsWritten) {
  // Focus tracking on, paste support off.
  make(true, false);
  EXPECT_FALSE(paste->supportsPaste());
  LogCapture log;
  EXPECT_FALSE(pasteText("never"));
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"pasteContent called but the current platform cannot paste, ignoring..."});
  // Support is checked before the write, so a request that cannot be carried out leaves the
  // person's clipboard as it was.
  EXPECT_TRUE(server->written.empty());
  EXPECT_FALSE(paste->focusPollTimer().isActive() || paste->confirmationTimer().isActive() ||
               paste->keystrokeTimer().isActive());
}

TEST_F(PasteServiceTest, ARefusedWriteIsNoPaste) {
  make(true);
  // The server turns the write down, which pasteContent reports through its result. No timer may
  // start, as a keystroke now would paste whatever the clipboard held before.
  server->refuse = true;
  LogCapture log;
  EXPECT_FALSE(pasteText("refused"));
  EXPECT_FALSE(paste->confirmationTimer().isActive());
  EXPECT_FALSE(paste->focusPollTimer().isActive());
  // A confirmation with no request waiting has to be ignored.
  emit server->selectionWritten();
  EXPECT_FALSE(paste->keystrokeTimer().isActive());
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
  EXPECT_TRUE(pastes.empty());
}

} // namespace
