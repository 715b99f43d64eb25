#include "server/launcher/keys/type_ahead.h"

#include "server/launcher/keys/key_router.h"

#include "server/quick/window_keyboard.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcKeys)

TypeAhead::TypeAhead(NavigationController &navigation, std::function<bool(QQuickWindow *)> hasKeyboard,
                     std::function<void(QQuickWindow *)> settleTyped, std::function<void(std::size_t)> lost,
                     QObject *parent)
    : QObject(parent), m_navigation(navigation), m_hasKeyboard(std::move(hasKeyboard)),
      m_settleTyped(std::move(settleTyped)), m_lost(std::move(lost)) {
  m_limit.setSingleShot(true);
  connect(&m_limit, &QTimer::timeout, this, &TypeAhead::giveUp);
  connect(&navigation, &NavigationController::openingChanged, this, &TypeAhead::openingChanged);
  connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
    // Told on a turn of its own: the window's focus item is set by then.
    if (m_for && isAwaited(focus))
      QMetaObject::invokeMethod(this, &TypeAhead::windowHasKeyboard, Qt::QueuedConnection);
  });
}

bool TypeAhead::keeps(QQuickWindow *window, QKeyEvent &event) {
  if (m_handingOver || !window)
    return false;
  if (forwards(window, event))
    return true;
  const QEvent::Type type = event.type();
  if (type == QEvent::KeyRelease) {
    // A release follows its press: kept where the press is.
    const auto down = std::ranges::find(m_keptDown, event.key());
    if (down == m_keptDown.end())
      return false;
    if (!event.isAutoRepeat())
      m_keptDown.erase(down);
  } else if (!m_for) {
    // Escape (the table's keys that leave at once) leaves a view that is slow to come at once,
    // with what was typed before it; so it leaves rows that are slow to come.
    const bool waiting = m_navigation.isOpening() || (m_rowsOf && !m_kept.empty());
    if (waiting && !m_navigation.actionOnItsWay() &&
        KeyRouter::waitOf(KeyPress::of(event)) == KeyWait::LeavesAtOnce) {
      m_navigation.endOpening();
      handOver(true);
      return false;
    }
    if (m_kept.empty()) {
      bool opening = m_navigation.isOpening();
      if (opening && !m_navigation.actionOnItsWay() && m_hasKeyboard(window)) {
        m_navigation.endOpening();
        opening = false;
      }
      if (!opening && !waitsForRows(window, type, KeyPress::of(event)))
        return false;
    }
  }
  if (type != QEvent::KeyRelease) {
    // The press that follows is kept: no shortcut fires for it meanwhile.
    if (type == QEvent::ShortcutOverride) {
      event.accept();
      return true;
    }
    if (!event.isAutoRepeat() && !std::ranges::contains(m_keptDown, event.key()))
      m_keptDown.push_back(event.key());
  }
  keep(window, event);
  return true;
}

void TypeAhead::keep(QQuickWindow *window, const QKeyEvent &event) {
  if (m_kept.empty())
    qCDebug(lcKeys) << (m_for       ? "Keys: kept for the window that opens"
                        : m_rowsOf ? "Keys: kept for the rows on their way"
                                   : "Keys: kept for the view that opens");
  m_window = window;
  m_kept.push_back({event.type(), event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
                    event.nativeModifiers(), event.text(), event.isAutoRepeat(), quint16(event.count()), event.timestamp()});
  armLimit();
}

bool TypeAhead::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (m_handingOver || !m_for || m_kept.empty() || watched != m_for->window.data() ||
      (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride))
    return QObject::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  if (type == QEvent::ShortcutOverride) {
    key->accept();
    return true;
  }
  // Kept as the launcher window's: handed over with the rest, in the order they came.
  keep(m_window.data(), *key);
  return true;
}

void TypeAhead::recheck(QQuickWindow *window) {
  // Kept for another window: its keyboard decides, whatever the launcher window does meanwhile.
  if (m_handingOver || m_for || m_kept.empty() || !window || window != m_window)
    return;
  if (!window->isVisible()) {
    // Hidden, the window takes no keys: what was kept goes where its focus is, as it would have.
    m_navigation.endOpening();
    handOver(true);
    return;
  }
  // Told on a turn of its own, when what the change set in motion has settled.
  if (!m_navigation.isOpening() || (!m_navigation.actionOnItsWay() && m_hasKeyboard(window)))
    handOverLater();
}

void TypeAhead::pointerPressed(QQuickWindow *window) {
  if (m_handingOver || m_for || !window || !m_navigation.isOpening() || m_navigation.actionOnItsWay())
    return;
  m_navigation.endOpening();
  if (window == m_window)
    handOver(true);
}

void TypeAhead::openingChanged() {
  if (m_kept.empty() || m_handingOver || m_for)
    return;
  if (!m_navigation.isOpening()) {
    handOverLater();
    return;
  }
  if (m_navigation.actionOnItsWay())
    return;
  // The view's content came: from now on the limit is the focus's.
  const BaseView *view = m_navigation.openingView();
  if (view && view->keysReady() && !m_waitsForFocus) {
    m_waitsForFocus = true;
    m_limit.start(kFocusLimit);
  }
  recheck(m_window);
}

