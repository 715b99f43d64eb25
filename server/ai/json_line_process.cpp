#include "server/ai/json_line_process.h"

#include "server/core/child_process.h"
#include "server/core/directories.h"
#include "server/core/text_preview.h"
#include "server/core/text_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <format>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace AI {

namespace {

#ifdef Q_OS_UNIX
// The usual name of a signal, none for one without.
const char *signalName(int signal) {
  static constexpr std::pair<int, const char *> kNames[] = {
      {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"},
      {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"}, {SIGSEGV, "SIGSEGV"},
      {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},
  };
  for (const auto &[number, name] : kNames)
    if (number == signal)
      return name;
  return nullptr;
}
#endif

#ifdef Q_OS_LINUX
// The children of `pid`, from each of its threads' list.
QList<qint64> childrenOf(qint64 pid) {
  QList<qint64> children;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile list(tasks + u'/' + task + QStringLiteral("/children"));
    if (!list.open(QIODevice::ReadOnly))
      continue;
    for (const QByteArray &child : list.readAll().split(' '))
      if (const qint64 id = child.trimmed().toLongLong(); id > 0)
        children.append(id);
  }
  return children;
}

// What the link at `path` says, as it is ("pipe:[N]" for a pipe's end).
QString linkText(const QString &path) {
  char target[256];
  const QByteArray name = QFile::encodeName(path);
  const ssize_t size = ::readlink(name.constData(), target, sizeof target);
  return size > 0 ? QString::fromLocal8Bit(target, qsizetype(size)) : QString();
}

// Whether `pid` reads `file` (as /proc names it) on its standard input.
bool readsFrom(qint64 pid, const QString &file) { return linkText(QStringLiteral("/proc/%1/fd/0").arg(pid)) == file; }
#endif

// A single-shot timer of `owner`'s, by the name the tests find it under.
QTimer *graceTimer(QObject *owner, const QString &name, int ms) {
  auto *timer = new QTimer(owner);
  timer->setObjectName(name);
  timer->setSingleShot(true);
  timer->setInterval(ms);
  return timer;
}

} // namespace

std::string ProcessEnd::sentence() const {
  switch (way) {
  case Way::FailedToStart:
    return detail;
  case Way::Exited:
    return std::format("The process exited with code {}.", code);
  case Way::Crashed:
#ifdef Q_OS_UNIX
    if (const char *name = signalName(code))
      return std::format("The process was killed by signal {} ({}).", code, name);
    return std::format("The process was killed by signal {}.", code);
#else
    return std::format("The process crashed with code {:#010x}.", static_cast<unsigned>(code));
#endif
  case Way::OutputClosed:
    return "The process closed its output while it still ran.";
  case Way::AgentEnded:
    return "The agent's process ended while the program that started it ran on.";
  case Way::LineTooLong:
    return "The process wrote a line longer than 16 MiB.";
  }
  return {};
}

QStringList agentSearchDirectories() {
  const QString home = QDir::homePath();
  QStringList directories;
  for (const char *suffix : {"/.local/bin", "/.claude/local", "/.npm-global/bin", "/.bun/bin", "/.volta/bin",
                             "/.asdf/shims", "/.local/share/mise/shims", "/.local/share/fnm/aliases/default/bin"})
    directories.append(home + QLatin1StringView(suffix));
  directories.append(qEnvironmentVariable("APPDATA") + QStringLiteral("/npm"));
  // The newest node of nvm by name, compared as text (so "v9" beats "v18"), as nvm's users expect
  // of the folder they see first.
  const QString nvm = home + QStringLiteral("/.nvm/versions/node");
  QStringList versions = QDir(nvm).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
  if (!versions.isEmpty()) {
    std::ranges::sort(versions, std::greater<>());
    directories.append(nvm + u'/' + versions.front() + QStringLiteral("/bin"));
  }
  return directories;
}

QString agentWorkingDirectory() {
  const QString folder = core::pathText(core::cacheDir() / "ai-cli");
  QDir().mkpath(folder);
  return folder;
}

QProcessEnvironment agentEnvironment(const QString &program) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  QStringList parts = environment.value(QStringLiteral("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
  for (const QString &directory : agentSearchDirectories()) {
    if (!parts.contains(directory) && QFileInfo(directory).isDir())
      parts.append(directory);
  }
  // Agents written for node find the node that sits beside them.
  if (!program.isEmpty())
    parts.prepend(QFileInfo(program).absolutePath());
  environment.insert(QStringLiteral("PATH"), parts.join(QDir::listSeparator()));
  return environment;
}

std::optional<QString> findAgentExecutable(const QString &explicitPath, const QString &programName) {
  if (!explicitPath.isEmpty()) {
    QString path = explicitPath;
    if (path.startsWith(QLatin1String("~/")))
      path = QDir::homePath() + path.mid(1);
    const QFileInfo file(path);
    if (file.isFile() && file.isExecutable())
      return file.absoluteFilePath();
    return std::nullopt;
  }
  QString found = QStandardPaths::findExecutable(programName);
  if (found.isEmpty())
    found = QStandardPaths::findExecutable(programName, agentSearchDirectories());
  if (found.isEmpty())
    return std::nullopt;
  return found;
}

JsonLineProcess::JsonLineProcess(const QString &program, const QStringList &arguments, QObject *parent)
    : QObject(parent) {
  m_process.setProgram(program);
  m_process.setArguments(arguments);
  m_process.setWorkingDirectory(agentWorkingDirectory());
  m_process.setProcessEnvironment(agentEnvironment(program));
  connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(false); });
  connect(&m_process, &QProcess::readyReadStandardError, this, &JsonLineProcess::readError);
  connect(&m_process, &QProcess::finished, this, &JsonLineProcess::onFinished);
  connect(&m_process, &QProcess::errorOccurred, this, &JsonLineProcess::onError);
}

