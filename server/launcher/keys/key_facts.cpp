// What the key router reads for one press: the press itself, its repeat told by the platform or
// by its timing; who has the keyboard, as the KeyTargets on the focus chain tell it; and the facts
// the table's rows read of the launcher, the lazy ones (an action bound to the key, a move the view
// makes, the caret at its field's start) asked only by the rows that need them.
#include "server/launcher/keys/key_route.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/views/action_panel_controller.h"
#include "server/views/navigation_controller.h"

namespace {

using S = KeyState;

} // namespace

KeyPress KeyPress::of(const QKeyEvent &event) {
  return KeyPress{event.key(), event.modifiers() & ~Qt::KeypadModifier, event.nativeScanCode(), event.text(),
                  event.isAutoRepeat()};
}

bool KeyRepeats::press(int key, quint64 timestamp, bool autoRepeat) {
  // A release and a press this close together are the platform's repeat, not a person's tap.
  constexpr quint64 kReleaseGapMs = 30;
  bool repeat = autoRepeat;
  if (key == m_key && !repeat) {
    if (m_down)
      repeat = true; // no release came between
    else if (m_released && timestamp >= m_releasedAt && timestamp - m_releasedAt < kReleaseGapMs)
      repeat = true;
    else if (timestamp >= m_pressedAt && timestamp - m_pressedAt < kTapGapMs)
      repeat = true;
  }
  m_key = key;
  m_down = true;
  m_pressedAt = timestamp;
  m_released = false;
  return repeat;
}

void KeyRepeats::release(int key, quint64 timestamp, bool autoRepeat) {
  if (autoRepeat || key != m_key)
    return;
  m_down = false;
  m_released = true;
  m_releasedAt = timestamp;
}

// The press of `event`, its repeat told by the platform or by its timing. A KeyPress whose
// ShortcutOverride was seen is the same press: it is not counted again.
KeyPress KeyRouter::pressIn(const QKeyEvent &event, const Route *overridden) {
  KeyPress press = KeyPress::of(event);
  if (event.type() == QEvent::KeyPress && overridden && overridden->press.key == press.key &&
      overridden->timestamp == event.timestamp() && overridden->press.modifiers == press.modifiers) {
    press.autoRepeat = overridden->press.autoRepeat;
    return press;
  }
  press.autoRepeat = m_repeats.press(press.key, event.timestamp(), event.isAutoRepeat());
  return press;
}

// What the table reads for `event`: the press, the focus and the facts. A key that acts on what
// was typed sends the typed text out first, so the facts are those after it.
void KeyRouter::describe(Route &route, QQuickWindow *window, const QKeyEvent &event, const Route *overridden) {
  route.window = window;
  route.timestamp = event.timestamp();
  route.press = pressIn(event, overridden);
  route.focus = describeFocus(window);
  settleFor(route.focus, route.press);
  route.focusItem = route.focus.item;
  route.facts = factsOf(route.focus, window, route.press, route);
}

KeyRouter::Focus KeyRouter::describeFocus(QQuickWindow *window) const {
  Focus focus;
  focus.item = window ? window->activeFocusItem() : nullptr;
  KeyTarget::Role role = KeyTarget::None;
  bool roleFound = false;
  for (QQuickItem *item = focus.item; item; item = item->parentItem()) {
    KeyTargetAttached *target = KeyTarget::of(item);
    if (target) {
      if (target->capturesAllKeys())
        focus.captures = true;
      if (!target->returnOpens())
        focus.returnOpens = false;
      if (!roleFound && target->role() != KeyTarget::None) {
        roleFound = true;
        role = target->role();
        if (role == KeyTarget::Panel) {
          focus.panel = qobject_cast<ActionPanelController *>(target->panel());
          focus.panelPage = target->page();
        }
      }
      if (target->role() == KeyTarget::Form && !focus.form)
        focus.form = target;
      if (target->role() == KeyTarget::Overlay && !focus.overlay)
        focus.overlay = item;
      if (!focus.settler && target->settles())
        focus.settler = target;
      if (!focus.view && target->view())
        focus.view = target->view();
      if (!focus.typing && target->typingTarget())
        focus.typing = target;
      if (!focus.stepper && target->stepsFocus())
        focus.stepper = target;
      if (!focus.tabTarget && target->tabTarget())
        focus.tabTarget = target->tabTarget();
      if (!focus.backtabTarget && target->backtabTarget())
        focus.backtabTarget = target->backtabTarget();
      if (!focus.host && target->host())
        focus.host = target->host();
    }
    // The action panel is a pop-up too; its keys are the table's own.
    if (role != KeyTarget::Panel && item->inherits("QQuickPopupItem"))
      focus.popup = true;
  }

  const auto edits = [](const QQuickItem *item) {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
           !item->property("readOnly").toBool();
  };
  switch (role) {
  case KeyTarget::Search:
    focus.kind = KeyFocus::Search;
    return focus;
  case KeyTarget::Argument:
    focus.kind = edits(focus.item) ? KeyFocus::Argument : KeyFocus::ArgumentChoice;
    return focus;
  case KeyTarget::Text:
    focus.kind = KeyFocus::Text;
    return focus;
  case KeyTarget::TextArea:
    focus.kind = KeyFocus::TextArea;
    return focus;
  case KeyTarget::Viewer:
    focus.kind = KeyFocus::Viewer;
    return focus;
  case KeyTarget::Overlay:
    focus.kind = KeyFocus::Overlay;
    return focus;
  case KeyTarget::None:
  case KeyTarget::Panel:
  case KeyTarget::Form:
    break;
  }
  // A form's part that is no text field is one of its controls, also where the Tab stop is a scope
  // around the item that has the keyboard (a file picker's key receiver): its keys are its own.
  if (edits(focus.item))
    focus.kind = focus.item->inherits("QQuickTextInput") ? KeyFocus::Text : KeyFocus::TextArea;
  else if (focus.item && (focus.item->activeFocusOnTab() || focus.form))
    focus.kind = KeyFocus::Control;
  else
    focus.kind = KeyFocus::View;
  return focus;
}

