/*
 * Flattens sections of items into the rows a pop-up list shows, narrowed and ranked by a fuzzy
 * query. m_sections holds everything the owner gave, while m_rows holds only indices into it, so
 * filtering never copies or loses an item. Whatever changes the sections, the filter or the title
 * setting must run buildRows() inside a model reset, because old indices may no longer fit;
 * updateItem() alone skips this, since it replaces an item in place. Lookups by row see the
 * filtered list, itemDataById() sees all items.
 */
#include "server/views/completion_model.h"

#include "server/commands/preference.h"
#include "server/core/text_preview.h"
#include "server/search/fuzzy_matcher.h"
#include "server/views/list_stepping.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// A section title is only a hint: an item found through it ranks below one found by its title.
constexpr double kTitleWeight = 1.0;
constexpr double kSectionTitleWeight = 0.3;

QString idOf(const QVariantMap &data) { return data.value(QStringLiteral("id")).toString(); }

} // namespace

CompletionModel::CompletionModel(QObject *parent) : QAbstractListModel(parent) {}

int CompletionModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

// The one bounds check for lookups by row: null stands for a header as well as for a row outside
// the model. The pointer leads into m_sections and must not be kept across setItems() or
// setSections().
const CompletionModel::Item *CompletionModel::itemAtRow(int row) const {
  if (row < 0 || row >= int(m_rows.size()) || m_rows[std::size_t(row)].kind != Row::Entry)
    return nullptr;
  const Row &entry = m_rows[std::size_t(row)];
  return &m_sections[std::size_t(entry.section)].items[std::size_t(entry.item)];
}

QVariant CompletionModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
    return {};
  const Row &row = m_rows[std::size_t(index.row())];
  // A header has no item (its index is -1), so it must be answered before the item lookup below.
  // It knows only its type and title; other roles give an invalid value.
  if (row.kind == Row::Header) {
    switch (role) {
    case ItemTypeRole:
      return QStringLiteral("section");
    case TitleRole:
      return core::shownLine(m_sections[std::size_t(row.section)].title);
    default:
      return {};
    }
  }
  const Item &item = m_sections[std::size_t(row.section)].items[std::size_t(row.item)];
  switch (role) {
  case ItemTypeRole:
    return QStringLiteral("item");
  // One line of it, as a list row's: a name of megabytes (a theme's) would hold the GUI thread
  // while the pop-up lays it out.
  case TitleRole:
    return core::shownLine(item.title);
  case IconSourceRole:
    return item.iconSource;
  case ItemDataRole:
    return item.itemData;
  default:
    return {};
  }
}

QHash<int, QByteArray> CompletionModel::roleNames() const {
  return {{ItemTypeRole, "itemType"}, {TitleRole, "title"}, {IconSourceRole, "iconSource"}, {ItemDataRole, "itemData"}};
}

// Counts the header rows shown, not the sections held: a lone section without a shown title counts
// as 0, and a section filtered away is not counted.
int CompletionModel::sectionCount() const {
  return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &row) { return row.kind == Row::Header; }));
}

CompletionModel::Item CompletionModel::makeItem(const QVariantMap &map, const std::string &secondaryText) {
  QString title = map.value(QStringLiteral("title")).toString();
  if (title.isEmpty())
    title = map.value(QStringLiteral("displayName")).toString();
  std::vector<std::string> keywords;
  for (const QString &keyword : map.value(QStringLiteral("keywords")).toStringList())
    keywords.push_back(keyword.toStdString());
  return {title.toStdString(), secondaryText, std::move(keywords), map.value(QStringLiteral("iconSource")).toString(),
          map};
}

// The items become one untitled section, so no header appears. The filter is cleared with them,
// which lets the owner set the same query again and have it applied rather than skipped as
// unchanged.
void CompletionModel::setItems(const QVariantList &items) {
  beginResetModel();
  m_sections.clear();
  m_filter.clear();
  Section section;
  section.items.reserve(std::size_t(items.size()));
  for (const QVariant &element : items)
    section.items.push_back(makeItem(element.toMap(), {}));
  m_sections.push_back(std::move(section));
  buildRows();
  endResetModel();
  emit countChanged();
}

