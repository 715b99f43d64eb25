// What a routed press does: the receiver of the row the table chose carries out its step, on the
// open panel's page, on the launcher window, as a move of the current view (a typed signal of the
// view's KeyTarget), through the view's own key filter, or as the action bound to the key. A
// receiver that declines gives the press back to the rows below its row.
#include "server/launcher/keys/key_route.h"

#include "server/core/application_context.h"
#include "server/views/action_panel_controller.h"
#include "server/views/actions.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

namespace {

using R = KeyReceiver;
using T = KeyStep;

// The step of a move of the navigation scheme's direction.
KeyStep moveOfDirection(int direction) {
  switch (direction) {
  case 1:
    return T::MoveUp;
  case 2:
    return T::MoveDown;
  case 3:
    return T::MoveLeft;
  default:
    return T::MoveRight;
  }
}

} // namespace

std::optional<KeyTarget::Move> keyrouting::moveOfStep(KeyStep step) {
  switch (step) {
#define ORVANTA_VIEW_MOVE_CASE(name, signal)                                                                      \
  case T::name:                                                                                                  \
    return KeyTarget::name;
    ORVANTA_VIEW_MOVES(ORVANTA_VIEW_MOVE_CASE)
#undef ORVANTA_VIEW_MOVE_CASE
  default:
    return std::nullopt;
  }
}

bool KeyRouter::apply(const KeyRow &row, QQuickWindow *window, QKeyEvent *event, Route &route) {
  const Focus &focus = route.focus;
  const KeyPress &press = route.press;
  const bool compacted = m_window.compacted();
  switch (row.receiver) {
  case R::Field:
    return false;
  case R::Panel:
    return applyPanel(focus, row.step, press);
  case R::Window:
    return applyWindow(row.step, focus, press);
  case R::View: {
    // The compacted window shows no list: a move only brings the list back.
    if (compacted) {
      m_window.expand();
      return true;
    }
    QObject *view = viewOf(focus, window);
    if (row.step == T::Navigate) {
      const int direction = keyrouting::navigationDirection(press, route.facts.emacs);
      KeyTarget::makeMove(view, *keyrouting::moveOfStep(moveOfDirection(direction)));
      return true;
    }
    const std::optional<KeyTarget::Move> move = keyrouting::moveOfStep(row.step);
    return move && KeyTarget::makeMove(view, *move);
  }
  case R::ViewFilter: {
    auto *host = m_context.navigation ? qobject_cast<ViewHostBase *>(m_context.navigation->currentView()) : nullptr;
    return host && host->inputFilter(event);
  }
  case R::Action: {
    if (!route.actionLooked) {
      route.actionLooked = true;
      route.action = boundAction(press);
    }
    if (!route.action || !m_actionPanel.runAction(route.action))
      return false;
    if (compacted)
      m_window.expand();
    return true;
  }
  }
  return false;
}

bool KeyRouter::applyPanel(const Focus &focus, KeyStep step, const KeyPress &press) {
  ActionPanelController *panel = openPanel(focus);
  if (!panel)
    return false;
  // The page that shows, as the keyboard's panel knows it.
  QObject *page = focus.panel == panel && focus.panelPage ? focus.panelPage : panel->currentPanel();
  switch (step) {
  case T::PanelPop:
    panel->pop();
    return true;
  case T::PanelUp:
    KeyTarget::makeMove(page, KeyTarget::MoveUp);
    return true;
  case T::PanelDown:
    KeyTarget::makeMove(page, KeyTarget::MoveDown);
    return true;
  case T::PanelSectionUp:
    KeyTarget::makeMove(page, KeyTarget::MoveSectionUp) || KeyTarget::makeMove(page, KeyTarget::MoveUp);
    return true;
  case T::PanelSectionDown:
    KeyTarget::makeMove(page, KeyTarget::MoveSectionDown) || KeyTarget::makeMove(page, KeyTarget::MoveDown);
    return true;
  case T::PanelActivate:
    KeyTarget::makeMove(page, KeyTarget::Activate);
    return true;
  case T::PanelShortcut:
    return panel->tryShortcut(press.key, press.modifiers.toInt(), int(press.scanCode));
  default:
    return false;
  }
}

bool KeyRouter::applyWindow(KeyStep step, const Focus &focus, const KeyPress &press) {
  switch (step) {
  case T::Escape:
    m_window.escape();
    return true;
  case T::PopToRoot:
    m_window.popToRoot();
    return true;
  case T::TogglePanel:
    // The panel opens in the full-size window.
    if (m_window.compacted())
      m_window.expand();
    m_actionPanel.toggle();
    return true;
  case T::OpenAccessory:
    m_window.openAccessory();
    return true;
  case T::Expand:
    m_window.expand();
    return true;
  case T::AskAI:
    m_window.askAI();
    return true;
  case T::GoBack:
    m_window.goBack();
    return true;
  case T::FocusSearch:
    // The field takes the press as if it had had the keyboard all along.
    m_window.focusSearch();
    return false;
  case T::FocusOverlay:
    // Nothing is typed under the overlay: without an item of its own to take it, the press goes.
    return !m_window.focusOverlay();
  case T::LeaveOverlay:
    m_window.leaveOverlay();
    return true;
  case T::FocusTypingTarget:
    if (focus.typing) {
      if (QQuickItem *target = focus.typing->typingTarget(); target && target->isEnabled() && target->isVisible()) {
        target->forceActiveFocus(Qt::OtherFocusReason);
        focus.typing->redirectTyping();
      }
    }
    return false;
  case T::FocusTabTarget: {
    const bool forward = press.key == Qt::Key_Tab && !(press.modifiers & Qt::ShiftModifier);
    QQuickItem *target = forward ? focus.tabTarget : focus.backtabTarget;
    if (!target)
      return false;
    target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  case T::StepFocus:
    if (!focus.stepper)
      return false;
    focus.stepper->stepFocus(press.key == Qt::Key_Tab && !(press.modifiers & Qt::ShiftModifier));
    return true;
  case T::ToggleWindow:
    m_context.navigation->toggleWindow();
    return true;
  case T::OpenSettings: {
    SettingsController *settings = m_context.settings;
    if (!settings)
      return false;
    m_context.navigation->closeWindow();
    settings->ensureWindow();
    return true;
  }
  case T::Submit:
    return m_actionPanel.executePrimaryAction();
  case T::Swallow:
    return true;
  default:
    return false;
  }
}

// The action of the view's panel bound to the key, among the keys an action may take.
AbstractAction *KeyRouter::boundAction(const KeyPress &press) const {
  const Keyboard::ShortcutCandidates candidates = keyrouting::candidatesOf(press);
  std::array<Keyboard::Shortcut, 2> taken;
  std::size_t count = 0;
  for (int i = 0; i < candidates.count; ++i)
    if (Keyboard::isActionShortcut(candidates.shortcuts[std::size_t(i)]))
      taken[count++] = candidates.shortcuts[std::size_t(i)];
  return count > 0 ? m_actionPanel.boundAction(std::span(taken.data(), count)) : nullptr;
}

void KeyRouter::updateQuickAccessClaims() {
  int claims = 0;
  for (int slot = 0; slot < 10; ++slot) {
    const Keyboard::Shortcut digit(slot == 9 ? Qt::Key_0 : Qt::Key_1 + slot, Qt::ControlModifier);
    if (m_actionPanel.boundAction(std::span(&digit, 1)))
      claims |= 1 << slot;
  }
  if (claims == m_quickAccessClaims)
    return;
  m_quickAccessClaims = claims;
  emit quickAccessClaimsChanged();
}
