// Reading the selected text of another program on the simulated desktop: through UI Automation
// trees, a control answering WM_COPY, a program that only reacts to Control+C, and the ways it
// fails. The capture's polls are driven by the test, one poll interval each, and the foreground
// lend is read against the test's own clock.
#include "server/platform/windows/windows_selection_service.h"

#include "server/clipboard/clipboard_service.h"
#include "server/desktop/window_manager.h"
#include "server/launcher/launcher_window.h"
#include "server/platform/windows/synthetic_input.h"
#include "server/platform/windows/windows_clipboard_server.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/launcher/headless_launcher.h"

#include "win32/clipboard_owner.h"
#include "win32/input.h"
#include "win32/keyboard.h"
#include "win32/simulated_desktop.h"
#include "win32/ui_automation.h"
#include "win32/window_list.h"
#include "win32/window_messages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using Answer = QFuture<std::expected<QString, QString>>;
using win32sim::UiaElement;

// Made-up handles that are only compared and looked up. The edit control is a child of the target
// window and is where the keyboard focus sits by default.
const HWND kLauncher = reinterpret_cast<HWND>(0x1000);
const HWND kTarget = reinterpret_cast<HWND>(0x2000);
const HWND kTargetEdit = reinterpret_cast<HWND>(0x2001);
// Used as a process id for the windows and as a thread id for the keyboard focus.
constexpr DWORD kTargetProcess = 777; // its thread too

// Puts text on the clipboard as another program does, moving the sequence number.
void programCopies(const QString &text) {
  // The text is in place before the number moves, so whoever reacts to the new number reads the
  // new text.
  QGuiApplication::clipboard()->setText(text);
  win32sim::bumpClipboardSequence();
}

// The scene for one capture: the launcher is in front, the target is the window manager's active
// window, and the user's own text lies on the clipboard with monitoring on. The window class and
// the application name are separate parameters because a terminal may be known by either.
class SelectionBench {
public:
  explicit SelectionBench(const std::string &targetClass = "Notepad", const QString &wmClass = "notepad.exe") {
    // The simulated state belongs to the process, so it is wiped before the scene is built.
    // Anything a test adds, such as trees or reactions, has to be set after the bench exists.
    win32sim::SimulatedDesktop::instance().reset();
    win32sim::resetInput();
    win32sim::resetWindowOwnership();
    win32sim::addTopLevelWindow(kLauncher, {.title = "Orvanta", .className = "orvanta", .processId = GetCurrentProcessId()});
    win32sim::setWindowProcess(kLauncher, GetCurrentProcessId());
    win32sim::addTopLevelWindow(kTarget, {.title = "Notes", .className = targetClass, .processId = kTargetProcess});
    win32sim::addChildWindow(kTarget, kTargetEdit, {.title = "", .className = "Edit", .processId = kTargetProcess});
    win32sim::setWindowProcess(kTarget, kTargetProcess);
    win32sim::setWindowProcess(kTargetEdit, kTargetProcess);
    win32sim::setThreadFocus(kTargetProcess, kTargetEdit);
    // The launcher holds the foreground while the window manager names the target below as active,
    // so a capture that needs keys has to bring the target to the front.
    win32sim::setForegroundWindow(kLauncher);
    // The window manager knows windows by the decimal text of their handle: 0x2000 becomes "8192".
    backend().changeFocus(testsupport::makeWindow(
        {.id = QString::number(reinterpret_cast<std::uintptr_t>(kTarget)), .title = "Notes", .wmClass = wmClass}));

    ClipboardServerFactory servers;
    servers.registerServer<WindowsClipboardServer>();
    clipboard = std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = std::filesystem::path(dir.path().toStdString()) / "clipboard.db",
                                  .databaseKey = std::nullopt,
                                  .editDirectory = {},
                                  .findApp = {},
                                  .frontmostApp = {}},
        servers);
    clipboard->setMonitoring(true);
    // This is the text that must be back on the clipboard after a capture.
    programCopies(QStringLiteral("the user's own"));
    // Copied a while before, in a pass of the event loop of its own.
    QCoreApplication::processEvents();
    // Created after the user's copy has been processed, so the count starts at zero and shows only
    // what the capture causes.
    recorded = std::make_unique<QSignalSpy>(clipboard->server(), &AbstractClipboardServer::selectionAdded);
    // Stands in for the application database: only the name in terminalClass counts as a terminal.
    service = std::make_unique<WindowsSelectionService>(*clipboard, *desktop.windowManager, [this](const QString &cls) {
      return cls == terminalClass;
    });
    // From here a capture moves only when advanceCapture() is called, and the lend runs out only
    // when a test changes now.
    service->setManualPolling(true);
    service->setClock([this] { return now; });
  }
  ~SelectionBench() {
    // Ends the service before the simulated state it works on is wiped.
    service.reset();
    win32sim::resetInput();
    win32sim::SimulatedDesktop::instance().reset();
  }

  // The unchecked cast relies on TestDesktopServices providing a TestWindowManager.
  testsupport::TestWindowManager &backend() {
    return *static_cast<testsupport::TestWindowManager *>(desktop.windowManager->provider());
  }
  // Polls until the answer comes, at most `limit` intervals; the number of polls it took.
  int pollUntilAnswered(const Answer &answer, int limit = 200) {
    int polls = 0;
    // A poll counts when advanceCapture() returns true, and the poll that brings the answer does.
    // An answer at the first poll therefore gives 1, while a capture that is already over gives 0.
    while (!answer.isFinished() && polls < limit && service->advanceCapture())
      ++polls;
    return polls;
  }

  // Members are destroyed in reverse order, so the service goes before the clipboard and window
  // manager it refers to, and the database is closed before its directory is removed.
  QTemporaryDir dir;
  testsupport::TestDesktopServices desktop;
  std::unique_ptr<ClipboardService> clipboard;
  std::unique_ptr<QSignalSpy> recorded;
  std::unique_ptr<WindowsSelectionService> service;
  QString terminalClass = QStringLiteral("wt.exe");
  // The starting point is arbitrary, since only differences matter.
  std::chrono::steady_clock::time_point now{std::chrono::hours(5)};
};

