// The QML singleton "ActionControllerFixture" of the module "OrvantaTest": hands QML tests a real
// action panel controller that follows a view on a real navigation controller, so a page pushed by
// the controller runs its actions the way the launcher does. Runs of actions are written down.
#pragma once

#include "server/views/action_panel_controller.h"

#include <QObject>
#include <QStringList>

#include <memory>

class NavigationController;
class ApplicationContext;

class ActionControllerBench : public QObject {
  Q_OBJECT
  Q_PROPERTY(ActionPanelController *controller READ controller CONSTANT)
  Q_PROPERTY(QStringList runs READ runs NOTIFY runsChanged)

public:
  // `layout` "basic": an untitled section [Open (icon, primary), Copy (Ctrl+C), Open with (a
  // submenu of Preview and Editor)] and "Danger" [Delete (danger, Ctrl+X)]. "long": sections
  // "First", "Second" and "Third" of 10, 10 and 3 actions named "<section> <n>".
  // "icons": "Hex", "CSS" and "Pair" (the built-in star tinted red by a colour, a CSS text and a
  // light and dark pair, as an extension gives them) and "Plain" (no icon).
  // "shortcut" and "shortcut-set": "Set Global Shortcut" (a recorder page for an item without,
  // or with, the shortcut control+alt+Z; a change runs as "shortcut <text>") and "Open".
  ActionControllerBench(const QString &layout, QObject *parent);
  ~ActionControllerBench() override;

  ActionPanelController *controller() const { return m_controller; }
  QStringList runs() const { return m_runs; }

signals:
  void runsChanged();

private:
  void record(const QString &run);

  std::unique_ptr<ApplicationContext> m_context;
  std::unique_ptr<NavigationController> m_nav;
  ActionPanelController *m_controller = nullptr;
  QStringList m_runs;
};

class ActionControllerFixture : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // A new bench, owned by the caller's engine.
  Q_INVOKABLE QObject *createBench(const QString &layout);
};

void registerActionControllerFixture();
