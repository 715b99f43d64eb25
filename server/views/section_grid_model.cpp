#include "server/views/section_grid_model.h"

#include "server/core/application_context.h"
#include "server/core/text_preview.h"
#include "server/themes/theme_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/drag_utils.h"
#include "server/views/list_stepping.h"
#include "server/views/navigation_controller.h"

#include <QMimeData>
#include <QtNumeric>

#include <algorithm>
#include <utility>

// Icons carry theme colours: the cells are read again under the new theme.
SectionGridModel::SectionGridModel(QObject *parent) : ItemSourceModel(RowCellsRole, parent) {}

int SectionGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant SectionGridModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
    return {};
  const GridRow &row = m_rows[std::size_t(index.row())];
  const bool header = row.kind == GridRow::Header;
  switch (role) {
  case IsSectionRole:
    return header;
  case SectionNameRole:
    return row.sectionName;
  case RowSectionIdxRole:
    return row.section;
  case RowStartItemRole:
    return row.startItem;
  case RowItemCountRole:
    return row.itemCount;
  case RowColumnsRole:
    return row.columns;
  case RowAspectRatioRole:
    return row.aspectRatio;
  case RowInsetRole:
    return row.inset;
  case RowCellsRole:
    return header ? QVariantList() : cellsOf(row);
  default:
    return {};
  }
}

QHash<int, QByteArray> SectionGridModel::roleNames() const {
  return {
      {IsSectionRole, "isSection"},          {SectionNameRole, "sectionName"},       {RowSectionIdxRole, "rowSectionIdx"},
      {RowStartItemRole, "rowStartItem"},    {RowItemCountRole, "rowItemCount"},     {RowColumnsRole, "rowColumns"},
      {RowAspectRatioRole, "rowAspectRatio"}, {RowInsetRole, "rowInset"},            {RowCellsRole, "rowCells"},
  };
}

// A list of plain values: QML indexes it and runs array functions on it, and reads each cell's
// properties.
QVariantList SectionGridModel::cellsOf(const GridRow &row) const {
  QVariantList cells;
  const GridSource *source = sourceOf(row.section);
  if (!source)
    return cells;
  cells.reserve(row.itemCount);
  for (int item = row.startItem; item < row.startItem + row.itemCount; ++item) {
    GridCellData cell;
    // One line under the cell, as a list row's: a huge one would hold the GUI thread while laid out.
    cell.title = core::shownLine(source->cellTitle(item));
    cell.subtitle = core::shownLine(source->cellSubtitle(item));
    cell.tooltip = source->cellTooltip(item);
    cell.draggable = source->isDraggable(item);
    if (const std::optional<ImageURL> icon = source->cellIcon(item))
      cell.icon = icon->toString();
    if (std::optional<QString> color = source->cellColor(item))
      cell.color = std::move(*color);
    cells.push_back(QVariant::fromValue(cell));
  }
  return cells;
}

void SectionGridModel::addSource(GridSource *source) {
  if (!source)
    return;
  m_sources.push_back(source);
  attach(*source);
  source->m_onChanged = [this] { reload(); };
}

void SectionGridModel::clearSources() {
  for (GridSource *source : m_sources)
    source->m_onChanged = nullptr;
  m_sources.clear();
}

void SectionGridModel::reload() {
  dataArrived();

  m_sectionInfos.clear();
  m_sectionInfos.reserve(m_sources.size());
  for (std::size_t i = 0; i < m_sources.size(); ++i) {
    const GridSource *source = m_sources[i];
    SectionInfo info;
    info.sourceIndex = int(i);
    info.count = std::max(source->count(), 0);
    info.title = core::shownLine(source->title());
    info.columns = source->columns();
    info.aspectRatio = source->aspectRatio();
    info.inset = source->inset();
    m_sectionInfos.push_back(std::move(info));
  }

  std::vector<GridRow> rows = buildRows();
  if (resetOnReload) {
    beginResetModel();
    m_rows = std::move(rows);
    m_selectedSection = -1;
    m_selectedItem = -1;
    endResetModel();
    return;
  }
  applyRows(std::move(rows));
}

void SectionGridModel::relayout() { applyRows(buildRows()); }

int SectionGridModel::effectiveColumns(int section) const {
  if (!validSection(section))
    return m_columns;
  // A section that answers 0 would divide by zero below; it gets one column.
  return std::max(m_sectionInfos[std::size_t(section)].columns.value_or(m_columns), 1);
}

