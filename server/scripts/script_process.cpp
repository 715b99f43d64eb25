#include "server/scripts/script_process.h"

#include "server/core/text_utils.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// What a background run keeps of its output: the bytes up to the first line feed. Anything after it
// is read and dropped, so a chatty script costs no memory.
struct FirstLine {
  QByteArray bytes;
  bool complete = false;

  void take(const QByteArray &chunk) {
    if (complete)
      return;
    const qsizetype end = chunk.indexOf('\n');
    if (end < 0) {
      bytes += chunk;
      return;
    }
    bytes += chunk.first(end);
    complete = true;
  }
};

} // namespace

ScriptProcess::ScriptProcess(const ScriptCommandFile &file, const QStringList &values, QObject *parent)
    : QProcess(parent) {
  QStringList command = file.commandLine(values);
  if (!command.isEmpty())
    setProgram(command.takeFirst());
  setArguments(command);
  const ScriptMetadata &metadata = file.metadata();
  setWorkingDirectory(metadata.currentDirectoryPath ? core::pathText(*metadata.currentDirectoryPath)
                                                    : core::pathText(file.path().parent_path()));
#ifdef Q_OS_UNIX
  // A group of its own, so that a kill reaches what the script started as well.
  setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
}

void ScriptProcess::killGroup() {
  if (state() == QProcess::NotRunning)
    return;
#ifdef Q_OS_UNIX
  // While the script runs unreaped, its id is its group's and no other process's.
  if (const qint64 pid = processId(); pid > 0)
    ::kill(-pid_t(pid), SIGKILL);
#endif
  kill();
}

int endBackgroundScripts() {
  QCoreApplication *application = QCoreApplication::instance();
  if (!application)
    return 0;
  int running = 0;
  for (ScriptProcess *process : application->findChildren<ScriptProcess *>(Qt::FindDirectChildrenOnly)) {
    // Its callbacks use the context and services that go after this.
    process->disconnect();
    if (process->state() != QProcess::NotRunning) {
      ++running;
      process->killGroup();
      process->waitForFinished(2000);
    }
    delete process;
  }
  return running;
}

ScriptProcess *runScriptInBackground(const ScriptCommandFile &file, const QStringList &values,
                                     ScriptRunCallback callback) {
  // Owned by the application object, so a run still going at shut-down is ended with it.
  auto *process = new ScriptProcess(file, values, QCoreApplication::instance());
  // Never read: it goes nowhere rather than into a buffer that grows for the whole run.
  process->setStandardErrorFile(QProcess::nullDevice());

  auto line = std::make_shared<FirstLine>();
  auto report = [process, line, callback = std::move(callback), reported = false](bool success) mutable {
    if (reported)
      return;
    reported = true;
    if (callback)
      callback(success, QString::fromUtf8(line->bytes));
    process->deleteLater();
  };
  auto shared = std::make_shared<decltype(report)>(std::move(report));

  QObject::connect(process, &QProcess::readyReadStandardOutput, process,
                   [process, line] { line->take(process->readAllStandardOutput()); });
  // A process that never started emits nothing else; a killed or crashed one finishes after its
  // error, and reports then, with what it printed.
  QObject::connect(process, &QProcess::errorOccurred, process, [shared](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      (*shared)(false);
  });
  QObject::connect(process, &QProcess::finished, process, [process, line, shared](int exitCode) {
    line->take(process->readAllStandardOutput());
    (*shared)(exitCode == 0);
  });

  auto *limit = new QTimer(process);
  limit->setSingleShot(true);
  limit->setInterval(kBackgroundScriptTimeLimit);
  QObject::connect(limit, &QTimer::timeout, process, [process] { process->killGroup(); });
  limit->start();
  process->start(QIODevice::ReadWrite);
  return process;
}
