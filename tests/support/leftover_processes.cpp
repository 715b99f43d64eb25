#include "tests/support/leftover_processes.h"

#include <QDir>
#include <QFile>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Whether this process has a child, running or ended: one call, where most tests start none.
bool hasChildren() {
  siginfo_t info{};
  return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

std::string readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// What ran after the test started and runs still; an ended child of this process is reaped.
std::vector<Descendant> leftSince(const std::set<pid_t> &before) {
  std::vector<Descendant> running;
  for (const Descendant &process : descendants()) {
    if (before.contains(process.pid))
      continue;
    if (!process.zombie) {
      running.push_back(process);
      continue;
    }
    // An orphan that ended is ours to reap; one whose parent runs is its parent's.
    if (process.parent == ::getpid())
      ::waitpid(process.pid, nullptr, WNOHANG);
  }
  return running;
}

// Waits until what the test left has ended, at most `limit`; what still runs then.
std::vector<Descendant> waitForEnd(const std::set<pid_t> &before, std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  std::vector<Descendant> running = leftSince(before);
  while (!running.empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    running = leftSince(before);
  }
  return running;
}

void signalAll(const std::vector<Descendant> &processes, int signal) {
  for (const Descendant &process : processes)
    ::kill(process.pid, signal);
}

} // namespace

std::vector<Descendant> descendants() {
  if (!hasChildren())
    return {};
  std::multimap<pid_t, Descendant> byParent;
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t pid = pid_t(entry.toInt(&number));
    if (!number)
      continue;
    // "pid (name) state parent …", where the name may hold spaces and brackets.
    const std::string stat = readFile(QStringLiteral("/proc/%1/stat").arg(entry));
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 4 >= stat.size())
      continue;
    Descendant process;
    process.pid = pid;
    process.zombie = stat[nameEnd + 2] == 'Z';
    process.parent = pid_t(std::strtol(stat.c_str() + nameEnd + 4, nullptr, 10));
    std::string commandLine = readFile(QStringLiteral("/proc/%1/cmdline").arg(entry));
    while (!commandLine.empty() && commandLine.back() == '\0')
      commandLine.pop_back();
    std::ranges::replace(commandLine, '\0', ' ');
    process.commandLine = commandLine.empty() ? stat.substr(stat.find('(')) : commandLine;
    byParent.emplace(process.parent, std::move(process));
  }
  std::vector<Descendant> found;
  std::vector<pid_t> parents{::getpid()};
  while (!parents.empty()) {
    const pid_t parent = parents.back();
    parents.pop_back();
    const auto [first, last] = byParent.equal_range(parent);
    for (auto at = first; at != last; ++at) {
      found.push_back(at->second);
      parents.push_back(at->second.pid);
    }
  }
  return found;
}

void watchLeftoverProcesses() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // Registered before any fixture's function-local static is made: it runs after their
  // destructors, which end what they started.
  std::atexit([] { endLeftoverProcesses(kLeftoverGrace); });
}

std::vector<Descendant> endLeftoverProcesses(std::chrono::milliseconds grace) {
  std::vector<Descendant> running = waitForEnd({}, grace);
  if (running.empty())
    return running;
  std::fprintf(stderr, "The tests left %zu processes running %lld ms after they ended; they are ended now:\n",
               running.size(), static_cast<long long>(grace.count()));
  for (const Descendant &process : running)
    std::fprintf(stderr, "  %d (child of %d): %s\n", int(process.pid), int(process.parent),
                 process.commandLine.c_str());
  const std::vector<Descendant> ended = running;
  signalAll(running, SIGTERM);
  running = waitForEnd({}, std::chrono::seconds(3));
  // Twice: the first kill orphans the children of a process that ignored the request.
  for (int round = 0; round < 2 && !running.empty(); ++round) {
    signalAll(running, SIGKILL);
    running = waitForEnd({}, std::chrono::seconds(3));
  }
  for (const Descendant &process : running)
    std::fprintf(stderr, "  %d did not end: %s\n", int(process.pid), process.commandLine.c_str());
  return ended;
}

} // namespace testsupport
