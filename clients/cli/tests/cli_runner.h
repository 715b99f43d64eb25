// Runs the built orvanta with arguments, standard input and a working folder, in a profile.
#pragma once

#include "tests/support/program_runner.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QProcess>

#include <string>

namespace clitest {

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline CliRun runOrvanta(const testsupport::TempProfile &profile, const QStringList &arguments,
                         const QByteArray &input = {}, const QString &workingDirectory = {}) {
  QProcess process;
  process.setProcessEnvironment(profile.environment());
  if (!workingDirectory.isEmpty())
    process.setWorkingDirectory(workingDirectory);
  process.start(testsupport::programPath(QStringLiteral("orvanta")), arguments);
  CliRun run;
  if (!process.waitForStarted())
    return run;
  process.write(input);
  process.closeWriteChannel();
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// runOrvanta for runs that need this process's event loop meanwhile (a local server of the test
// that the server asks while the command waits): the loop runs until orvanta has ended.
inline CliRun runOrvantaServing(const testsupport::TempProfile &profile, const QStringList &arguments) {
  QProcess process;
  process.setProcessEnvironment(profile.environment());
  process.start(testsupport::programPath(QStringLiteral("orvanta")), arguments);
  CliRun run;
  if (!process.waitForStarted())
    return run;
  process.closeWriteChannel();
  if (!testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(20))) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

// The program path as orvanta sees its own name, for usage lines.
inline std::string programName() { return testsupport::programPath(QStringLiteral("orvanta")).toStdString(); }

} // namespace clitest
