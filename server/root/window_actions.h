// The four actions on one desktop window that application panels, the applications browser and
// the window switcher offer: focus it, pin it to every workspace (or unpin it), bring it to the
// current workspace, close it. Each keeps the window snapshot it was built for and reaches the
// window manager's backend through the application context when it runs. The backend's answers
// are not reported: a window that vanished meanwhile is simply left alone.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_window_manager.h"
#include "server/views/actions.h"

#include <QCoreApplication>

class FocusWindowAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(FocusWindowAction)

public:
  explicit FocusWindowAction(AbstractWindowManager::WindowPtr window);

  void execute(ApplicationContext *context) override;

private:
  AbstractWindowManager::WindowPtr m_window;
};

// Titled after the window's pinned state when built; running it flips the state as read then.
class PinWindowAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(PinWindowAction)

public:
  explicit PinWindowAction(AbstractWindowManager::WindowPtr window);

  void execute(ApplicationContext *context) override;

private:
  AbstractWindowManager::WindowPtr m_window;
};

// Does nothing while the backend knows no current workspace.
class BringToWorkspaceAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(BringToWorkspaceAction)

public:
  explicit BringToWorkspaceAction(AbstractWindowManager::WindowPtr window);

  void execute(ApplicationContext *context) override;

private:
  AbstractWindowManager::WindowPtr m_window;
};

class CloseWindowAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(CloseWindowAction)

public:
  explicit CloseWindowAction(AbstractWindowManager::WindowPtr window);

  void execute(ApplicationContext *context) override;

private:
  AbstractWindowManager::WindowPtr m_window;
};
