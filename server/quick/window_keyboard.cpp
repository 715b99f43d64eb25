// Who has the keyboard as the server's top-level windows show and hide; see the header.
#include "server/quick/window_keyboard.h"

#include "server/quick/x11_connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcWindowKeyboard, "orvanta.quick.keyboard")

namespace {

// How often a window that waits for the keyboard, and a focus handed back, are looked at.
constexpr int kTickMs = 15;
// How often the watch sets the focus itself for one show or one hide: a manager that moves it
// away each time is given way then.
constexpr int kMostSets = 3;

#if ORVANTA_X11_FOCUS

bool isNobody(xcb_connection_t *connection, std::uint32_t window) {
  return window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || x11::isRoot(connection, window);
}

xcb_atom_t wmStateAtom(xcb_connection_t *connection) {
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (atom == XCB_ATOM_NONE) {
    const x11::Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 8, "WM_STATE"), nullptr), &std::free);
    if (reply)
      atom = reply->atom;
  }
  return atom;
}

// A window some program shows as its own: it, or a window it lies in, carries the WM_STATE that a
// manager puts on the windows it frames. A window outside every frame is the manager's own (or,
// where no manager runs, any window at all).
bool isClientWindow(xcb_connection_t *connection, std::uint32_t window) {
  const xcb_atom_t state = wmStateAtom(connection);
  for (std::uint32_t at = window; at != XCB_NONE && !x11::isRoot(connection, at);) {
    const x11::Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, at, state, XCB_ATOM_ANY, 0, 0), nullptr),
        &std::free);
    if (property && property->type != XCB_ATOM_NONE)
      return true;
    const x11::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr),
                                                  &std::free);
    if (!tree)
      return false;
    at = tree->parent;
  }
  return false;
}

bool hasWmState(xcb_connection_t *connection, std::uint32_t window) {
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, window, wmStateAtom(connection), XCB_ATOM_ANY, 0, 0);
  const x11::Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
  return property && property->type != XCB_ATOM_NONE;
}

bool viewable(xcb_connection_t *connection, std::uint32_t window) {
  const x11::Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr), &std::free);
  return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The topmost viewable window another program shows as its own, at most `depth` levels below
// `parent` (a manager's frame holds the program's window): the one the person sees in front.
std::optional<std::uint32_t> topmostClient(xcb_connection_t *connection, std::uint32_t parent, int depth) {
  const x11::Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr), &std::free);
  if (!tree)
    return std::nullopt;
  const xcb_window_t *children = xcb_query_tree_children(tree.get());
  // Bottom to top.
  for (int at = xcb_query_tree_children_length(tree.get()) - 1; at >= 0; --at) {
    const std::uint32_t child = children[at];
    if (x11::madeHere(connection, child) || !viewable(connection, child))
      continue;
    if (hasWmState(connection, child))
      return child;
    if (depth > 0)
      if (const std::optional<std::uint32_t> inside = topmostClient(connection, child, depth - 1))
        return inside;
  }
  return std::nullopt;
}

// Whether a manager runs: one has the root's substructure redirected, which no other client may
// ask for while it does.
bool managerRuns(xcb_connection_t *connection) {
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen)
    return false;
  const x11::Reply<xcb_get_window_attributes_reply_t> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, screen->root), nullptr),
      &std::free);
  return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

// A window of the manager's own: it runs, and the window lies in no frame.
bool managersOwn(xcb_connection_t *connection, std::uint32_t window) {
  return managerRuns(connection) && !isClientWindow(connection, window);
}

#endif

