// What the launcher window's keyboard watch says where the keyboard cannot be had. The offscreen
// platform grants no keyboard grab, so every picker there is one whose keyboard another program
// holds; of two shown windows only the later one has the focus.
#include "server/launcher/keyboard_focus.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kNoGrab = "Launcher: the window could not take the keyboard within";
constexpr std::string_view kNoFocus = "Launcher: the window did not get the keyboard focus within";

long count(const testsupport::LogCapture &log, std::string_view start) {
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  return std::ranges::count_if(warnings, [start](const std::string &text) { return text.starts_with(start); });
}

// Each line once, for the window and the wish it is about; nothing for a window that has the
// focus and wants no more, nor for a picker hidden before the wait is over.
TEST(KeyboardFocus, SaysOnceWhatItCouldNotHaveAndNothingMore) {
  testsupport::LogCapture log;
  QWindow behind;
  QWindow focused;
  behind.show();
  focused.show();
  focused.requestActivate();
  ASSERT_TRUE(testsupport::waitUntil([&] { return focused.isActive(); }));

  const struct {
    QWindow *window;
    bool held;
    bool hiddenAtOnce;
  } cases[] = {
      {&focused, true, false},  // a picker whose keyboard is held elsewhere
      {&behind, false, false},  // a window left without the focus
      {&focused, false, false}, // a window with the focus that wants nothing else
      {&behind, true, true},    // a picker answered before the wait is over
  };
  std::vector<std::unique_ptr<KeyboardFocus>> keyboards;
  for (const auto &c : cases) {
    auto &keyboard = keyboards.emplace_back(std::make_unique<KeyboardFocus>());
    keyboard->setWindow(c.window);
    keyboard->setHeld(c.held);
    keyboard->shown();
    if (c.hiddenAtOnce)
      keyboard->hidden();
  }

  EXPECT_TRUE(testsupport::waitUntil([&] { return count(log, kNoGrab) > 0 && count(log, kNoFocus) > 0; },
                                     std::chrono::milliseconds(KeyboardFocus::kKeyboardWaitMs) +
                                         std::chrono::seconds(20)));
  // The four waits began together: a line of the other two cases would have come by now.
  testsupport::settle();
  EXPECT_EQ(count(log, kNoGrab), 1);
  EXPECT_EQ(count(log, kNoFocus), 1);
}

} // namespace
