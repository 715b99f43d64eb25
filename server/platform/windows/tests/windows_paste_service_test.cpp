// The paste keystroke alone, and under the paste service with the Windows clipboard server, into
// an editor of another program on the simulated desktop. The service's timers are fired by the
// test, never waited for.
#include "server/platform/windows/windows_paste_service.h"

#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"
#include "server/platform/windows/tests/simulated_editor.h"
#include "server/platform/windows/windows_clipboard_server.h"
#include "tests/support/desktop/test_desktop.h"

#include "win32/simulated_desktop.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One key going down or up, reduced to what the expected sequences compare.
struct PasteRecord {
  int virtualKey;
  bool down;

  bool operator==(const PasteRecord &) const = default;
};

// Returns what was sent since the last resetInput(), in order, and checks on the way what must
// hold for every record.
std::vector<PasteRecord> pasteRecords() {
  std::vector<PasteRecord> records;
  for (const INPUT &input : win32sim::sentInputs()) {
    EXPECT_EQ(input.type, INPUT_KEYBOARD);
    // Unmarked, so the program's own hooks see it like typed input.
    EXPECT_EQ(input.ki.dwExtraInfo, 0u);
    // The scan code has to belong to the virtual key, for programs that read the physical key.
    EXPECT_EQ(input.ki.wScan, WORD(MapVirtualKeyW(input.ki.wVk, MAPVK_VK_TO_VSC)));
    records.push_back({int(input.ki.wVk), !(input.ki.dwFlags & KEYEVENTF_KEYUP)});
  }
  return records;
}

// Plays the expiry of a timer by hand. A single-shot timer is stopped before the signal, as Qt
// does it, so a slot that starts it again is not undone. The signal is invoked by name because
// QTimer::timeout cannot be emitted from outside the class.
void firePasteTimer(const QTimer &timer) {
  ASSERT_TRUE(timer.isActive());
  if (timer.isSingleShot())
    const_cast<QTimer &>(timer).stop();
  ASSERT_TRUE(QMetaObject::invokeMethod(const_cast<QTimer *>(&timer), "timeout"));
}

class WindowsPasteKeystrokeTest : public testing::Test {
protected:
  void SetUp() override {
    win32sim::SimulatedDesktop::instance().reset();
    win32sim::resetInput();
  }
  void TearDown() override { win32sim::resetInput(); }
};

TEST_F(WindowsPasteKeystrokeTest, ReleasesExactlyTheHeldModifiersBeforeControlV) {
  const std::vector<PasteRecord> controlV{{VK_CONTROL, true}, {'V', true}, {'V', false}, {VK_CONTROL, false}};
  // The keys held down before the paste, and the key releases expected ahead of Control+V.
  struct Case {
    std::vector<int> held;
    std::vector<PasteRecord> released;
  };
  // The release order does not follow the order of pressing: right Alt, left Control, left Shift
  // held in turn are released as Shift, Control, Alt. Nothing is pressed again afterwards.
  const Case cases[] = {
      {{}, {}},
      // Left and right are told apart, in the fixed order of the check.
      {{VK_LWIN, VK_RSHIFT}, {{VK_RSHIFT, false}, {VK_LWIN, false}}},
      {{VK_RMENU, VK_LCONTROL, VK_LSHIFT}, {{VK_LSHIFT, false}, {VK_LCONTROL, false}, {VK_RMENU, false}}},
  };
  for (const Case &testCase : cases) {
    // Drops both the held keys and the sent records of the case before.
    win32sim::resetInput();
    for (int key : testCase.held)
      win32sim::setKeyDown(key, true);
    WindowsPasteService paste;
    EXPECT_TRUE(paste.supportsPaste());
    EXPECT_TRUE(paste.paste(nullptr, nullptr));
    std::vector<PasteRecord> expected = testCase.released;
    expected.insert(expected.end(), controlV.begin(), controlV.end());
    EXPECT_EQ(pasteRecords(), expected) << testCase.held.size() << " held";
  }
}

TEST_F(WindowsPasteKeystrokeTest, PastesIntoTheEditorOnceTheFocusMovedThere) {
  testeditor::SimulatedEditor editor;
  QTemporaryDir dir;
  testsupport::TestDesktopServices desktop(true);
  ClipboardServerFactory servers;
  servers.registerServer<WindowsClipboardServer>();
  ClipboardService clipboard(
      ClipboardService::Options{.databasePath = std::filesystem::path(dir.path().toStdString()) / "clipboard.db",
                                .databaseKey = std::nullopt,
                                .editDirectory = {},
                                .findApp = {},
                                .frontmostApp = {}},
      servers);
  clipboard.setMonitoring(true);
  PasteService paste(clipboard, *desktop.windowManager, {}, std::make_unique<WindowsPasteService>());
  QWindow launcher;
  QWindow *ownFocus = &launcher;
  // Lets the test decide whether the launcher has the focus; the lambda reads ownFocus anew at
  // each call, so assigning the variable is enough.
  paste.setFocusWindowSource([&] { return ownFocus; });
  auto &backend = *static_cast<testsupport::TestWindowManager *>(desktop.windowManager->provider());

  // Answers true before any key is sent. The keystroke follows in two steps, first the focus poll
  // and then the keystroke timer.
  ASSERT_TRUE(paste.pasteContent(ClipboardText{QStringLiteral("pasted words")}, {}, false));
  firePasteTimer(paste.focusPollTimer());
  EXPECT_TRUE(win32sim::sentInputs().empty()) << "no keystroke while the launcher has the focus";

  // All three views of the focus change before the next poll: the launcher's own window, the
  // window manager and the simulated desktop. That poll then has to start the keystroke timer, or
  // firing it below fails.
  ownFocus = nullptr;
  backend.changeFocus(testsupport::makeWindow({.id = editor.id(), .title = "Editor", .wmClass = "editor.exe"}));
  editor.bringToFront();
  firePasteTimer(paste.focusPollTimer());
  firePasteTimer(paste.keystrokeTimer());

  // Control down, V down, V up, Control up: no modifier was held, so no releases come before them.
  EXPECT_EQ(pasteRecords().size(), 4u);
  EXPECT_EQ(editor.pastes, std::vector<QString>{QStringLiteral("pasted words")});
  EXPECT_EQ(editor.text, QStringLiteral("pasted words"));
}

} // namespace
