// The launcher window's key router: it watches the key events of the windows it routes, routes
// each press through the table once (at its ShortcutOverride where one comes, the route kept for
// its KeyPress), keeps from everyone the releases of the presses it took, and follows Control held
// alone; see the header. The table, what the router reads for a press and what a routed press does
// are parts of their own (key_table.cpp, key_facts.cpp, key_dispatch.cpp).
#include "server/launcher/keys/key_route.h"

#include "server/launcher/keys/type_ahead.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_desktop_notification_client.h"
#include "server/views/action_panel_controller.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QWindow>
#include <QLoggingCategory>

#include <algorithm>

// Where each press went, for "QT_LOGGING_RULES=orvanta.launcher.keys.debug=true".
Q_LOGGING_CATEGORY(lcKeys, "orvanta.launcher.keys", QtWarningMsg)

namespace {

using R = KeyReceiver;
using T = KeyStep;

} // namespace

KeyRouter::KeyRouter(ApplicationContext &context, std::unique_ptr<Window> window, ActionPanelController &actionPanel,
                     ActionPanelController &footerPanel, QObject *parent)
    : QObject(parent), m_context(context), m_windowOwner(std::move(window)), m_window(*m_windowOwner),
      m_actionPanel(actionPanel), m_footerPanel(footerPanel) {
  m_commandHoldTimer.setSingleShot(true);
  m_commandHoldTimer.setInterval(250);
  connect(&m_commandHoldTimer, &QTimer::timeout, this, [this] { setCommandHeld(true); });
  connect(&m_actionPanel, &ActionPanelController::actionsChanged, this, &KeyRouter::updateQuickAccessClaims);
  if (m_context.navigation)
    m_typeAhead = new TypeAhead(
        *m_context.navigation, [this](QQuickWindow *window) { return openingViewHasKeyboard(window); },
        [this](QQuickWindow *window) {
          if (KeyTargetAttached *settler = describeFocus(window).settler)
            settler->settleTyped();
        },
        [this](std::size_t presses) {
          const QString title = tr("Failed to keep what was typed");
          const QString message = presses == 1
                                      ? tr("The view did not get ready for typing; 1 key press was lost.")
                                      : tr("The view did not get ready for typing; %1 key presses were lost.").arg(presses);
          // The toast shows in the launcher's footer: gone (it hid for the window the keys were
          // for), the person is told by the system.
          const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
          const bool footerShows = std::ranges::any_of(windows, [](const QWindow *window) {
            return window->isVisible() && window->property(kShowsToastsProperty).toBool();
          });
          ToastService *toasts = m_context.services ? m_context.services->toastService() : nullptr;
          if (toasts && footerShows) {
            toasts->failure(title, message);
            return;
          }
          if (auto notifications = makeDesktopNotificationClient();
              !notifications || !notifications->notify({title, message, std::nullopt, 1}))
            qCWarning(lcKeys).noquote() << "Keys:" << title << "-" << message;
        },
        this);
}

// Where the opening view's keys go has the focus: the search field, one of its fields; a view
// whose keys are its actions has them once its content came.
// A question or an overlay that shows meanwhile takes the keys as it would a moment later.
bool KeyRouter::openingViewHasKeyboard(QQuickWindow *window) const {
  const NavigationController *navigation = m_context.navigation;
  const BaseView *view = navigation ? navigation->openingView() : nullptr;
  if (!view)
    return !navigation || !navigation->isOpening();
  if (m_window.alertVisible() || m_window.hasOverlay())
    return true;
  if (!view->keysReady())
    return false;
  const Focus focus = describeFocus(window);
  switch (view->keyHome()) {
  case BaseView::KeyHome::Search:
    // Or where its own page put the focus (a script's output takes it, its search bar shown).
    return focus.kind == KeyFocus::Search || (focus.host == view && focus.kind != KeyFocus::View);
  case BaseView::KeyHome::Field: {
    // A field of its own page (the view below may still have the focus in one of its own): a text
    // field, or the Tab stop of a control that keeps its focus on an item inside.
    if (focus.host && focus.host != view)
      return false;
    if (focus.kind == KeyFocus::Text || focus.kind == KeyFocus::TextArea || focus.kind == KeyFocus::Control ||
        focus.kind == KeyFocus::Argument || focus.kind == KeyFocus::ArgumentChoice)
      return true;
    for (const QQuickItem *item = focus.item; item; item = item->parentItem()) {
      const KeyTargetAttached *target = KeyTarget::of(item);
      if (target && (target->role() == KeyTarget::Form || target->host()))
        return false;
      if (item->activeFocusOnTab())
        return true;
    }
    return false;
  }
  case BaseView::KeyHome::View:
    // Its keys are its actions and moves, wherever the focus is.
    return true;
  }
  return true;
}

KeyRouter::~KeyRouter() {
  for (const QPointer<QQuickWindow> &window : m_windows)
    if (window)
      window->removeEventFilter(this);
}

void KeyRouter::routeKeysOf(QQuickWindow *window) {
  if (!window || std::ranges::any_of(m_windows, [window](const QPointer<QQuickWindow> &known) { return known == window; }))
    return;
  std::erase_if(m_windows, [](const QPointer<QQuickWindow> &known) { return known.isNull(); });
  m_windows.emplace_back(window);
  window->installEventFilter(this);
  connect(window, &QQuickWindow::activeFocusItemChanged, this, [this, window] {
    if (m_typeAhead)
      m_typeAhead->recheck(window);
  });
}

