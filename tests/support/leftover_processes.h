// Processes a test leaves running. A program a test starts may start others in turn (a session
// bus, a settings daemon it activates, a server's helpers), and those outlive it when it ends
// without ending them; one that holds the test program's standard output keeps ctest waiting for
// it until the test's time limit, long after the tests passed. So every test program takes in its
// orphaned descendants (it is their child subreaper), and once its tests and its fixtures'
// destructors are done, whatever still runs below it gets a few seconds to end by itself, then is
// ended and named. Only at the end: a fixture may keep a daemon for all of its program's tests
// (the dictation tests' sound server).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// How long what the tests left may take to end by itself: a helper noticing that its parent
// went, a server's last writes.
inline constexpr std::chrono::seconds kLeftoverGrace{3};

// The processes below this one, with their command lines.
struct Descendant {
  pid_t pid = 0;
  pid_t parent = 0;
  bool zombie = false;
  std::string commandLine;
};
std::vector<Descendant> descendants();

// Makes this process its descendants' subreaper (an orphan below it stays below it) and, once
// the program exits, ends what still runs below it.
void watchLeftoverProcesses();

// Gives what runs below this process `grace` to end by itself, then ends it (TERM, then KILL),
// naming each on standard error; what was ended.
std::vector<Descendant> endLeftoverProcesses(std::chrono::milliseconds grace);

} // namespace testsupport
