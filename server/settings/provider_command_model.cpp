/*
 * Keeps every command in m_rows and shows a selection of them through m_visibleRows, which holds
 * positions in m_rows in display order. Setting the commands or the filter runs applyFilter inside
 * a model reset and then signals the counts that changed. The single-command setters find a row by
 * its id, change it in place and announce it only if it is shown. Because positions are stored, a
 * change to the order or number of m_rows must be followed by applyFilter.
 */
#include "server/settings/provider_command_model.h"

#include "server/search/fuzzy_matcher.h"

#include <algorithm>
#include <string>

ProviderCommandModel::ProviderCommandModel(QObject *parent) : QAbstractListModel(parent) {}

int ProviderCommandModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant ProviderCommandModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count())
    return {};
  // Goes from the shown row to the stored one: with m_visibleRows holding 4 and 1, model row 0
  // reads m_rows[4].
  const ProviderCommandRow &row = m_rows[std::size_t(m_visibleRows[std::size_t(index.row())])];
  switch (role) {
  case NameRole:
    return row.name;
  case TypeRole:
    return row.type;
  case IconSourceRole:
    return row.iconSource;
  case IsEnabledRole:
    return row.isEnabled;
  case AliasRole:
    return row.alias;
  case EntrypointIdRole:
    return row.entrypointId;
  case DescriptionRole:
    return row.description;
  case HasPreferencesRole:
    return row.hasPreferences;
  case ShortcutRole:
    return row.shortcut;
  default:
    return {};
  }
}

QHash<int, QByteArray> ProviderCommandModel::roleNames() const {
  return {{NameRole, "name"},
          {TypeRole, "type"},
          {IconSourceRole, "iconSource"},
          {IsEnabledRole, "isEnabled"},
          {AliasRole, "alias"},
          {EntrypointIdRole, "entrypointId"},
          {DescriptionRole, "description"},
          {HasPreferencesRole, "hasPreferences"},
          {ShortcutRole, "shortcut"}};
}

int ProviderCommandModel::findByEntrypointId(const QString &id) const {
  for (std::size_t position = 0; position < m_visibleRows.size(); ++position)
    if (m_rows[std::size_t(m_visibleRows[position])].entrypointId == id)
      return int(position);
  return -1;
}

// An unchanged text returns early, which spares the view a reset. The total count cannot change
// here, so only countChanged may follow.
void ProviderCommandModel::setFilter(const QString &text) {
  if (text == m_filter)
    return;
  const int before = count();
  m_filter = text;
  beginResetModel();
  applyFilter();
  endResetModel();
  if (count() != before)
    emit countChanged();
}

void ProviderCommandModel::setCommands(std::vector<ProviderCommandRow> rows) {
  // Selecting the same provider again must not disturb the list the page shows.
  if (m_filter.isEmpty() && rows == m_rows)
    return;
  // Both counts are taken before the rows are replaced, so the signals go out only for real
  // changes and after the reset has ended.
  const int before = count();
  const int totalBefore = totalCount();
  m_filter.clear();
  beginResetModel();
  m_rows = std::move(rows);
  applyFilter();
  endResetModel();
  if (count() != before)
    emit countChanged();
  if (totalCount() != totalBefore)
    emit totalCountChanged();
}

// Sends no signals itself; the caller wraps it in a reset. An empty filter shows all rows in their
// given order, while a filter that yields no words shows none.
void ProviderCommandModel::applyFilter() {
  m_scored.clear();
  if (m_filter.isEmpty()) {
    for (int position = 0; position < int(m_rows.size()); ++position)
      m_scored.emplace_back(position, 0);
  } else {
    fzf::Matcher &matcher = fzf::Matcher::threadInstance();
    const fzf::Query query(m_filter.toStdString(), matcher);
    if (query.hasWords()) {
      for (int position = 0; position < int(m_rows.size()); ++position) {
        const ProviderCommandRow &row = m_rows[std::size_t(position)];
        const std::string name = row.name.toStdString();
        const std::string alias = row.alias.toStdString();
        const fuzzy::Match match = matcher.matchWeighted({{name, 1.0}, {alias, 1.0}}, query);
        if (match.coverage >= fuzzy::kMinCoverage)
          m_scored.emplace_back(position, match.score);
      }
      // The stable sort keeps equal scores in their given order: scores 5, 9 and 5 for positions
      // 0, 1 and 2 give the order 1, 0, 2.
      std::ranges::stable_sort(m_scored, [](const auto &a, const auto &b) { return a.second > b.second; });
    }
  }
  m_visibleRows.clear();
  m_visibleRows.reserve(m_scored.size());
  for (const auto &[position, score] : m_scored)
    m_visibleRows.push_back(position);
}

// The pointer leads into m_rows and holds only until that vector is replaced. A hidden row is
// still returned, so it can be updated while filtered out.
std::pair<ProviderCommandRow *, int> ProviderCommandModel::findRow(const QString &id) {
  const auto found = std::ranges::find(m_rows, id, &ProviderCommandRow::entrypointId);
  if (found == m_rows.end())
    return {nullptr, -1};
  const int position = int(found - m_rows.begin());
  const auto shown = std::ranges::find(m_visibleRows, position);
  return {&*found, shown == m_visibleRows.end() ? -1 : int(shown - m_visibleRows.begin())};
}

// A hidden row has no index to report; its new value is read once a later filter shows it.
void ProviderCommandModel::rowChanged(int visible, int role) {
  if (visible < 0)
    return;
  const QModelIndex changed = index(visible);
  emit dataChanged(changed, changed, {role});
}

bool ProviderCommandModel::setEnabled(const QString &id, bool value) {
  const auto [row, visible] = findRow(id);
  if (!row)
    return false;
  row->isEnabled = value;
  rowChanged(visible, IsEnabledRole);
  return true;
}

// The filter does not run again, so the rows shown and their order stay put while an alias
// changes.
bool ProviderCommandModel::setAlias(const QString &id, const QString &alias) {
  const auto [row, visible] = findRow(id);
  if (!row)
    return false;
  row->alias = alias;
  rowChanged(visible, AliasRole);
  return true;
}

bool ProviderCommandModel::setShortcut(const QString &id, const QString &shortcut) {
  const auto [row, visible] = findRow(id);
  if (!row)
    return false;
  row->shortcut = shortcut;
  rowChanged(visible, ShortcutRole);
  return true;
}

// Hidden rows change too, but one signal covers just the shown range. The empty check is needed
// because that range would otherwise end at row -1.
void ProviderCommandModel::setAllEnabled(bool value) {
  for (ProviderCommandRow &row : m_rows)
    row.isEnabled = value;
  if (m_visibleRows.empty())
    return;
  emit dataChanged(index(0), index(count() - 1), {IsEnabledRole});
}
