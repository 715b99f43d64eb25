// Running applications on Windows: an application runs exactly when it owns a window of the
// window manager's list, so there is no process watch of its own. Force quit ends the processes
// behind class-matched windows; a window matched only by its title, a window without a process and
// a packaged frame without its own core window are asked to close instead, so neither an unrelated
// program that happens to share the title nor the frame host that serves every packaged
// application is ever terminated.
//
// GUI thread only, like the window list it reads.
#pragma once

#include "server/desktop/abstract_app_runtime.h"

class AppService;
class WindowManager;

class WindowsAppRuntime : public AbstractAppRuntime {
  Q_OBJECT

public:
  // Neither is owned; both outlive the runtime. The facade's signals become this one's.
  WindowsAppRuntime(WindowManager &windows, const AppService &apps);

  bool isRunning(const AbstractApplication &application) const override;
  ApplicationPtr frontmostApp() const override;
  bool activate(const AbstractApplication &application) override;
  bool quit(const AbstractApplication &application) override;
  bool forceQuit(const AbstractApplication &application) override;

private:
  WindowManager &m_windows;
  const AppService &m_apps;
};
