#include "server/views/action_panel_controller.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/desktop/app_runtime.h"
#include "server/quick/key_target.h"
#include "server/views/action_panel_model.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <algorithm>

namespace {

const Keyboard::Shortcut kPlainReturn(Qt::Key_Return, Qt::NoModifier);

// The first submenu of the state, in section and action order, whose id is `id`.
SubmenuAction *submenuWithId(const ActionPanelState &state, const QString &id) {
  for (const auto &section : state.sections()) {
    for (const auto &action : section->actions()) {
      if (action->isSubmenu() && action->id() == id)
        return static_cast<SubmenuAction *>(action.get());
    }
  }
  return nullptr;
}

std::chrono::milliseconds steadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

ActionPanelController::ActionPanelController(ApplicationContext *context, QObject *parent)
    : QObject(parent), m_context(context), m_clock(&steadyNow) {
  // The primary action's title, and those of the panels shown, may name the application in front.
  const ServiceRegistry *services = context ? context->services : nullptr;
  if (AppRuntime *runtime = services ? services->appRuntime() : nullptr)
    connect(runtime, &AppRuntime::frontmostAppChanged, this, [this] {
      if (ActionPanelView *root = panelView())
        root->frontmostAppChanged();
      for (ActionPanelView *submenu : m_submenuStack)
        submenu->frontmostAppChanged();
      emit primaryActionChanged();
    });
}

// The submenu views and the connection receiver are children and go with the controller.
ActionPanelController::~ActionPanelController() = default;

ActionPanelView *ActionPanelController::panelView() const {
  if (m_ownPanelView)
    return m_ownPanelView.get();
  return m_view ? m_view->actionPanelView() : nullptr;
}

bool ActionPanelController::hasActions() const {
  const ActionPanelView *panel = panelView();
  return panel && panel->hasActions();
}

bool ActionPanelController::hasMultipleActions() const {
  const ActionPanelView *panel = panelView();
  return panel && panel->hasMultipleActions();
}

QString ActionPanelController::primaryActionTitle() const {
  const ActionPanelView *panel = panelView();
  const AbstractAction *primary = panel ? panel->primaryAction() : nullptr;
  return primary ? primary->title() : QString();
}

QVariantList ActionPanelController::primaryActionShortcutTokens() const {
  const ActionPanelView *panel = panelView();
  const AbstractAction *primary = panel ? panel->primaryAction() : nullptr;
  if (!primary)
    return {};
  if (primary->shortcuts.isEmpty())
    return kPlainReturn.tokens();
  return primary->shortcuts.first().tokens();
}

int ActionPanelController::depth() const { return m_open ? 1 + int(m_submenuStack.size()) : 0; }

void ActionPanelController::toggle(bool fromClick) {
  if (m_open) {
    close();
    return;
  }
  if (fromClick && m_closedAt && m_clock() - *m_closedAt < kReopenGuard)
    return;
  open();
}

void ActionPanelController::open() {
  ActionPanelView *panel = panelView();
  if (m_open || !panel || !panel->hasActions())
    return;
  m_open = true;
  emit openChanged();
  delete m_panelConnections;
  m_panelConnections = new QObject(this);
  panel->reset();
  panel->opened();
  connectPanel(panel);
  emit panelPushRequested(panel->componentUrl(), panel->properties());
}

void ActionPanelController::close() {
  if (!m_open)
    return;
  m_open = false;
  m_closedAt = m_clock();
  emit openChanged();
  emit stackClearRequested();
  m_currentPanel = nullptr;
  if (ActionPanelView *panel = panelView())
    panel->closed();
  delete m_panelConnections;
  m_panelConnections = nullptr;
  // Deleted later: a submenu may be the one whose signal led here.
  for (auto it = m_submenuStack.rbegin(); it != m_submenuStack.rend(); ++it) {
    (*it)->detached();
    (*it)->deleteLater();
  }
  m_submenuStack.clear();
  emit depthChanged();
}

void ActionPanelController::pop() {
  if (m_submenuStack.empty()) {
    close();
    return;
  }
  emit panelPopRequested();
}

void ActionPanelController::onPanelPushed(QObject *panel) {
  m_currentPanel = panel;
  emit depthChanged();
}

void ActionPanelController::onPanelPopped(QObject *currentPanel) {
  m_currentPanel = currentPanel;
  if (!m_submenuStack.empty()) {
    ActionPanelView *top = m_submenuStack.back();
    m_submenuStack.pop_back();
    top->detached();
    top->deleteLater();
  }
  emit depthChanged();
}

void ActionPanelController::connectPanel(ActionPanelView *panel) {
  connect(panel, &ActionPanelView::actionExecuted, m_panelConnections,
          [this](AbstractAction *action) { runAndClose(action); });
  connect(panel, &ActionPanelView::closeRequested, m_panelConnections, [this] { close(); });
  connect(panel, &ActionPanelView::submenuActivated, m_panelConnections,
          [this](SubmenuAction *submenu) { pushSubmenu(submenu); });
}

void ActionPanelController::pushSubmenu(SubmenuAction *submenu) {
  open();
  if (!m_open || !submenu)
    return;
  submenu->opened(m_context);
  ActionPanelView *view = submenu->createView(m_context, this);
  if (!view)
    return;
  m_submenuStack.push_back(view);
  view->attached();
  connectPanel(view);
  emit panelPushRequested(view->componentUrl(), view->properties());
}

void ActionPanelController::runAndClose(AbstractAction *action) {
  // Asked first: the run may rebuild the panel that holds the action.
  const bool keepOpen = action && action->keepsPanelOpen();
  if (m_context && m_context->navigation)
    m_context->navigation->executeAction(action);
  if (!keepOpen)
    close();
}

bool ActionPanelController::executePrimaryAction() {
  const ActionPanelView *panel = panelView();
  AbstractAction *primary = panel ? panel->primaryAction() : nullptr;
  if (!primary)
    return false;
  runAndClose(primary);
  return true;
}

bool ActionPanelController::tryShortcut(int key, int modifiers, int scanCode) {
  if (!m_open || !m_currentPanel)
    return false;
  auto *model = qobject_cast<ActionPanelModel *>(m_currentPanel->property("boundActions").value<QObject *>());
  if (!model)
    return false;
  const Keyboard::ShortcutCandidates candidates =
      Keyboard::Shortcut::fromKey(key, Qt::KeyboardModifiers(modifiers), quint32(scanCode));
  return model->activateShortcut(std::span(candidates.shortcuts.data(), std::size_t(candidates.count)));
}

AbstractAction *ActionPanelController::boundAction(std::span<const Keyboard::Shortcut> candidates) const {
  const ActionPanelView *panel = panelView();
  AbstractAction *action = panel ? panel->boundAction(candidates) : nullptr;
  // A primary action without a shortcut of its own shows Return in the footer
  // (primaryActionShortcutTokens); Return has to run it, or a panel built without the Return
  // preset leaves its shown default action out of reach of the key.
  if (!action && panel && std::ranges::find(candidates, kPlainReturn) != candidates.end()) {
    AbstractAction *primary = panel->primaryAction();
    if (primary && primary->shortcuts.isEmpty())
      action = primary;
  }
  return action;
}

bool ActionPanelController::runShortcut(std::span<const Keyboard::Shortcut> candidates) {
  return runAction(boundAction(candidates));
}

bool ActionPanelController::runAction(AbstractAction *action) {
  if (!action)
    return false;
  if (action->isSubmenu())
    pushSubmenu(static_cast<SubmenuAction *>(action));
  else
    runAndClose(action);
  return true;
}

bool ActionPanelController::capturesAllKeys() const {
  const KeyTargetAttached *target = m_open ? KeyTarget::of(m_currentPanel) : nullptr;
  return target && target->capturesAllKeys();
}

void ActionPanelController::setView(BaseView *view) {
  ActionPanelView *old = panelView();
  // Deleted at the end: the old own list may still be the panel being closed below.
  const std::unique_ptr<ActionListView> oldOwn = std::move(m_ownPanelView);
  m_view = view;
  ActionPanelView *now = panelView();
  if (old != now) {
    if (old)
      old->detached();
    if (now)
      now->attached();
  }
  emit actionsChanged();
  if (!now || !now->hasActions())
    close();
  emit primaryActionChanged();
  refreshOpenSubmenus();
}

void ActionPanelController::refreshOpenSubmenus() {
  const auto *root = qobject_cast<const ActionListView *>(panelView());
  if (m_submenuStack.empty() || !root)
    return;
  const ActionPanelState *shown = root->state();
  for (ActionPanelView *open : m_submenuStack) {
    auto *list = qobject_cast<ActionListView *>(open);
    const QString id = open->stateId();
    if (!list || id.isEmpty())
      return;
    auto *refreshing = dynamic_cast<ListSubmenuAction *>(submenuWithId(*shown, id));
    if (!refreshing || !refreshing->refreshesOpenPanel())
      return;
    std::unique_ptr<ActionPanelState> state = refreshing->buildState(m_context);
    if (!state)
      return;
    list->setState(std::move(state)); // in place: the filter typed into the open page stays
    refreshing->panelRefreshed(*list);
    shown = list->state();
  }
}

void ActionPanelController::setActionState(std::unique_ptr<ActionPanelState> state) {
  close();
  if (ActionPanelView *panel = panelView())
    panel->detached();
  m_view = nullptr;
  m_ownPanelView = std::make_unique<ActionListView>(this);
  m_ownPanelView->setState(std::move(state));
  m_ownPanelView->attached();
  emit actionsChanged();
  emit primaryActionChanged();
}