std::vector<SectionGridModel::GridRow> SectionGridModel::buildRows() const {
  std::vector<GridRow> rows;
  for (std::size_t s = 0; s < m_sectionInfos.size(); ++s) {
    const SectionInfo &info = m_sectionInfos[s];
    if (info.count <= 0)
      continue;
    const int columns = effectiveColumns(int(s));
    const double aspectRatio = info.aspectRatio.value_or(m_aspectRatio);
    const double inset = info.inset.value_or(m_inset);
    if (!info.title.isEmpty())
      rows.push_back({GridRow::Header, int(s), info.title, 0, 0, columns, aspectRatio, inset});
    for (int start = 0; start < info.count; start += columns)
      rows.push_back({GridRow::Cells, int(s), {}, start, std::min(info.count - start, columns), columns, aspectRatio,
                      inset});
  }
  return rows;
}

void SectionGridModel::applyRows(std::vector<GridRow> rows) {
  const int oldCount = int(m_rows.size());
  const int newCount = int(rows.size());
  if (newCount < oldCount) {
    beginRemoveRows({}, newCount, oldCount - 1);
    m_rows.swap(rows);
    endRemoveRows();
  } else if (newCount > oldCount) {
    beginInsertRows({}, oldCount, newCount - 1);
    m_rows.swap(rows);
    endInsertRows();
  } else {
    m_rows.swap(rows);
  }
  if (const int common = std::min(oldCount, newCount); common > 0)
    emit dataChanged(index(0), index(common - 1), {});
}

void SectionGridModel::setFilter(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view view(utf8.constData(), std::size_t(utf8.size()));
  for (GridSource *source : m_sources)
    source->setFilter(view);
  reload();
}

bool SectionGridModel::validCell(int section, int item) const {
  return validSection(section) && item >= 0 && item < m_sectionInfos[std::size_t(section)].count;
}

void SectionGridModel::titleBySelection(const std::function<QString(const GridSource &source, int item)> &nameOf) {
  ApplicationContext *ctx = context();
  if (!ctx || !ctx->navigation)
    return;
  const GridSource *source = sourceOf(selectedSection());
  const QString name = source ? nameOf(*source, selectedItem()) : QString();
  if (name.isEmpty()) {
    ctx->navigation->setNavigationTitle(QString(), owningView());
    return;
  }
  const AbstractCmd *command = ctx->navigation->activeCommand();
  ctx->navigation->setNavigationTitle(QStringLiteral("%1 - %2").arg(command ? command->name() : QString(), name),
                                      owningView());
}

GridSource *SectionGridModel::sourceOf(int section) const {
  if (!validSection(section))
    return nullptr;
  const int sourceIndex = m_sectionInfos[std::size_t(section)].sourceIndex;
  return sourceIndex >= 0 && sourceIndex < int(m_sources.size()) ? m_sources[std::size_t(sourceIndex)] : nullptr;
}

void SectionGridModel::select(int section, int item) {
  const bool changed = section != m_selectedSection || item != m_selectedItem;
  m_selectedSection = section;
  m_selectedItem = item;
  if (changed)
    emit selectionChanged();
  // A pair outside the tables (as a stale one after a source shrank) reaches no source.
  if (!validCell(section, item))
    return;
  GridSource *source = sourceOf(section);
  if (!source)
    return;
  source->onItemSelected(item);
  handOverPanel(*source, item);
}

void SectionGridModel::selectFirst() {
  for (std::size_t s = 0; s < m_sectionInfos.size(); ++s) {
    if (m_sectionInfos[s].count > 0) {
      select(int(s), 0);
      return;
    }
  }
  m_selectedSection = -1;
  m_selectedItem = -1;
  emit selectionChanged();
  onSelectionCleared();
}

void SectionGridModel::onSelectionCleared() {
  for (GridSource *source : m_sources)
    source->onSelectionCleared();
  clearViewActions();
}

void SectionGridModel::refreshActions() {
  if (!validCell(m_selectedSection, m_selectedItem))
    return;
  if (GridSource *source = sourceOf(m_selectedSection))
    handOverPanel(*source, m_selectedItem);
}

bool SectionGridModel::resolveCell(int section, int item, int &sourceIndex, int &sourceItem) const {
  if (!validSection(section))
    return false;
  sourceIndex = m_sectionInfos[std::size_t(section)].sourceIndex;
  sourceItem = item;
  return true;
}

std::optional<std::pair<int, int>> SectionGridModel::currentCell() const {
  if (!validSection(m_selectedSection) || m_selectedItem < 0)
    return std::nullopt;
  const int count = m_sectionInfos[std::size_t(m_selectedSection)].count;
  if (count <= 0)
    return std::nullopt;
  return std::pair{m_selectedSection, std::min(m_selectedItem, count - 1)};
}

