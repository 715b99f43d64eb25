// The list model behind every list view of the launcher. A view host fills it with sections, in
// display order; the model flattens them into rows (a header for each titled section that has
// items, then one row per item), reads every row's data from its section on demand, and owns the
// list's selection: it hands the selected item's action panel to the owning view, steps the
// selection row by row and section by section, names the row to scroll to, and runs the selected
// item's primary action. The sections filter their own items; the model only passes the text on.
//
// Rebuilding the rows either resets the model (selectFirstOnReset, the default: the view selects
// its first row again) or updates it in place (rows removed or inserted at the end, one
// dataChanged over the rest), keeping the selected item by its id. A model that restarts in place
// updates a list that has rows in place even under selectFirstOnReset, then emits
// selectionRestarted for the view to select its first row again: the list keeps its delegates,
// which a reset would make anew on every keystroke.
//
// The rows are kept as one span per section that has items, not one record per row, so that a
// rebuild costs as much for a section of a million items as for one of ten.
//
// Invariants: every row refers to a section of `sources` and to an item below that section's
// count as of the last rebuild. A host that changes its sections calls reload() before control
// returns to the event loop. The model never deletes a section.
//
// GUI thread only.
#pragma once

#include "server/views/item_source_model.h"
#include "server/views/section_source.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <vector>

class SectionListModel : public ItemSourceModel {
  Q_OBJECT
  Q_PROPERTY(bool selectFirstOnReset READ selectFirstOnReset NOTIFY selectFirstOnResetChanged)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)

public:
  enum Role {
    IsSectionRole = Qt::UserRole + 1, // 257
    IsSelectableRole,
    SectionNameRole,
    TitleRole,
    SubtitleRole,
    IconSourceRole, // 262
    ItemAccessoryRole,
    IsDraggableRole,
    ShortcutTokensRole,
    QuickAccessIndexRole, // 266; sections add roles above it
  };

  struct ListRow {
    enum Kind { Header = 0, Item = 1 };
    int kind = Item;
    int section = -1; // into sources
    int item = -1;    // within the section; -1 for a header
  };

  explicit SectionListModel(QObject *parent = nullptr);
  ~SectionListModel() override;

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Appends a section and hands it the context, the owning view and the change callback. The
  // rows stay as they are until reload().
  void addSource(SectionSource *source);
  // Takes every section's change callback back and forgets the sections; rows and signals stay
  // untouched until reload().
  void clearSources();
  const std::vector<SectionSource *> &sources() const { return m_sources; }
  void reload();
  // Hands the text to every section and rebuilds, also for an unchanged text.
  void setFilter(const QString &text);
  const QString &filter() const { return m_filter; }

  bool selectFirstOnReset() const { return m_selectFirstOnReset; }
  void setSelectFirstOnReset(bool value);
  int selectedIndex() const { return m_selectedIndex; }
  // Selects the current row again, so that its action panel is built and handed over anew.
  void reapplySelection();
  // True, with the section and item index, for an item row.
  bool itemAtRow(int row, int &section, int &item) const;
  // Selects the item of quick-access slot 0 to 9 and runs its primary action.
  bool activateQuickAccess(int slot);
  // `row` must be below rowCount().
  ListRow rowAt(int row) const;

  Q_INVOKABLE virtual void setSelectedIndex(int index);
  Q_INVOKABLE void startDrag(int index, QObject *source);
  Q_INVOKABLE int nextSelectableIndex(int from, int direction) const;
  Q_INVOKABLE int nextSectionIndex(int from, int direction) const;
  Q_INVOKABLE int scrollTargetIndex(int index, int direction) const;

  // The component that shows the model ("CommandListView").
  virtual QUrl qmlComponentUrl() const;

signals:
  void selectFirstOnResetChanged();
  void selectedIndexChanged();
  void itemSelected(SectionSource *source, int itemIdx);
  void selectionCleared();
  // The rows changed in place for a new start: the view selects its first row and hands it back.
  void selectionRestarted();

protected:
  // Tells every section, clears the owning view's actions and emits selectionCleared.
  virtual void onSelectionCleared();
  void setRestartInPlace(bool inPlace) { m_restartInPlace = inPlace; }

private:
  friend class SectionSource;

  // A listed section is being destroyed: see SectionSource.
  void forgetSources();
  void sourceChanged(bool keepSelection);
  void rebuild();
  void repairSelection(int newCount);
  void clearSelectionIfEmpty();
  bool isItemRow(int row) const;
  QString headerText(const ListRow &row) const;

  // The rows of one section with items: its header, when it has a title, then its items.
  struct SectionRows {
    int section = -1; // into sources
    int first = 0;    // the row of its header, or of its first item
    bool header = false;
    int items = 0;
  };

  std::vector<SectionSource *> m_sources;
  std::vector<SectionRows> m_spans; // in row order
  int m_rowCount = 0;
  // The first ten item rows, in order: the quick-access slots.
  std::vector<int> m_quickAccessRows;
  QHash<int, QVariant> m_defaultRoleValues;
  QString m_filter;
  int m_selectedIndex = -1;
  QString m_selectedItemId;
  bool m_selectFirstOnReset = true;
  bool m_restartInPlace = false;
};
