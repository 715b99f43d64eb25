// What an item tells the key routing; see the header.
#include "server/quick/key_target.h"

#include "server/quick/quick_qml.h"

#include <QQmlEngine>

#include <array>

KeyTargetAttached *KeyTarget::qmlAttachedProperties(QObject *object) { return new KeyTargetAttached(object); }

KeyTargetAttached *KeyTarget::of(const QObject *item) {
  // Never made here: an item QML gave no KeyTarget has none.
  return item ? static_cast<KeyTargetAttached *>(qmlAttachedPropertiesObject<KeyTarget>(item, false)) : nullptr;
}

// Asks the view first, then follows moveTarget from item to item until one handles the move. If a
// page handles no MoveDown but names a list that does, the second step returns the list's target.
// At most four items are asked; an item without a KeyTarget or an unset moveTarget ends the search
// with null.
KeyTargetAttached *KeyTarget::moverOf(const QObject *view, Move move) {
  const QObject *item = view;
  // A view that names itself as its target ends the walk.
  for (int step = 0; item && step < 4; ++step) {
    KeyTargetAttached *target = of(item);
    if (!target)
      return nullptr;
    if (target->makes(move))
      return target;
    item = target->moveTarget();
  }
  return nullptr;
}

// False means that no signal was emitted, as nothing along the chain handles the move.
bool KeyTarget::makeMove(const QObject *view, Move move) {
  KeyTargetAttached *mover = moverOf(view, move);
  if (mover)
    mover->make(move);
  return mover != nullptr;
}

KeyTargetAttached *KeyTarget::attach(QObject *item) {
  // The type is known to QML only once registered.
  registerQuickQmlTypes();
  return item ? static_cast<KeyTargetAttached *>(qmlAttachedPropertiesObject<KeyTarget>(item, true)) : nullptr;
}

namespace {

using MoveSignal = void (KeyTargetAttached::*)();

// The signal of each move, in the order of KeyTarget::Move: both made from the one list.
#define ORVANTA_KEY_MOVE_SIGNAL(name, signal) &KeyTargetAttached::signal,
// Indexed by the number of the move, from MoveUp at 0 to Activate at 10, so the enum must count
// from 0 without gaps.
constexpr MoveSignal kMoveSignals[] = {ORVANTA_KEY_MOVES(ORVANTA_KEY_MOVE_SIGNAL)};
#undef ORVANTA_KEY_MOVE_SIGNAL

// Looked up once: the routing asks on every press that may move.
const QMetaMethod &moveSignalMethod(KeyTarget::Move move) {
  static const std::array<QMetaMethod, std::size(kMoveSignals)> methods = [] {
    std::array<QMetaMethod, std::size(kMoveSignals)> found;
    for (std::size_t i = 0; i < std::size(kMoveSignals); ++i)
      found[i] = QMetaMethod::fromSignal(kMoveSignals[i]);
    return found;
  }();
  // Not range-checked here; makes() checks the move before it asks.
  return methods[std::size_t(move)];
}

// The value is stored before the signal goes out, so a handler that reads the property back sees
// the new one. Setting an equal value is silent, which also ends binding loops that have settled.
template <typename T, typename Signal>
void assign(KeyTargetAttached *self, T &member, const T &value, Signal changed) {
  if (member == value)
    return;
  member = value;
  emit(self->*changed)();
}

} // namespace

void KeyTargetAttached::setRole(KeyTarget::Role role) { assign(this, m_role, role, &KeyTargetAttached::roleChanged); }

void KeyTargetAttached::setCapturesAllKeys(bool captures) {
  assign(this, m_capturesAllKeys, captures, &KeyTargetAttached::capturesAllKeysChanged);
}

void KeyTargetAttached::setReturnOpens(bool opens) {
  assign(this, m_returnOpens, opens, &KeyTargetAttached::returnOpensChanged);
}

void KeyTargetAttached::setView(QObject *view) {
  if (m_view == view)
    return;
  m_view = view;
  emit viewChanged();
}

void KeyTargetAttached::setHost(QObject *host) {
  if (m_host == host)
    return;
  m_host = host;
  emit hostChanged();
}

void KeyTargetAttached::setPanel(QObject *panel) {
  if (m_panel == panel)
    return;
  m_panel = panel;
  emit panelChanged();
}

void KeyTargetAttached::setPage(QObject *page) {
  if (m_page == page)
    return;
  m_page = page;
  emit pageChanged();
}

void KeyTargetAttached::setTypingTarget(QQuickItem *target) {
  if (m_typingTarget == target)
    return;
  m_typingTarget = target;
  emit typingTargetChanged();
}

void KeyTargetAttached::setStepsFocus(bool steps) {
  assign(this, m_stepsFocus, steps, &KeyTargetAttached::stepsFocusChanged);
}

void KeyTargetAttached::setTabTarget(QQuickItem *target) {
  if (m_tabTarget == target)
    return;
  m_tabTarget = target;
  emit tabTargetChanged();
}

void KeyTargetAttached::setBacktabTarget(QQuickItem *target) {
  if (m_backtabTarget == target)
    return;
  m_backtabTarget = target;
  emit backtabTargetChanged();
}

void KeyTargetAttached::setMoveTarget(QObject *target) {
  if (m_moveTarget == target)
    return;
  m_moveTarget = target;
  emit moveTargetChanged();
}

// Signals on every assignment, even of the same function, as the values are not compared.
void KeyTargetAttached::setReturnSubmits(const QJSValue &asks) {
  m_returnSubmits = asks;
  emit returnSubmitsChanged();
}

// The function is called anew for each question, so its answer can follow the state of the item at
// that moment. Unset, or set to something that cannot be called, it counts as false.
bool KeyTargetAttached::asksReturnSubmits() const {
  if (!m_returnSubmits.isCallable())
    return false;
  return m_returnSubmits.call().toBool();
}

// A move counts as made when anything is connected to its signal, which is what writing a QML
// handler does; no separate list of supported moves has to be kept. The range is checked first
// because it guards the table lookup. isSignalConnected() is protected in QObject, so the attached
// object has to ask about itself.
bool KeyTargetAttached::makes(KeyTarget::Move move) const {
  return move >= 0 && std::size_t(move) < std::size(kMoveSignals) && isSignalConnected(moveSignalMethod(move));
}

// Emits through the table entry for the move; a value outside the table does nothing. Without a
// handler the signal goes unheard, which is why makeMove() looks for a mover first.
void KeyTargetAttached::make(KeyTarget::Move move) {
  if (move >= 0 && std::size_t(move) < std::size(kMoveSignals))
    emit(this->*kMoveSignals[std::size_t(move)])();
}
