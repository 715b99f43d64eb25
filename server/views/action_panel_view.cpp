/*
 * Ties a panel state to the model that QML draws and to the interface the controller asks.
 * setState() is the one way in for new content: it prepares the state, then points the same model
 * object at it, so the "model" property stays valid across updates. Questions about actions go
 * straight to the state, while the model's signals are passed on as the view's own.
 */
#include "server/views/action_panel_view.h"

#include "server/views/action_panel_model.h"
#include "server/views/action_panel_state.h"

#include <QJSEngine>

#include <utility>

ActionListView::ActionListView(QObject *parent)
    : ActionPanelView(parent), m_state(std::make_unique<ActionPanelState>()),
      m_model(new ActionPanelModel(m_state.get(), this)) {
  // Keeps the JavaScript garbage collector from deleting an object that m_model still points to.
  QJSEngine::setObjectOwnership(m_model, QJSEngine::CppOwnership); // handed to QML as "model"
  connect(m_model, &ActionPanelModel::actionExecuted, this, &ActionPanelView::actionExecuted);
  connect(m_model, &ActionPanelModel::closeRequested, this, &ActionPanelView::closeRequested);
  connect(m_model, &ActionPanelModel::submenuActivated, this, &ActionPanelView::submenuActivated);
}

// Defined here, where ActionPanelState is complete, as the unique_ptr needs. m_state is destroyed
// before the model, which goes with the QObject children, so the model's destructor must not read
// the state.
ActionListView::~ActionListView() = default;

void ActionListView::setState(std::unique_ptr<ActionPanelState> state) {
  m_state = state ? std::move(state) : std::make_unique<ActionPanelState>();
  m_title = m_state->title;
  m_stateId = m_state->id;
  // Must come before updateState(), so that the model finds the primary action and preset keys in
  // place.
  m_state->prepare();
  m_model->updateState(m_state.get());
  emit contentChanged();
}

QUrl ActionListView::componentUrl() const { return orvantaComponentUrl(QStringLiteral("ActionListPanel")); }

QVariantMap ActionListView::properties() const {
  return {{QStringLiteral("model"), QVariant::fromValue<QObject *>(m_model)}};
}

AbstractAction *ActionListView::boundAction(std::span<const Keyboard::Shortcut> candidates) const {
  return m_state->findByShortcut(candidates);
}

AbstractAction *ActionListView::primaryAction() const { return m_state->primaryAction(); }

std::shared_ptr<AbstractAction> ActionListView::ownerOf(const AbstractAction *action) const {
  return m_state->ownerOf(action);
}

bool ActionListView::hasActions() const { return m_state->actionCount() >= 1; }

bool ActionListView::hasMultipleActions() const { return m_state->actionCount() >= 2; }

void ActionListView::reset() { m_model->resetState(m_state.get()); }

void ActionListView::frontmostAppChanged() { m_model->frontmostAppChanged(); }

ActionPanelView *ListSubmenuAction::createView(ApplicationContext *context, QObject *parent) {
  std::unique_ptr<ActionPanelState> state = buildState(context);
  // Checked before the view is made, so a refused submenu leaves no unused child on `parent`.
  if (!state)
    return nullptr;
  auto *view = new ActionListView(parent);
  view->setState(std::move(state));
  return view;
}