KeyFacts KeyRouter::factsOf(const Focus &focus, QQuickWindow *window, const KeyPress &press, Route &route) const {
  KeyFacts facts;
  facts.focus = focus.kind;
  const config::Manager *config = m_context.services ? m_context.services->config() : nullptr;
  facts.emacs = config && Keyboard::isEmacsScheme(QString::fromStdString(config->value().keybinding));
  if (config) {
    const std::optional<std::string> &toggle = config->value().global_shortcuts.toggle;
    if (toggle && !toggle->empty())
      facts.hotKey = Keyboard::Shortcut::fromString(QString::fromStdString(*toggle));
  }

  KeyStates &states = facts.states;
  const ActionPanelController *panel = openPanel(focus);
  states.setFlag(S::Captures, focus.captures || (panel && panel->capturesAllKeys()));
  states.setFlag(S::Alert, m_window.alertVisible());
  states.setFlag(S::Overlay, m_window.hasOverlay());
  states.setFlag(S::Popup, focus.popup && !panel);
  states.setFlag(S::Panel, panel != nullptr);
  states.setFlag(S::Submenu, panel && panel->depth() > 1);
  states.setFlag(S::Compacted, m_window.compacted());
  states.setFlag(S::Emacs, facts.emacs);
  states.setFlag(S::BackAllowed, m_window.backAllowed());
  states.setFlag(S::AskAI, m_window.canAskAI());
  states.setFlag(S::AutoRepeat, press.autoRepeat);
  states.setFlag(S::Accessory, m_window.hasAccessory());
  states.setFlag(S::SearchEditable, m_window.searchEditable());
  states.setFlag(S::ReturnOpens, focus.returnOpens);
  // Asked only of a Return in a form's text field: the form counts its fields.
  if (focus.kind == KeyFocus::Text && focus.form && (press.key == Qt::Key_Return || press.key == Qt::Key_Enter))
    states.setFlag(S::ReturnSubmits, focus.form->asksReturnSubmits());
  states.setFlag(S::StepsFocus, focus.stepper != nullptr);
  states.setFlag(S::TypingTarget, focus.typing != nullptr);
  states.setFlag(S::TabTarget, focus.tabTarget != nullptr);
  states.setFlag(S::BacktabTarget, focus.backtabTarget != nullptr);

  const bool inField = focus.kind == KeyFocus::Search || focus.kind == KeyFocus::Argument ||
                       focus.kind == KeyFocus::Text || focus.kind == KeyFocus::TextArea;
  if (inField && focus.item)
    states.setFlag(S::FieldEmpty, focus.item->property("text").toString().isEmpty() &&
                                      focus.item->property("preeditText").toString().isEmpty());
  else
    states.setFlag(S::FieldEmpty, !m_context.navigation || m_context.navigation->searchText().isEmpty());

  facts.claimed = [this, press, &route] {
    if (!route.actionLooked) {
      route.actionLooked = true;
      route.action = boundAction(press);
    }
    return route.action != nullptr;
  };
  QObject *view = viewOf(focus, window);
  facts.offers = [view](KeyStep step) {
    const std::optional<KeyTarget::Move> move = keyrouting::moveOfStep(step);
    return move && KeyTarget::moverOf(view, *move) != nullptr;
  };
  QQuickItem *item = focus.item;
  facts.caretAtStart = [item] {
    // Outside a text field nothing moves sideways.
    if (!item || !(item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")))
      return true;
    return item->property("cursorPosition").toInt() == 0 && item->property("selectedText").toString().isEmpty();
  };
  return facts;
}

// The view the focus chain names (the search bar's, the argument fields'), else the window's.
QObject *KeyRouter::viewOf(const Focus &focus, QQuickWindow *window) const {
  if (focus.view)
    return focus.view;
  const KeyTargetAttached *target = KeyTarget::of(window);
  return target ? target->view() : nullptr;
}

ActionPanelController *KeyRouter::openPanel(const Focus &focus) const {
  // The panel with the keyboard, else the launcher's own while it opens.
  if (focus.panel && focus.panel->isOpen())
    return focus.panel;
  if (m_actionPanel.isOpen())
    return &m_actionPanel;
  if (m_footerPanel.isOpen())
    return &m_footerPanel;
  return nullptr;
}

// A key that acts (Return, a move, a shortcut) acts on what was typed, so the typed text goes out
// before the key is routed; typing and deleting keep their burst together.
void KeyRouter::settleFor(const Focus &focus, const KeyPress &press) {
  if (focus.settler && !keyrouting::isTyping(press) && press.key != Qt::Key_Backspace &&
      press.key != Qt::Key_Delete)
    focus.settler->settleTyped();
}