JsonLineProcess::~JsonLineProcess() {
  // The process would report its end into the half-destroyed object while it goes.
  m_process.disconnect(this);
  closeOutput();
#ifdef Q_OS_UNIX
  if (m_childOutputFd >= 0)
    ::close(m_childOutputFd);
#endif
  if (m_process.state() != QProcess::NotRunning) {
    m_process.kill();
    m_process.waitForFinished(1000);
  }
}

void JsonLineProcess::unsetEnvironmentVariable(const QString &name) {
  QProcessEnvironment environment = m_process.processEnvironment();
  environment.remove(name);
  m_process.setProcessEnvironment(environment);
}

void JsonLineProcess::start() {
  core::prepareChildProcess(m_process);
#ifdef Q_OS_UNIX
  // The child's output goes into a pipe of our own rather than QProcess's, which reads all it can
  // get into its buffer: this one is left unread while reading is paused, so the child waits.
  // Without a pipe (no descriptors left) the output takes QProcess's channel.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    m_outputFd = ends[0];
    m_childOutputFd = ends[1];
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // Runs in the child after QProcess set up its channels; dup2 keeps the copy open over exec.
    core::prepareChildProcess(m_process, [childEnd = ends[1]] { ::dup2(childEnd, STDOUT_FILENO); });
    m_outputNotifier = new QSocketNotifier(qintptr(m_outputFd), QSocketNotifier::Read, this);
    m_outputNotifier->setEnabled(!m_paused);
    connect(m_outputNotifier, &QSocketNotifier::activated, this, [this] {
      // An end that waited for the output is told once the output reached its end.
      if (readOutput(false) && m_exitReason && m_outputFd < 0)
        reportOnceRead();
    });
  }
#endif
  m_process.start(QIODevice::ReadWrite);
#ifdef Q_OS_LINUX
  m_agentWatch = new QTimer(this);
  m_agentWatch->setObjectName(QStringLiteral("agentWatch"));
  m_agentWatch->setInterval(kAgentWatchMs);
  connect(m_agentWatch, &QTimer::timeout, this, &JsonLineProcess::watchAgent);
  m_agentWatch->start();
#endif
#ifdef Q_OS_UNIX
  // The child has its copy now; ours would keep the pipe from ever reaching its end.
  if (m_childOutputFd >= 0)
    ::close(std::exchange(m_childOutputFd, -1));
#endif
}

bool JsonLineProcess::agentReads() {
#ifdef Q_OS_LINUX
  const qint64 child = m_process.processId();
  if (child <= 0 || m_process.state() != QProcess::Running)
    return false;
  if (m_inputPipe.isEmpty()) {
    m_inputPipe = linkText(QStringLiteral("/proc/%1/fd/0").arg(child));
    if (!m_inputPipe.startsWith(QLatin1String("pipe:"))) {
      m_inputPipe.clear();
      return false;
    }
  }
  // The descendants, the child's own children first; a wrapper's tree is a few processes.
  QList<qint64> pending = childrenOf(child);
  for (qsizetype i = 0; i < pending.size() && i < 64; ++i) {
    if (readsFrom(pending[i], m_inputPipe))
      return m_agentSeen = true;
    pending.append(childrenOf(pending[i]));
  }
#endif
  return false;
}

void JsonLineProcess::watchAgent() {
  if (m_stopping || m_reported || m_exitReason || m_process.state() != QProcess::Running)
    return;
  if (agentReads() || !m_agentSeen)
    return;
  // Told after the lines it wrote, as an exit is.
  m_exitReason = endOf(ProcessEnd::Way::AgentEnded);
  reportOnceRead();
}

