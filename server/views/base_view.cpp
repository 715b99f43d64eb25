/*
 * Turns a view's requests into calls on the navigation controller and keeps the view's own action
 * panel. The helpers reach the controller through navigation(), which is null until registerView()
 * has run, so an earlier request is dropped without an error. Panel changes differ: the panel is
 * stored in the view even then, and only the notice to the controller is lost. Where a request
 * concerns one view, `this` goes along so that the controller knows who asked; setNavigationIcon()
 * and popSelf() act on the top view instead.
 */
#include "server/views/base_view.h"

#include "server/commands/abstract_cmd.h"
#include "server/commands/command_controller.h"
#include "server/core/application_context.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/navigation_controller.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcViews, "orvanta.views")

BaseView::BaseView(QObject *parent) : QObject(parent) {}

ApplicationContext *BaseView::context() const {
  if (!m_context)
    qCCritical(lcViews) << "BaseView::context() was called before the view was registered by the navigation "
                           "controller. This is not supported and will most likely cause a crash. If you need to "
                           "access the application context when a view is first shown, you should implement the "
                           "`initialize` method and do what you need in there.";
  return m_context;
}

// Reads m_context directly instead of through context(), so helpers called before registration do
// not log the critical message.
NavigationController *BaseView::navigation() const { return m_context ? m_context->navigation : nullptr; }

bool BaseView::isCurrentView() const {
  const NavigationController *nav = navigation();
  return nav && nav->currentView() == this;
}

// currentViewState() describes the top view, so it is read only when that is this view. A covered
// or unregistered view therefore answers View, as does one whose search field shows but takes no
// text.
BaseView::KeyHome BaseView::keyHome() const {
  const NavigationController *nav = navigation();
  const NavigationController::ViewState *state = nav && nav->currentView() == this ? nav->currentViewState() : nullptr;
  return state && state->searchVisible && state->searchInteractive ? KeyHome::Search : KeyHome::View;
}

QString BaseView::initialNavigationTitle() const {
  if (m_commandController && m_commandController->command())
    return m_commandController->command()->name();
  return {};
}

ImageURL BaseView::initialNavigationIcon() const {
  if (m_commandController && m_commandController->command())
    return m_commandController->command()->iconUrl();
  return {};
}

void BaseView::setActions(std::unique_ptr<ActionPanelState> state) {
  // The cast gives null for a missing panel as well as for one of another kind, so both cases
  // build a new list panel; an existing list panel is kept and only its state is replaced.
  if (auto *list = qobject_cast<ActionListView *>(m_actionPanelView)) {
    list->setState(std::move(state));
  } else {
    auto *created = new ActionListView(this);
    created->setState(std::move(state));
    if (m_actionPanelView)
      m_actionPanelView->deleteLater();
    m_actionPanelView = created;
  }
  notifyPanelChanged();
}

void BaseView::setNavigationIcon(const ImageURL &icon) {
  if (NavigationController *nav = navigation())
    nav->setNavigationIcon(icon);
}

bool BaseView::isLoading() const {
  NavigationController *nav = navigation();
  return nav && nav->isLoading(this);
}

void BaseView::setLoading(bool loading) {
  if (NavigationController *nav = navigation())
    nav->setLoading(loading, this);
}

void BaseView::setSearchInteractive(bool interactive) {
  if (NavigationController *nav = navigation())
    nav->setSearchInteractive(interactive, this);
}

void BaseView::setSearchRedacted(bool redacted) {
  if (NavigationController *nav = navigation())
    nav->setSearchRedacted(redacted, this);
}

void BaseView::setStatusBarVisible(bool visible) {
  if (NavigationController *nav = navigation())
    nav->setStatusBarVisible(visible, this);
}

void BaseView::popSelf() {
  if (NavigationController *nav = navigation())
    nav->popCurrentView();
}

void BaseView::clearActions() {
  if (m_actionPanelView) {
    m_actionPanelView->deleteLater();
    m_actionPanelView = nullptr;
  }
  notifyPanelChanged();
}

// Passing the panel already held must not delete it, hence the comparison. The old panel goes by
// deleteLater(), so it outlives the notice below, by which time m_actionPanelView already names
// the new one.
void BaseView::setActionPanelView(ActionPanelView *view) {
  if (m_actionPanelView && m_actionPanelView != view)
    m_actionPanelView->deleteLater();
  m_actionPanelView = view;
  if (view)
    view->setParent(this);
  notifyPanelChanged();
}

void BaseView::notifyPanelChanged() {
  if (NavigationController *nav = navigation())
    nav->notifyActionPanelChanged(this);
}

QString ViewHostBase::searchText() const {
  NavigationController *nav = navigation();
  return nav ? nav->searchText(this) : QString();
}

void ViewHostBase::setSearchText(const QString &text) {
  if (NavigationController *nav = navigation())
    nav->setSearchText(text, this);
}

void ViewHostBase::clearSearchText() { setSearchText(QString()); }

void ViewHostBase::setNavigationTitle(const QString &title) {
  if (NavigationController *nav = navigation())
    nav->setNavigationTitle(title, this);
}

void ViewHostBase::setSearchPlaceholderText(const QString &text) {
  if (NavigationController *nav = navigation())
    nav->setSearchPlaceholderText(text, this);
}
