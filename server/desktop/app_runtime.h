// Answers questions about running applications and acts on them, forwarding to the platform
// runtime it owns. Its users are the application items and actions, snippet expansion,
// dictation, the OAuth overlay and the extension API's window service. The service registry owns
// it; while there is none, callers treat every application as not running.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_app_runtime.h"

#include <QObject>

#include <functional>
#include <memory>

class WindowManager;

class AppRuntime : public QObject {
  Q_OBJECT

public:
  // Makes the platform runtime; called once, by the constructor.
  using RuntimeFactory = std::function<std::unique_ptr<AbstractAppRuntime>()>;

  // `windowManager` is not owned and outlives the runtime; `createRuntime` must give a runtime.
  AppRuntime(WindowManager &windowManager, const RuntimeFactory &createRuntime, QObject *parent = nullptr);
  ~AppRuntime() override;

  AbstractAppRuntime *runtime() const { return m_runtime.get(); }

  bool isRunning(const AbstractApplication &application) const;
  ApplicationPtr frontmostApp() const;
  bool activate(const AbstractApplication &application);
  bool quit(const AbstractApplication &application);
  bool forceQuit(const AbstractApplication &application);
  // The application to act on when the program works for the user in another window; null when
  // that cannot be known (our window has the focus and the backend cannot see past it).
  ApplicationPtr focusedExternalApp() const;

signals:
  void runningAppsChanged();
  void frontmostAppChanged();

private:
  WindowManager &m_windowManager;
  std::unique_ptr<AbstractAppRuntime> m_runtime;
};
