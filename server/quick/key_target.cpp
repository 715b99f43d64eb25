// What an item tells the key routing; see the header.
#include "server/quick/key_target.h"

#include "server/quick/quick_qml.h"

#include <QQmlEngine>

KeyTargetAttached *KeyTarget::qmlAttachedProperties(QObject *object) { return new KeyTargetAttached(object); }

KeyTargetAttached *KeyTarget::of(const QObject *item) {
  // Never made here: an item QML gave no KeyTarget has none.
  return item ? static_cast<KeyTargetAttached *>(qmlAttachedPropertiesObject<KeyTarget>(item, false)) : nullptr;
}

KeyTargetAttached *KeyTarget::attach(QObject *item) {
  // The type is known to QML only once registered.
  registerQuickQmlTypes();
  return item ? static_cast<KeyTargetAttached *>(qmlAttachedPropertiesObject<KeyTarget>(item, true)) : nullptr;
}

namespace {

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
