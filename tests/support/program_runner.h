// Runs a built program of this project and collects what it did.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>

namespace testsupport {

struct ProgramRun {
  int exitCode = -1;
  bool started = false;
  bool crashed = false;  // ended by a signal
  bool timedOut = false; // still running at the deadline, then killed
  QByteArray standardOutput;
  QByteArray standardError;
};

// Path of a program built by this project, e.g. "orvanta-server".
QString programPath(const QString &name);

// Path of a file of tests/support, e.g. the "with-keyring" wrapper.
QString supportFilePath(const QString &name);

// Starts the program at `path` with these arguments and environment, waits for it to end at
// most `timeout`, and kills it when it has not. Standard input is closed at once.
ProgramRun runCommand(const QString &path, const QStringList &arguments, const QProcessEnvironment &environment,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

// runCommand for a program built by this project.
ProgramRun runProgram(const QString &name, const QStringList &arguments, const QProcessEnvironment &environment,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

} // namespace testsupport