// The watch behind install(): the shown windows that take the keyboard, in the order they
// showed, each with the window that had the keyboard before it.
class KeyboardHandover final : public QObject {
public:
  KeyboardHandover() {
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &KeyboardHandover::tick);
  }

  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
      break;
    case QEvent::PlatformSurface:
      if (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() !=
          QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        return false;
      break;
    default:
      return false;
    }
    if (!watched->isWindowType())
      return false;
    auto *window = static_cast<QWindow *>(watched);
    if (!windowkeyboard::takesKeyboard(window))
      return false;
    if (event->type() == QEvent::Show)
      shown(window);
    else
      hidden(window);
    return false;
  }

  // Whether `earlier` and `later` both show and `earlier` showed first.
  bool showedBefore(const QWindow *earlier, const QWindow *later) const {
    const auto at = [this](const QWindow *window) {
      return std::ranges::find_if(m_shown, [window](const Shown &entry) { return entry.window == window; });
    };
    const auto first = at(earlier);
    const auto second = at(later);
    return first != m_shown.end() && second != m_shown.end() && first < second;
  }

  // `window` takes the keyboard back from where the manager moved it: a window of another program
  // that has it then is the one the keyboard goes to after the hide when the one before is gone
  // (a new window that covered it, which ratpoison unmapped).
  void takingBack(const QWindow *window) {
#if ORVANTA_X11_FOCUS
    xcb_connection_t *connection = x11::connection();
    if (!connection)
      return;
    const std::optional<std::uint32_t> focus = x11::inputFocus(connection);
    if (!focus || isNobody(connection, *focus) || x11::madeHere(connection, *focus) ||
        managersOwn(connection, *focus))
      return;
    for (Shown &entry : m_shown)
      if (entry.window == window && entry.previousForeign != focus)
        entry.focusedMeanwhile = *focus;
#else
    Q_UNUSED(window);
#endif
  }

  // A window that asks for the keyboard anew (a picker taking it back) waits for it again.
  void wantAgain(QWindow *window) {
    for (Shown &entry : m_shown)
      if (entry.window == window) {
        entry.settled = false;
        entry.sets = 0;
        entry.since.start();
        m_tick.start();
      }
  }

  QWindow *arriving(const QWindow *except) const {
    for (auto entry = m_shown.rbegin(); entry != m_shown.rend(); ++entry)
      if (entry->window && entry->window != except && !entry->settled && entry->window->isVisible())
        return entry->window;
    return nullptr;
  }

