// The panels of the action panel pop-up. The pop-up is a stack: the root panel lists the actions
// of the selected item or view, and a submenu pushes a further panel on top. Each panel is an
// ActionPanelView telling the action panel controller which QML component draws it, with which
// initial properties, and which of its actions answers a shortcut. ActionListView is the ordinary
// list of actions ("ActionListPanel"); ListSubmenuAction is the submenu that shows one.
//
// GUI thread only.
#pragma once

#include "server/config/keyboard_shortcut.h"
#include "server/views/actions.h"
#include "server/views/view_components.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <span>

class ActionPanelModel;
class ActionPanelState;

class ActionPanelView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY contentChanged)

public:
  using QObject::QObject;

  // Called by the controller: when the panel becomes its panel or a pushed submenu, when the
  // pop-up opens on it, when the pop-up closes, and when the controller lets go of it.
  virtual void attached() {}
  virtual void opened() {}
  virtual void closed() {}
  virtual void detached() {}
  // Called by the controller when another application comes in front, for the titles and icons
  // that name it ("Paste to …").
  virtual void frontmostAppChanged() {}

  virtual QUrl componentUrl() const = 0;
  virtual QVariantMap properties() const = 0;
  // The action bound to the first candidate that any action holds, over all actions (no filter).
  virtual AbstractAction *boundAction(std::span<const Keyboard::Shortcut>) const { return nullptr; }
  virtual AbstractAction *primaryAction() const { return nullptr; }
  // The shared owner of one of the panel's actions; empty for an action it does not hold.
  virtual std::shared_ptr<AbstractAction> ownerOf(const AbstractAction *) const { return {}; }
  virtual bool hasActions() const { return false; }
  virtual bool hasMultipleActions() const { return false; }
  // Run before the panel is shown.
  virtual void reset() {}

  QString title() const { return m_title; }
  // The id of the state shown; empty when it has none.
  QString stateId() const { return m_stateId; }

signals:
  void contentChanged();
  void actionExecuted(AbstractAction *action);
  void closeRequested();
  void submenuActivated(SubmenuAction *action);

protected:
  QString m_title;
  QString m_stateId;
};

class ActionListView : public ActionPanelView {
  Q_OBJECT

public:
  // Starts with an empty state and its model, a child of the view whose signals it relays.
  explicit ActionListView(QObject *parent = nullptr);
  ~ActionListView() override;

  // Takes the state over (null gives an empty one), prepares it and updates the model in place.
  void setState(std::unique_ptr<ActionPanelState> state);
  ActionPanelState *state() const { return m_state.get(); }
  ActionPanelModel *model() const { return m_model; }

  QUrl componentUrl() const override;
  QVariantMap properties() const override;
  void frontmostAppChanged() override;
  AbstractAction *boundAction(std::span<const Keyboard::Shortcut> candidates) const override;
  AbstractAction *primaryAction() const override;
  std::shared_ptr<AbstractAction> ownerOf(const AbstractAction *action) const override;
  bool hasActions() const override;
  bool hasMultipleActions() const override;
  // The model starts again from the state, unfiltered.
  void reset() override;

private:
  std::unique_ptr<ActionPanelState> m_state; // never null
  ActionPanelModel *m_model = nullptr;
};

// A submenu that shows its choices as a list of actions, built when it opens.
class ListSubmenuAction : public SubmenuAction {
public:
  using SubmenuAction::SubmenuAction;

  // A list panel over the built state; none when no state comes back.
  ActionPanelView *createView(ApplicationContext *context, QObject *parent) override;

  virtual std::unique_ptr<ActionPanelState> buildState(ApplicationContext *context) = 0;

  // True for a submenu whose panel follows data that a new panel of the view may bring along (an
  // extension's render): while its panel is open, the action panel controller rebuilds it with
  // buildState() from the matching submenu of the new panel instead of leaving it as it was.
  virtual bool refreshesOpenPanel() const { return false; }
  // After such a rebuild: the open panel now shows this submenu's state and takes up what else
  // it follows of it (an extension's search handler).
  virtual void panelRefreshed(ActionListView &) {}
};
