#include "server/views/section_list_model.h"

#include "server/core/application_context.h"
#include "server/core/text_preview.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/list_stepping.h"
#include "server/views/navigation_controller.h"

#include <QMimeData>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr int kQuickAccessSlots = 10;

} // namespace

SectionSource::~SectionSource() {
  if (m_listedBy)
    m_listedBy->forgetSources();
}

// Icons carry theme colours: their URLs are read again under the new theme.
SectionListModel::SectionListModel(QObject *parent) : ItemSourceModel(IconSourceRole, parent) {}

int SectionListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rowCount; }

SectionListModel::ListRow SectionListModel::rowAt(int row) const {
  const auto span = std::prev(std::ranges::upper_bound(m_spans, row, std::less<>{}, &SectionRows::first));
  const int offset = row - span->first;
  if (span->header && offset == 0)
    return {ListRow::Header, span->section, -1};
  return {ListRow::Item, span->section, offset - int(span->header)};
}

QString SectionListModel::headerText(const ListRow &row) const {
  const SectionSource *source = m_sources[std::size_t(row.section)];
  QString title = source->title();
  if (title.contains(u"{count}"))
    title.replace(QStringLiteral("{count}"), QString::number(source->count()));
  return core::shownLine(title);
}

QVariant SectionListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_rowCount)
    return {};
  const ListRow row = rowAt(index.row());
  if (row.section >= int(m_sources.size())) // sections cleared, rows not yet rebuilt
    return {};

  if (row.kind == ListRow::Header) {
    switch (role) {
    case IsSectionRole:
      return true;
    case IsSelectableRole:
      return false;
    case SectionNameRole:
      return headerText(row);
    case TitleRole:
    case SubtitleRole:
    case IconSourceRole:
      return QString();
    case ItemAccessoryRole:
      return {};
    case IsDraggableRole:
      return false;
    case ShortcutTokensRole:
      return QVariantList();
    case QuickAccessIndexRole:
      return -1;
    default:
      return m_defaultRoleValues.value(role);
    }
  }

  const SectionSource *source = m_sources[std::size_t(row.section)];
  // Between a section's change and the rebuild that follows, a row may name an item the section
  // no longer has; such a row reads as empty rather than past the section's items.
  if (row.item >= source->count())
    return {};
  switch (role) {
  case IsSectionRole:
    return false;
  case IsSelectableRole:
    return true;
  case SectionNameRole:
    return QString();
  // A row shows one line of each: a title of megabytes (a script's, an application's) would hold
  // the GUI thread for as long as its row takes to lay it out.
  case TitleRole:
    return core::shownLine(source->itemTitle(row.item));
  case SubtitleRole:
    return core::shownLine(source->itemSubtitle(row.item));
  case IconSourceRole: {
    const std::optional<ImageURL> icon = source->itemIcon(row.item);
    return icon ? icon->toString() : QString();
  }
  case ItemAccessoryRole:
    return accessoriesToVariant(source->itemAccessories(row.item));
  case IsDraggableRole:
    return source->isDraggable(row.item);
  case ShortcutTokensRole:
    return source->itemShortcut(row.item).tokens();
  case QuickAccessIndexRole: {
    // Item rows ascend, so a row is a slot exactly when it is among the first ten.
    const auto found = std::find(m_quickAccessRows.begin(), m_quickAccessRows.end(), index.row());
    return found == m_quickAccessRows.end() ? -1 : int(found - m_quickAccessRows.begin());
  }
  default: {
    QVariant value = source->data(row.item, role);
    return value.isValid() ? value : m_defaultRoleValues.value(role);
  }
  }
}

QHash<int, QByteArray> SectionListModel::roleNames() const {
  QHash<int, QByteArray> names{
      {IsSectionRole, "isSection"},
      {IsSelectableRole, "isSelectable"},
      {SectionNameRole, "sectionName"},
      {TitleRole, "title"},
      {SubtitleRole, "subtitle"},
      {IconSourceRole, "iconSource"},
      {ItemAccessoryRole, "itemAccessory"},
      {IsDraggableRole, "isDraggable"},
      {ShortcutTokensRole, "shortcutTokens"},
      {QuickAccessIndexRole, "quickAccessIndex"},
  };
  for (const SectionSource *source : m_sources)
    names.insert(source->roleNames());
  return names;
}

