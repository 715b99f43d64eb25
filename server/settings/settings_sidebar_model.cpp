/*
 * Builds the sidebar as one flat list of rows, either the full list or the results of a search.
 * Without a query it lists built-in pages, provider groups and extensions, set apart by dividers.
 * With one, it gathers scored groups of a head row and its children, sorts the groups and flattens
 * them. setQuery rebuilds everything inside a reset, while a provider being switched on or off
 * changes its row in place. The remaining methods translate between rows, keys and pages and move
 * a selection along the list.
 */
#include "server/settings/settings_sidebar_model.h"

#include "server/ai/tools/tool_registry.h"
#include "server/config/config_manager.h"
#include "server/root/root_item_manager.h"
#include "server/settings/builtin_settings_pages.h"
#include "server/settings/settings_services.h"
#include "server/search/fuzzy_matcher.h"
#include "server/settings/extension_settings_model.h"

#include <algorithm>
#include <unordered_map>

namespace {

const QString kDivider = QStringLiteral("divider");
const QString kCommand = QStringLiteral("command");
const QString kTool = QStringLiteral("tool");

// A search result that moves as a unit: sorting uses the score and the children stay behind their
// head.
struct SidebarGroup {
  double score = 0;
  SidebarRow head;
  std::vector<SidebarRow> children;
};

SidebarRow pageRow(const BuiltinSettingsPage &page) {
  return SidebarRow{
      .key = page.key, .kind = QStringLiteral("core"), .label = builtinSettingsPageTitle(page), .icon = page.icon};
}

SidebarRow dividerRow() { return SidebarRow{.kind = kDivider}; }

// Enabled is the default: a missing configuration, entry or flag counts as true, and only a stored
// false turns the provider off.
bool configuredEnabled(const config::Manager *config, const QString &providerId) {
  if (!config)
    return true;
  const auto &providers = config->value().providers;
  const auto found = providers.find(providerId.toStdString());
  return found == providers.end() ? true : found->second.enabled.value_or(true);
}

// The key is the provider's unique id, which providerEnabledChanged later uses to find the row
// again.
SidebarRow sidebarProviderRow(const config::Manager *config, const RootProvider &provider) {
  return SidebarRow{.key = provider.uniqueId(),
                    .kind = provider.isGroup() ? QStringLiteral("group") : QStringLiteral("ext"),
                    .label = provider.displayName(),
                    .iconSource = provider.icon().toUrl().toString(),
                    .enabled = configuredEnabled(config, provider.uniqueId())};
}

} // namespace

SettingsSidebarModel::SettingsSidebarModel(settings::Services services, ExtensionSettingsModel *extensions,
                                           AI::ToolRegistry *toolRegistry, QObject *parent)
    : QAbstractListModel(parent), m_services(services), m_toolRegistry(toolRegistry) {
  if (extensions)
    connect(extensions, &ExtensionSettingsModel::providerEnabledChanged, this,
            &SettingsSidebarModel::providerEnabledChanged);
  // No reset is needed here, because no view can be attached while the model is still being
  // constructed.
  rebuild();
}

int SettingsSidebarModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant SettingsSidebarModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || !isRow(index.row()))
    return {};
  const SidebarRow &row = m_rows[std::size_t(index.row())];
  switch (role) {
  case KeyRole:
    return row.key;
  case KindRole:
    return row.kind;
  case LabelRole:
    return row.label;
  case IconRole:
    return QVariant::fromValue(row.icon);
  case IconSourceRole:
    return row.iconSource;
  case EnabledRole:
    return row.enabled;
  default:
    return {};
  }
}

QHash<int, QByteArray> SettingsSidebarModel::roleNames() const {
  return {{KeyRole, "key"},   {KindRole, "kind"},           {LabelRole, "label"},
          {IconRole, "icon"}, {IconSourceRole, "iconSource"}, {EnabledRole, "enabled"}};
}

// The new text must be in m_query before rebuild, which reads it from there.
void SettingsSidebarModel::setQuery(const QString &query) {
  std::string text = query.toStdString();
  if (text == m_query)
    return;
  m_query = std::move(text);
  beginResetModel();
  rebuild();
  endResetModel();
}