void KeyRouter::stopRoutingKeysOf(QQuickWindow *window) {
  if (!window)
    return;
  window->removeEventFilter(this);
  disconnect(window, &QQuickWindow::activeFocusItemChanged, this, nullptr);
  std::erase_if(m_windows, [window](const QPointer<QQuickWindow> &known) { return known == window || !known; });
}

bool KeyRouter::eventFilter(QObject *watched, QEvent *event) {
  auto *window = qobject_cast<QQuickWindow *>(watched);
  if (!window)
    return QObject::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  // Releases that come after the window lost the keyboard go elsewhere.
  if (type == QEvent::Hide || type == QEvent::FocusOut) {
    m_takenKeys.clear();
    m_repeats.reset();
    m_overridden.reset();
  }
  if (type == QEvent::Hide && m_typeAhead)
    QMetaObject::invokeMethod(this, [this, guarded = QPointer(window)] {
      if (guarded && m_typeAhead)
        m_typeAhead->recheck(guarded);
    }, Qt::QueuedConnection);
  if (type == QEvent::MouseButtonPress && m_typeAhead)
    m_typeAhead->pointerPressed(window);
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return QObject::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  // Typed while a view opens: the view's, once it can take it.
  if (m_typeAhead && m_typeAhead->keeps(window, *key))
    return true;
  // Every later receiver sees the keypad's keys as the main keyboard's.
  if (type != QEvent::ShortcutOverride && (key->modifiers() & Qt::KeypadModifier))
    key->setModifiers(key->modifiers() & ~Qt::KeypadModifier);
  trackCommandHold(*key);
  if (type == QEvent::ShortcutOverride) {
    // A press the table gives to anyone but the focused item never fires a QML shortcut first.
    auto route = std::make_unique<Route>();
    describe(*route, window, *key, nullptr);
    route->row = this->route(route->press, route->facts);
    qCDebug(lcKeys).nospace() << "Keys: the override of "
                              << QKeySequence(QKeyCombination(route->press.modifiers, Qt::Key(route->press.key)))
                              << ": " << (route->row ? route->row->when.data() : "no row");
    if (route->row && route->row->receiver != R::Field)
      key->accept();
    // A press left to the focused item may fire a QML shortcut before it comes, which may change
    // the actions: only the action of a press taken here is kept for it.
    if (!route->row || route->row->receiver == R::Field) {
      route->actionLooked = false;
      route->action = nullptr;
    }
    m_overridden = std::move(route);
    return false;
  }
  if (type == QEvent::KeyPress) {
    const bool taken = press(window, key);
    if (taken && !key->isAutoRepeat() && !std::ranges::contains(m_takenKeys, key->key()))
      m_takenKeys.push_back(key->key());
    return taken;
  }
  m_repeats.release(key->key(), key->timestamp(), key->isAutoRepeat());
  // The release of a press taken here is nobody else's either: a question that the press opened
  // would take Escape's release for its own and close at once.
  if (!key->isAutoRepeat()) {
    if (const auto taken = std::ranges::find(m_takenKeys, key->key()); taken != m_takenKeys.end()) {
      m_takenKeys.erase(taken);
      return true;
    }
  }
  return false;
}

bool KeyRouter::press(QQuickWindow *window, QKeyEvent *event) {
  // The override's description and row, when nothing they depend on moved since; else the press is
  // described afresh (no override came, or another press or focus).
  const std::unique_ptr<Route> overridden = std::move(m_overridden);
  const bool kept = overridden && overridden->describes(window, *event);
  Route fresh;
  if (!kept)
    describe(fresh, window, *event, overridden.get());
  Route &route = kept ? *overridden : fresh;
  // A close a key asks for lands once the key is handled, after the window it opened showed.
  const NavigationController::Request request(m_context.navigation);
  const KeyPress &press = route.press;
  const KeyFacts &facts = route.facts;
  const std::span<const KeyRow> rows = table();
  for (std::size_t from = 0; from < rows.size();) {
    const KeyRow *row = kept && from == 0 ? route.row : this->route(press, facts, from);
    qCDebug(lcKeys).nospace() << "Keys: " << QKeySequence(QKeyCombination(press.modifiers, Qt::Key(press.key)))
                              << " in focus " << int(facts.focus) << " with states " << facts.states.toInt()
                              << ": " << (row ? row->when.data() : "no row")
                              << (kept && from == 0 ? ", as routed at its override" : "");
    if (!row || row->receiver == R::Field)
      return false;
    if (apply(*row, window, event, route))
      return true;
    // The focus moved for the press to follow it.
    if (row->step == T::FocusSearch || row->step == T::FocusOverlay || row->step == T::FocusTypingTarget)
      return false;
    from = std::size_t(row - rows.data()) + 1;
  }
  return false;
}

// --- Control held alone ---

void KeyRouter::setCommandHeld(bool held) {
  if (m_commandHeld == held)
    return;
  m_commandHeld = held;
  emit commandHeldChanged();
}

void KeyRouter::cancelCommandHold() {
  m_commandHoldTimer.stop();
  setCommandHeld(false);
}

void KeyRouter::trackCommandHold(const QKeyEvent &event) {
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
