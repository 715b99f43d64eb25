// Who has the keyboard while the launcher window shows; see the header.
#include "server/launcher/keyboard_focus.h"

#include "server/launcher/x11_connection.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

#include <utility>

Q_LOGGING_CATEGORY(lcKeyboardFocus, "orvanta.launcher.window")

namespace {

// How often a picker tries again to take the keyboard, and the window's focus is looked at.
constexpr int kRetryMs = 10;

#if ORVANTA_X11_FOCUS

using x11::Reply;

std::optional<std::uint32_t> x11Focus(xcb_connection_t *connection) {
  const Reply<xcb_get_input_focus_reply_t> reply(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
  return reply ? std::optional(reply->focus) : std::nullopt;
}

bool pointerButtonDown(xcb_connection_t *connection) {
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen)
    return false;
  const Reply<xcb_query_pointer_reply_t> reply(
      xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr), &std::free);
  constexpr std::uint16_t kButtons = XCB_KEY_BUT_MASK_BUTTON_1 | XCB_KEY_BUT_MASK_BUTTON_2 |
                                     XCB_KEY_BUT_MASK_BUTTON_3 | XCB_KEY_BUT_MASK_BUTTON_4 |
                                     XCB_KEY_BUT_MASK_BUTTON_5;
  return reply && (reply->mask & kButtons);
}

bool isRoot(xcb_connection_t *connection, std::uint32_t window) {
  for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem; xcb_screen_next(&screens))
    if (screens.data->root == window)
      return true;
  return false;
}

#endif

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
#if ORVANTA_X11_FOCUS
  if (xcb_connection_t *connection = x11::connection())
    return !pointerButtonDown(connection);
#endif
  return true;
}

void KeyboardFocus::activeChanged() {
  // The manager moved the focus away from a picker that holds the keyboard: it comes back.
  if (m_window && m_window->isVisible() && !m_window->isActive() && keepsThroughFocusLoss()) {
    qCInfo(lcKeyboardFocus) << "Launcher: the picker takes back the focus the window manager moved";
    m_window->requestActivate();
  }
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
#if ORVANTA_X11_FOCUS
  // Read before the window takes the focus: Qt asks for it once the server has mapped the window,
  // on a later turn. The launcher itself is never the window to go back to.
  if (xcb_connection_t *connection = x11::connection())
    if (const std::optional<std::uint32_t> focus = x11Focus(connection); focus && *focus != m_window->winId())
      m_previousFocus = *focus;
#endif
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
    qCWarning(lcKeyboardFocus).nospace() << "Launcher: the picker could not take the keyboard within "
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
  const std::optional<std::uint32_t> previous = std::exchange(m_previousFocus, std::nullopt);
#if ORVANTA_X11_FOCUS
  xcb_connection_t *connection = x11::connection();
  // A previous focus of None took no keys: the root keeps them rather than nobody.
  if (!connection || !previous || *previous == XCB_NONE)
    return;
  // The hide is a request already sent, so the server has reverted the focus before it answers.
  // Where a click or a program just started moved it elsewhere, it stays there.
  const std::optional<std::uint32_t> now = x11Focus(connection);
  if (!now || (*now != XCB_NONE && *now != XCB_INPUT_FOCUS_POINTER_ROOT && !isRoot(connection, *now)))
    return;
  const xcb_void_cookie_t cookie =
      xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, *previous, XCB_CURRENT_TIME);
  // The window closed or was hidden meanwhile: the focus stays with the root.
  if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
    qCInfo(lcKeyboardFocus) << "Launcher: the window that had the keyboard before the launcher showed has gone";
    std::free(error);
  }
#else
  Q_UNUSED(previous);
#endif
}
