// SIGTERM and SIGINT as a request to quit: the event loop ends and the normal teardown runs, so
// the databases close cleanly and the endpoint's socket file goes, and the server exits with 0.
// The handler only writes the signal's number into a pipe; the GUI thread reads it through a
// socket notifier. Windows ends a GUI program through its window messages, so there this does
// nothing.
#pragma once

#include <memory>

class QSocketNotifier;

class QuitSignals {
public:
  // Installs the handlers; a signal that comes from now on is kept until quitLoopOnSignal.
  // One instance at a time per process.
  QuitSignals();
  // Puts the handling that was there before back, then closes the pipe.
  ~QuitSignals();
  QuitSignals(const QuitSignals &) = delete;
  QuitSignals &operator=(const QuitSignals &) = delete;

  // From now on a kept or new signal quits the application's event loop. Called just before the
  // loop runs: a quit during start-up would end the nested loops that start-up waits in (the
  // keychain's) rather than the application's. Needs the application object.
  void quitLoopOnSignal();

private:
  void readSignal();

  int m_readEnd = -1;
  int m_writeEnd = -1;
  std::unique_ptr<QSocketNotifier> m_notifier;
};