void CompletionModel::setSections(const QVariantList &sections) {
  beginResetModel();
  m_sections.clear();
  m_filter.clear();
  for (const QVariant &element : sections) {
    const QVariantMap map = element.toMap();
    Section section;
    section.title = map.value(QStringLiteral("title")).toString();
    // Each item carries its section's title, so a query that matches only the title still finds
    // the items under it.
    const std::string secondary = section.title.toStdString();
    const QVariantList items = map.value(QStringLiteral("items")).toList();
    section.items.reserve(std::size_t(items.size()));
    for (const QVariant &item : items)
      section.items.push_back(makeItem(item.toMap(), secondary));
    m_sections.push_back(std::move(section));
  }
  buildRows();
  endResetModel();
  emit countChanged();
}

void CompletionModel::setItemsFromStrings(const QStringList &strings) {
  QVariantList items;
  items.reserve(strings.size());
  for (qsizetype i = 0; i < strings.size(); ++i)
    items.push_back(QVariantMap{{QStringLiteral("id"), QString::number(i)}, {QStringLiteral("displayName"), strings[i]}});
  setItems(items);
}

std::vector<int> CompletionModel::filterItems(const Section &section, const fzf::Query *query) const {
  std::vector<int> kept;
  kept.reserve(section.items.size());
  // No query and a query without words are opposites: the first keeps all items in their given
  // order, the second keeps none.
  if (!query) {
    for (std::size_t i = 0; i < section.items.size(); ++i)
      kept.push_back(int(i));
    return kept;
  }
  if (!query->hasWords())
    return kept;
  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  std::vector<std::pair<int, int>> scored; // {percent of perfect, item}
  scored.reserve(section.items.size());
  for (std::size_t i = 0; i < section.items.size(); ++i) {
    const Item &item = section.items[i];
    const fzf::WeightedField fields[] = {{item.title, kTitleWeight}, {item.secondaryText, kSectionTitleWeight}};
    const fuzzy::Match match = matcher.matchWeighted(fields, std::span<const std::string>(item.keywords), *query);
    // Coverage alone decides whether an item stays; the score only orders those that do.
    if (match.coverage >= fuzzy::kMinCoverage)
      scored.emplace_back(match.score, int(i));
  }
  // Stable, so equal scores keep the owner's order: items 0, 1 and 2 scoring 80, 95 and 80 come
  // out as 1, 0, 2.
  std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
  for (const auto &[score, index] : scored)
    kept.push_back(index);
  return kept;
}

void CompletionModel::buildRows() {
  m_rows.clear();
  std::optional<fzf::Query> query; // parsed once for all sections; none for an empty filter
  if (!m_filter.empty())
    query.emplace(m_filter, fzf::Matcher::threadInstance());
  // Decided by the sections held, not by those that survive the filter. With two titled sections
  // of which one has matches, that one still gets its header: the rows are {Header, 0, -1}, then
  // {Entry, 0, item} for each match.
  const bool headers = m_sections.size() > 1 || m_titlesLoneSection;
  for (std::size_t i = 0; i < m_sections.size(); ++i) {
    const Section &section = m_sections[i];
    const std::vector<int> kept = filterItems(section, query ? &*query : nullptr);
    if (kept.empty())
      continue;
    if (headers && !section.title.isEmpty())
      m_rows.push_back({Row::Header, int(i), -1});
    for (int item : kept)
      m_rows.push_back({Row::Entry, int(i), item});
  }
}

void CompletionModel::setFilter(const QString &query) {
  std::string text = query.toStdString();
  // An unchanged query causes no reset, which would make attached views drop their state.
  if (text == m_filter)
    return;
  m_filter = std::move(text);
  beginResetModel();
  buildRows();
  endResetModel();
  emit countChanged();
}

