// The launcher window's key routing: what the window itself takes (its shortcuts, the command
// hold, Escape, Tab and the way back), what goes first to the view below the search field, and
// what stays with the search field, an argument field or an open pop-up.
#include "server/launcher/launcher_window.h"

#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/config/keyboard_shortcut.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/views/action_panel_controller.h"
#include "server/views/alert_model.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace {

// Keys whose meaning in the search field wins over whatever action is bound to them.
struct TextFieldKey {
  Qt::KeyboardModifiers held;
  int key;
};
constexpr TextFieldKey kTextFieldKeys[] = {
    {Qt::ControlModifier, Qt::Key_A}, // select all
    {Qt::ControlModifier, Qt::Key_C}, // copy
    {Qt::ControlModifier, Qt::Key_V}, // paste
    {Qt::ControlModifier, Qt::Key_Z}, // undo
};

} // namespace

bool LauncherWindow::openSettingsFromKey(const Keyboard::ShortcutCandidates &candidates) {
  SettingsController *settings = m_context.settings;
  const Keyboard::Shortcut bound = Keyboard::Shortcut::fromKeybind(Keybind::OpenSettings);
  if (!settings || !bound.valid || !Keyboard::containsShortcut(candidates, bound))
    return false;
  m_context.navigation->closeWindow();
  settings->ensureWindow();
  return true;
}

void LauncherWindow::setCommandHeld(bool held) {
  if (m_commandHeld == held)
    return;
  m_commandHeld = held;
  emit commandHeldChanged();
}

void LauncherWindow::cancelCommandHold() {
  m_commandHoldTimer.stop();
  setCommandHeld(false);
}

bool LauncherWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched != m_window.data())
    return QObject::eventFilter(watched, event);
  NavigationController *navigation = m_context.navigation;
  switch (event->type()) {
  case QEvent::Show:
    navigation->showWindow();
    break;
  case QEvent::Hide:
    navigation->closeWindow();
    break;
  case QEvent::MouseButtonPress:
    m_hideFocusLossPending = false; // input reaches only a window that has the focus
    break;
  case QEvent::KeyPress:
    m_hideFocusLossPending = false;
    [[fallthrough]];
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
    if (filterKey(static_cast<QKeyEvent *>(event)))
      return true;
    break;
  case QEvent::MouseMove:
    if (m_closeOnFocusLoss) {
      const auto *move = static_cast<QMouseEvent *>(event);
      const QRect bounds(0, 0, m_window->width(), m_window->height());
      // A move outside the window arrives only while the pointer has left it.
      if (move->buttons() == Qt::NoButton && !bounds.contains(move->position().toPoint()))
        navigation->closeWindow();
    }
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}

bool LauncherWindow::dispatchShortcut(int key, Qt::KeyboardModifiers modifiers, quint32 scanCode) {
  if (m_actionPanel->capturesAllKeys())
    return false;
  const Keyboard::ShortcutCandidates candidates = Keyboard::Shortcut::fromKey(key, modifiers, scanCode);
  if (candidates.count == 0)
    return false;
  const Keyboard::Shortcut &shortcut = candidates.shortcuts[0];
  const Qt::KeyboardModifiers held = shortcut.modifiers & ~Qt::KeypadModifier;
  if (held == Qt::NoModifier && shortcut.key == Qt::Key_Return) {
    // The first Return of a compacted window only expands it.
    if (m_compacted) {
      setCompacted(false);
      return true;
    }
  } else if (held == Qt::NoModifier) {
    // Without a modifier an action takes only a key that types nothing, and an arrow only while
    // nothing is typed, where it would move the cursor, and never in a command's arguments. The
    // view had the arrow first: a list's Up and Down, a grid's four, never get here.
    if (!Keyboard::isActionShortcut(shortcut))
      return false;
    const bool arrow = shortcut.key == Qt::Key_Left || shortcut.key == Qt::Key_Right ||
                       shortcut.key == Qt::Key_Up || shortcut.key == Qt::Key_Down;
    if (arrow && (keyboardInArguments() || !m_context.navigation->searchText().isEmpty()))
      return false;
  }
  if (shortcut.isModifierKey())
    return false;
  if (std::ranges::any_of(kTextFieldKeys, [&](const TextFieldKey &kept) {
        return kept.held == held && kept.key == shortcut.key;
      }))
    return false;
  // The navigation keys of the configured scheme move in the list, whatever action is bound to
  // them: a move key that removed an entry instead would lose it.
  const config::Manager *config = m_context.services ? m_context.services->config() : nullptr;
  const QString scheme = config ? QString::fromStdString(config->value().keybinding) : QString();
  if (Keyboard::matchNavigationScheme(key, modifiers, scheme) != 0)
    return false;
  if (m_actionPanel->runShortcut(std::span(candidates.shortcuts.data(), std::size_t(candidates.count))))
    return true;
  return openSettingsFromKey(candidates);
}