// Replaces all rows without signalling, so once views are attached it must run inside a reset.
void SettingsSidebarModel::rebuild() {
  m_rows.clear();
  RootItemManager *rootItems = m_services.rootItems;

  if (m_query.empty()) {
    for (const BuiltinSettingsPage &page : builtinSettingsPages())
      m_rows.push_back(pageRow(page));
    // Providers are split first so that groups come before extensions, each in the manager's
    // order. Transient providers are left out. With 3 pages, 1 group and 2 extensions there are 8
    // rows, with dividers at rows 3 and 5; without groups only the divider after the pages
    // remains.
    std::vector<const RootProvider *> groups;
    std::vector<const RootProvider *> extensions;
    if (rootItems)
      for (const RootProvider *provider : rootItems->providers())
        if (!provider->isTransient())
          (provider->isGroup() ? groups : extensions).push_back(provider);
    if (!groups.empty() || !extensions.empty())
      m_rows.push_back(dividerRow());
    for (const RootProvider *provider : groups)
      m_rows.push_back(sidebarProviderRow(m_services.config, *provider));
    if (!groups.empty() && !extensions.empty())
      m_rows.push_back(dividerRow());
    for (const RootProvider *provider : extensions)
      m_rows.push_back(sidebarProviderRow(m_services.config, *provider));
    return;
  }

  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  const fzf::Query query(m_query, matcher);
  // A match counts from the list's coverage on, ranked by its share of a perfect score.
  const auto score = [&](std::initializer_list<fzf::WeightedField> fields) -> std::optional<double> {
    if (!query.hasWords())
      return std::nullopt;
    const fuzzy::Match match = matcher.matchWeighted(fields, query);
    if (match.coverage < fuzzy::kMinCoverage)
      return std::nullopt;
    return double(match.score);
  };

  std::vector<SidebarGroup> groups;
  // A page is found by its title, or a little lower by the titles of its settings.
  constexpr double kSettingTitleWeight = 0.8;
  for (const BuiltinSettingsPage &page : builtinSettingsPages()) {
    SidebarRow row = pageRow(page);
    const std::string label = row.label.toStdString();
    std::vector<std::string> titles;
    for (const QString &title : builtinSettingsPageSettingTitles(page))
      titles.push_back(title.toStdString());
    std::vector<fzf::WeightedField> fields{{label, 1.0}};
    for (const std::string &title : titles)
      fields.push_back({title, kSettingTitleWeight});
    if (!query.hasWords())
      continue;
    const fuzzy::Match match = matcher.matchWeighted(std::span(fields), query);
    if (match.coverage >= fuzzy::kMinCoverage)
      groups.push_back(SidebarGroup{double(match.score), std::move(row), {}});
  }

  // Maps a provider id to its position in groups. Positions are used because adding groups may
  // move the vector's elements; they hold only until the sort below.
  std::unordered_map<QString, std::size_t> groupOfProvider;
  if (rootItems) {
    // Disabled entries are included, so a command that is switched off can still be found here.
    const RootSearchOptions options{.includeDisabled = true, .includeFavorites = true};
    for (const ProviderMatchGroup &match : rootItems->searchSettingsEntries(QString::fromStdString(m_query), options)) {
      if (!match.provider)
        continue;
      // The provider heads the group even when only its commands matched.
      SidebarGroup group{match.score, sidebarProviderRow(m_services.config, *match.provider), {}};
      for (const ProviderMatchGroup::Item &item : match.items) {
        if (!item.item)
          continue;
        group.children.push_back(SidebarRow{.key = QString::fromStdString(item.item->uniqueId().toString()),
                                            .kind = kCommand,
                                            .label = item.item->displayName(),
                                            .iconSource = item.item->iconUrl().toUrl().toString(),
                                            .enabled = item.enabled});
      }
      // The size before the push is the position the group is about to get: after two matching
      // pages the first provider is stored as 2.
      groupOfProvider.emplace(match.provider->uniqueId(), groups.size());
      groups.push_back(std::move(group));
    }
  }

  if (m_toolRegistry) {
    for (const AI::ToolRegistry::Entry &entry : m_toolRegistry->entries()) {
      const AI::ToolContribution &tool = entry.contribution;
      const std::string title = tool.title.toStdString();
      const std::string description = tool.description.toStdString();
      // The description carries half the weight of the title.
      const std::optional<double> matched = score({{title, 1.0}, {description, 0.5}});
      if (!matched)
        continue;
      const QString providerId = QString::fromStdString(entry.providerId);
      // The key names the tool, while page holds the provider's id, so pageAt leads from the tool
      // to its provider's page.
      SidebarRow row{.key = QString::fromStdString(entry.key),
                     .kind = kTool,
                     .label = tool.title,
                     .iconSource = tool.icon.toUrl().toString(),
                     .page = providerId};
      if (const auto found = groupOfProvider.find(providerId); found != groupOfProvider.end()) {
        // The tool goes after the children already there and can only raise the group: a group at
        // 40 becomes 55 with a tool at 55, and stays at 40 with one at 30.
        SidebarGroup &group = groups[found->second];
        group.children.push_back(std::move(row));
        group.score = std::max(group.score, *matched);
        continue;
      }
      // A tool is shown under its provider; one whose provider is unknown is left out.
      const RootProvider *provider = rootItems ? rootItems->findProvider(providerId) : nullptr;
      if (!provider)
        continue;
      // Recorded so that further tools of this provider join the group instead of starting a
      // second one.
      groupOfProvider.emplace(providerId, groups.size());
      groups.push_back(SidebarGroup{*matched, sidebarProviderRow(m_services.config, *provider), {std::move(row)}});
    }
  }

  // Equal scores keep the order in which groups were added: pages, then providers found by the
  // search, then providers added for their tools. Search results get no dividers.
  std::ranges::stable_sort(groups, [](const SidebarGroup &a, const SidebarGroup &b) { return a.score > b.score; });
  for (SidebarGroup &group : groups) {
    m_rows.push_back(std::move(group.head));
    for (SidebarRow &child : group.children)
      m_rows.push_back(std::move(child));
  }
}

