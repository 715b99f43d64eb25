/*
 * Runs one program through QProcess and blocks until it has ended or been killed. runProgram only
 * turns the name into a path and leaves the rest to runCommand.
 */
#include "tests/support/program_runner.h"

#include <QDir>
#include <QProcess>

namespace testsupport {

QString programPath(const QString &name) { return QDir(QStringLiteral(ORVANTA_BIN_DIR)).filePath(name); }

QString supportFilePath(const QString &name) { return QDir(QStringLiteral(ORVANTA_SUPPORT_DIR)).filePath(name); }

ProgramRun runProgram(const QString &name, const QStringList &arguments, const QProcessEnvironment &environment,
                      std::chrono::milliseconds timeout) {
  return runCommand(programPath(name), arguments, environment, timeout);
}

ProgramRun runCommand(const QString &path, const QStringList &arguments, const QProcessEnvironment &environment,
                      std::chrono::milliseconds timeout) {
  ProgramRun run;
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(path, arguments);
  run.started = process.waitForStarted();
  if (!run.started)
    return run;
  // A program that reads its standard input sees the end at once instead of waiting until the
  // deadline.
  process.closeWriteChannel();
  // The timeout counts from here, after the start has been confirmed.
  if (!process.waitForFinished(int(timeout.count()))) {
    run.timedOut = true;
    process.kill();
    process.waitForFinished();
  }
  // QProcess reports our own kill as a crash too, so a timeout is ruled out first.
  run.crashed = !run.timedOut && process.exitStatus() == QProcess::CrashExit;
  run.exitCode = process.exitCode();
  run.standardOutput = process.readAllStandardOutput();
  run.standardError = process.readAllStandardError();
  return run;
}

} // namespace testsupport
