/*
 * Runs a submenu entry from construction to live filtering. The action keeps the rendered submenu
 * model and copies of the callbacks, and builds panel state from them through the panel builder on
 * request. The list view it creates holds its own sender and search handler id, so a later render
 * has to push new ones in through panelRefreshed. Filter changes then flow from the view's model
 * to whichever handler is current.
 */
#include "server/extensions/views/extension_actions.h"

#include "server/config/keyboard_shortcut.h"
#include "server/core/application_context.h"
#include "server/core/text_preview.h"
#include "server/extensions/views/extension_action_panel_builder.h"
#include "server/views/action_panel_model.h"
#include "server/views/action_panel_state.h"
#include "server/views/navigation_controller.h"

#include <utility>

namespace {

std::optional<ImageURL> submenuIcon(const render::ActionPannelSubmenuModel &submenu) {
  if (!submenu.icon)
    return std::nullopt;
  return ImageURL::fromImageLike(*submenu.icon);
}

} // namespace

// The submenu must not be null: the base initializer dereferences it, and does so before the
// pointer is moved into the member. createSubmenuAction filters null out beforehand.
ExtensionSubmenuAction::ExtensionSubmenuAction(render::ActionPannelSubmenuPtr submenu, HandlerSender send,
                                               FormValuesProvider formValues)
    : ListSubmenuAction(core::shownLine(submenu->title), submenuIcon(*submenu)), m_submenu(std::move(submenu)),
      m_send(std::move(send)), m_formValues(std::move(formValues)) {
  if (m_submenu->stableId)
    setId(QString::fromStdString(*m_submenu->stableId));
  // Shown whatever it is; bound only where the launcher lets an action take it.
  declaredShortcut = m_submenu->shortcut;
  if (m_submenu->shortcut && Keyboard::isActionShortcut(*m_submenu->shortcut))
    shortcuts.append(*m_submenu->shortcut);
}

void ExtensionSubmenuAction::opened(ApplicationContext *) {
  // An empty id means no handler here, unlike "onAction", which is sent even when empty.
  if (!m_submenu->onOpen.empty() && m_send)
    m_send(QString::fromStdString(m_submenu->onOpen), QJsonArray());
}

ActionPanelView *ExtensionSubmenuAction::createView(ApplicationContext *context, QObject *parent) {
  std::unique_ptr<ActionPanelState> state = buildState(context);
  if (!state)
    return nullptr;
  auto *view = new ExtensionActionListView(m_send, QString::fromStdString(m_submenu->onSearchTextChange), parent);
  view->setState(std::move(state));
  return view;
}

// A panel of another view class fails the cast and is left untouched.
void ExtensionSubmenuAction::panelRefreshed(ActionListView &panel) {
  if (auto *own = qobject_cast<ExtensionActionListView *>(&panel))
    own->setSearchHandler(m_send, QString::fromStdString(m_submenu->onSearchTextChange));
}

// Nested submenus receive the same sender and form provider, so their actions can submit the form
// too.
std::unique_ptr<ActionPanelState> ExtensionSubmenuAction::buildState(ApplicationContext *) {
  return ExtensionActionPanelBuilder::buildSubmenu(m_submenu, m_send, m_formValues);
}

ExtensionActionListView::ExtensionActionListView(HandlerSender send, QString searchHandlerId, QObject *parent)
    : ActionListView(parent), m_send(std::move(send)), m_searchHandlerId(std::move(searchHandlerId)) {
  // The handler is looked up at each change: a render may replace it while the panel is open.
  connect(model(), &ActionPanelModel::filterChanged, this, [this](const QString &text) {
    // Typing "ab" sends ["ab"]; an empty text is sent like any other.
    if (m_send && !m_searchHandlerId.isEmpty())
      m_send(m_searchHandlerId, QJsonArray{text});
  });
}

// Sends nothing itself: text already typed reaches the new handler only with the next filter
// change.
void ExtensionActionListView::setSearchHandler(HandlerSender send, QString searchHandlerId) {
  m_send = std::move(send);
  m_searchHandlerId = std::move(searchHandlerId);
}

ExtensionActionListView::~ExtensionActionListView() = default;
