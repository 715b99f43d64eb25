/*
 * Runs a batch of programs as direct child processes and gathers one result per call. Arguments,
 * environment and input files are all prepared first, then the children are forked and block
 * reading a shared pipe. Closing its last write end releases them. A single polling loop then
 * reaps children, enforces the deadline and calls the watcher, and the output files are read once
 * no child is left.
 */
#include "tests/support/program_burst.h"

#include "tests/support/program_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// What one child needs, made before the fork: between fork and exec it may only make system calls.
struct Prepared {
  std::string path;
  std::vector<std::string> arguments;
  // Pointers into `arguments`, with a null at the end as execve expects; they hold only while
  // those strings stay where they are.
  std::vector<char *> argv;
  std::string input;
  std::string output;
  std::string error;
  pid_t pid = -1;
  // Set when the child is reaped or was never forked. Its pid must not be waited for or killed
  // after that, as the system may reuse it.
  bool ended = false;
};

// execve does not search PATH, so a bare name must become a path here; "./tool" has a slash and is
// taken as it stands.
QString resolved(const QString &program) { return program.contains(u'/') ? program : programPath(program); }

} // namespace

std::vector<BurstRun> runBurst(const std::vector<BurstCall> &calls, const QProcessEnvironment &environment,
                               std::chrono::milliseconds timeout, const BurstWatch &watch) {
  // An early return hands these back untouched: exit code -1, with neither `crashed` nor
  // `timedOut` set.
  std::vector<BurstRun> runs(calls.size());
  QTemporaryDir folder;
  if (!folder.isValid())
    return runs;

  std::vector<std::string> environmentTexts;
  for (const QString &entry : environment.toStringList())
    environmentTexts.push_back(entry.toStdString());
  std::vector<char *> envp;
  for (std::string &entry : environmentTexts)
    envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::vector<Prepared> children(calls.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    Prepared &child = children[i];
    child.path = resolved(calls[i].program).toStdString();
    child.arguments.push_back(child.path);
    for (const QString &argument : calls[i].arguments)
      child.arguments.push_back(argument.toStdString());
    // Only after the last push_back: a growing vector moves its strings, which would leave the
    // pointers dangling.
    for (std::string &argument : child.arguments)
      child.argv.push_back(argument.data());
    child.argv.push_back(nullptr);
    const QString base = folder.filePath(QString::number(i));
    child.input = (base + QStringLiteral(".in")).toStdString();
    child.output = (base + QStringLiteral(".out")).toStdString();
    child.error = (base + QStringLiteral(".err")).toStdString();
    QFile input(QString::fromStdString(child.input));
    if (!input.open(QIODevice::WriteOnly) || input.write(calls[i].input) != calls[i].input.size())
      return runs;
  }

  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0)
    return runs;
  for (Prepared &child : children) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char byte = 0;
      // Nothing is ever written to the gate, so read returns 0 only when every write end is
      // closed, the parent's and each child's inherited copy. A signal merely restarts the wait.
      while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      const int in = ::open(child.input.c_str(), O_RDONLY);
      const int out = ::open(child.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(child.error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // Exit code 126 means the redirection failed, 127 that execve did. _exit skips the exit
      // handlers and buffers copied from the parent.
      if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
        ::_exit(126);
      ::execve(child.path.c_str(), child.argv.data(), envp.data());
      ::_exit(127);
    }
    child.pid = pid;
  }
  ::close(gate[0]);
  const auto released = Clock::now();
  ::close(gate[1]); // every child reads the end of the gate at once

  const auto deadline = released + timeout;
  auto nextWatch = released + std::chrono::milliseconds(50);
  std::size_t left = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    // A failed fork left -1 here; passed to waitpid or kill, that would mean any child or every
    // process.
    if (children[i].pid > 0)
      ++left;
    else
      children[i].ended = true;
  }
  while (left > 0) {
    bool reaped = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
      Prepared &child = children[i];
      if (child.ended)
        continue;
      int status = 0;
      // WNOHANG keeps one slow child from delaying the reaping of the others.
      const pid_t done = ::waitpid(child.pid, &status, WNOHANG);
      if (done != child.pid)
        continue;
      child.ended = true;
      reaped = true;
      --left;
      runs[i].elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - released);
      runs[i].crashed = WIFSIGNALED(status);
      runs[i].exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (left == 0)
      break;
    if (Clock::now() >= deadline) {
      // Children reaped in the pass above keep their real result. Those killed here keep exit code
      // -1 and `crashed` false.
      for (std::size_t i = 0; i < children.size(); ++i) {
        Prepared &child = children[i];
        if (child.ended)
          continue;
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        child.ended = true;
        runs[i].timedOut = true;
        runs[i].elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - released);
      }
      break;
    }
    if (watch && Clock::now() >= nextWatch) {
      std::vector<bool> running(children.size());
      for (std::size_t i = 0; i < children.size(); ++i)
        running[i] = !children[i].ended;
      watch(running);
      // Counted from the watcher's return, since it runs on this thread and holds up reaping
      // meanwhile.
      nextWatch = Clock::now() + std::chrono::milliseconds(50);
    }
    if (!reaped)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // The folder goes away on return, so the output is copied out now, including what a killed child
  // had written.
  for (std::size_t i = 0; i < children.size(); ++i) {
    QFile output(QString::fromStdString(children[i].output));
    if (output.open(QIODevice::ReadOnly))
      runs[i].standardOutput = output.readAll();
    QFile error(QString::fromStdString(children[i].error));
    if (error.open(QIODevice::ReadOnly))
      runs[i].standardError = error.readAll();
  }
  return runs;
}

} // namespace testsupport
