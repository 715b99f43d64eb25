#include "server/scripts/script_process.h"

#include "server/core/child_process.h"
#include "server/core/text_utils.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {

// What a background run keeps of its output: the bytes up to the first line feed, at most
// kMaxResultLineBytes of them (cut at a character's start). Anything after it is read and dropped,
// so a chatty script, or one that prints a gigabyte without a line feed, costs no memory.
struct FirstLine {
  QByteArray bytes;
  bool complete = false;

  void take(const QByteArray &chunk) {
    if (complete)
      return;
    const qsizetype end = chunk.indexOf('\n');
    const qsizetype room = kMaxResultLineBytes - bytes.size();
    bytes += chunk.first(std::min(end < 0 ? chunk.size() : end, room + 1));
    if (end >= 0 && end <= room) {
      complete = true;
      return;
    }
    if (bytes.size() > kMaxResultLineBytes) {
      bytes.truncate(qsizetype(core::utf8Prefix(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                                std::size_t(kMaxResultLineBytes))
                                   .size()));
      complete = true;
    }
  }
};

// The last line of a stream that holds more than blanks, for the message of a failed run. Only the
// line being read and the last one seen are kept, each cut to kMaxBytes.
struct LastLine {
  static constexpr qsizetype kMaxBytes = kMaxResultLineBytes;
  QByteArray current;
  QByteArray last;
  bool full = false; // the current line was cut: the rest of it is dropped

  void take(const QByteArray &chunk) {
    qsizetype from = 0;
    while (from < chunk.size()) {
      const qsizetype end = chunk.indexOf('\n', from);
      const qsizetype stop = end < 0 ? chunk.size() : end;
      if (!full) {
        current += chunk.sliced(from, std::min(stop - from, kMaxBytes - current.size() + 1));
        // Cut at a character's start, never inside one.
        if (current.size() > kMaxBytes) {
          current.truncate(qsizetype(
              core::utf8Prefix(std::string_view(current.constData(), std::size_t(current.size())), std::size_t(kMaxBytes))
                  .size()));
          full = true;
        }
      }
      if (end < 0)
        break;
      finishLine();
      from = end + 1;
    }
  }

  void finishLine() {
    if (!current.trimmed().isEmpty())
      last = current.trimmed();
    current.clear();
    full = false;
  }

  QString text() {
    finishLine();
    return QString::fromUtf8(last);
  }
};

// Every script process that exists, for the end of the server. GUI thread only, like the
// processes.
std::vector<ScriptProcess *> &liveProcesses() {
  static std::vector<ScriptProcess *> processes;
  return processes;
}

#ifdef Q_OS_UNIX
// The groups of scripts that exited while something they started ran on ("sleep 300 &" before
// the end). A group's id cannot be taken by a new process while any member of it lives, so
// signalling it reaches only what the script started; once its members are gone the id is free
// again, so each group is looked at every few seconds and let go as soon as it is empty.
std::vector<pid_t> &lingeringGroups() {
  static std::vector<pid_t> groups;
  return groups;
}

bool groupLives(pid_t group) { return ::kill(-group, 0) == 0; }

void forgetEmptyGroups() { std::erase_if(lingeringGroups(), [](pid_t group) { return !groupLives(group); }); }

void watchLingeringGroups() {
  QObject *application = QCoreApplication::instance();
  if (!application)
    return;
  static QTimer *timer = nullptr;
  if (!timer) {
    timer = new QTimer(application);
    timer->setInterval(std::chrono::seconds(2));
    QObject::connect(timer, &QTimer::timeout, [] {
      forgetEmptyGroups();
      if (lingeringGroups().empty())
        timer->stop();
    });
    QObject::connect(timer, &QObject::destroyed, [] { timer = nullptr; });
  }
  if (!timer->isActive())
    timer->start();
}

void endGroup(pid_t group) {
  if (groupLives(group))
    ::kill(-group, SIGKILL);
  std::erase(lingeringGroups(), group);
}
#endif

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
  core::prepareChildProcess(*this, [] { ::setpgid(0, 0); });
  connect(this, &QProcess::started, this, [this] { m_group = qint64(processId()); });
  // A script that ended leaving members of its group behind: they are ended with the server.
  connect(this, &QProcess::finished, this, [this] {
    if (m_group > 0 && groupLives(pid_t(m_group))) {
      lingeringGroups().push_back(pid_t(m_group));
      watchLingeringGroups();
    }
  });
#endif
  liveProcesses().push_back(this);
}

ScriptProcess::~ScriptProcess() { std::erase(liveProcesses(), this); }

void ScriptProcess::killGroup() {
  if (state() == QProcess::NotRunning) {
#ifdef Q_OS_UNIX
    // What an ended script left running goes with it.
    if (m_group > 0 && std::ranges::find(lingeringGroups(), pid_t(m_group)) != lingeringGroups().end())
      endGroup(pid_t(m_group));
#endif
    return;
  }
#ifdef Q_OS_UNIX
  // While the script runs unreaped, its id is its group's and no other process's.
  if (const qint64 pid = processId(); pid > 0)
    ::kill(-pid_t(pid), SIGKILL);
#endif
  kill();
}

int endRunningScripts() {
  QObject *application = QCoreApplication::instance();
  int running = 0;
  // A copy: deleting a process takes it off the list.
  const std::vector<ScriptProcess *> processes = liveProcesses();
  for (ScriptProcess *process : processes) {
    // Its handlers use the context and services that go after this.
    process->disconnect();
    if (process->state() != QProcess::NotRunning) {
      ++running;
      process->killGroup();
      process->waitForFinished(2000);
    }
    if (application && process->parent() == application)
      delete process;
  }
#ifdef Q_OS_UNIX
  forgetEmptyGroups();
  for (const pid_t group : std::vector<pid_t>(lingeringGroups()))
    endGroup(group);
#endif
  return running;
}

ScriptProcess *runScriptInBackground(const ScriptCommandFile &file, const QStringList &values,
                                     ScriptRunCallback callback) {
  // Owned by the application object, so a run still going at shut-down is ended with it.
  auto *process = new ScriptProcess(file, values, QCoreApplication::instance());
  struct Output {
    FirstLine first;
    LastLine lastOut;
    LastLine lastError;

    void read(QProcess *process) {
      const QByteArray out = process->readAllStandardOutput();
      first.take(out);
      lastOut.take(out);
      lastError.take(process->readAllStandardError());
    }
    // A failed run says why in its own words: what it wrote last to standard error, else to
    // standard output.
    QString failureLine() {
      const QString error = lastError.text();
      return error.isEmpty() ? lastOut.text() : error;
    }
  };
  auto line = std::make_shared<Output>();
  auto report = [process, line, callback = std::move(callback), reported = false](bool success) mutable {
    if (reported)
      return;
    reported = true;
    if (callback)
      callback(success, success ? QString::fromUtf8(line->first.bytes) : line->failureLine());
    process->deleteLater();
  };
  auto shared = std::make_shared<decltype(report)>(std::move(report));

  QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process, line] { line->read(process); });
  QObject::connect(process, &QProcess::readyReadStandardError, process, [process, line] { line->read(process); });
  // A process that never started emits nothing else; a killed or crashed one finishes after its
  // error, and reports then, with what it printed.
  QObject::connect(process, &QProcess::errorOccurred, process, [shared](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      (*shared)(false);
  });
  QObject::connect(process, &QProcess::finished, process, [process, line, shared](int exitCode) {
    line->read(process);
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