void TypeAhead::armLimit() {
  if (m_limit.isActive() || m_for)
    return;
  const BaseView *view = m_navigation.openingView();
  m_waitsForFocus = view && view->keysReady();
  m_limit.start(m_waitsForFocus ? kFocusLimit : kContentLimit);
}

void TypeAhead::giveUp() {
  if (m_for) {
    if (m_for->pastLimit) {
      dropForWindow("did not get the keyboard");
      return;
    }
    qCWarning(lcKeys).nospace() << "Keys: the window that opens did not get the keyboard within "
                                << kFocusLimit.count() << " ms";
    // Sent to a window without the keyboard they would vanish: a named window that shows is asked
    // for it once more and keeps them for a second limit, and one that goes meanwhile loses them
    // with a word.
    if (QWindow *window = m_for->window.data(); window && !m_for->any && window->isVisible()) {
      m_for->pastLimit = true;
      m_for->gone = connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
          QMetaObject::invokeMethod(this, [this] { windowGone(); }, Qt::QueuedConnection);
      });
      m_for->destroyed = connect(window, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(this, [this] { windowGone(); }, Qt::QueuedConnection);
      });
      windowkeyboard::activate(window);
      m_limit.start(kFocusLimit);
      return;
    }
    endWindowWait(false);
    return;
  }
  if (m_kept.empty())
    return;
  // Nothing of the view takes keys: handed over they would vanish without a word.
  if (const BaseView *view = m_navigation.openingView(); view && !m_rowsOf && !view->keysReady()) {
    const std::size_t presses = pressesKept();
    qCWarning(lcKeys).nospace() << "Keys: the view that opens has had nowhere to put the keys for "
                                << kContentLimit.count() << " ms; " << presses << " key presses are dropped";
    m_kept.clear();
    m_keptDown.clear();
    m_navigation.endOpening();
    if (presses > 0 && m_lost)
      m_lost(presses);
    return;
  }
  qCWarning(lcKeys).nospace() << (m_rowsOf ? "Keys: the rows of the view did not come in time; "
                                            : "Keys: the view that opens did not take the keyboard in time; ")
                              << m_kept.size() << " key events go where the focus is";
  m_navigation.endOpening();
  handOver(true);
}

void TypeAhead::handOverLater() {
  if (m_handOverQueued)
    return;
  m_handOverQueued = true;
  // Out of whatever announced the change: the keys are routed on a turn of their own.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_handOverQueued = false;
        handOver(false);
      },
      Qt::QueuedConnection);
}

void TypeAhead::handOver(bool all) {
  m_limit.stop();
  m_waitsForFocus = false;
  if (m_kept.empty())
    return;
  qCDebug(lcKeys).nospace() << "Keys: " << m_kept.size() << " key events handed to the view";
  m_handingOver = true;
  while (!m_kept.empty()) {
    // A key handed over opened another view: the rest are that one's.
    if (!all && m_navigation.isOpening()) {
      if (m_navigation.actionOnItsWay() || !m_window || !m_hasKeyboard(m_window))
        break;
      m_navigation.endOpening();
    }
    const Kept &next = m_kept.front();
    // A key handed over changed the text: the next that acts on the rows waits for the new ones.
    const KeyPress press{next.key, next.modifiers, next.scanCode, next.text, next.autoRepeat};
    if (!all && waitsForRows(m_window, next.type, press))
      break;
    const Kept kept = m_kept.front();
    m_kept.pop_front();
    if (kept.type == QEvent::KeyPress)
      std::erase(m_keptDown, kept.key);
    send(m_window.data(), kept);
  }
  m_handingOver = false;
  if (!m_kept.empty()) {
    armLimit();
    return;
  }
  disconnect(m_rowsWatch);
  m_rowsOf.clear();
}

bool TypeAhead::waitsForRows(QQuickWindow *window, QEvent::Type type, const KeyPress &press) {
  if (type == QEvent::KeyRelease)
    return false;
  BaseView *view = m_navigation.currentView();
  if (!view || KeyRouter::waitOf(press) != KeyWait::ActsOnRows)
    return false;
  // The text typed just before is the one the key acts on: its rows start on their way now.
  if (m_settleTyped && window)
    m_settleTyped(window);
  if (!view->rowsOnTheirWay())
    return false;
  if (m_rowsOf != view) {
    disconnect(m_rowsWatch);
    m_rowsOf = view;
    m_rowsWatch = connect(view, &BaseView::rowsArrived, this, &TypeAhead::rowsArrived);
  }
  return true;
}

void TypeAhead::rowsArrived() {
  if (!m_kept.empty() && !m_for)
    handOverLater();
}

void TypeAhead::send(QWindow *to, const Kept &kept) {
  if (!to)
    return;
  const auto sendOne = [&](QEvent::Type type) {
    QKeyEvent copy(type, kept.key, kept.modifiers, kept.scanCode, kept.virtualKey, kept.nativeModifiers, kept.text,
                   kept.autoRepeat, kept.count);
    copy.setTimestamp(kept.timestamp);
    QCoreApplication::sendEvent(to, &copy);
  };
  // As the window system delivers a press: its shortcut override first.
  if (kept.type == QEvent::KeyPress)
    sendOne(QEvent::ShortcutOverride);
  sendOne(kept.type);
}

