// Drives one action panel pop-up of the launcher window. It either follows a view and shows that
// view's action panel view, or holds an action list of its own (the footer menu). It opens and
// closes the pop-up, keeps the stack of submenu panels that the QML pop-up shows page over page,
// runs the chosen action through the navigation controller, answers the footer's questions about
// the primary action, and resolves keyboard shortcuts inside and outside the pop-up.
//
// The panel view is read anew by every operation: the own list when there is one, else the
// followed view's panel view, else none. The controller deletes its own list and the submenu
// views, never the followed view's panel view.
//
// GUI thread only.
#pragma once

#include "server/config/keyboard_shortcut.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class AbstractAction;
class ActionListView;
class ActionPanelState;
class ActionPanelView;
class ApplicationContext;
class BaseView;
class SubmenuAction;

class ActionPanelController : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
  Q_PROPERTY(bool hasActions READ hasActions NOTIFY actionsChanged)
  Q_PROPERTY(bool hasMultipleActions READ hasMultipleActions NOTIFY actionsChanged)
  Q_PROPERTY(QString primaryActionTitle READ primaryActionTitle NOTIFY primaryActionChanged)
  Q_PROPERTY(QVariantList primaryActionShortcutTokens READ primaryActionShortcutTokens NOTIFY primaryActionChanged)
  Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
  // A monotonic time; tests hand in their own.
  using Clock = std::function<std::chrono::milliseconds()>;

  // A click that toggles within this time after a close does not reopen: the pop-up closed
  // because it lost the focus to that very click.
  static constexpr std::chrono::milliseconds kReopenGuard{300};

  explicit ActionPanelController(ApplicationContext *context, QObject *parent = nullptr);
  ~ActionPanelController() override;

  bool isOpen() const { return m_open; }
  bool hasActions() const;
  bool hasMultipleActions() const;
  QString primaryActionTitle() const;
  // Of the primary action's first shortcut, or of Return when it has none.
  QVariantList primaryActionShortcutTokens() const;
  // 1 + the open submenus while open, 0 while closed.
  int depth() const;
  ActionPanelView *panelView() const;

  Q_INVOKABLE void toggle(bool fromClick);
  Q_INVOKABLE void toggle() { toggle(false); }
  // Does nothing without a panel view that has an action.
  Q_INVOKABLE void open();
  Q_INVOKABLE void close();
  // Pops the top submenu; closes at depth 1.
  Q_INVOKABLE void pop();
  // QML reports the page it pushed, and the page on top after a pop.
  Q_INVOKABLE void onPanelPushed(QObject *panel);
  Q_INVOKABLE void onPanelPopped(QObject *currentPanel);
  // A key press with Control, Alt or Meta inside the open pop-up: only actions the shown panel's
  // filter lets through are found.
  bool tryShortcut(int key, int modifiers, int scanCode);
  // True also when the pop-up was closed.
  Q_INVOKABLE bool executePrimaryAction();

  // Follows the view's action panel view; closes when it has no action.
  void setView(BaseView *view);
  // Shows a state of its own (null gives an empty one), dropping the followed view.
  void setActionState(std::unique_ptr<ActionPanelState> state);
  // A key press of the launcher window, open or not: over all of the panel view's actions. Plain
  // Return also runs a primary action that has no shortcut of its own, as the footer shows it.
  bool runShortcut(std::span<const Keyboard::Shortcut> candidates);
  // The action runShortcut would run for the candidates; null for none.
  AbstractAction *boundAction(std::span<const Keyboard::Shortcut> candidates) const;
  // Runs an action that boundAction found, as runShortcut does; false for none.
  bool runAction(AbstractAction *action);
  // The QML page on top of the open pop-up; null while closed.
  QObject *currentPanel() const { return m_currentPanel.data(); }
  // The open panel wants every key (the shortcut recorder).
  bool capturesAllKeys() const;

  void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
  void openChanged();
  void actionsChanged();
  void primaryActionChanged();
  void depthChanged();
  void panelPushRequested(const QUrl &componentUrl, const QVariantMap &properties);
  void panelPopRequested();
  void stackClearRequested();

private:
  void connectPanel(ActionPanelView *panel);
  void pushSubmenu(SubmenuAction *submenu);
  // Runs the action through the navigation controller, then closes unless the action keeps the
  // panel open.
  void runAndClose(AbstractAction *action);
  // Loads the open submenus, bottom up, with the panels their matching submenus of the new panel
  // view build; stops at the first one that has no id or no refreshing match.
  void refreshOpenSubmenus();

  ApplicationContext *m_context;
  bool m_open = false;
  QPointer<QObject> m_currentPanel;    // the QML page on top
  QObject *m_panelConnections = nullptr; // receiver of the shown panels' signals while open
  QPointer<BaseView> m_view;
  std::unique_ptr<ActionListView> m_ownPanelView;
  std::vector<ActionPanelView *> m_submenuStack; // owned, bottom first
  Clock m_clock;
  std::optional<std::chrono::milliseconds> m_closedAt;
};