// Commands and tools are skipped so that a child row is never taken for the provider. The search
// ends at the first fitting row, and a signal goes out only if the value differs. A provider not
// listed now needs no update, since a later rebuild reads the configuration afresh.
void SettingsSidebarModel::providerEnabledChanged(const QString &providerId, bool enabled) {
  for (int row = 0; row < int(m_rows.size()); ++row) {
    SidebarRow &candidate = m_rows[std::size_t(row)];
    if (candidate.key != providerId || candidate.kind == kCommand || candidate.kind == kTool ||
        candidate.kind == kDivider)
      continue;
    if (candidate.enabled != enabled) {
      candidate.enabled = enabled;
      const QModelIndex changed = index(row);
      emit dataChanged(changed, changed, {EnabledRole});
    }
    return;
  }
}

// Rows that cannot be selected are passed over even if their key fits; -1 means no such row.
int SettingsSidebarModel::indexOfKey(const QString &key) const {
  for (int row = 0; row < int(m_rows.size()); ++row)
    if (selectable(row) && m_rows[std::size_t(row)].key == key)
      return row;
  return -1;
}

QString SettingsSidebarModel::keyAt(int row) const { return isRow(row) ? m_rows[std::size_t(row)].key : QString(); }

QString SettingsSidebarModel::kindAt(int row) const { return isRow(row) ? m_rows[std::size_t(row)].kind : QString(); }

// Rows without a page of their own use their key, so a provider row gives its own id and a tool
// row gives its provider's.
QString SettingsSidebarModel::pageAt(int row) const {
  if (!isRow(row))
    return {};
  const SidebarRow &target = m_rows[std::size_t(row)];
  return target.page.isEmpty() ? target.key : target.page;
}

int SettingsSidebarModel::firstSelectableRow() const {
  for (int row = 0; row < int(m_rows.size()); ++row)
    if (selectable(row))
      return row;
  return -1;
}

// A negative fromRow means there is no starting row: a positive delta then gives the first
// selectable row, and any other delta the last.
int SettingsSidebarModel::stepRow(int fromRow, int delta) const {
  const int count = int(m_rows.size());
  if (count == 0)
    return -1;
  if (fromRow < 0) {
    if (delta > 0)
      return firstSelectableRow();
    for (int row = count - 1; row >= 0; --row)
      if (selectable(row))
        return row;
    return -1;
  }
  // A zero step would test the same row forever if that row could not be selected.
  if (delta == 0)
    return fromRow;
  // Moves in strides of delta past unselectable rows and does not wrap. If row 3 cannot be
  // selected but row 4 can, a step of 1 from row 2 gives 4; a step of -1 from row 0 stays at 0.
  for (int row = fromRow + delta; row >= 0 && row < count; row += delta)
    if (selectable(row))
      return row;
  return fromRow;
}
