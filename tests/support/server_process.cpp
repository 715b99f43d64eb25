#include "server_process.h"

#include "program_runner.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace testsupport {

QProcessEnvironment keyringEnvironment(const TempProfile &profile) {
  QProcessEnvironment env = profile.environment();
  env.insert(QStringLiteral("ORVANTA_KEYRING_HOME"), profile.root() + "/keyring");
  env.remove(QStringLiteral("ORVANTA_KEYRING_SESSION"));
  return env;
}

ServerProcess::ServerProcess(const TempProfile &profile, const QStringList &arguments) : m_profile(profile) {
  QProcessEnvironment env = keyringEnvironment(profile);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  m_process.setProcessEnvironment(env);
  // The server's own process id goes to a file, so it can be stopped inside its session.
  const QString script = QStringLiteral("\"$@\" & echo $! > \"%1\"; wait").arg(pidFile());
  m_process.start(supportFilePath(QStringLiteral("with-keyring")),
                  QStringList{QStringLiteral("bash"), QStringLiteral("-c"), script, QStringLiteral("server"),
                              programPath(QStringLiteral("orvanta-server"))} +
                      arguments);
  m_process.waitForStarted();
}

ServerProcess::~ServerProcess() { stop(); }

QString ServerProcess::logPath() const { return m_profile.localAppData() + "/orvanta/state/orvanta.log"; }

QByteArray ServerProcess::log() const {
  QFile file(logPath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ServerProcess::waitForLog(const QByteArray &text) {
  QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired()) {
    if (log().contains(text))
      return true;
    if (!running())
      return log().contains(text);
    QThread::msleep(50);
  }
  return false;
}

qint64 ServerProcess::pid() const {
  QFile file(pidFile());
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

void ServerProcess::stop() {
  if (running()) {
    if (const qint64 server = pid())
      ::kill(pid_t(server), SIGKILL);
    m_process.waitForFinished(10000);
  }
  // A sanitized server stops at undefined behaviour, and GCC's UBSan runtime writes its report
  // only to standard error (AddressSanitizer's reports go to the folder that main() checks).
  const QByteArray errors = m_process.readAllStandardError();
  if (errors.contains(": runtime error: "))
    ADD_FAILURE() << "orvanta-server stopped at undefined behaviour:\n" << errors.toStdString();
}

QString ServerProcess::pidFile() const { return m_profile.root() + "/server.pid"; }

} // namespace testsupport