// Folds both outcomes into one string, with errors marked by a prefix, so tests compare a single
// value. Ask only once the answer is there: result() would wait for an unfinished future, and no
// poll would come to finish it.
QString textOf(const Answer &answer) {
  EXPECT_TRUE(answer.isFinished());
  const auto result = answer.result();
  return result ? *result : QStringLiteral("error: ") + result.error();
}

TEST(WindowsSelectionService, TextPatternSelectionLeavesTheClipboardAlone) {
  struct Case {
    const char *name;
    UiaElement tree;
    QString expected;
  };
  // The ranges are joined without a separator, so "hello " and "world" keep just the space they
  // bring. In the second case the focused element offers no selection and its container's is
  // taken; in the third nothing has the focus and the root itself is asked.
  const Case cases[] = {
      {"ranges of the focused element, joined",
       {.children = {{.hasKeyboardFocus = true, .selection = std::vector<std::string>{"hello ", "world"}}}},
       QStringLiteral("hello world")},
      {"the selection of a container of the focused element",
       {.children = {{.selection = std::vector<std::string>{"outer"}, .children = {{.hasKeyboardFocus = true}}}}},
       QStringLiteral("outer")},
      {"the element itself when nothing has the focus",
       {.selection = std::vector<std::string>{"whole"}}, QStringLiteral("whole")},
  };
  for (const Case &testCase : cases) {
    SelectionBench bench;
    win32sim::setUiaTree(kTargetEdit, testCase.tree);
    // A text that was written and put back would look unchanged, but the sequence number would
    // have moved.
    const DWORD sequence = GetClipboardSequenceNumber();
    const Answer answer = bench.service->getSelectedText();
    // No poll is driven: an answer from UI Automation is there when the call returns.
    EXPECT_EQ(textOf(answer), testCase.expected) << testCase.name;
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    EXPECT_TRUE(win32sim::sentMessages().empty()) << "no WM_COPY";
    EXPECT_FALSE(bench.service->captureInProgress());
  }
}

