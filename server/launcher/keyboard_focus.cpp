// Who has the keyboard while the launcher window shows; see the header.
#include "server/launcher/keyboard_focus.h"

#include "server/quick/window_keyboard.h"

#include <QLoggingCategory>
#include <QWindow>

Q_LOGGING_CATEGORY(lcKeyboardFocus, "orvanta.launcher.window")

namespace {

// How often the window tries again to take the keyboard, and its focus is looked at.
constexpr int kRetryMs = 10;

} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent) {
  m_retry.setInterval(kRetryMs);
  connect(&m_retry, &QTimer::timeout, this, &KeyboardFocus::check);
}

void KeyboardFocus::setWindow(QWindow *window) {
  if (m_window)
    disconnect(m_window, nullptr, this, nullptr);
  m_window = window;
  if (window)
    connect(window, &QWindow::activeChanged, this, &KeyboardFocus::activeChanged);
}

bool KeyboardFocus::keepsThroughFocusLoss() const {
  if (!m_shown || !m_held || !m_grabbed)
    return false;
  return !windowkeyboard::pointerButtonDown() && !windowkeyboard::focusIsOurs(m_window);
}

void KeyboardFocus::activeChanged() {
  if (!m_window || !m_window->isVisible())
    return;
  // Back from a dialog of its own: the keyboard is taken again.
  if (m_window->isActive()) {
    if (m_shown && m_held && !m_grabbed) {
      m_waiting.start();
      check();
    }
    return;
  }
  // The manager moved the focus away from a window that holds the keyboard: it comes back.
  if (keepsThroughFocusLoss()) {
    qCInfo(lcKeyboardFocus) << "Launcher: the window takes back the focus the window manager moved";
    windowkeyboard::activate(m_window);
    return;
  }
  // Another window of this program has it (a dialog over the launcher): its keys are its own.
  if (windowkeyboard::focusIsOurs(m_window))
    release();
}

void KeyboardFocus::setHeld(bool held) {
  if (m_held == held)
    return;
  m_held = held;
  if (!m_shown)
    return;
  if (!held) {
    release();
    return;
  }
  m_waiting.start();
  check();
}

void KeyboardFocus::shown() {
  if (!m_window)
    return;
  m_shown = true;
  m_waiting.start();
  check();
}

void KeyboardFocus::check() {
  if (!m_shown || !m_window) {
    m_retry.stop();
    return;
  }
  if (m_held && !m_grabbed)
    m_grabbed = m_window->setKeyboardGrabEnabled(true);
  const bool focused = m_window->isActive();
  if (focused && (!m_held || m_grabbed)) {
    m_retry.stop();
    return;
  }
  if (m_waiting.elapsed() < kKeyboardWaitMs) {
    if (!m_retry.isActive())
      m_retry.start();
    return;
  }
  m_retry.stop();
  if (m_held && !m_grabbed)
    qCWarning(lcKeyboardFocus).nospace() << "Launcher: the window could not take the keyboard within "
                                          << kKeyboardWaitMs
                                          << " ms, another program holds it: its keys reach it only while it has "
                                             "the focus";
  if (!focused)
    qCWarning(lcKeyboardFocus).nospace() << "Launcher: the window did not get the keyboard focus within "
                                          << kKeyboardWaitMs << " ms: what is typed goes to the window that has it";
}

void KeyboardFocus::release() {
  if (m_grabbed && m_window)
    m_window->setKeyboardGrabEnabled(false);
  m_grabbed = false;
}

void KeyboardFocus::hidden() {
  m_shown = false;
  m_retry.stop();
  release();
}