void SectionGridModel::navigateDown() {
  m_revealSectionHeader = false;
  m_alignToTop = false;
  const auto cell = currentCell();
  if (!cell)
    return;
  const auto [section, item] = *cell;
  const int columns = effectiveColumns(section);
  const int count = m_sectionInfos[std::size_t(section)].count;
  const int column = item % columns;
  const int next = item / columns + 1;
  if (next <= (count - 1) / columns) {
    select(section, std::min(next * columns + column, count - 1));
    return;
  }

  const int sections = int(m_sectionInfos.size());
  int target = -1;
  for (int s = section + 1; s < sections && target < 0; ++s)
    if (m_sectionInfos[std::size_t(s)].count > 0)
      target = s;
  if (target < 0) {
    if (!navigationWraps())
      return;
    for (int s = 0; s < sections && target < 0; ++s)
      if (m_sectionInfos[std::size_t(s)].count > 0)
        target = s;
    if (target < 0)
      return;
  }
  // The same column in the target's first row, clamped to that row's last cell.
  const int targetColumns = effectiveColumns(target);
  const int targetCount = m_sectionInfos[std::size_t(target)].count;
  select(target, std::min(column, std::min(targetCount, targetColumns) - 1));
}

void SectionGridModel::navigateUp() {
  m_revealSectionHeader = false;
  m_alignToTop = false;
  const auto cell = currentCell();
  if (!cell)
    return;
  const auto [section, item] = *cell;
  const int columns = effectiveColumns(section);
  const int column = item % columns;
  const int row = item / columns;
  if (row > 0) {
    select(section, (row - 1) * columns + column);
    return;
  }

  int target = -1;
  for (int s = section - 1; s >= 0 && target < 0; --s)
    if (m_sectionInfos[std::size_t(s)].count > 0)
      target = s;
  if (target < 0) {
    if (!navigationWraps())
      return;
    for (int s = int(m_sectionInfos.size()) - 1; s >= 0 && target < 0; --s)
      if (m_sectionInfos[std::size_t(s)].count > 0)
        target = s;
    if (target < 0)
      return;
  }
  // The same column in the target's last row, clamped to that row's last cell.
  const int targetColumns = effectiveColumns(target);
  const int last = m_sectionInfos[std::size_t(target)].count - 1;
  select(target, std::min(last - last % targetColumns + std::min(column, targetColumns - 1), last));
}

namespace {

enum class Horizontal { Left, Right };

void moveHorizontally(SectionGridModel &model, const std::vector<SectionGridModel::SectionInfo> &infos,
                             std::optional<std::pair<int, int>> cell, Horizontal direction) {
  // All cells of all sections as one sequence.
  int total = 0;
  int position = -1;
  for (std::size_t s = 0; s < infos.size(); ++s) {
    if (cell && int(s) == cell->first)
      position = total + cell->second;
    total += infos[s].count;
  }
  if (infos.empty() || total == 0)
    return;
  if (direction == Horizontal::Left) {
    if (--position < 0) {
      if (!navigationWraps())
        return;
      position = total - 1;
    }
  } else if (++position >= total) {
    if (!navigationWraps())
      return;
    position = 0;
  }
  for (std::size_t s = 0; s < infos.size(); ++s) {
    if (position < infos[s].count) {
      model.select(int(s), position);
      return;
    }
    position -= infos[s].count;
  }
}

} // namespace

void SectionGridModel::navigateLeft() {
  m_revealSectionHeader = false;
  m_alignToTop = false;
  moveHorizontally(*this, m_sectionInfos, currentCell(), Horizontal::Left);
}

void SectionGridModel::navigateRight() {
  m_revealSectionHeader = false;
  m_alignToTop = false;
  moveHorizontally(*this, m_sectionInfos, currentCell(), Horizontal::Right);
}

int SectionGridModel::stepToSectionWithCells(int section, int direction) const {
  const int sections = int(m_sectionInfos.size());
  if (sections == 0)
    return -1;
  for (int step = 0; step < sections; ++step) {
    section += direction;
    if (section < 0) {
      if (!navigationWraps())
        return -1;
      section = sections - 1;
    } else if (section >= sections) {
      if (!navigationWraps())
        return -1;
      section = 0;
    }
    if (m_sectionInfos[std::size_t(section)].count > 0)
      return section;
  }
  return -1;
}

void SectionGridModel::navigateSectionDown() {
  m_alignToTop = false;
  if (!validSection(m_selectedSection))
    return;
  const int target = stepToSectionWithCells(m_selectedSection, 1);
  if (target < 0)
    return;
  m_revealSectionHeader = true;
  m_alignToTop = true;
  select(target, 0);
}