bool LauncherWindow::forwardKey(int key, int modifiers, int scanCode) {
  return dispatchShortcut(key, Qt::KeyboardModifiers::fromInt(modifiers), quint32(scanCode));
}

void LauncherWindow::trackCommandHold(const QKeyEvent &event) {
  Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  const std::optional<Qt::KeyboardModifier> modifierKey = Keyboard::modifierForKey(event.key());
  if (modifierKey) {
    if (event.type() == QEvent::KeyPress)
      held |= *modifierKey;
    else
      held &= ~*modifierKey;
  }
  if (held == Qt::ControlModifier) {
    if (event.type() != QEvent::KeyPress)
      return;
    if (modifierKey) {
      if (!m_commandHeld && !m_commandHoldTimer.isActive())
        m_commandHoldTimer.start();
      return;
    }
  }
  cancelCommandHold();
}

bool LauncherWindow::filterKey(QKeyEvent *event) {
  const QEvent::Type type = event->type();
  // Every later receiver sees the keypad's keys as the main keyboard's.
  if (type != QEvent::ShortcutOverride && (event->modifiers() & Qt::KeypadModifier))
    event->setModifiers(event->modifiers() & ~Qt::KeypadModifier);
  trackCommandHold(*event);
  if (type != QEvent::KeyPress)
    return false;
  // In a command's argument fields the plain keys are the field's: Up is no step in the search
  // history and Space no alias completion there; Control and a digit still pick a row.
  const bool plainKeyInArguments = keyboardInArguments() && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
  if (!m_hasOverlay && !m_alertModel->isVisible() && !m_actionPanel->isOpen() && !m_footerPanel->isOpen()
      && !keyboardInPopup() && !plainKeyInArguments) {
    // The list views take Control and a digit here, before the search field sees it.
    if (auto *host = qobject_cast<ViewHostBase *>(m_commandViewHost.data()); host && host->inputFilter(event))
      return true;
  }
  if (event->modifiers() == Qt::NoModifier)
    return false;
  return dispatchShortcut(event->key(), event->modifiers(), event->nativeScanCode());
}

// An open pop-up of the window (a dropdown's choices) has the keyboard: its keys are its own, as
// the action panel's are, never the view's (Up in the choices is no step in the search history).
bool LauncherWindow::keyboardInPopup() const {
  for (const QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr; item; item = item->parentItem())
    if (item->inherits("QQuickPopupItem"))
      return true;
  return false;
}

// The keyboard is in one of the argument fields shown after the search text.
bool LauncherWindow::keyboardInArguments() const {
  for (const QQuickItem *item = m_window ? m_window->activeFocusItem() : nullptr; item; item = item->parentItem())
    if (item->objectName() == QLatin1StringView("argCompleter"))
      return true;
  return false;
}

void LauncherWindow::handleTab() {
  // Tab at the root opens Quick AI with the query while canAskAI holds.
  NavigationController *navigation = m_context.navigation;
  if (!m_canAskAI || !navigation->isAtRoot())
    return;
  ActivationOptions options;
  options.props.fallbackText = navigation->searchText();
  options.toggle = true;
  navigation->activateEntrypoint(EntrypointId{"ai", "quick"}, options);
}

void LauncherWindow::handleEscape() {
  if (m_context.services->config()->value().escape_key_behavior == "close_window") {
    m_context.navigation->closeWindow();
    return;
  }
  m_context.navigation->goBack();
  emit viewNavigatedBack();
}

void LauncherWindow::goBack() {
  m_context.navigation->goBack();
  emit viewNavigatedBack();
}

void LauncherWindow::popToRoot() {
  m_context.navigation->popToRoot(true);
  emit viewNavigatedBack();
}
