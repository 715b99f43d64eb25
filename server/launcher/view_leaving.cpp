// Leaving the launcher's current view; see the header.
#include "server/launcher/view_leaving.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <QPointer>

#include <utility>

ViewLeaving::ViewLeaving(ApplicationContext &context, QObject *parent) : QObject(parent), m_context(context) {}

void ViewLeaving::escape() {
  if (m_context.services->config()->value().escape_key_behavior == "close_window") {
    m_context.navigation->closeWindow();
    return;
  }
  goBack();
}

void ViewLeaving::goBack() {
  leave([this] {
    m_context.navigation->goBack();
    emit navigatedBack();
  });
}

void ViewLeaving::popToRoot() {
  leave([this] {
    m_context.navigation->popToRoot(true);
    emit navigatedBack();
  });
}

// A view that holds what the person typed and has not saved asks before it goes; the answer
// "Discard" leaves it, any other keeps it as it is.
void ViewLeaving::leave(std::function<void()> leave) {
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
