// Processes a test leaves running. A program a test starts may start others in turn (a session
// bus, a settings daemon it activates, a server's helpers), and those outlive it when it ends
// without ending them; one that holds the test program's standard output keeps ctest waiting for
// it until the test's time limit, long after the tests passed. So every test program takes in its
// orphaned descendants (it is their child subreaper), and after each test whatever that test left
// running gets a few seconds to end by itself, then is ended: each is named, and the test program
// fails.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// How long what a test left may take to end by itself: a helper noticing that its parent went,
// a server's last writes in the sanitized build.
inline constexpr std::chrono::seconds kLeftoverGrace{10};

// The processes below this one, with their command lines.
struct Descendant {
  pid_t pid = 0;
  pid_t parent = 0;
  bool zombie = false;
  std::string commandLine;
};
std::vector<Descendant> descendants();

// A process that a fixture shared by all of the program's tests started once (a daemon the first
// test that needs it starts, ended with the program): neither it nor what it starts is a test's
// leftover.
void keepForTheProgram(pid_t pid);

class LeftoverProcesses : public testing::EmptyTestEventListener {
public:
  // Makes this process its descendants' subreaper: an orphan below it stays below it.
  explicit LeftoverProcesses(std::chrono::milliseconds grace = kLeftoverGrace);

  void OnTestStart(const testing::TestInfo &test) override;
  void OnTestEnd(const testing::TestInfo &test) override;

  // Whether a test left a process running.
  bool anyLeft() const { return m_anyLeft; }

private:
  std::chrono::milliseconds m_grace;
  std::set<pid_t> m_before; // what ran before the test started
  bool m_anyLeft = false;
};

} // namespace testsupport