void JsonLineProcess::writeLine(const std::string &text) {
  QByteArray line(text.data(), qsizetype(text.size()));
  line.append('\n');
  m_process.write(line);
}

void JsonLineProcess::shutdown() {
  if (m_stopping)
    return;
  m_stopping = true;
  if (m_agentWatch)
    m_agentWatch->stop();
  // A child held in a write of its output could not see its input close: it is read out, unheard.
  m_paused = false;
  setOutputNotifier(true);
  // From here on the object is the application's: it outlives its owner until the child ends, but
  // never the application, whose teardown would otherwise leave it and its child behind.
  setParent(QCoreApplication::instance());
  if (m_process.state() == QProcess::NotRunning) {
    deleteLater();
    return;
  }
  m_process.closeWriteChannel();
  m_killTimer = graceTimer(this, QStringLiteral("killTimer"), kShutdownGraceMs);
  connect(m_killTimer, &QTimer::timeout, this, [this] {
    if (m_process.state() != QProcess::NotRunning)
      m_process.kill();
  });
  m_killTimer->start();
}

void JsonLineProcess::pauseReading() {
  if (m_stopping || m_paused)
    return;
  m_paused = true;
  setOutputNotifier(false);
}

void JsonLineProcess::resumeReading() {
  if (!m_paused)
    return;
  m_paused = false;
  // Not inside the caller: the lines handed on now may make it pause again.
  if (!std::exchange(m_proceedQueued, true))
    QMetaObject::invokeMethod(this, &JsonLineProcess::proceed, Qt::QueuedConnection);
}

void JsonLineProcess::proceed() {
  m_proceedQueued = false;
  if (m_paused || m_stopping)
    return;
  // The lines read before the pause first, then what waits in the pipe or in QProcess.
  if (!emitLines() || m_paused)
    return;
  if (m_exitReason) {
    reportOnceRead();
    return;
  }
  setOutputNotifier(true);
  if (m_outputFd < 0 && m_process.bytesAvailable() > 0)
    readOutput(false);
}

void JsonLineProcess::setOutputNotifier(bool enabled) {
  if (m_outputNotifier)
    m_outputNotifier->setEnabled(enabled);
}

void JsonLineProcess::closeOutput() {
  delete std::exchange(m_outputNotifier, nullptr);
#ifdef Q_OS_UNIX
  if (m_outputFd >= 0)
    ::close(std::exchange(m_outputFd, -1));
#endif
}

bool JsonLineProcess::readOutput(bool toTheEnd) {
  if (m_paused)
    return true;
  QByteArray data;
  bool outputEnded = false;
  if (m_outputFd >= 0) {
#ifdef Q_OS_UNIX
    // One buffer per wake-up keeps a fast child from holding the event loop; the notifier wakes
    // us again while more waits. At the child's exit everything it left is taken.
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(m_outputFd, buffer, sizeof buffer);
      if (got > 0) {
        data.append(buffer, qsizetype(got));
        if (toTheEnd)
          continue;
        break;
      }
      if (got < 0 && errno == EINTR)
        continue;
      // The end, or a failure no later read mends; nothing waits when the read would block.
      if (got == 0 || errno != EAGAIN) {
        closeOutput();
        outputEnded = true;
      }
      break;
    }
#endif
  } else {
    data = m_process.readAllStandardOutput();
  }
  if (m_lineTooLong || m_stopping)
    return true;
  // An agent that speaks runs: one that ends before the next look is still seen to have ended.
  if (!m_agentSeen && !data.isEmpty())
    agentReads();
  m_output.append(data);
  if (!emitLines())
    return false;
  if (outputEnded)
    onOutputEnd();
  if (!m_paused && !m_lineTooLong && m_output.size() > kMaxLineBytes)
    refuseLongLine();
  return true;
}

void JsonLineProcess::refuseLongLine() {
  m_lineTooLong = true;
  m_output.clear();
  m_output.squeeze();
  m_outputStart = 0;
  m_process.kill();
}

bool JsonLineProcess::emitLines() {
  const QPointer<JsonLineProcess> alive(this);
  while (!m_paused && !m_stopping) {
    const qsizetype end = m_output.indexOf('\n', m_outputStart);
    if (end < 0)
      break;
    // However the pipe cut the bytes: a line whose end came in the read that took it past the
    // bound is as long as one still unfinished there.
    if (end - m_outputStart > kMaxLineBytes) {
      refuseLongLine();
      return true;
    }
    const QByteArray line = m_output.sliced(m_outputStart, end - m_outputStart).trimmed();
    m_outputStart = end + 1;
    if (line.isEmpty())
      continue;
    emit lineReceived(std::string(line.constData(), std::size_t(line.size())));
    // A receiver may have deleted the object.
    if (!alive)
      return false;
  }
  if (m_stopping)
    m_output.clear();
  else
    m_output.remove(0, m_outputStart);
  m_outputStart = 0;
  return true;
}

