// HookGuard: its undos run once, in the reverse of their order, at its end or its reset; a move
// hands them over whole; assign gives a slot back the value it had.
#include "server/core/hook_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(HookGuard, UndoesInTheReverseOrderOnceAndMovesWhole) {
  std::vector<std::string> undone;
  const auto note = [&](std::string name) { return [&undone, name] { undone.push_back(name); }; };
  {
    core::HookGuard outer(note("first"));
    outer.add(note("second"));
    core::HookGuard inner(note("inner-a"));
    inner.add(note("inner-b"));
    outer.add(std::move(inner));
    EXPECT_TRUE(inner.empty());
    core::HookGuard moved = std::move(outer);
    EXPECT_TRUE(undone.empty());
    core::HookGuard replaced(note("replaced"));
    replaced = std::move(moved);
    EXPECT_EQ(undone, std::vector<std::string>{"replaced"});
    undone.clear();
  }
  EXPECT_EQ(undone, (std::vector<std::string>{"inner-b", "inner-a", "second", "first"}));

  undone.clear();
  core::HookGuard guard(note("once"));
  guard.reset();
  guard.reset();
  EXPECT_EQ(undone, std::vector<std::string>{"once"});
}

TEST(HookGuard, AssignGivesTheSlotBackItsValue) {
  std::function<int()> slot = [] { return 1; };
  {
    core::HookGuard guard;
    guard.assign(slot, [] { return 2; });
    guard.assign(slot, [] { return 3; });
    EXPECT_EQ(slot(), 3);
  }
  EXPECT_EQ(slot(), 1);
}
