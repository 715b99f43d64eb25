// The model behind every grid view of the launcher (emoji and symbols, fonts, screenshots,
// extension grids). It lays out an ordered list of sections: one model row is one visual row,
// either a section header or up to N cells of one section, N being that section's column count;
// every row carries the column count, cell aspect ratio and inset the view lays it out by, so the
// sections of one grid may differ in all three. Cell data is read from the sections whenever a row
// is bound ("rowCells"), never cached.
//
// The model owns the selection, a (section, item) pair: it moves it with the keyboard (cell by
// cell, row by row across sections, section by section, wrapping only while the configuration's
// wrap_navigation is on), hands the selected cell's action panel to the owning view, and tells the
// view which row to reveal. After a reload the owner selects again; the model never moves the
// selection by itself.
//
// Invariant kept against stale selections: every read of the section and row tables checks its
// range, and a source is only ever called with an item inside the count the model last read from
// it. A pair outside the tables is stored and announced like any other, but reaches no source.
//
// GUI thread only.
#pragma once

#include "server/views/grid_source.h"
#include "server/views/item_source_model.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One cell as QML reads it from a row's "rowCells".
struct GridCellData {
  Q_GADGET
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(QString tooltip MEMBER tooltip)
  Q_PROPERTY(QString icon MEMBER icon)
  Q_PROPERTY(QString color MEMBER color)
  Q_PROPERTY(bool draggable MEMBER draggable)

public:
  QString title;
  QString subtitle;
  QString tooltip;
  QString icon;  // the URL form; empty without an icon
  QString color; // empty without a colour
  bool draggable = false;

  bool operator==(const GridCellData &) const = default;
};

class SectionGridModel : public ItemSourceModel {
  Q_OBJECT
  Q_PROPERTY(int selectedSection READ selectedSection NOTIFY selectionChanged)
  Q_PROPERTY(int selectedItem READ selectedItem NOTIFY selectionChanged)
  Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
  Q_PROPERTY(double aspectRatio READ aspectRatio WRITE setAspectRatio NOTIFY aspectRatioChanged)
  Q_PROPERTY(double inset READ inset WRITE setInset NOTIFY insetChanged)
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY emptyViewChanged)
  Q_PROPERTY(QString emptyDescription READ emptyDescription NOTIFY emptyViewChanged)
  // The URL form of emptyIcon(); empty without an image.
  Q_PROPERTY(QString emptyIcon READ emptyIconSource NOTIFY emptyViewChanged)