void CompletionModel::updateItem(const QVariantMap &item) {
  const QString id = idOf(item);
  if (id.isEmpty())
    return;
  for (std::size_t s = 0; s < m_sections.size(); ++s) {
    std::vector<Item> &items = m_sections[s].items;
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (idOf(items[k].itemData) != id)
        continue;
      // The section's title is taken over from the old item, since the new map does not carry it;
      // without it the item could no longer be found through its section.
      items[k] = makeItem(item, items[k].secondaryText);
      for (std::size_t r = 0; r < m_rows.size(); ++r) {
        const Row &row = m_rows[r];
        if (row.kind == Row::Entry && row.section == int(s) && row.item == int(k)) {
          // An empty role list means that all roles may have changed. An item that is filtered out
          // has no row, so it is replaced without a signal and shows its new data after the next
          // rebuild.
          emit dataChanged(index(int(r)), index(int(r)), {});
          break;
        }
      }
      return;
    }
  }
}

QVariantMap CompletionModel::itemDataById(const QString &id) const {
  for (const Section &section : m_sections)
    for (const Item &item : section.items)
      if (idOf(item.itemData) == id)
        return item.itemData;
  return {};
}

// Walks the rows, so headers count in the result: the first item under a header at row 0 is at row
// 1. An item hidden by the filter gives -1, though itemDataById() still finds it.
int CompletionModel::indexOfItemId(const QString &id) const {
  for (int r = 0; r < int(m_rows.size()); ++r)
    if (const Item *item = itemAtRow(r); item && idOf(item->itemData) == id)
      return r;
  return -1;
}

QVariantMap CompletionModel::itemDataAt(int index) const {
  const Item *item = itemAtRow(index);
  return item ? item->itemData : QVariantMap();
}

void CompletionModel::setTitlesLoneSection(bool titles) {
  if (titles == m_titlesLoneSection)
    return;
  m_titlesLoneSection = titles;
  beginResetModel();
  buildRows();
  endResetModel();
  emit countChanged();
}

int CompletionModel::nextSelectableIndex(int from, int direction) const {
  if (m_rows.empty())
    return -1;
  // Describes a row to the shared stepping code, which works on any list: only entries can be
  // selected, and the section index tells where one group ends.
  const auto rowAt = [this](int i) {
    const Row &row = m_rows[std::size_t(i)];
    return StepRow{row.kind == Row::Entry, row.kind == Row::Header, row.section};
  };
  return stepping::nextSelectableIndex(int(m_rows.size()), rowAt, from, direction, navigationWraps());
}

QVariantMap makeSelectorItem(const QString &id, const QString &displayName, const QString &iconSource) {
  // The selector shows the name of its current choice in one line, the id is what is picked.
  QVariantMap item{{QStringLiteral("id"), id}, {QStringLiteral("displayName"), core::shownLine(displayName)}};
  if (!iconSource.isEmpty())
    item.insert(QStringLiteral("iconSource"), iconSource);
  return item;
}

namespace {

QVariantList optionItems(const std::vector<Preference::DropdownData::Option> &options) {
  QVariantList items;
  items.reserve(qsizetype(options.size()));
  for (const Preference::DropdownData::Option &option : options)
    items.append(makeSelectorItem(option.value, option.title, option.icon ? option.icon->toUrl().toString() : QString()));
  return items;
}

} // namespace

// Sections win over top-level options. Both setters also clear the model's filter, so a query
// typed earlier does not narrow the new choices.
bool fillPreferenceDropdown(CompletionModel &model, const Preference &preference) {
  const auto *dropdown = std::get_if<Preference::DropdownData>(&preference.data);
  if (!dropdown)
    return false;
  if (!dropdown->sections.empty()) {
    QVariantList sections;
    for (const Preference::DropdownData::Section &section : dropdown->sections)
      sections.append(QVariantMap{{QStringLiteral("title"), section.title},
                                  {QStringLiteral("items"), optionItems(section.items)}});
    model.setSections(sections);
    return true;
  }
  if (dropdown->options.empty())
    return false;
  model.setItems(optionItems(dropdown->options));
  return true;
}
