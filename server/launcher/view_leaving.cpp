// Leaving the launcher's current view: Escape (back, or closing the window, as configured), back
// one view, back to the root; a view that holds unsaved edits asks first.
#include "server/launcher/launcher_window.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <QPointer>

#include <functional>

void LauncherWindow::handleEscape() {
  if (m_context.services->config()->value().escape_key_behavior == "close_window") {
    m_context.navigation->closeWindow();
    return;
  }
  goBack();
}

void LauncherWindow::goBack() {
  leaveView([this] {
    m_context.navigation->goBack();
    emit viewNavigatedBack();
  });
}

void LauncherWindow::popToRoot() {
  leaveView([this] {
    m_context.navigation->popToRoot(true);
    emit viewNavigatedBack();
  });
}

// A view that holds what the person typed and has not saved asks before it goes; the answer
// "Discard" leaves it, any other keeps it as it is.
void LauncherWindow::leaveView(std::function<void()> leave) {
  NavigationController *navigation = m_context.navigation;
  const BaseView *view = navigation->currentView();
  if (!view || navigation->isAtRoot() || !view->hasUnsavedEdits()) {
    leave();
    return;
  }
  navigation->confirmAlert(tr("Are you sure?"), tr("What you typed here is not saved and will be lost."),
                           tr("Discard"), [guard = QPointer(this), view = QPointer(view), leave = std::move(leave)] {
                             // The answer counts only for the view it was asked of.
                             if (guard && view && guard->m_context.navigation->currentView() == view)
                               leave();
                           });
}