// --- another window of the program ---

void TypeAhead::keepForWindow(QQuickWindow *launcher, QWindow *window, std::function<void()> handedOver) {
  if (!launcher)
    return;
  // Already kept for whichever window comes: now it is known, and what was kept is its.
  if (m_for && m_window != launcher)
    endWindowWait(false);
  if (!m_for)
    qCDebug(lcKeys) << "Keys: the launcher window's keys wait for a window that opens";
  m_window = launcher;
  m_forwardTo.clear();
  if (m_for && m_for->window && m_for->window != window)
    m_for->window->removeEventFilter(this);
  if (m_for) {
    disconnect(m_for->gone);
    disconnect(m_for->destroyed);
  }
  m_for = ForWindow{window, window == nullptr, std::move(handedOver), false, {}, {}};
  if (window)
    window->installEventFilter(this);
  // Keys kept for a view until now are the window's too; the wait is the focus's.
  m_waitsForFocus = false;
  m_limit.start(kFocusLimit);
  if (isAwaited(QGuiApplication::focusWindow()))
    QMetaObject::invokeMethod(this, &TypeAhead::windowHasKeyboard, Qt::QueuedConnection);
}

void TypeAhead::windowNotComing() {
  if (m_for)
    endWindowWait(false);
  m_forwardTo.clear();
}

bool TypeAhead::isAwaited(const QWindow *window) const {
  if (!m_for || !window || window == m_window || !window->isVisible())
    return false;
  return m_for->any ? window->parent() == nullptr : window == m_for->window;
}

void TypeAhead::windowHasKeyboard() {
  if (m_for && isAwaited(QGuiApplication::focusWindow()))
    endWindowWait(true);
}

TypeAhead::ForWindow TypeAhead::takeWindowWait() {
  ForWindow waited = std::move(*m_for);
  m_for.reset();
  m_limit.stop();
  disconnect(waited.gone);
  disconnect(waited.destroyed);
  if (waited.window)
    waited.window->removeEventFilter(this);
  return waited;
}

void TypeAhead::endWindowWait(bool arrived) {
  if (!m_for)
    return;
  const ForWindow waited = takeWindowWait();
  // Not come, the window takes none of them unless it has the keyboard by now (its arrival told on
  // a later turn): sent to one without it, they would vanish.
  if (!arrived && waited.window && QGuiApplication::focusWindow() == waited.window)
    arrived = true;
  QWindow *to = arrived ? QGuiApplication::focusWindow() : nullptr;
  if (to && to->isVisible()) {
    if (!m_kept.empty())
      qCDebug(lcKeys).nospace() << "Keys: " << m_kept.size() << " key events handed to the window that opened";
    m_handingOver = true;
    while (!m_kept.empty()) {
      const Kept kept = m_kept.front();
      m_kept.pop_front();
      send(to, kept);
    }
    m_keptDown.clear();
    m_handingOver = false;
    if (arrived && to->isVisible())
      m_forwardTo = to;
  } else {
    handOver(true);
  }
  if (waited.handedOver)
    waited.handedOver();
}

void TypeAhead::windowGone() {
  if (m_for && m_for->pastLimit && (!m_for->window || !m_for->window->isVisible()))
    dropForWindow("closed");
}

void TypeAhead::dropForWindow(const char *why) {
  if (!m_for)
    return;
  const ForWindow waited = takeWindowWait();
  const std::size_t presses = pressesKept();
  qCWarning(lcKeys).nospace() << "Keys: the window that opens " << why << " within another " << kFocusLimit.count()
                              << " ms; " << presses << " key presses are dropped";
  m_kept.clear();
  m_keptDown.clear();
  // The launcher may go with the wait: what was lost is told where the person looks then.
  if (waited.handedOver)
    waited.handedOver();
  if (presses > 0 && m_lost)
    m_lost(presses);
}

std::size_t TypeAhead::pressesKept() const {
  return std::size_t(std::ranges::count_if(m_kept, [](const Kept &kept) {
    return kept.type == QEvent::KeyPress && !(kept.key >= Qt::Key_Shift && kept.key <= Qt::Key_ScrollLock);
  }));
}

bool TypeAhead::forwards(QQuickWindow *window, QKeyEvent &event) {
  if (!m_forwardTo)
    return false;
  QWindow *to = m_forwardTo.data();
  if (to == window || !to->isVisible() || QGuiApplication::focusWindow() != to) {
    m_forwardTo.clear();
    return false;
  }
  // The press's override comes with its copy.
  if (event.type() == QEvent::ShortcutOverride) {
    event.accept();
    return true;
  }
  m_handingOver = true;
  send(to, {event.type(), event.key(), event.modifiers(), event.nativeScanCode(), event.nativeVirtualKey(),
            event.nativeModifiers(), event.text(), event.isAutoRepeat(), quint16(event.count()), event.timestamp()});
  m_handingOver = false;
  return true;
}