void JsonLineProcess::readError() {
  const QByteArray bytes = m_process.readAllStandardError();
  if (m_errorHead.size() < qsizetype(kErrorTailBytes))
    m_errorHead.append(bytes.left(qsizetype(kErrorTailBytes) - m_errorHead.size()));
  m_errorTail.append(bytes);
  if (std::size_t(m_errorTail.size()) > kErrorTailBytes) {
    m_errorTail.remove(0, m_errorTail.size() - qsizetype(kErrorTailBytes));
    m_errorTailCut = true;
  }
}

ProcessEnd JsonLineProcess::endOf(ProcessEnd::Way way, int code) const {
  ProcessEnd end{.way = way, .code = code, .detail = {}, .errorTail = m_errorTail.toStdString(), .errorLines = {}};
  const auto wholeLines = [](const QByteArray &text, bool cutFront, bool cutBack) {
    QList<QByteArray> lines = text.split('\n');
    // A line cut at either end is not told: what is told is whole.
    if (cutFront)
      lines.removeFirst();
    if (cutBack && !lines.isEmpty())
      lines.removeLast();
    std::vector<std::string> told;
    for (const QByteArray &bytes : lines) {
      const QString line = core::printableLine(std::string_view(bytes.constData(), std::size_t(bytes.size())));
      if (!line.isEmpty())
        told.push_back(line.toStdString());
    }
    return told;
  };
  end.errorLines = wholeLines(m_errorTail, m_errorTailCut, false);
  if (m_errorTailCut)
    end.firstErrorLines = wholeLines(m_errorHead, false, true);
  return end;
}

void JsonLineProcess::onFinished(int exitCode, QProcess::ExitStatus status) {
  if (m_stopping) {
    deleteLater();
    return;
  }
  if (m_outputEndTimer)
    m_outputEndTimer->stop();
  // The end of its output told its end already.
  if (m_reported)
    return;
  // The output the child left comes first; while reading is paused the exit waits for it. An end
  // seen before (the agent's, while the output was read) stays the one told.
  if (!m_exitReason)
    m_exitReason = m_lineTooLong                    ? endOf(ProcessEnd::Way::LineTooLong)
                   : status == QProcess::CrashExit ? endOf(ProcessEnd::Way::Crashed, exitCode)
                                                   : endOf(ProcessEnd::Way::Exited, exitCode);
  reportOnceRead();
}

void JsonLineProcess::reportOnceRead() {
  if (m_paused || m_reported || m_stopping || !m_exitReason || !readOutput(true) || m_paused)
    return;
  if (m_outputFd < 0) {
    reportExit();
    return;
  }
  if (!m_exitDrainTimer) {
    m_exitDrainTimer = graceTimer(this, QStringLiteral("exitDrainTimer"), kExitDrainMs);
    connect(m_exitDrainTimer, &QTimer::timeout, this, [this] {
      if (m_paused || m_reported || m_stopping || !m_exitReason || !readOutput(true) || m_paused)
        return;
      reportExit();
    });
  }
  setOutputNotifier(true);
  if (!m_exitDrainTimer->isActive())
    m_exitDrainTimer->start();
}

void JsonLineProcess::onOutputEnd() {
  if (m_stopping || m_reported || m_exitReason || m_process.state() == QProcess::NotRunning)
    return;
  if (!m_outputEndTimer) {
    m_outputEndTimer = graceTimer(this, QStringLiteral("outputEndTimer"), kOutputEndGraceMs);
    connect(m_outputEndTimer, &QTimer::timeout, this, [this] {
      if (m_stopping || m_reported || m_exitReason || m_process.state() == QProcess::NotRunning)
        return;
      // Told after the lines it wrote, as an exit is.
      m_exitReason = endOf(ProcessEnd::Way::OutputClosed);
      if (!m_paused)
        reportExit();
    });
  }
  m_outputEndTimer->start();
}

void JsonLineProcess::reportExit() {
  if (m_agentWatch)
    m_agentWatch->stop();
  if (m_exitDrainTimer)
    m_exitDrainTimer->stop();
  closeOutput();
  if (std::optional<ProcessEnd> end = std::exchange(m_exitReason, std::nullopt)) {
    m_reported = true;
    emit exited(*end);
  }
}

void JsonLineProcess::onError(QProcess::ProcessError error) {
  if (error != QProcess::FailedToStart || m_stopping || m_reported)
    return;
  m_reported = true;
  ProcessEnd end = endOf(ProcessEnd::Way::FailedToStart);
  end.detail = std::format("Could not start {}: {}", m_process.program().toStdString(),
                           m_process.errorString().toStdString());
  emit exited(end);
}

} // namespace AI
