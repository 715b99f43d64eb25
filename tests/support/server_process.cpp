#include "tests/support/server_process.h"

#include "tests/support/program_runner.h"

#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

namespace testsupport {

void expectMainDatabaseOpens(const TempProfile &profile) {
  const auto reopen = testsupport::runCommand(
      testsupport::supportFilePath(QStringLiteral("with-keyring")),
      {testsupport::programPath(QStringLiteral("orvanta_open_databases")), QStringLiteral("encrypt"),
       QStringLiteral("--count")},
      testsupport::keyringEnvironment(profile));
  EXPECT_EQ(reopen.exitCode, 0) << reopen.standardError.toStdString();
  EXPECT_EQ(reopen.standardOutput, "0\n");
}

namespace {

constexpr const char *kDescriptorLimitVariable = "ORVANTA_TEST_DESCRIPTOR_LIMIT";
constexpr const char *kSoftDescriptorLimitVariable = "ORVANTA_TEST_SOFT_DESCRIPTOR_LIMIT";

} // namespace

QProcessEnvironment withDescriptorLimit(QProcessEnvironment environment, unsigned long descriptors) {
  environment.insert(QString::fromLatin1(kDescriptorLimitVariable), QString::number(descriptors));
  return environment;
}

QProcessEnvironment withSoftDescriptorLimit(QProcessEnvironment environment, unsigned long descriptors) {
  environment.insert(QString::fromLatin1(kSoftDescriptorLimitVariable), QString::number(descriptors));
  return environment;
}

QProcessEnvironment keyringEnvironment(const TempProfile &profile) {
  QProcessEnvironment env = profile.environment();
  env.insert(QStringLiteral("ORVANTA_KEYRING_HOME"), profile.root() + "/keyring");
  env.remove(QStringLiteral("ORVANTA_KEYRING_SESSION"));
  return env;
}

namespace {

QProcessEnvironment displayEnvironment(const TempProfile &profile, ServerProcess::Display display) {
  QProcessEnvironment env = keyringEnvironment(profile);
  if (display == ServerProcess::Display::Offscreen)
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

} // namespace

ServerProcess::ServerProcess(const TempProfile &profile, const QStringList &arguments, Display display)
    : ServerProcess(profile, arguments, displayEnvironment(profile, display)) {}

ServerProcess::ServerProcess(const TempProfile &profile, const QStringList &arguments,
                             const QProcessEnvironment &environment, const QString &program)
    : m_profile(profile) {
  m_process.setProcessEnvironment(environment);
  if (!profile.firstRun())
    profile.completeOnboarding();
  // An earlier server of the profile left its pid; signals must not go there.
  QFile::remove(pidFile());
  // The shell becomes the server, so the pid it writes is the server's (for signals from the
  // tests) and the server's exit status comes back through the session. In the foreground, too:
  // a shell starts background commands with SIGINT ignored.
  // A limit asked for through withDescriptorLimit() is the server's alone, not its session's.
  const QString script = QStringLiteral("if [ -n \"$%1\" ]; then ulimit -n \"$%1\" || exit 125; unset %1; fi; "
                                        "if [ -n \"$%3\" ]; then ulimit -S -n \"$%3\" || exit 125; unset %3; fi; "
                                        "echo $$ > \"%2\"; exec \"$@\"")
                             .arg(QLatin1StringView(kDescriptorLimitVariable), pidFile(),
                                  QLatin1StringView(kSoftDescriptorLimitVariable));
  m_process.start(supportFilePath(QStringLiteral("with-keyring")),
                  QStringList{QStringLiteral("bash"), QStringLiteral("-c"), script, QStringLiteral("server"),
                              program.isEmpty() ? programPath(QStringLiteral("orvanta-server")) : program} +
                      arguments);
  m_process.waitForStarted();
}

ServerProcess::~ServerProcess() { stop(); }

QString ServerProcess::logPath() const { return m_profile.localAppData() + "/orvanta/state/orvanta.log"; }

QByteArray ServerProcess::log() const {
  QFile file(logPath());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ServerProcess::waitForLog(const QByteArray &text, qsizetype count) {
  QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired()) {
    if (log().count(text) >= count)
      return true;
    if (!running())
      return log().count(text) >= count;
    // Returns at once when the server ends; only then does running() learn of it.
    m_process.waitForFinished(50);
  }
  return false;
}

qint64 ServerProcess::pid() const {
  QFile file(pidFile());
  return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

int ServerProcess::signalAndWait(int signal) {
  const qint64 server = pid();
  if (!running() || server == 0)
    return -1;
  ::kill(pid_t(server), signal);
  return waitForExit();
}

int ServerProcess::waitForExit() {
  // A program that never started has no status, though QProcess reports 0.
  if (m_process.error() == QProcess::FailedToStart)
    return -1;
  if (running() && !m_process.waitForFinished(30000))
    return -1;
  return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

void ServerProcess::stop() {
  if (running() && signalAndWait(SIGTERM) == -1) {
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
