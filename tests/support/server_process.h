// orvanta-server started as a child in a temporary profile, inside a D-Bus session and keyring
// of its own (kept in the profile's "keyring" folder), so parallel tests never share a master key.
#pragma once

#include "tests/support/temp_profile.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace testsupport {

// The line a server logs once it is up (followed by a hint when it started hidden).
inline const QByteArray kServerStarted = "Orvanta server successfully started.";

class ServerProcess {
public:
  // Where the server's windows go: offscreen, or the display of the test's own environment (an
  // Xvfb of tests/support/with-xvfb).
  enum class Display { Offscreen, Inherited };

  ServerProcess(const TempProfile &profile, const QStringList &arguments, Display display = Display::Offscreen);
  // With this environment, which should build on keyringEnvironment(profile); `program` names
  // another copy of the server than the build's (one beside files of a test's own), if given.
  ServerProcess(const TempProfile &profile, const QStringList &arguments, const QProcessEnvironment &environment,
                const QString &program = {});
  ~ServerProcess(); // stops the server when it still runs

  QString logPath() const;
  // The server's log file as it is now; empty when there is none yet.
  QByteArray log() const;
  // Waits for `text` to be in the log `count` times (a profile's log keeps the lines of earlier
  // servers); false when the server ended or 30 s passed first.
  bool waitForLog(const QByteArray &text, qsizetype count = 1);
  bool running() const { return m_process.state() != QProcess::NotRunning; }
  // The server's process id (not its keyring session's); 0 before it is known.
  qint64 pid() const;
  // Sends `signal` to the server and waits for it and its session to end. Returns the server's
  // exit status (128 + the signal's number when the signal ended it), or -1 when it did not end
  // within 30 s or there was no server to signal.
  int signalAndWait(int signal);
  // Waits for the server to end by itself. Returns its exit status, or -1 when it did not start,
  // did not end within 30 s or a signal ended it.
  int waitForExit();
  // Asks the server to quit (SIGTERM) and waits for it; kills it when it does not end. A sanitizer
  // report on its standard error fails the test.
  void stop();

private:
  QString pidFile() const;

  const TempProfile &m_profile;
  QProcess m_process;
};

// `environment` for a ServerProcess whose server may hold at most `descriptors` open files, its
// soft and hard limit alike, as on a machine whose limit that is (a soft limit alone the server
// raises toward the hard one at start-up).
QProcessEnvironment withDescriptorLimit(QProcessEnvironment environment, unsigned long descriptors);
// `environment` for a ServerProcess started with a soft limit of `descriptors` open files under
// the session's hard one, as a desktop session starts programs: the server raises it.
QProcessEnvironment withSoftDescriptorLimit(QProcessEnvironment environment, unsigned long descriptors);

// The environment for a program that should use the keyring of `profile`'s servers.
QProcessEnvironment keyringEnvironment(const TempProfile &profile);

// The main database of `profile` opens with the key its servers stored in the profile's keyring,
// and its rows can be read (orvanta_open_databases, built with the core tests).
void expectMainDatabaseOpens(const TempProfile &profile);

} // namespace testsupport
