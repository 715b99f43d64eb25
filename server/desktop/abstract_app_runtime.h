// The platform's view of running applications: whether one runs, which one is in front, and
// bringing one to the front or ending it. The Windows runtime works on the windows the window
// manager reports. Reached through AppRuntime.
//
// GUI thread only; signals are emitted on the GUI thread.
#pragma once

#include "server/desktop/abstract_application.h"

#include <QObject>

class AbstractAppRuntime : public QObject {
  Q_OBJECT

public:
  ~AbstractAppRuntime() override;

  // Whether the application has at least one window.
  virtual bool isRunning(const AbstractApplication &application) const = 0;
  // The application that owns the focused window, or null.
  virtual ApplicationPtr frontmostApp() const = 0;
  // Brings the application's first window to the front; false when it has none.
  virtual bool activate(const AbstractApplication &application) = 0;
  // Asks every window of the application to close; true when at least one request was accepted.
  virtual bool quit(const AbstractApplication &application) = 0;
  // Ends the processes that own the application's windows, each once; a window whose process is
  // unknown is asked to close. True when anything was ended or closed.
  virtual bool forceQuit(const AbstractApplication &application) = 0;

signals:
  // The set of running applications may have changed.
  void runningAppsChanged();
  // The frontmost application may have changed.
  void frontmostAppChanged();
};
