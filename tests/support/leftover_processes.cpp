#include "tests/support/leftover_processes.h"

#include <QDir>
#include <QFile>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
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

std::set<pid_t> &keptForTheProgram() {
  static std::set<pid_t> kept;
  return kept;
}

// Whether `process` is one kept for the program, or below one.
bool kept(const Descendant &process, const std::map<pid_t, pid_t> &parents) {
  const std::set<pid_t> &keep = keptForTheProgram();
  for (pid_t at = process.pid, steps = 0; at > 1 && steps < 64; ++steps) {
    if (keep.contains(at))
      return true;
    const auto parent = parents.find(at);
    if (parent == parents.end())
      return false;
    at = parent->second;
  }
  return false;
}

// What ran after the test started and runs still; an ended child of this process is reaped.
std::vector<Descendant> leftSince(const std::set<pid_t> &before) {
  std::vector<Descendant> running;
  const std::vector<Descendant> below = descendants();
  std::map<pid_t, pid_t> parents;
  for (const Descendant &process : below)
    parents.emplace(process.pid, process.parent);
  for (const Descendant &process : below) {
    if (before.contains(process.pid) || kept(process, parents))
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

void keepForTheProgram(pid_t pid) {
  if (pid > 0)
    keptForTheProgram().insert(pid);
}

LeftoverProcesses::LeftoverProcesses(std::chrono::milliseconds grace) : m_grace(grace) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void LeftoverProcesses::OnTestStart(const testing::TestInfo &) {
  m_before.clear();
  for (const Descendant &process : descendants())
    m_before.insert(process.pid);
}

void LeftoverProcesses::OnTestEnd(const testing::TestInfo &test) {
  std::vector<Descendant> running = waitForEnd(m_before, m_grace);
  if (running.empty())
    return;
  m_anyLeft = true;
  std::fprintf(stderr, "%s.%s left %zu processes running %lld ms after it ended; they are ended now:\n",
               test.test_suite_name(), test.name(), running.size(), static_cast<long long>(m_grace.count()));
  for (const Descendant &process : running)
    std::fprintf(stderr, "  %d (child of %d): %s\n", int(process.pid), int(process.parent),
                 process.commandLine.c_str());
  signalAll(running, SIGTERM);
  running = waitForEnd(m_before, std::chrono::seconds(3));
  // Twice: the first kill orphans the children of a process that ignored the request.
  for (int round = 0; round < 2 && !running.empty(); ++round) {
    signalAll(running, SIGKILL);
    running = waitForEnd(m_before, std::chrono::seconds(3));
  }
  for (const Descendant &process : running)
    std::fprintf(stderr, "  %d did not end: %s\n", int(process.pid), process.commandLine.c_str());
}

} // namespace testsupport
