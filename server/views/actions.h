// Actions: the entries of an action panel. Views and list sections create them when an item's
// panel is built, hold them through shared pointers in an ActionPanelState, and the action panel
// model and the navigation controller read their flags to decide what Enter, a shortcut or a click
// does. Three general kinds live here: StaticAction runs a callable, SubmenuAction opens a nested
// panel instead of running, ProxyAction wraps another action and adds a step after it.
//
// Actions are created, read and executed on the GUI thread only; id() writes the action on first
// use and needs no lock for that reason.
#pragma once

#include "server/config/keyboard_shortcut.h"
#include "server/images/image_url.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class ActionPanelView;
class ApplicationContext;
class QObject;

class AbstractAction {
public:
  enum class Style : std::int32_t {
    Regular = 0,
    Danger = 1, // destructive: the panel draws the row in the danger colour
  };

  AbstractAction() = default;
  explicit AbstractAction(QString title, std::optional<ImageURL> icon = std::nullopt);
  AbstractAction(const AbstractAction &) = delete;
  AbstractAction &operator=(const AbstractAction &) = delete;
  virtual ~AbstractAction() = default;

  virtual bool isSubmenu() const { return false; }
  // A random UUID made on the first call unless setId() came first; never changes afterwards.
  virtual QString id() const;
  virtual QString title() const { return m_title; }
  virtual std::optional<ImageURL> icon() const { return m_icon; }
  virtual void execute(ApplicationContext *context);
  // True lets the panel run the action and stay open: it is never asked to close for it.
  virtual bool keepsPanelOpen() const { return false; }

  // Extension actions keep the id their extension gives them across re-renders.
  void setId(QString id) { m_id = std::move(id); }

  // Set by the code that builds the panel, right after construction.
  Style style = Style::Regular;
  QList<Keyboard::Shortcut> shortcuts; // the keys that run it; the first one is displayed
  // The key its maker declared (an extension's "shortcut"), which the panel shows instead, also
  // where the panel's first actions are given Return keys too. One that is not among `shortcuts`
  // is a key the launcher keeps for itself: shown as such (shownShortcutKept), it runs nothing.
  std::optional<Keyboard::Shortcut> declaredShortcut;
  // The key the panel shows for the action: the declared one, else the first of `shortcuts` that
  // its key runs (the launcher keeps some keys for itself); none when it has neither.
  std::optional<Keyboard::Shortcut> shownShortcut() const;
  // The shown key is one the launcher keeps for itself: pressing it does not run the action.
  bool shownShortcutKept() const;
  bool primary = false;
  bool closeWindowOnExecute = false; // hide the launcher window after the action ran
  // What it does is another program's to do (an extension's handler): a view it opens comes with
  // that program's answer, after execute() returned. The navigation waits for the answer.
  bool answeredElsewhere = false;
  // Running it uses what the panel's item stands for (opens, runs, copies it), which the root
  // search counts as a visit; false for the actions that manage how the item is listed (its
  // alias, favourite, ranking, shortcut, preferences, enabled state): an edit is not a use.
  bool usesItem = true;

protected:
  QString m_title;
  std::optional<ImageURL> m_icon;

private:
  mutable QString m_id;
};

class StaticAction : public AbstractAction {
public:
  using Callback = std::function<void(ApplicationContext *)>;

  StaticAction(QString title, std::optional<ImageURL> icon, Callback callback);
  // The context is not handed on.
  StaticAction(QString title, std::optional<ImageURL> icon, std::function<void()> callback);

  // Does nothing without a callable.
  void execute(ApplicationContext *context) override;

private:
  Callback m_callback;
};

// Activating a submenu opens its nested panel; execute() does nothing.
class SubmenuAction : public AbstractAction {
public:
  using AbstractAction::AbstractAction;

  bool isSubmenu() const final { return true; }

  // Runs before the nested panel is made.
  virtual void opened(ApplicationContext *) {}
  // The nested panel, a child of `parent` and the caller's to delete; null makes no panel.
  virtual ActionPanelView *createView(ApplicationContext *context, QObject *parent) = 0;
};

// Shows and runs another action, then adds its own step. Its id, flags, style and shortcuts are
// its own, not the wrapped action's: whoever creates the proxy sets them.
class ProxyAction : public AbstractAction {
public:
  explicit ProxyAction(std::unique_ptr<AbstractAction> wrapped);

  QString title() const override { return m_wrapped->title(); }
  std::optional<ImageURL> icon() const override { return m_wrapped->icon(); }
  // The wrapped action first, then afterExecute().
  void execute(ApplicationContext *context) override;

  AbstractAction *wrapped() const { return m_wrapped.get(); }

protected:
  virtual void afterExecute(ApplicationContext *context) = 0;

private:
  std::unique_ptr<AbstractAction> m_wrapped;
};
