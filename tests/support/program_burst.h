// Many runs of built programs released at the same moment: every child is started first and
// held at a gate, then the gate opens for all of them at once, as when a script or a person's
// launcher fires a burst of commands. Each child's standard input comes from a file (or is
// empty), its output and errors are collected.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace testsupport {

struct BurstCall {
  QString program; // a path, or the name of a program built by this project
  QStringList arguments;
  QByteArray input; // its standard input
};

struct BurstRun {
  int exitCode = -1;
  bool crashed = false;  // ended by a signal
  bool timedOut = false; // killed at the deadline
  QByteArray standardOutput;
  QByteArray standardError;
  // From the gate's opening to the child's end.
  std::chrono::milliseconds elapsed{0};
};

// Called now and then while calls run, with which of them still do: a picker waits for a person,
// whom the watcher may stand in for.
using BurstWatch = std::function<void(const std::vector<bool> &running)>;

// Starts every call held at a gate, opens it, and waits for all of them, at most `timeout`
// (the rest are killed). The results are in the order of `calls`.
std::vector<BurstRun> runBurst(const std::vector<BurstCall> &calls, const QProcessEnvironment &environment,
                               std::chrono::milliseconds timeout = std::chrono::seconds(120),
                               const BurstWatch &watch = {});

} // namespace testsupport