TEST(WindowsSelectionService, WmCopyControlGivesTheTextAtTheFirstPollAndTheOldClipboardComesBack) {
  SelectionBench bench;
  // The element can report selections but has none. That must not pass for an empty answer; the
  // capture has to go on to WM_COPY.
  win32sim::setUiaTree(kTargetEdit, UiaElement{.hasKeyboardFocus = true, .selection = std::vector<std::string>{}});
  // The copy happens while the message is being handled, so the clipboard has already changed when
  // getSelectedText() returns. The answer still waits for a poll.
  win32sim::setMessageReaction(kTargetEdit, [](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_COPY)
      programCopies(QStringLiteral("copied by message"));
    return 0;
  });
  const Answer answer = bench.service->getSelectedText();
  EXPECT_FALSE(answer.isFinished());
  EXPECT_EQ(bench.recorded->count(), 1) << "the program's own copy";

  EXPECT_EQ(bench.pollUntilAnswered(answer), 1);
  EXPECT_EQ(textOf(answer), QStringLiteral("copied by message"));
  // The capture puts the old text back before it answers. The count below stays at 1, so this
  // write does not enter the history as another copy.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own"));
  EXPECT_EQ(bench.recorded->count(), 1) << "the write-back is not recorded";
  EXPECT_TRUE(win32sim::sentInputs().empty()) << "no Control+C";
  // Copying by message needs no focus, so the target was never fronted and nothing was lent.
  EXPECT_EQ(GetForegroundWindow(), kLauncher);
  EXPECT_FALSE(bench.service->isForegroundLent());
}

struct SentKey {
  int virtualKey;
  bool down;

  bool operator==(const SentKey &) const = default;
};

// Collects the keyboard records sent so far and skips other input. Unlike the paste keystroke,
// these must carry the marker, by which the program can tell its own Control+C from typed keys.
std::vector<SentKey> sentKeys() {
  std::vector<SentKey> keys;
  for (const INPUT &input : win32sim::sentInputs()) {
    if (input.type != INPUT_KEYBOARD)
      continue;
    EXPECT_EQ(input.ki.dwExtraInfo, win::kSyntheticInputMarker);
    keys.push_back({int(input.ki.wVk), !(input.ki.dwFlags & KEYEVENTF_KEYUP)});
  }
  return keys;
}

TEST(WindowsSelectionService, ControlCOnlyProgramIsFrontedCopiedOnceFocusedAndTheLauncherFrontedBack) {
  SelectionBench bench;
  int copies = 0;
  // Copies only if Control is already down when C arrives: the high bit of GetAsyncKeyState makes
  // the value negative for a held key. Keys sent in the wrong order would give no copy.
  win32sim::setKeyReaction(kTarget, [&](const win32sim::KeyArrival &key) {
    if (key.down && key.virtualKey == 'C' && GetAsyncKeyState(VK_CONTROL) < 0) {
      ++copies;
      programCopies(QStringLiteral("copied by keys"));
    }
  });
  // The target can be in front without any of its controls having the focus yet, and keys sent
  // then would be lost.
  win32sim::setThreadFocus(kTargetProcess, nullptr);
  // The user is still holding Shift. Unless it is released first, the program would see
  // Control+Shift+C.
  win32sim::setKeyDown(VK_LSHIFT, true);

  const Answer answer = bench.service->getSelectedText();
  // Fronting happens within the call itself, before any poll.
  EXPECT_EQ(GetForegroundWindow(), kTarget);
  EXPECT_TRUE(bench.service->isForegroundLent());

  // No keyboard focus yet: nothing is sent.
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(bench.service->advanceCapture());
  EXPECT_TRUE(sentKeys().empty());
  // Once the focus is there, one poll notices it and the next one sends the keys, so there is a
  // full interval between the two.
  win32sim::setThreadFocus(kTargetProcess, kTargetEdit);
  ASSERT_TRUE(bench.service->advanceCapture()); // focus seen
  EXPECT_TRUE(sentKeys().empty());
  ASSERT_TRUE(bench.service->advanceCapture()); // Control+C
  // The held Shift is released ahead of the keystroke and pressed again after it, so the key state
  // matches the user's hand once more.
  EXPECT_EQ(sentKeys(), (std::vector<SentKey>{{VK_LSHIFT, false},
                                              {VK_CONTROL, true},
                                              {'C', true},
                                              {'C', false},
                                              {VK_CONTROL, false},
                                              {VK_LSHIFT, true},
                                              {0xFF, false}}));
  EXPECT_EQ(copies, 1);

  // The poll after the keystroke finds the copy, answers, restores the clipboard and brings the
  // launcher back to the front.
  EXPECT_EQ(bench.pollUntilAnswered(answer), 1);
  EXPECT_EQ(textOf(answer), QStringLiteral("copied by keys"));
  EXPECT_EQ(GetForegroundWindow(), kLauncher);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own"));
  // The lend outlasts the answer, so focus changes that arrive late still fall within it. The
  // clock has stood still until now: at 999 ms the lend holds, and at exactly 1000 ms it is over.
  EXPECT_TRUE(bench.service->isForegroundLent());
  bench.now += std::chrono::milliseconds(999);
  EXPECT_TRUE(bench.service->isForegroundLent());
  bench.now += std::chrono::milliseconds(1);
  EXPECT_FALSE(bench.service->isForegroundLent());
}

