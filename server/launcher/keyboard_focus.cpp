// Who has the keyboard while the launcher window shows; see the header.
#include "server/launcher/keyboard_focus.h"

#include "server/quick/window_keyboard.h"
#include "server/quick/x11_connection.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

#if ORVANTA_X11_FOCUS
#include <xcb/xcbext.h>

#include <sys/uio.h>

#include <cstring>
#endif

Q_LOGGING_CATEGORY(lcKeyboardFocus, "orvanta.launcher.window")

namespace {

// How often the window tries again to take the keyboard, and its focus is looked at; past the
// first wait, how often it goes on trying for the keyboard another program holds.
constexpr int kRetryMs = 10;
constexpr int kLaterRetryMs = 40;

} // namespace

namespace {
#if ORVANTA_X11_FOCUS
// What the input extension's headers would give (they are not installed here): its request that
// selects events and the raw press among its events.
constexpr std::uint8_t kSelectEvents = 46;
constexpr std::uint16_t kRawButtonPress = 15;
constexpr std::uint16_t kAllMasterDevices = 1;
#endif
} // namespace

KeyboardFocus::KeyboardFocus(QObject *parent) : QObject(parent) {
  m_retry.setInterval(kRetryMs);
  connect(&m_retry, &QTimer::timeout, this, &KeyboardFocus::check);
}

KeyboardFocus::~KeyboardFocus() {
  if (m_filtering)
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void KeyboardFocus::listenForClicks() {
#if ORVANTA_X11_FOCUS
  xcb_connection_t *connection = x11::connection();
  if (m_filtering || !connection)
    return;
  m_filtering = true;
  static constexpr char kName[] = "XInputExtension";
  const x11::Reply<xcb_query_extension_reply_t> extension(
      xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr),
      &std::free);
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!extension || !extension->present || !screen)
    return;
  // Qt has announced the extension's second version on this connection already. The root's mask
  // for the master devices is this program's own: Qt selects on its windows and on all devices.
  struct {
    std::uint8_t major = 0;
    std::uint8_t minor = kSelectEvents;
    std::uint16_t length = 0;
    std::uint32_t window = 0;
    std::uint16_t masks = 1;
    std::uint8_t pad[2] = {};
    std::uint16_t device = kAllMasterDevices;
    std::uint16_t maskLength = 1;
    std::uint32_t mask = 1u << kRawButtonPress;
  } request;
  request.window = screen->root;
  static xcb_extension_t input = {kName, 0};
  const xcb_protocol_request_t protocol = {1, &input, kSelectEvents, 1};
  struct iovec parts[3];
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  const xcb_void_cookie_t cookie{xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol)};
  if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
    qCInfo(lcKeyboardFocus) << "Launcher: no clicks outside the window are heard: the input extension refused";
    std::free(error);
    return;
  }
  m_inputExtension = extension->major_opcode;
  QCoreApplication::instance()->installNativeEventFilter(this);
#endif
}

bool KeyboardFocus::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
#if ORVANTA_X11_FOCUS
  if (m_inputExtension == 0 || eventType != "xcb_generic_event_t")
    return false;
  const auto *event = static_cast<const xcb_ge_generic_event_t *>(message);
  if ((event->response_type & 0x7f) != XCB_GE_GENERIC || event->extension != m_inputExtension ||
      event->event_type != kRawButtonPress)
    return false;
  // The button: the raw event's detail, past its device and time.
  std::uint32_t button = 0;
  std::memcpy(&button, reinterpret_cast<const char *>(event) + 16, sizeof button);
  if (button < 1 || button > 3 || !m_shown || !m_held || !m_window || !m_window->isVisible())
    return false;
  // Looked at once the press is delivered: where the pointer is then is where it was pressed.
  QTimer::singleShot(0, this, [this] {
    if (!m_shown || !m_window)
      return;
    const QPoint at = QCursor::pos();
    for (const QWindow *window : QGuiApplication::topLevelWindows())
      if (window->isVisible() && window->frameGeometry().contains(at))
        return;
    emit clickedElsewhere();
  });
