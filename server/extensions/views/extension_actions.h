// The actions of an extension's action panels. A callback action is a plain StaticAction whose
// callable sends the extension's handlers, and a "create-quicklink" entry is the snippets'
// CreateShortcutAction. What is particular to extensions lives here: the submenu whose panel is
// built from the rendered submenu model each time it opens (and again when a render brings a
// submenu of the same id while it is open), and the list view of such a panel, which hands the
// filter text to the extension when the submenu asks for it.
//
// None of these knows the extension's connection: the view host hands them a HandlerSender, and
// a FormValuesProvider when its view is a form. GUI thread only.
#pragma once

#include "server/extensions/render/render_models.h"
#include "server/snippets/views/create_shortcut_action.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>

// Sends a handler id of the extension with its arguments.
using HandlerSender = std::function<void(const QString &handlerId, const QJsonArray &arguments)>;
// The current values of the view's form keyed by field id, or an error text. Views without a form
// hand an empty one.
using FormValuesProvider = std::function<std::expected<QJsonObject, QString>()>;

// A submenu of an extension's panel. The submenu model is shared with the render it came from, so
// the action stays valid after the next render replaced that render's models.
class ExtensionSubmenuAction : public ListSubmenuAction {
public:
  ExtensionSubmenuAction(render::ActionPannelSubmenuPtr submenu, HandlerSender send, FormValuesProvider formValues);

  // Sends "onOpen" when the submenu has one.
  void opened(ApplicationContext *context) override;
  // An ExtensionActionListView over buildState(); null when no panel is built.
  ActionPanelView *createView(ApplicationContext *context, QObject *parent) override;
  // Built afresh from the model on every call; nothing is cached.
  std::unique_ptr<ActionPanelState> buildState(ApplicationContext *context) override;
  bool refreshesOpenPanel() const override { return true; }
  // The open panel's filter goes to this render's search handler from now on.
  void panelRefreshed(ActionListView &panel) override;

  const render::ActionPannelSubmenuModel &submenu() const { return *m_submenu; }

private:
  render::ActionPannelSubmenuPtr m_submenu; // never null
  HandlerSender m_send;
  FormValuesProvider m_formValues;
};

// The list panel of an extension's submenu. With a search handler, every change of the filter
// text goes to the extension as that handler's one argument; without one the filter stays local.
class ExtensionActionListView : public ActionListView {
  Q_OBJECT

public:
  ExtensionActionListView(HandlerSender send, QString searchHandlerId, QObject *parent = nullptr);
  ~ExtensionActionListView() override;

  const QString &searchHandlerId() const { return m_searchHandlerId; }
  // The handler that the filter text goes to from now on; empty: the filter stays local.
  void setSearchHandler(HandlerSender send, QString searchHandlerId);

private:
  HandlerSender m_send;
  QString m_searchHandlerId;
};