TEST(WindowsSelectionService, LauncherStaysOpenWhileTheForegroundIsLent) {
  QTemporaryDir dir;
  testsupport::TestDesktopServices desktop;
  // No clipboard server is registered here, as this test is about the lend alone.
  ClipboardService clipboard(
      ClipboardService::Options{.databasePath = std::filesystem::path(dir.path().toStdString()) / "clipboard.db",
                                .databaseKey = std::nullopt,
                                .editDirectory = {},
                                .findApp = {},
                                .frontmostApp = {}},
      ClipboardServerFactory{});
  testsupport::HeadlessLauncher launcher;
  // With no selection service set there is nothing that could lend the foreground, and the answer
  // is false.
  EXPECT_FALSE(launcher.launcher().foregroundLent());
  auto service = std::make_unique<WindowsSelectionService>(clipboard, *desktop.windowManager);
  auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
  service->setClock([&] { return now; });
  // Kept because ownership moves to the launcher's services below, while the test still has to
  // drive the polls.
  WindowsSelectionService *selection = service.get();
  launcher.services().setSelectionService(std::unique_ptr<AbstractSelectionService>(std::move(service)));
  EXPECT_FALSE(launcher.launcher().foregroundLent());

  // A capture that has to front its target lends the foreground.
  win32sim::SimulatedDesktop::instance().reset();
  win32sim::resetWindowOwnership();
  // The target exists but is not in front, and nothing answers for its selection, so the capture
  // has to front it.
  win32sim::addTopLevelWindow(kTarget, {.title = "Notes", .className = "Notepad", .processId = kTargetProcess});
  win32sim::setWindowProcess(kTarget, kTargetProcess);
  auto &backend = *static_cast<testsupport::TestWindowManager *>(desktop.windowManager->provider());
  backend.changeFocus(testsupport::makeWindow(
      {.id = QString::number(reinterpret_cast<std::uintptr_t>(kTarget)), .title = "Notes", .wmClass = "notepad.exe"}));
  selection->setManualPolling(true);
  const Answer answer = selection->getSelectedText();
  EXPECT_TRUE(launcher.launcher().foregroundLent());
  EXPECT_TRUE(launcher.launcher().keepsThroughFocusLoss());
  // The lend ends at exactly this time, not one step after it.
  now += WindowsSelectionService::kForegroundLendTime;
  EXPECT_FALSE(launcher.launcher().foregroundLent());
  // Runs the capture to its end, so none is left open when the simulated desktop is reset.
  while (!answer.isFinished() && selection->advanceCapture()) {
  }
  win32sim::SimulatedDesktop::instance().reset();
  win32sim::resetInput();
}

TEST(WindowsSelectionService, SecondRequestWhileACaptureRunsIsRefused) {
  SelectionBench bench;
  // Nothing in this scene reacts to the capture, so it stays open until it is polled.
  const Answer first = bench.service->getSelectedText();
  ASSERT_TRUE(bench.service->captureInProgress());
  const Answer second = bench.service->getSelectedText();
  // The refusal comes at once and leaves the first capture running; that one still finishes
  // through its own polls.
  EXPECT_EQ(textOf(second), QStringLiteral("error: A selection capture is already in progress"));
  EXPECT_FALSE(first.isFinished());
  bench.pollUntilAnswered(first);
  EXPECT_TRUE(first.isFinished());
}

