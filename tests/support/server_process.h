// orvanta-server started as a child in a temporary profile, inside a D-Bus session and keyring
// of its own (kept in the profile's "keyring" folder), so parallel tests never share a master key.
#pragma once

#include "temp_profile.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace testsupport {

class ServerProcess {
public:
  ServerProcess(const TempProfile &profile, const QStringList &arguments);
  ~ServerProcess(); // stops the server when it still runs

  QString logPath() const;
  // The server's log file as it is now; empty when there is none yet.
  QByteArray log() const;
  // Waits for `text` in the log; false when the server ended or 30 s passed first.
  bool waitForLog(const QByteArray &text);
  bool running() const { return m_process.state() != QProcess::NotRunning; }
  // The server's process id (not its keyring session's); 0 before it is known.
  qint64 pid() const;
  // Kills the server (there is no other way to end it from outside yet) and waits for its session;
  // a sanitizer report on its standard error fails the test.
  void stop();

private:
  QString pidFile() const;

  const TempProfile &m_profile;
  QProcess m_process;
};

// The environment for a program that should use the keyring of `profile`'s servers.
QProcessEnvironment keyringEnvironment(const TempProfile &profile);

} // namespace testsupport