void SectionListModel::addSource(SectionSource *source) {
  if (!source)
    return;
  m_sources.push_back(source);
  source->m_listedBy = this;
  attach(*source);
  source->m_onChanged = [this](bool keepSelection) { sourceChanged(keepSelection); };
  // Merged in as it comes, a later section's value replacing an earlier one: the same union as
  // merging every section again in order, without the cost of all earlier sections per section.
  m_defaultRoleValues.insert(source->defaultRoleValues());
}

void SectionListModel::clearSources() {
  for (SectionSource *source : m_sources) {
    source->m_onChanged = nullptr;
    source->m_listedBy = nullptr;
  }
  m_sources.clear();
  m_defaultRoleValues.clear();
}

SectionListModel::~SectionListModel() { clearSources(); }

// The host is being torn down (its sections are among the first of its members to go): the model
// forgets its sections and its view and calls nobody back any more. It sends no signal, since the
// host's own handlers would run on a host half gone; its rows read as empty from now on, and views
// still showing it let it go when it is deleted with the host.
void SectionListModel::forgetSources() {
  clearSources();
  disconnect(this, &SectionListModel::selectionCleared, nullptr, nullptr);
  disconnect(this, &SectionListModel::itemSelected, nullptr, nullptr);
  detachContext();
}

void SectionListModel::reload() { rebuild(); }

void SectionListModel::setFilter(const QString &text) {
  m_filter = text;
  const QByteArray utf8 = text.toUtf8();
  const std::string_view view(utf8.constData(), std::size_t(utf8.size()));
  for (SectionSource *source : m_sources)
    source->setFilter(view);
  rebuild();
}

void SectionListModel::setSelectFirstOnReset(bool value) {
  if (m_selectFirstOnReset == value)
    return;
  m_selectFirstOnReset = value;
  emit selectFirstOnResetChanged();
}

void SectionListModel::sourceChanged(bool keepSelection) {
  if (keepSelection && !awaitingData()) {
    const bool remembered = std::exchange(m_selectFirstOnReset, false);
    rebuild();
    m_selectFirstOnReset = remembered;
    // The changed section builds the selected item's panel again.
    setSelectedIndex(m_selectedIndex);
    return;
  }
  rebuild();
}

void SectionListModel::rebuild() {
  dataArrived();

  std::vector<SectionRows> spans;
  std::vector<int> quickAccess;
  int total = 0;
  for (std::size_t i = 0; i < m_sources.size(); ++i) {
    const SectionSource *source = m_sources[i];
    const int n = source->count();
    if (n <= 0)
      continue;
    const bool header = !source->title().isEmpty();
    spans.push_back({int(i), total, header, n});
    total += int(header);
    for (int k = 0; k < n && quickAccess.size() < std::size_t(kQuickAccessSlots); ++k)
      quickAccess.push_back(total + k);
    total += n;
  }
  const auto take = [&] {
    m_spans = std::move(spans);
    m_rowCount = total;
    m_quickAccessRows = std::move(quickAccess);
  };

  const bool restartInPlace = m_selectFirstOnReset && m_restartInPlace && m_rowCount > 0;
  if (m_selectFirstOnReset && !restartInPlace) {
    // The list view selects its first row on the reset and tells us.
    beginResetModel();
    take();
    m_selectedIndex = -1;
    m_selectedItemId.clear();
    endResetModel();
    clearSelectionIfEmpty();
    return;
  }

  const int oldCount = m_rowCount;
  const int newCount = total;
  if (newCount < oldCount) {
    beginRemoveRows({}, newCount, oldCount - 1);
    take();
    endRemoveRows();
  } else if (newCount > oldCount) {
    beginInsertRows({}, oldCount, newCount - 1);
    take();
    endInsertRows();
  } else {
    take();
  }
  if (const int common = std::min(oldCount, newCount); common > 0)
    emit dataChanged(index(0), index(common - 1), {});
  if (restartInPlace) {
    // As after a reset: nothing selected until the view picks its first row and tells us.
    m_selectedIndex = -1;
    m_selectedItemId.clear();
    emit selectionRestarted();
    clearSelectionIfEmpty();
    return;
  }
  repairSelection(newCount);
  clearSelectionIfEmpty();
}

