// The classic Control Panel as root items: its applets (opened through their "shell:" path) and
// the system tasks of its All Tasks folder (opened through their item id list). Both come from
// the shell namespace on every load; nothing is cached, so an applet installed since the last
// reload is there at the next one. A task named like an applet is left out: the applet wins.
//
// GUI thread only; each load initialises COM on it for its enumerations.
#pragma once

#include "server/root/root_item.h"
#include "server/views/actions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <vector>

struct ControlPanelApplet {
  QString name;
  QString path; // the full parsing name; its last section names the applet
};

struct ControlPanelTask {
  QString name;
  QString taskId;     // the parsing name inside the All Tasks folder
  QByteArray idList;  // the absolute item id list
};

// The shell's applets and tasks in enumeration order; a folder that cannot be bound or listed
// gives none.
std::vector<ControlPanelApplet> listControlPanelApplets();
std::vector<ControlPanelTask> listControlPanelTasks();

class OpenControlPanelItemAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenControlPanelItemAction)

public:
  OpenControlPanelItemAction(QString title, ImageURL icon, QString target);

  const QString &target() const { return m_target; }
  void execute(ApplicationContext *context) override;

private:
  QString m_target;
};

class OpenControlPanelTaskAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenControlPanelTaskAction)

public:
  OpenControlPanelTaskAction(QString title, ImageURL icon, QByteArray idList);

  void execute(ApplicationContext *context) override;

private:
  QByteArray m_idList;
};

class WinControlPanelRootItem : public RootItem {
  Q_DECLARE_TR_FUNCTIONS(WinControlPanelRootItem)

public:
  explicit WinControlPanelRootItem(ControlPanelApplet applet) : m_applet(std::move(applet)) {}

  // "shell:" and the path: what opening and copying both use.
  QString target() const;

  EntrypointId uniqueId() const override;
  QString displayName() const override { return m_applet.name; }
  ImageURL iconUrl() const override;
  QString typeDisplayName() const override;
  std::vector<ListItemAccessory> accessories() const override;
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;
  std::vector<RootItemDetailRow> detailMetadata() const override;

private:
  ControlPanelApplet m_applet;
};

class WinControlPanelTaskRootItem : public RootItem {
  Q_DECLARE_TR_FUNCTIONS(WinControlPanelTaskRootItem)

public:
  explicit WinControlPanelTaskRootItem(ControlPanelTask task) : m_task(std::move(task)) {}

  EntrypointId uniqueId() const override;
  QString displayName() const override { return m_task.name; }
  ImageURL iconUrl() const override;
  QString typeDisplayName() const override;
  std::vector<ListItemAccessory> accessories() const override;
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;
  std::vector<RootItemDetailRow> detailMetadata() const override;

private:
  ControlPanelTask m_task;
};

class WinControlPanelRootProvider : public RootProvider {
  Q_OBJECT

public:
  static constexpr const char *kId = "control-panel";

  QString uniqueId() const override;
  QString displayName() const override;
  QString description() const override;
  ImageURL icon() const override;
  // The applets, then the tasks not named like an applet.
  std::vector<std::shared_ptr<RootItem>> loadItems() override;
};
