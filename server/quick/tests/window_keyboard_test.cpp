// Which windows take the keyboard as they show, and where it goes when one hides: back to the
// window of this program that had it before, also past a window that went meanwhile; and which of
// our windows with the focus were shown over another. Offscreen, where the platform activates
// what asks.
#include "server/quick/window_keyboard.h"

#include "tests/support/wait_until.h"

#include <QWindow>

#include <gtest/gtest.h>

namespace {

TEST(WindowKeyboard, TheServersWindowsTakeItAndPopupsTipsAndGuidesDoNot) {
  QWindow parent;
  const struct {
    const char *name;
    Qt::WindowFlags flags;
    bool child;
    bool takes;
  } cases[] = {
      {"a window (Settings, the chat)", Qt::Window, false, true},
      {"a dialog (a file dialog)", Qt::Dialog, false, true},
      {"a tool window (the launcher)", Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, false, true},
      {"the HUD", Qt::ToolTip | Qt::WindowDoesNotAcceptFocus | Qt::FramelessWindowHint, false, false},
      {"a pop-up", Qt::Popup, false, false},
      {"a drag guide", Qt::Window | Qt::WindowTransparentForInput, false, false},
      {"a window inside another", Qt::Window, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QWindow window(c.child ? &parent : nullptr);
    window.setFlags(c.flags);
    EXPECT_EQ(windowkeyboard::takesKeyboard(&window), c.takes);
  }
}

TEST(WindowKeyboard, AHiddenWindowGivesTheKeyboardBackToTheOneBeforeIt) {
  const core::HookGuard keyboard = windowkeyboard::install();
  QWindow first, second, third;
  for (QWindow *window : {&first, &second, &third})
    window->resize(200, 100);
  first.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return first.isActive(); }));
  second.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return second.isActive(); }));
  second.hide();
  EXPECT_TRUE(testsupport::waitUntil([&] { return first.isActive(); })) << "back to the first";

  // The second shows over the first and the third over it; the second goes while the third
  // shows (the launcher closed for Settings), so the third goes back to the first.
  second.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return second.isActive(); }));
  third.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return third.isActive(); }));
  second.hide();
  EXPECT_TRUE(third.isActive()) << "a window that hid behind another takes nothing";
  third.hide();
  EXPECT_TRUE(testsupport::waitUntil([&] { return first.isActive(); })) << "back to the first, past the second";
}

// The focus with another window of ours is the program's own doing only for a window shown over
// this one (Settings, a dialog); one that was there before (the first-run window) has it from the
// manager, under the pointer, as any program's window would.
TEST(WindowKeyboard, OnlyAWindowShownSinceCountsAsTheProgramsOwnFocusChange) {
  const core::HookGuard keyboard = windowkeyboard::install();
  QWindow before, launcher, over;
  for (QWindow *window : {&before, &launcher, &over})
    window->resize(200, 100);
  before.show();
  launcher.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return launcher.isActive(); }));
  EXPECT_FALSE(windowkeyboard::focusIsOursShownAfter(&launcher)) << "its own focus";

  before.requestActivate();
  ASSERT_TRUE(testsupport::waitUntil([&] { return before.isActive(); }));
  EXPECT_TRUE(windowkeyboard::focusIsOurs(&launcher));
  EXPECT_FALSE(windowkeyboard::focusIsOursShownAfter(&launcher)) << "a window that was there before";

  over.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return over.isActive(); }));
  EXPECT_TRUE(windowkeyboard::focusIsOursShownAfter(&launcher)) << "a window shown over it";

  // Shown again, the launcher is the newer of the two.
  over.hide();
  launcher.hide();
  launcher.show();
  over.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return over.isActive(); }));
  EXPECT_TRUE(windowkeyboard::focusIsOursShownAfter(&launcher));
  launcher.hide();
  launcher.show();
  over.requestActivate();
  ASSERT_TRUE(testsupport::waitUntil([&] { return over.isActive(); }));
  EXPECT_FALSE(windowkeyboard::focusIsOursShownAfter(&launcher)) << "shown before the launcher's new show";
}

} // namespace