private:
  struct Shown {
    QPointer<QWindow> window;
    // Who had the keyboard before it showed: a window of this program, or another program's
    // X11 window.
    QPointer<QWindow> previous;
    std::optional<std::uint32_t> previousForeign;
    // Another program's window the manager gave the focus to while it showed, the newest.
    std::optional<std::uint32_t> focusedMeanwhile;
    QElapsedTimer since;
    bool settled = false;
    bool askedOnce = false;
    int sets = 0;
  };
  struct GiveBack {
    std::uint32_t target = 0;
    // Where it goes when the target is gone.
    std::optional<std::uint32_t> fallback;
    QElapsedTimer since;
    int sets = 0;
  };

  void shown(QWindow *window) {
    forget(window);
    Shown entry;
    entry.window = window;
    QWindow *focus = QGuiApplication::focusWindow();
    // Read before the window takes the focus, which Qt asks for once the server mapped it.
    std::optional<std::uint32_t> x11Focus;
#if ORVANTA_X11_FOCUS
    xcb_connection_t *connection = x11::connection();
    if (connection)
      x11Focus = x11::inputFocus(connection);
    if (x11Focus && (*x11Focus == XCB_NONE || x11::madeHere(connection, *x11Focus)))
      x11Focus.reset();
    // Another program's window has the keyboard, one the person went to since a window of ours
    // hid: not the manager's own, nor the one the keyboard was on its way back to.
    const bool wentElsewhere = x11Focus && !isNobody(connection, *x11Focus) && !managersOwn(connection, *x11Focus) &&
                               (!m_lastHidden || m_lastHidden->previousForeign != x11Focus);
#else
    const bool wentElsewhere = false;
#endif
    if (focus && focus != window && focus->isVisible()) {
      entry.previous = focus;
    } else if (m_lastHidden && m_lastHidden->window &&
               (m_lastHidden->window == window || !m_lastHidden->window->isVisible()) &&
               m_lastHidden->since.elapsed() < windowkeyboard::kGiveBackWaitMs && !wentElsewhere) {
      // Shown as a window of ours went (the launcher closed for Settings, or shown again at once):
      // the keyboard was on its way back to the window before that one, which this one goes back
      // to in turn, unless the person went to another window meanwhile.
      entry.previous = m_lastHidden->previous;
      entry.previousForeign = m_lastHidden->previousForeign;
    } else if (x11Focus) {
#if ORVANTA_X11_FOCUS
      entry.previousForeign = *x11Focus;
#endif
    }
    qCDebug(lcWindowKeyboard).nospace() << "Window: \"" << window->title() << "\" shows; the keyboard was with "
                                        << (entry.previous ? entry.previous->title() : QStringLiteral("another program"))
                                        << " " << Qt::hex << entry.previousForeign.value_or(0);
    m_giveBack.reset();
    m_lastHidden.reset();
    entry.since.start();
    window->raise();
    // The newest window is the one the keyboard goes to: one of ours still asking for it (given
    // it back as the launcher closed for this one) stops, where the two took it in turns and a
    // key typed meanwhile went to the one behind.
    for (Shown &other : m_shown)
      other.settled = true;
    m_shown.push_back(std::move(entry));
    m_tick.start();
  }

  void forget(QWindow *window) {
    std::erase_if(m_shown, [window](const Shown &entry) { return !entry.window || entry.window == window; });
  }

  void hidden(QWindow *window) {
    const auto at = std::ranges::find_if(m_shown, [window](const Shown &entry) { return entry.window == window; });
    if (at == m_shown.end())
      return;
    const Shown gone = *at;
    const bool newest = std::next(at) == m_shown.end();
    m_shown.erase(at);
    // A window that showed over this one goes back, when it hides, to the one before this.
    for (Shown &entry : m_shown)
      if (entry.window && entry.previous == window) {
        entry.previous = gone.previous;
        entry.previousForeign = gone.previousForeign;
      }
    if (!newest)
      return;
    m_lastHidden = gone;
    m_lastHidden->since.start();
    if (QWindow *previous = gone.previous; previous && previous->isVisible()) {
      windowkeyboard::activate(previous);
      wantAgain(previous);
      return;
    }
#if ORVANTA_X11_FOCUS
    if (gone.previousForeign && x11::connection()) {
      qCDebug(lcWindowKeyboard).nospace() << "Window: \"" << window->title() << "\" hides; the keyboard goes back to "
                                          << Qt::hex << *gone.previousForeign;
      m_giveBack = GiveBack{*gone.previousForeign, gone.focusedMeanwhile, {}, 0};
      m_giveBack->since.start();
      m_tick.start();
    }
#endif
  }

  void tick() {
    forget(nullptr);
    bool waiting = false;
    for (Shown &entry : m_shown)
      if (!entry.settled)
        waiting |= take(entry);
    waiting |= giveBack();
    if (!waiting)
      m_tick.stop();
  }

  // One look at a window that waits for the keyboard; false once it waits no more.
  bool take(Shown &entry) {
    QWindow *window = entry.window;
#if ORVANTA_X11_FOCUS
    // Qt may count a window active that the server gave no focus (a manager's word for it).
    xcb_connection_t *connection = x11::connection();
    const bool focused = window->isActive() && (!connection || x11::inputFocus(connection) == window->winId());
#else
    const bool focused = window->isActive();
#endif
    if (focused) {
      entry.settled = true;
      qCDebug(lcWindowKeyboard).nospace().noquote()
          << "Window: \"" << window->title() << "\" has the keyboard after " << entry.since.elapsed() << " ms";
      return false;
    }
    if (entry.since.elapsed() >= windowkeyboard::kTakeWaitMs) {
      entry.settled = true;
      qCInfo(lcWindowKeyboard).nospace() << "Window: \"" << window->title() << "\" did not get the keyboard within "
                                         << windowkeyboard::kTakeWaitMs << " ms";
      return false;
    }
    // Mapped first: the focus goes only to a viewable window.
    if (!window->isExposed())
      return true;
    if (!entry.askedOnce) {
      entry.askedOnce = true;
      window->requestActivate();
    }
#if ORVANTA_X11_FOCUS
    if (!connection)
      return true;
    const std::optional<std::uint32_t> focus = x11::inputFocus(connection);
    if (!focus || *focus == std::uint32_t(window->winId()))
      return true; // Qt hears of it on its way
    const bool free = isNobody(connection, *focus) || x11::madeHere(connection, *focus) ||
                      focus == entry.previousForeign || managersOwn(connection, *focus);
    if (!free) {
      // The person went to another program's window meanwhile: it keeps the keyboard.
      entry.settled = true;
      return false;
    }
    if (entry.sets < kMostSets && x11::setInputFocus(connection, std::uint32_t(window->winId())))
      ++entry.sets;
#endif
    return true;
  }

  // One look at a focus handed back after a hide; false once it is over.
  bool giveBack() {
    if (!m_giveBack)
      return false;
#if ORVANTA_X11_FOCUS
    xcb_connection_t *connection = x11::connection();
    if (!connection || m_giveBack->since.elapsed() >= windowkeyboard::kGiveBackWaitMs) {
      qCDebug(lcWindowKeyboard).nospace() << "Window: the hand-back's watch ends after " << m_giveBack->sets
                                          << " hand-backs";
      m_giveBack.reset();
      return false;
    }
    // Watched for a while after it is back: a manager may give the focus to a window of its own
    // on a later turn, answering the hide.
    const std::optional<std::uint32_t> focus = x11::inputFocus(connection);
    if (!focus || *focus == m_giveBack->target)
      return true;
    // A click or a program just started moved it elsewhere: it stays there.
    const bool free = isNobody(connection, *focus) ||
                      (!x11::madeHere(connection, *focus) && managersOwn(connection, *focus));
    if (!free || m_giveBack->sets >= kMostSets) {
      qCDebug(lcWindowKeyboard).nospace() << "Window: the keyboard stays with " << Qt::hex << *focus << Qt::dec
                                          << " after " << m_giveBack->sets << " hand-backs";
      m_giveBack.reset();
      return false;
    }
    ++m_giveBack->sets;
    qCDebug(lcWindowKeyboard).nospace() << "Window: the keyboard goes back to " << Qt::hex << m_giveBack->target
                                        << " from " << *focus << Qt::dec << " after " << m_giveBack->since.elapsed()
                                        << " ms";
    if (!x11::setInputFocus(connection, m_giveBack->target)) {
      // Gone or hidden: the window the manager gave the focus while ours showed, else the one in
      // front, which the person sees (ratpoison shows a new window in place of the one before).
      std::optional<std::uint32_t> next = m_giveBack->fallback;
      if (!next || *next == m_giveBack->target || !viewable(connection, *next))
        if (const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data)
          next = topmostClient(connection, screen->root, 2);
      if (next && *next != m_giveBack->target && x11::setInputFocus(connection, *next)) {
        qCInfo(lcWindowKeyboard).nospace() << "Window: the window that had the keyboard before has gone; it goes to "
                                           << Qt::hex << *next << Qt::dec << ", which the person sees";
        m_giveBack->target = *next;
        m_giveBack->fallback.reset();
        return true;
      }
      qCInfo(lcWindowKeyboard) << "Window: the window that had the keyboard before has gone";
      m_giveBack.reset();
      return false;
    }
    return true;
#else
    m_giveBack.reset();
    return false;
#endif
  }

  std::vector<Shown> m_shown;
  // The newest window that hid, for a while after: one shown then goes back where it would have.
  std::optional<Shown> m_lastHidden;
  std::optional<GiveBack> m_giveBack;
  QTimer m_tick;
};

