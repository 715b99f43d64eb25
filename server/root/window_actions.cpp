/*
 * Builds the four window actions and carries them out. The constructors only fix title, icon and
 * flags from the window they are given; nothing reaches the desktop until execute() runs. Each
 * execute() then looks the backend up anew through one shared helper and does nothing when either
 * the backend or the window is null.
 */
#include "server/root/window_actions.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/desktop/window_manager.h"
#include "server/images/builtin_icons.h"

namespace {

// Null as soon as one link of the chain is missing; provider() may itself give null, so callers
// test the result.
AbstractWindowManager *backend(ApplicationContext *context) {
  if (!context || !context->services || !context->services->windowManager())
    return nullptr;
  return context->services->windowManager()->provider();
}

} // namespace

FocusWindowAction::FocusWindowAction(AbstractWindowManager::WindowPtr window)
    : AbstractAction(tr("Focus window"), ImageURL(BuiltinIcon::AppWindow)), m_window(std::move(window)) {
  closeWindowOnExecute = true;
}

void FocusWindowAction::execute(ApplicationContext *context) {
  if (AbstractWindowManager *manager = backend(context); manager && m_window)
    manager->focusWindow(*m_window);
}

// The base class is initialised before m_window, so title and icon still read the parameter before
// it is moved from. A null window gets the "Pin" title.
PinWindowAction::PinWindowAction(AbstractWindowManager::WindowPtr window)
    : AbstractAction(window && window->isPinned() ? tr("Unpin from all workspaces") : tr("Pin to all workspaces"),
                     ImageURL(window && window->isPinned() ? BuiltinIcon::PinDisabled : BuiltinIcon::Pin)),
      m_window(std::move(window)) {}

void PinWindowAction::execute(ApplicationContext *context) {
  if (AbstractWindowManager *manager = backend(context); manager && m_window)
    manager->setPinned(*m_window, !m_window->isPinned());
}

BringToWorkspaceAction::BringToWorkspaceAction(AbstractWindowManager::WindowPtr window)
    : AbstractAction(tr("Bring to current workspace"), ImageURL(BuiltinIcon::Move)), m_window(std::move(window)) {
  closeWindowOnExecute = true;
}

void BringToWorkspaceAction::execute(ApplicationContext *context) {
  AbstractWindowManager *manager = backend(context);
  if (!manager || !m_window)
    return;
  // A null workspace ends the action here, before its id is read.
  if (const AbstractWindowManager::WorkspacePtr current = manager->currentWorkspace())
    manager->moveWindowToWorkspace(*m_window, current->id());
}

CloseWindowAction::CloseWindowAction(AbstractWindowManager::WindowPtr window)
    : AbstractAction(tr("Close window"), ImageURL(BuiltinIcon::Xmark)), m_window(std::move(window)) {
  style = Style::Danger;
}

void CloseWindowAction::execute(ApplicationContext *context) {
  if (AbstractWindowManager *manager = backend(context); manager && m_window)
    manager->closeWindow(*m_window);
}