// A list with no rows has nothing the view could hand back as selected: the host's panel for an
// empty selection comes from here, also when the list was empty from the start.
void SectionListModel::clearSelectionIfEmpty() {
  if (m_rowCount == 0)
    onSelectionCleared();
}

// After an in-place rebuild: the same item by id, else a row near the old one. The panel is not
// handed over here; the change handler does that.
void SectionListModel::repairSelection(int newCount) {
  const int previous = m_selectedIndex;
  if (newCount == 0) {
    m_selectedIndex = -1;
  } else {
    bool found = false;
    if (!m_selectedItemId.isEmpty()) {
      for (int r = 0; r < newCount && !found; ++r) {
        const ListRow row = rowAt(r);
        if (row.kind == ListRow::Item && m_sources[std::size_t(row.section)]->itemId(row.item) == m_selectedItemId) {
          m_selectedIndex = r;
          found = true;
        }
      }
    }
    if (!found) {
      if (m_selectedIndex >= newCount)
        m_selectedIndex = nextSelectableIndex(newCount, -1);
      else if (m_selectedIndex >= 0 && rowAt(m_selectedIndex).kind == ListRow::Header)
        m_selectedIndex = nextSelectableIndex(m_selectedIndex, 1);
    }
  }
  if (m_selectedIndex != previous)
    emit selectedIndexChanged();
}

bool SectionListModel::isItemRow(int row) const {
  if (row < 0 || row >= m_rowCount)
    return false;
  const ListRow entry = rowAt(row);
  return entry.kind == ListRow::Item && entry.section < int(m_sources.size());
}

void SectionListModel::setSelectedIndex(int index) {
  if (m_selectedIndex != index) {
    m_selectedIndex = index;
    emit selectedIndexChanged();
  }

  if (!isItemRow(index)) {
    m_selectedItemId.clear();
    onSelectionCleared();
    return;
  }

  const ListRow row = rowAt(index);
  SectionSource *source = m_sources[std::size_t(row.section)];
  QString id = source->itemId(row.item);
  const bool changed = id != m_selectedItemId;
  m_selectedItemId = std::move(id);
  if (changed)
    source->onItemSelected(row.item);

  handOverPanel(*source, row.item);
  emit itemSelected(source, row.item);
}

void SectionListModel::onSelectionCleared() {
  for (SectionSource *source : m_sources)
    source->onSelectionCleared();
  clearViewActions();
  emit selectionCleared();
}

void SectionListModel::reapplySelection() { setSelectedIndex(m_selectedIndex); }

bool SectionListModel::itemAtRow(int row, int &section, int &item) const {
  if (!isItemRow(row))
    return false;
  const ListRow entry = rowAt(row);
  section = entry.section;
  item = entry.item;
  return true;
}

bool SectionListModel::activateQuickAccess(int slot) {
  if (slot < 0 || slot >= int(m_quickAccessRows.size()))
    return false;
  setSelectedIndex(m_quickAccessRows[std::size_t(slot)]);
  activateSelected();
  return true;
}

void SectionListModel::startDrag(int index, QObject *source) {
  if (!source || !isItemRow(index))
    return;
  const ListRow row = rowAt(index);
  SectionSource *section = m_sources[std::size_t(row.section)];
  startItemDrag(*section, row.item, section->itemIcon(row.item), source);
}

namespace {

struct RowsView {
  const SectionListModel &model;
  StepRow operator()(int i) const {
    const SectionListModel::ListRow row = model.rowAt(i);
    return {row.kind == SectionListModel::ListRow::Item, row.kind == SectionListModel::ListRow::Header, row.section};
  }
};

} // namespace

int SectionListModel::nextSelectableIndex(int from, int direction) const {
  return stepping::nextSelectableIndex(m_rowCount, RowsView{*this}, from, direction, navigationWraps());
}

int SectionListModel::nextSectionIndex(int from, int direction) const {
  return stepping::nextSectionIndex(m_rowCount, RowsView{*this}, from, direction, navigationWraps());
}

int SectionListModel::scrollTargetIndex(int index, int direction) const {
  return stepping::scrollTargetIndex(m_rowCount, RowsView{*this}, index, direction);
}

QUrl SectionListModel::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("CommandListView")); }
