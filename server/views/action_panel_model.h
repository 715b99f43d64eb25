// The list model of one action panel: the actions of a state flattened into rows (section
// headers, dividers between sections, actions), narrowed by a typed filter, and the activation of
// a row turned into a signal: an action to run or a submenu to open. It runs nothing itself; the
// owning ActionListView relays its signals to the action panel controller.
//
// The model keeps its own copy of the state's title and shared owners of its actions, so an action
// stays alive while it is shown even when the state that listed it is gone.
//
// Roles start at 257. A divider row answers only "itemType".
//
// GUI thread only.
#pragma once

#include "server/config/keyboard_shortcut.h"

#include <QAbstractListModel>
#include <QString>

#include <memory>
#include <span>
#include <string>
#include <vector>

class AbstractAction;
class ActionPanelState;
class SubmenuAction;
struct StepRow;

class ActionPanelModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY titleChanged)
  // Whether any action of the state has an icon, shown or filtered out: the rows keep an icon's
  // place for their titles while one does, so titles stand in one column whatever the filter.
  Q_PROPERTY(bool hasIcons READ hasIcons NOTIFY hasIconsChanged)

public:
  enum Role {
    ItemTypeRole = Qt::UserRole + 1,
    TitleRole,
    IconSourceRole,
    ShortcutTokensRole,
    IsSubmenuRole,
    IsPrimaryRole,
    IsDangerRole,
    ShortcutKeptRole, // the shown key is the launcher's own, which runs nothing here
  };

  // Loads `state` (which may be null) unfiltered. The state is only read here.
  explicit ActionPanelModel(const ActionPanelState *state, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QString title() const { return m_title; }
  bool hasIcons() const { return m_hasIcons; }
  QString filter() const { return QString::fromStdString(m_filter); }

  // A new state while the panel may be shown: the filter stays, rows are updated in place.
  void updateState(const ActionPanelState *state);
  // A new state for a panel about to open: a model reset, and the filter emptied.
  void resetState(const ActionPanelState *state);
  // Activates the first shown action holding one of the candidates, tried in order.
  bool activateShortcut(std::span<const Keyboard::Shortcut> candidates);
  // Another application came in front: titles and icons may name it ("Paste to …").
  void frontmostAppChanged();

  Q_INVOKABLE void activate(int index);
  Q_INVOKABLE void setFilter(const QString &text);
  Q_INVOKABLE int nextSelectableIndex(int from, int direction) const;
  Q_INVOKABLE int nextSectionIndex(int from, int direction) const;
  Q_INVOKABLE int scrollTargetIndex(int index, int direction) const;

signals:
  void titleChanged();
  void hasIconsChanged();
  void actionExecuted(AbstractAction *action);
  void submenuActivated(SubmenuAction *action);
  void closeRequested();
  void filterChanged(const QString &text);

private:
  struct Section {
    QString title;
    std::vector<std::shared_ptr<AbstractAction>> actions;
  };
  struct Row {
    enum Kind { Header = 0, Action = 1, Divider = 2 };
    int kind = Action;
    int section = -1; // -1 for a divider
    int item = -1;    // -1 for a header or a divider
  };
  // What a state gives the model; swapped in together with the rows built from it, so that the
  // rows never point into sections they were not built from.
  struct Content {
    QString title;
    std::vector<std::shared_ptr<AbstractAction>> actions;
    std::vector<Section> sections;
  };

  static Content load(const ActionPanelState *state);
  std::vector<Row> buildRows(const std::vector<Section> &sections) const;
  // The indices of the section's actions that pass the filter, best first.
  std::vector<int> filterActions(const Section &section) const;
  void replace(Content content, std::vector<Row> rows);
  void updateHasIcons();
  AbstractAction *actionAt(int row) const;
  StepRow stepRow(int row) const;

  QString m_title;
  std::string m_filter; // UTF-8
  std::vector<std::shared_ptr<AbstractAction>> m_actions;
  std::vector<Section> m_sections;
  std::vector<Row> m_rows;
  bool m_hasIcons = false;
};
