/*
 * Holds one event filter on the window the scope currently sits in, and moves it when the scope
 * changes or enters another window. A key press passes a series of checks, and the first that
 * fails lets it travel on untouched; a press that is announced is consumed.
 */
#include "server/quick/focus_stepper.h"

#include <QKeyEvent>
#include <QQuickWindow>

void FocusStepper::setScope(QQuickItem *scope) {
  if (scope == m_scope)
    return;
  // Dropped first, or the former scope could still move the filter to its own window.
  disconnect(m_windowConnection);
  m_scope = scope;
  watchWindow(scope ? scope->window() : nullptr);
  if (scope)
    m_windowConnection = connect(scope, &QQuickItem::windowChanged, this, &FocusStepper::watchWindow);
  emit scopeChanged();
}

void FocusStepper::setEnabled(bool enabled) {
  if (enabled == m_enabled)
    return;
  m_enabled = enabled;
  emit enabledChanged();
}

void FocusStepper::watchWindow(QQuickWindow *window) {
  if (window == m_window)
    return;
  if (m_window)
    m_window->removeEventFilter(this);
  m_window = window;
  if (window)
    window->installEventFilter(this);
}

bool FocusStepper::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::KeyPress || !m_enabled || !m_scope || watched != m_window)
    return QObject::eventFilter(watched, event);
  const auto *key = static_cast<QKeyEvent *>(event);
  if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
    return false;
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  QQuickItem *focus = m_window->activeFocusItem();
  if (!focus || (focus != m_scope && !m_scope->isAncestorOf(focus)))
    return false;
  // Shift+Tab counts as backward whether it arrives as Backtab or as Tab with Shift.
  emit stepRequested(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
  return true;
}