KeyboardHandover *&installed() {
  static KeyboardHandover *handover = nullptr;
  return handover;
}

} // namespace

namespace windowkeyboard {

core::HookGuard install() {
  if (installed() || !QCoreApplication::instance())
    return {};
  auto *handover = new KeyboardHandover;
  installed() = handover;
  QCoreApplication::instance()->installEventFilter(handover);
  return core::HookGuard([handover] {
    if (QCoreApplication *application = QCoreApplication::instance())
      application->removeEventFilter(handover);
    installed() = nullptr;
    delete handover;
  });
}

bool takesKeyboard(const QWindow *window) {
  if (!window || window->parent())
    return false;
  const Qt::WindowType type = window->type();
  if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
    return false;
  return !(window->flags() & (Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput));
}

void present(QWindow *window) {
  if (!window)
    return;
  window->show();
  window->raise();
  activate(window);
}

void activate(QWindow *window) {
  if (!window || !window->isVisible())
    return;
  KeyboardHandover *handover = installed();
  if (handover)
    handover->takingBack(window);
  window->requestActivate();
#if ORVANTA_X11_FOCUS
  if (xcb_connection_t *connection = x11::connection(); connection && window->isExposed())
    x11::setInputFocus(connection, std::uint32_t(window->winId()));
#endif
  if (handover)
    handover->wantAgain(window);
}

QWindow *arriving(const QWindow *except) {
  KeyboardHandover *handover = installed();
  return handover ? handover->arriving(except) : nullptr;
}

bool focusIsOurs(const QWindow *except) {
  if (const QWindow *focus = QGuiApplication::focusWindow())
    return focus != except;
#if ORVANTA_X11_FOCUS
  if (xcb_connection_t *connection = x11::connection()) {
    const std::optional<std::uint32_t> focus = x11::inputFocus(connection);
    return focus && x11::madeHere(connection, *focus) && (!except || *focus != std::uint32_t(except->winId()));
  }
#endif
  return false;
}

bool focusIsOursShownAfter(const QWindow *window) {
  if (!focusIsOurs(window))
    return false;
  const QWindow *focus = QGuiApplication::focusWindow();
  const KeyboardHandover *handover = installed();
  return !focus || !handover || !handover->showedBefore(focus, window);
}

bool pointerButtonDown() {
#if ORVANTA_X11_FOCUS
  if (xcb_connection_t *connection = x11::connection())
    return x11::pointerButtonDown(connection);
#endif
  return bool(QGuiApplication::mouseButtons());
}

} // namespace windowkeyboard