#else
  Q_UNUSED(eventType);
  Q_UNUSED(message);
#endif
  return false;
}

void KeyboardFocus::setWindow(QWindow *window) {
  if (m_window)
    disconnect(m_window, nullptr, this, nullptr);
  m_window = window;
  if (window)
    connect(window, &QWindow::activeChanged, this, &KeyboardFocus::activeChanged);
}

bool KeyboardFocus::grabbable() {
#if ORVANTA_X11_FOCUS
  return x11::connection() != nullptr;
#else
  return false;
#endif
}

bool KeyboardFocus::keepsThroughFocusLoss() const {
  // Still waiting for the keyboard another program holds is holding it all the same: the window
  // takes it the moment it is free.
  if (!m_shown || !m_held || !(m_grabbed || grabbable()))
    return false;
  // A window of ours that was there before this one (the first-run window) took the focus from
  // the manager, under the pointer; one shown since (Settings, a dialog) is the program's own.
  return !windowkeyboard::pointerButtonDown() && !windowkeyboard::focusIsOursShownAfter(m_window);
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
  if (windowkeyboard::focusIsOursShownAfter(m_window))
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
  m_grabWait.start();
  check();
}

void KeyboardFocus::shown() {
  if (!m_window)
    return;
  m_shown = true;
  m_saidNoGrab = false;
  m_saidNoFocus = false;
  listenForClicks();
  m_waiting.start();
  m_grabWait.start();
  check();
}

void KeyboardFocus::check() {
  if (!m_shown || !m_window) {
    m_retry.stop();
    return;
  }
  if (m_held && !m_grabbed) {
    m_grabbed = m_window->setKeyboardGrabEnabled(true);
    if (m_grabbed && m_saidNoGrab)
      qCInfo(lcKeyboardFocus).nospace() << "Launcher: the window took the keyboard after " << m_grabWait.elapsed()
                                        << " ms, as the program that held it let go";
  }
  const bool focused = m_window->isActive();
  const bool waitsForGrab = m_held && !m_grabbed && grabbable();
  if (!waitsForGrab)
    setHeldElsewhere(false);
  else if (m_grabWait.elapsed() >= kNoticeAfterMs)
    setHeldElsewhere(true);
  if (focused && (!m_held || m_grabbed)) {
    m_retry.stop();
    return;
  }
  if (m_waiting.elapsed() < kKeyboardWaitMs) {
    if (!m_retry.isActive())
      m_retry.start(kRetryMs);
    return;
  }
  if (m_held && !m_grabbed && !m_saidNoGrab) {
    m_saidNoGrab = true;
    qCWarning(lcKeyboardFocus).nospace() << "Launcher: the window could not take the keyboard within "
                                          << kKeyboardWaitMs
                                          << " ms, another program holds it: the window takes it once it is free";
  }
  if (!focused && !m_saidNoFocus) {
    m_saidNoFocus = true;
    qCWarning(lcKeyboardFocus).nospace() << "Launcher: the window did not get the keyboard focus within "
                                          << kKeyboardWaitMs << " ms: what is typed goes to the window that has it";
  }
  // For as long as it shows, the window goes on asking for the keyboard another program holds.
  if (waitsForGrab)
    m_retry.start(kLaterRetryMs);
  else
    m_retry.stop();
}

void KeyboardFocus::setHeldElsewhere(bool heldElsewhere) {
  if (m_heldElsewhere == heldElsewhere)
    return;
  m_heldElsewhere = heldElsewhere;
  if (heldElsewhere)
    qCInfo(lcKeyboardFocus) << "Launcher: another program holds the keyboard; the window says so until it has it";
  emit heldElsewhereChanged(heldElsewhere);
}

void KeyboardFocus::release() {
  if (m_grabbed && m_window)
    m_window->setKeyboardGrabEnabled(false);
  m_grabbed = false;
  setHeldElsewhere(false);
}

void KeyboardFocus::hidden() {
  m_shown = false;
  m_retry.stop();
  release();
}
