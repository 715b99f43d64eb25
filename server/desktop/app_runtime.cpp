#include "server/desktop/app_runtime.h"

#include "server/desktop/window_manager.h"

AppRuntime::AppRuntime(WindowManager &windowManager, const RuntimeFactory &createRuntime, QObject *parent)
    : QObject(parent), m_windowManager(windowManager), m_runtime(createRuntime()) {
  Q_ASSERT(m_runtime);
  connect(m_runtime.get(), &AbstractAppRuntime::runningAppsChanged, this, &AppRuntime::runningAppsChanged);
  connect(m_runtime.get(), &AbstractAppRuntime::frontmostAppChanged, this, &AppRuntime::frontmostAppChanged);
}

AppRuntime::~AppRuntime() = default;

bool AppRuntime::isRunning(const AbstractApplication &application) const { return m_runtime->isRunning(application); }

ApplicationPtr AppRuntime::frontmostApp() const { return m_runtime->frontmostApp(); }

bool AppRuntime::activate(const AbstractApplication &application) { return m_runtime->activate(application); }

bool AppRuntime::quit(const AbstractApplication &application) { return m_runtime->quit(application); }

bool AppRuntime::forceQuit(const AbstractApplication &application) { return m_runtime->forceQuit(application); }

ApplicationPtr AppRuntime::focusedExternalApp() const {
  if (WindowManager::ownWindowHasFocus() && !m_windowManager.provider()->canTrackFocus())
    return nullptr;
  return m_runtime->frontmostApp();
}
