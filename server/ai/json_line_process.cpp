#include "server/ai/json_line_process.h"

#include "server/core/directories.h"
#include "server/core/text_utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <format>

namespace AI {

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
  connect(&m_process, &QProcess::readyReadStandardOutput, this, &JsonLineProcess::readOutput);
  connect(&m_process, &QProcess::readyReadStandardError, this, &JsonLineProcess::readError);
  connect(&m_process, &QProcess::finished, this, &JsonLineProcess::onFinished);
  connect(&m_process, &QProcess::errorOccurred, this, &JsonLineProcess::onError);
}

JsonLineProcess::~JsonLineProcess() {
  // The process would report its end into the half-destroyed object while it goes.
  m_process.disconnect(this);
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

void JsonLineProcess::start() { m_process.start(QIODevice::ReadWrite); }

void JsonLineProcess::writeLine(const std::string &text) {
  QByteArray line(text.data(), qsizetype(text.size()));
  line.append('\n');
  m_process.write(line);
}

void JsonLineProcess::shutdown() {
  if (m_stopping)
    return;
  m_stopping = true;
  // From here on the object is the application's: it outlives its owner until the child ends, but
  // never the application, whose teardown would otherwise leave it and its child behind.
  setParent(QCoreApplication::instance());
  if (m_process.state() == QProcess::NotRunning) {
    deleteLater();
    return;
  }
  m_process.closeWriteChannel();
  m_killTimer = new QTimer(this);
  m_killTimer->setObjectName(QStringLiteral("killTimer"));
  m_killTimer->setSingleShot(true);
  m_killTimer->setInterval(kShutdownGraceMs);
  connect(m_killTimer, &QTimer::timeout, this, [this] {
    if (m_process.state() != QProcess::NotRunning)
      m_process.kill();
  });
  m_killTimer->start();
}

void JsonLineProcess::readOutput() {
  const QByteArray data = m_process.readAllStandardOutput();
  if (m_lineTooLong)
    return;
  m_output.append(data);
  const QPointer<JsonLineProcess> alive(this);
  qsizetype start = 0;
  for (qsizetype end; (end = m_output.indexOf('\n', start)) >= 0; start = end + 1) {
    const QByteArray line = m_output.sliced(start, end - start).trimmed();
    if (line.isEmpty() || m_stopping)
      continue;
    emit lineReceived(std::string(line.constData(), std::size_t(line.size())));
    // A receiver may have deleted the object.
    if (!alive)
      return;
  }
  m_output.remove(0, start);
  if (m_output.size() > kMaxLineBytes) {
    m_lineTooLong = true;
    m_output.clear();
    m_output.squeeze();
    m_process.kill();
  }
}

void JsonLineProcess::readError() {
  m_errorTail.append(m_process.readAllStandardError());
  if (std::size_t(m_errorTail.size()) > kErrorTailBytes)
    m_errorTail.remove(0, m_errorTail.size() - qsizetype(kErrorTailBytes));
}

void JsonLineProcess::onFinished(int exitCode, QProcess::ExitStatus status) {
  if (m_stopping) {
    deleteLater();
    return;
  }
  std::string reason;
  if (m_lineTooLong) {
    reason = "The process wrote a line longer than 16 MiB.";
  } else {
    reason = QString::fromUtf8(m_errorTail).trimmed().toStdString();
    if (reason.empty())
      reason = status == QProcess::CrashExit ? std::string("The process crashed.")
                                             : std::format("The process exited with code {}.", exitCode);
  }
  emit exited(reason);
}

void JsonLineProcess::onError(QProcess::ProcessError error) {
  if (error != QProcess::FailedToStart || m_stopping)
    return;
  emit exited(std::format("Could not start {}: {}", m_process.program().toStdString(),
                          m_process.errorString().toStdString()));
}

} // namespace AI