TEST(WindowsSelectionService, NothingSelectedFailsAfterOneSecondWithoutWritingAnything) {
  SelectionBench bench;
  win32sim::setForegroundWindow(kTarget); // in front already: no fronting, no lend
  const Answer answer = bench.service->getSelectedText();
  // One poll to see the focus, one to send Control+C, then a second of polls.
  const int polls = bench.pollUntilAnswered(answer);
  // The wait for the copy is counted from the keystroke, not from the request, which is why the
  // two polls before it are added on top.
  EXPECT_EQ(polls, 2 + WindowsSelectionService::kCopyWaitMs / WindowsSelectionService::kPollIntervalMs);
  EXPECT_EQ(textOf(answer), QStringLiteral("error: Unable to get selected text"));
  // No copy arrived, so there is nothing to restore, and the clipboard must not be written to at
  // all.
  EXPECT_EQ(bench.recorded->count(), 0);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own"));
  EXPECT_FALSE(bench.service->isForegroundLent());
  EXPECT_FALSE(bench.service->captureInProgress());
}

TEST(WindowsSelectionService, TargetThatNeverTakesTheFocusFails) {
  SelectionBench bench;
  // Windows may deny a program the foreground. The launcher then stays in front and the capture
  // never sees the target focused.
  win32sim::setForegroundRefused(true);
  const Answer answer = bench.service->getSelectedText();
  // The focus wait runs out in full, and with no keystroke sent the time for the copy is not
  // added.
  EXPECT_EQ(bench.pollUntilAnswered(answer), WindowsSelectionService::kFocusWaitMs / WindowsSelectionService::kPollIntervalMs);
  EXPECT_EQ(textOf(answer), QStringLiteral("error: Unable to get selected text"));
  EXPECT_TRUE(sentKeys().empty());
}

TEST(WindowsSelectionService, NoTargetOrAGoneTargetIsAnError) {
  {
    SelectionBench bench;
    // The window manager has no active window, so there is nothing to ask.
    bench.backend().changeFocus(nullptr);
    EXPECT_EQ(textOf(bench.service->getSelectedText()), QStringLiteral("error: Unable to get selected text"));
  }
  {
    SelectionBench bench;
    // The window manager still names the target, but the window itself is gone. No message may go
    // to its handle.
    win32sim::removeTopLevelWindow(kTarget);
    EXPECT_EQ(textOf(bench.service->getSelectedText()), QStringLiteral("error: Unable to get selected text"));
    EXPECT_TRUE(win32sim::sentMessages().empty());
  }
}

TEST(WindowsSelectionService, ConsolesAndTerminalsGetNoControlC) {
  struct Case {
    std::string windowClass;
    QString application;
  };
  // Control+C interrupts the running program in a console, so it must not be sent there. The
  // application check of the bench knows only wt.exe: the third case depends on it, while the
  // first two have to be recognised without it.
  const Case cases[] = {
      {"ConsoleWindowClass", "conhost.exe"},
      {"CASCADIA_HOSTING_WINDOW_CLASS", "windowsterminal.exe"},
      {"SomeTerminalFrame", "wt.exe"}, // a terminal the application database knows
  };
  for (const Case &testCase : cases) {
    SelectionBench bench(testCase.windowClass, testCase.application);
    const Answer answer = bench.service->getSelectedText();
    // The answer is there without a poll: with no copy from WM_COPY and no keys allowed, there is
    // nothing left to wait for.
    EXPECT_EQ(textOf(answer), QStringLiteral("error: Unable to get selected text")) << testCase.windowClass;
    EXPECT_EQ(win32sim::sentMessages().size(), 1u) << "WM_COPY is still asked";
    EXPECT_TRUE(sentKeys().empty()) << testCase.windowClass;
    EXPECT_EQ(GetForegroundWindow(), kLauncher) << "not fronted";
    EXPECT_FALSE(bench.service->captureInProgress());
  }
  // A console that answers WM_COPY still gives its selection.
  SelectionBench bench("ConsoleWindowClass", "conhost.exe");
  // Set after the bench is built, whose constructor resets the simulated desktop. Being a console
  // rules out the keys, not the message.
  win32sim::setMessageReaction(kTargetEdit, [](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == WM_COPY)
      programCopies(QStringLiteral("console text"));
    return 0;
  });
  const Answer answer = bench.service->getSelectedText();
  bench.pollUntilAnswered(answer);
  EXPECT_EQ(textOf(answer), QStringLiteral("console text"));
}

} // namespace
