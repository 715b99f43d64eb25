/*
 * Implements what the kinds of action share: an id made on demand, the choice of the key to
 * display, and the ways of running. The displayed key is worked out at each call from
 * declaredShortcut and `shortcuts`, so changes to either show at once.
 */
#include "server/views/actions.h"

#include <QUuid>

#include <algorithm>
#include <utility>

AbstractAction::AbstractAction(QString title, std::optional<ImageURL> icon)
    : m_title(std::move(title)), m_icon(std::move(icon)) {}

QString AbstractAction::id() const {
  // An empty id counts as unset, so setId() with an empty string leads to a fresh UUID here.
  if (m_id.isEmpty())
    m_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  return m_id;
}

void AbstractAction::execute(ApplicationContext *) {}

std::optional<Keyboard::Shortcut> AbstractAction::shownShortcut() const {
  if (declaredShortcut && declaredShortcut->valid)
    return declaredShortcut;
  const auto runs = std::ranges::find_if(shortcuts, Keyboard::isActionShortcut);
  return runs == shortcuts.end() ? std::nullopt : std::optional(*runs);
}

bool AbstractAction::shownShortcutKept() const {
  return declaredShortcut && declaredShortcut->valid && !shortcuts.contains(*declaredShortcut);
}

StaticAction::StaticAction(QString title, std::optional<ImageURL> icon, Callback callback)
    : AbstractAction(std::move(title), std::move(icon)), m_callback(std::move(callback)) {}

StaticAction::StaticAction(QString title, std::optional<ImageURL> icon, std::function<void()> callback)
    : AbstractAction(std::move(title), std::move(icon)) {
  // Wrapping an empty callable would make m_callback look set, and execute() would then throw
  // std::bad_function_call.
  if (callback)
    m_callback = [callback = std::move(callback)](ApplicationContext *) { callback(); };
}

void StaticAction::execute(ApplicationContext *context) {
  if (m_callback)
    m_callback(context);
}

ProxyAction::ProxyAction(std::unique_ptr<AbstractAction> wrapped) : m_wrapped(std::move(wrapped)) {
  // Whoever answers the wrapped one answers the proxy.
  answeredElsewhere = m_wrapped && m_wrapped->answeredElsewhere;
}

void ProxyAction::execute(ApplicationContext *context) {
  m_wrapped->execute(context);
  // With answeredElsewhere set, this step runs when execute() returns, which is before the other
  // program's answer.
  afterExecute(context);
}