public:
  enum Role {
    IsSectionRole = Qt::UserRole + 1, // 257
    SectionNameRole,
    RowSectionIdxRole,
    RowStartItemRole,
    RowItemCountRole,
    RowColumnsRole,
    RowAspectRatioRole,
    RowInsetRole,
    RowCellsRole, // 265
  };

  struct SectionInfo {
    int sourceIndex = -1;
    int count = 0;
    QString title;
    std::optional<int> columns; // as the source gave them
    std::optional<double> aspectRatio;
    std::optional<double> inset;
  };

  struct GridRow {
    enum Kind : std::uint8_t { Header = 0, Cells = 1 };
    Kind kind = Cells;
    int section = -1;
    QString sectionName; // empty in cell rows
    int startItem = 0;
    int itemCount = 0;
    // The section's effective layout.
    int columns = 1;
    double aspectRatio = 1.0;
    double inset = 0.0;
  };

  explicit SectionGridModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Appends a section and hands it the context, the owning view and a callback that reloads.
  // Nothing is reloaded or emitted.
  void addSource(GridSource *source);
  // Takes every section's callback back and forgets the sections; nothing is reloaded.
  void clearSources();
  const std::vector<GridSource *> &sources() const { return m_sources; }
  // Reads every section again and rebuilds the rows (in place unless resetOnReload).
  void reload();
  // Lays the rows out again from what the last reload read, with the current defaults; in place.
  void relayout();
  // Hands the text to every section, then reloads.
  void setFilter(const QString &text);
  // Item 0 of the first section with cells; with none, an announced empty selection.
  void selectFirst();
  // The selected cell's panel built and handed over again, without the selected hook.
  void refreshActions();
  // The source index of a valid section, with the item unchanged.
  bool resolveCell(int section, int item, int &sourceIndex, int &sourceItem) const;
  const std::vector<SectionInfo> &sectionInfos() const { return m_sectionInfos; }
  const std::vector<GridRow> &rows() const { return m_rows; }

  int selectedSection() const { return m_selectedSection; }
  int selectedItem() const { return m_selectedItem; }
  int columns() const { return m_columns; }
  // At least 1.
  void setColumns(int columns);
  double aspectRatio() const { return m_aspectRatio; }
  // A ratio of 0 or below is taken as 1.
  void setAspectRatio(double ratio);
  double inset() const { return m_inset; }
  // A negative inset is taken as 0.
  void setInset(double inset);

  virtual QString emptyTitle() const { return {}; }
  virtual QString emptyDescription() const { return {}; }
  virtual ImageURL emptyIcon() const { return {}; }
  QString emptyIconSource() const;

  Q_INVOKABLE void select(int section, int item);
  Q_INVOKABLE void startDrag(int section, int item, QObject *source);
  Q_INVOKABLE void navigateUp();
  Q_INVOKABLE void navigateDown();
  Q_INVOKABLE void navigateLeft();
  Q_INVOKABLE void navigateRight();
  Q_INVOKABLE void navigateSectionUp();
  Q_INVOKABLE void navigateSectionDown();
  // `rows` cell rows down (up when negative) in the same column, across sections, stopping at
  // the first or the last row: a page move never wraps.
  Q_INVOKABLE void navigateRows(int rows);
  // The first cell of the first section with cells, its header shown; the last cell of the last.
  Q_INVOKABLE void navigateFirst();
  Q_INVOKABLE void navigateLast();
  // The row to reveal for the selection: its cell row, or its section's header when the cell is
  // in the first row and a section move (or the caller) asks for the header; -1 without one.
  Q_INVOKABLE int flatRowForSelection(bool includeSectionHeader = false) const;
  // Whether the view brings that row to the top (after a section move).
  Q_INVOKABLE bool alignSelectionScrollToTop() const { return m_alignToTop; }

signals:
  void selectionChanged();
  void emptyViewChanged();
  void columnsChanged();
  void aspectRatioChanged();
  void insetChanged();

protected:
  // Tells every section, then clears the owning view's actions.
  virtual void onSelectionCleared();
  // Titles the owning view "<command's name> - <name>" after the selected cell, `nameOf` naming
  // an item of a section; a selection without a name leaves the view untitled.
  void titleBySelection(const std::function<QString(const GridSource &source, int item)> &nameOf);

  // Set by a subclass right before a reload that replaces the content wholesale, cleared after:
  // that reload resets the model and the selection.
  bool resetOnReload = false;

private:
  std::vector<GridRow> buildRows() const;
  void applyRows(std::vector<GridRow> rows);
  bool validSection(int section) const { return section >= 0 && section < int(m_sectionInfos.size()); }
  // A section and an item inside the count last read from it.
  bool validCell(int section, int item) const;
  // The source of a valid section, or null when the section names a source no longer listed.
  GridSource *sourceOf(int section) const;
  int effectiveColumns(int section) const;
  // The selected cell with the item clamped into its section; none for a selection outside the
  // tables or in a section without cells.
  std::optional<std::pair<int, int>> currentCell() const;
  // The next section with cells from `section` in `direction`; -1 for none.
  int stepToSectionWithCells(int section, int direction) const;
  QVariantList cellsOf(const GridRow &row) const;

  std::vector<GridSource *> m_sources;
  std::vector<SectionInfo> m_sectionInfos;
  std::vector<GridRow> m_rows;
  int m_selectedSection = -1;
  int m_selectedItem = -1;
  int m_columns = 8;
  double m_aspectRatio = 1.0;
  double m_inset = 0.0;
  bool m_revealSectionHeader = false;
  bool m_alignToTop = false;
};

Q_DECLARE_METATYPE(GridCellData)
