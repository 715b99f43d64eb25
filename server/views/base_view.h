// The two bases of every view the launcher shows. BaseView is what the navigation controller keeps
// on its stack: it answers the view's initial look (title, icon, placeholder, which parts of the
// window show), hears about search text, argument values, actions and its own departure, and
// changes its own state through helpers that go to the controller. ViewHostBase adds what the
// window needs to draw the view in QML: its component, the component's initial properties, an
// optional list model and an optional search accessory.
//
// A view is made by its command or by another view and handed to the navigation controller, which
// owns it from then on and registers it (application context and command controller) before it
// reads anything of it. Until then the helpers do nothing and context() is null. A view is deleted
// one or more event-loop turns after it left the stack.
//
// GUI thread only.
#pragma once

#include "server/commands/launch_props.h"
#include "server/images/image_url.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class AbstractAction;
class ActionPanelState;
class ActionPanelView;
class ApplicationContext;
class CommandController;
class NavigationController;
class QKeyEvent;
class SectionListModel;

class BaseView : public QObject {
  Q_OBJECT

public:
  explicit BaseView(QObject *parent = nullptr);

  // Hands the panel to the view's action list panel, making one when the view has none (or has
  // another kind of panel), and tells the controller.
  virtual void setActions(std::unique_ptr<ActionPanelState> state);
  // Read once, when the controller builds the view's state.
  virtual bool searchVisible() const { return true; }
  virtual bool searchInteractive() const { return true; }
  virtual bool statusBarVisible() const { return true; }
  virtual bool headerVisible() const { return true; }
  virtual QString initialSearchPlaceholderText() const { return {}; }
  // The command's name and icon.
  virtual QString initialNavigationTitle() const;
  virtual ImageURL initialNavigationIcon() const;
  // The first hook in which the context and the command are available: the view is on the stack
  // and becoming current.
  virtual void initialize() {}
  virtual void argumentValuesChanged(const ArgumentValues &values) { static_cast<void>(values); }
  // The view's search text changed while it is current.
  virtual void textChanged(const QString &text) { static_cast<void>(text); }
  // Runs before anything else of an action executed through the controller.
  virtual void actionExecuting(AbstractAction *action) { static_cast<void>(action); }
  virtual bool backButtonVisible() const { return true; }
  // The first step of popping this view.
  virtual void deactivate() {}
  // The view holds what the person typed and has not saved: leaving it by Escape or Back asks
  // first.
  virtual bool hasUnsavedEdits() const { return false; }
  // Where the view's keys go once it has the keyboard: what the launcher waits for before it hands
  // the view the keys typed while it opened.
  enum class KeyHome : quint8 {
    Search, // the search field (lists, grids, pickers)
    Field,  // a field of its own: a form's first field, a composer
    View,   // the view itself (a detail, an output)
  };
  // By default the search field where it shows and takes text, else the view.
  virtual KeyHome keyHome() const;
  // False while what takes the view's keys is not there yet (an extension's view before its
  // first render); keyHomeChanged() once it is, and whenever keyHome() changes.
  virtual bool keysReady() const { return true; }
  // True while the rows shown are those of an earlier search text and the newest are on their way
  // (a long list filtered on the pool): a move or an action now would act on rows about to be
  // replaced. rowsArrived() once the newest are shown, their row selected.
  virtual bool rowsOnTheirWay() const { return false; }
  // A key press of the launcher window; true when the view consumed it.
  virtual bool inputFilter(QKeyEvent *event) {
    static_cast<void>(event);
    return false;
  }
  // Always changes the icon of the top view, whichever view calls it.
  virtual void setNavigationIcon(const ImageURL &icon);

  // Null, with a critical message, before the controller registered the view.
  ApplicationContext *context() const;
  // The controller of the command frame that was on top when the view was pushed.
  CommandController *commandController() const { return m_commandController; }
  ActionPanelView *actionPanelView() const { return m_actionPanelView; }

  bool isLoading() const;
  void setLoading(bool loading);
  void setSearchInteractive(bool interactive);
  void setSearchRedacted(bool redacted);
  void setStatusBarVisible(bool visible);
  // Pops the current view, which is as a rule this one.
  void popSelf();
  void clearActions();
  // Replaces the whole panel view (the view takes it over; null leaves none).
  void setActionPanelView(ActionPanelView *view);

signals:
  void keyHomeChanged();
  void rowsArrived();

protected:
  // The controller when the view is registered, else null; never logs.
  NavigationController *navigation() const;
  // Whether the view is registered and on top of the stack.
  bool isCurrentView() const;

private:
  friend class NavigationController;
  void registerView(ApplicationContext *context, CommandController *controller) {
    m_context = context;
    m_commandController = controller;
  }
  void notifyPanelChanged();

  ApplicationContext *m_context = nullptr;
  CommandController *m_commandController = nullptr;
  ActionPanelView *m_actionPanelView = nullptr;
};

class ViewHostBase : public BaseView {
  Q_OBJECT
  Q_MOC_INCLUDE("server/views/section_list_model.h")
  Q_PROPERTY(SectionListModel *listModel READ listModel CONSTANT)

public:
  using BaseView::BaseView;

  virtual QUrl qmlComponentUrl() const = 0;
  // Null for a view without a list.
  virtual SectionListModel *listModel() const { return nullptr; }
  virtual QUrl searchAccessoryUrl() const { return {}; }
  virtual QVariantMap qmlProperties() const = 0;
  // The window announced the view to QML (push or replace).
  virtual void pushed() {}
  // The view became current again after a pop.
  virtual void reactivated() {}

  // Empty when the view is not registered.
  QString searchText() const;
  void setSearchText(const QString &text);
  void clearSearchText();
  void setNavigationTitle(const QString &title);
  void setSearchPlaceholderText(const QString &text);

signals:
  void searchAccessoryUrlChanged();
};