void SectionGridModel::navigateSectionUp() {
  m_alignToTop = false;
  if (!validSection(m_selectedSection))
    return;
  const int target = m_selectedItem > 0 ? m_selectedSection : stepToSectionWithCells(m_selectedSection, -1);
  if (!validSection(target) || m_sectionInfos[std::size_t(target)].count <= 0)
    return;
  m_revealSectionHeader = true;
  m_alignToTop = true;
  select(target, 0);
}

void SectionGridModel::navigateRows(int rows) {
  m_revealSectionHeader = false;
  m_alignToTop = false;
  const auto cell = currentCell();
  if (!cell || rows == 0)
    return;
  const auto [section, item] = *cell;
  std::vector<int> cellRows;
  int current = -1;
  for (int r = 0; r < int(m_rows.size()); ++r) {
    const GridRow &row = m_rows[std::size_t(r)];
    if (row.kind != GridRow::Cells || row.itemCount <= 0)
      continue;
    if (row.section == section && item >= row.startItem && item < row.startItem + row.itemCount)
      current = int(cellRows.size());
    cellRows.push_back(r);
  }
  if (current < 0)
    return;
  const int target = std::clamp(current + rows, 0, int(cellRows.size()) - 1);
  const GridRow &from = m_rows[std::size_t(cellRows[std::size_t(current)])];
  const GridRow &to = m_rows[std::size_t(cellRows[std::size_t(target)])];
  select(to.section, to.startItem + std::min(item - from.startItem, to.itemCount - 1));
}

void SectionGridModel::navigateFirst() {
  for (std::size_t s = 0; s < m_sectionInfos.size(); ++s) {
    if (m_sectionInfos[s].count > 0) {
      m_revealSectionHeader = true;
      m_alignToTop = true;
      select(int(s), 0);
      return;
    }
  }
}

void SectionGridModel::navigateLast() {
  for (std::size_t s = m_sectionInfos.size(); s-- > 0;) {
    if (m_sectionInfos[s].count > 0) {
      m_revealSectionHeader = false;
      m_alignToTop = false;
      select(int(s), m_sectionInfos[s].count - 1);
      return;
    }
  }
}

int SectionGridModel::flatRowForSelection(bool includeSectionHeader) const {
  if (m_selectedSection < 0 || m_selectedItem < 0)
    return -1;
  for (int r = 0; r < int(m_rows.size()); ++r) {
    const GridRow &row = m_rows[std::size_t(r)];
    if (row.kind != GridRow::Cells || row.section != m_selectedSection || m_selectedItem < row.startItem ||
        m_selectedItem >= row.startItem + row.itemCount)
      continue;
    const bool header = r > 0 && m_rows[std::size_t(r - 1)].kind == GridRow::Header &&
                        m_rows[std::size_t(r - 1)].section == m_selectedSection;
    if ((m_revealSectionHeader || includeSectionHeader) && row.startItem == 0 && header)
      return r - 1;
    return r;
  }
  return -1;
}

void SectionGridModel::setColumns(int columns) {
  columns = std::max(columns, 1);
  if (columns == m_columns)
    return;
  m_columns = columns;
  emit columnsChanged();
  relayout();
  // The cell is in another row now: announce the selection again so that the view reveals it.
  if (m_selectedSection >= 0 && m_selectedItem >= 0) {
    const int section = std::exchange(m_selectedSection, -1);
    const int item = std::exchange(m_selectedItem, -1);
    select(section, item);
  }
}

void SectionGridModel::setAspectRatio(double ratio) {
  if (ratio <= 0)
    ratio = 1.0;
  if (qFuzzyCompare(ratio, m_aspectRatio))
    return;
  m_aspectRatio = ratio;
  emit aspectRatioChanged();
  relayout();
}

void SectionGridModel::setInset(double inset) {
  if (inset < 0)
    inset = 0;
  if (qFuzzyCompare(1 + inset, 1 + m_inset))
    return;
  m_inset = inset;
  emit insetChanged();
  relayout();
}

QString SectionGridModel::emptyIconSource() const {
  const ImageURL icon = emptyIcon();
  return icon.isValid() ? icon.toString() : QString();
}

void SectionGridModel::startDrag(int section, int item, QObject *source) {
  if (!source || !validCell(section, item))
    return;
  GridSource *grid = sourceOf(section);
  if (!grid)
    return;
  startItemDrag(*grid, item, grid->cellIcon(item), source);
}
