#include "server/settings/extension_settings_model.h"

#include "server/ai/tools/tool_registry.h"
#include "server/config/config_manager.h"
#include "server/core/text_preview.h"
#include "server/extensions/api/extension.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/settings/settings_services.h"
#include "server/views/view_components.h"

#include <QCollator>
#include <QCoreApplication>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <unordered_map>

namespace {

QString iconText(const ImageURL &icon) { return icon.toUrl().toString(); }

QString entrypointText(const EntrypointId &id) { return QString::fromStdString(id.toString()); }

QString providerType(const RootProvider &provider) {
  // Extension providers are type 0, the built-in groups type 1.
  return provider.isGroup() ? QStringLiteral("Group") : QStringLiteral("Extension");
}

QString provenanceOf(const RootProvider &provider) {
  const QString builtin = QStringLiteral("Built-in");
  const auto *extensionProvider = dynamic_cast<const ExtensionRootProvider *>(&provider);
  if (!extensionProvider || !extensionProvider->extension())
    return builtin;
  const AbstractCommandRepository &repository = *extensionProvider->extension();
  if (repository.author() == QStringLiteral("orvanta"))
    return builtin;
  const auto *installed = dynamic_cast<const Extension *>(&repository);
  if (!installed)
    return builtin;
  switch (installed->manifest().origin) {
  case ExtensionOrigin::RaycastStore:
    return QStringLiteral("Raycast");
  case ExtensionOrigin::OrvantaStore:
    return QStringLiteral("Orvanta");
  case ExtensionOrigin::Local:
    break;
  }
  return QStringLiteral("Local");
}

std::optional<AI::ToolPolicy> policyFromText(const QString &text) {
  if (text == QStringLiteral("ask"))
    return AI::ToolPolicy::Ask;
  if (text == QStringLiteral("allow"))
    return AI::ToolPolicy::Allow;
  if (text == QStringLiteral("disabled"))
    return AI::ToolPolicy::Disabled;
  return std::nullopt;
}

QString policyText(AI::ToolPolicy policy) {
  switch (policy) {
  case AI::ToolPolicy::Ask:
    return QStringLiteral("ask");
  case AI::ToolPolicy::Allow:
    return QStringLiteral("allow");
  case AI::ToolPolicy::Disabled:
    return QStringLiteral("disabled");
  }
  return {};
}

} // namespace

ExtensionSettingsModel::ExtensionSettingsModel(settings::Services services, AI::ToolRegistry *toolRegistry,
                                               QObject *parent)
    : QAbstractListModel(parent), m_services(services), m_preferenceModel(services, this),
      m_commandPreferenceModel(services, this), m_toolPreferenceModel(services, this), m_commandModel(this),
      m_toolRegistry(toolRegistry) {
  if (RootItemManager *rootItems = m_services.rootItems)
    connect(rootItems, &RootItemManager::itemsChanged, this, &ExtensionSettingsModel::rebuild);
  if (toolRegistry)
    connect(toolRegistry, &AI::ToolRegistry::changed, this, &ExtensionSettingsModel::toolsChanged);
  connect(this, &ExtensionSettingsModel::selectedChanged, this, &ExtensionSettingsModel::toolsChanged);
  rebuild();
}

int ExtensionSettingsModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_visibleRows.size());
}

QVariant ExtensionSettingsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || !isRow(index.row()))
    return {};
  const ExtensionSettingsRow &row = m_rows[std::size_t(m_visibleRows[std::size_t(index.row())])];
  switch (role) {
  case NameRole:
    return row.name;
  case TypeRole:
    return row.type;
  case IconSourceRole:
    return row.iconSource;
  case IsProviderRole:
    return row.isProvider;
  case IndentRole:
    return row.indent;
  case EnabledRole:
    return row.enabled;
  case AliasRole:
    return row.alias;
  case EntrypointIdRole:
    return row.isProvider ? row.providerId : entrypointText(row.entrypoint);
  case ExpandedRole:
    return row.expanded;
  case ExpandableRole:
    return row.isProvider && row.childCount > 0;
  case DescriptionRole:
    return row.description;
  case ProvenanceRole:
    return row.provenance;
  default:
    return {};
  }
}

QHash<int, QByteArray> ExtensionSettingsModel::roleNames() const {
  return {{NameRole, "name"},         {TypeRole, "type"},         {IconSourceRole, "iconSource"},
          {IsProviderRole, "isProvider"}, {IndentRole, "indent"},   {EnabledRole, "enabled"},
          {AliasRole, "alias"},       {EntrypointIdRole, "entrypointId"}, {ExpandedRole, "expanded"},
          {ExpandableRole, "expandable"}, {DescriptionRole, "description"}, {ProvenanceRole, "provenance"}};
}

void ExtensionSettingsModel::setFilter(const QString &text) {
  if (text == m_filter)
    return;
  m_filter = text;
  rebuild();
}

ExtensionSettingsRow ExtensionSettingsModel::providerRow(const RootProvider &provider, int childCount,
                                                         bool hasFilter) const {
  ExtensionSettingsRow row;
  // An extension's manifest may give texts of megabytes: a row and the page show what fits.
  row.name = core::shownLine(provider.displayName());
  row.type = providerType(provider);
  row.iconSource = iconText(provider.icon());
  row.description = core::shownParagraphs(provider.description());
  row.isProvider = true;
  row.providerId = provider.uniqueId();
  row.enabled = true;
  if (config::Manager *config = m_services.config) {
    const auto &providers = config->value().providers;
    if (const auto found = providers.find(row.providerId.toStdString()); found != providers.end())
      row.enabled = found->second.enabled.value_or(true);
  }
  row.expanded = hasFilter || m_expandedProviders.contains(row.providerId);
  row.indent = 0;
  row.childCount = childCount;
  row.provenance = provenanceOf(provider);
  return row;
}

void ExtensionSettingsModel::rebuild() {
  const int previous = m_selectedRow;
  // What stood at the selection, to tell after the rebuild whether it is still the same owner.
  const ExtensionSettingsRow *before = selectedTableRow();
  const bool wasProvider = before && before->isProvider;
  const QString previousProvider = before ? before->providerId : QString();
  const EntrypointId previousEntrypoint = before ? before->entrypoint : EntrypointId{};

  beginResetModel();
  m_rows.clear();
  m_visibleRows.clear();
  const bool hasFilter = !m_filter.isEmpty();
  if (RootItemManager *rootItems = m_services.rootItems) {
    const RootSearchOptions options{
        .includeDisabled = true, .includeFavorites = true, .aliasPrefixFirst = true, .providerId = std::nullopt};
    const std::vector<ScoredRootItem> results = rootItems->search(m_filter, options);

    // Groups in the order their provider first occurs; items keep the ranking order.
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<RootItem>>>> groups;
    std::unordered_map<std::string, std::size_t> groupOf;
    for (const ScoredRootItem &result : results) {
      if (!result.entry || !result.entry->item)
        continue;
      const std::shared_ptr<RootItem> &item = result.entry->item;
      const std::string providerId = item->uniqueId().provider;
      auto [found, added] = groupOf.try_emplace(providerId, groups.size());
      if (added)
        groups.emplace_back(providerId, std::vector<std::shared_ptr<RootItem>>{});
      groups[found->second].second.push_back(item);
    }

    QSet<QString> shown;
    for (const auto &[providerId, items] : groups) {
      const RootProvider *provider = rootItems->findProvider(std::string_view(providerId));
      if (!provider || provider->isTransient())
        continue;
      shown.insert(provider->uniqueId());
      m_rows.push_back(providerRow(*provider, int(items.size()), hasFilter));
      for (const std::shared_ptr<RootItem> &item : items) {
        const EntrypointId id = item->uniqueId();
        const RootItemMetadata metadata = rootItems->itemMetadata(id);
        ExtensionSettingsRow row;
        row.name = core::shownLine(item->displayName());
        row.type = item->typeDisplayName();
        row.iconSource = iconText(item->iconUrl());
        row.description = core::shownParagraphs(item->description());
        row.isProvider = false;
        row.enabled = metadata.enabled;
        row.alias = QString::fromStdString(metadata.alias.value_or(std::string()));
        row.shortcut = QString::fromStdString(metadata.shortcut.value_or(std::string()));
        row.entrypoint = id;
        row.providerId = provider->uniqueId();
        row.indent = 1;
        m_rows.push_back(std::move(row));
      }
    }
    // Without a filter every provider is listed, also one that has no items.
    if (!hasFilter) {
      for (const RootProvider *provider : rootItems->providers())
        if (!provider->isTransient() && !shown.contains(provider->uniqueId()))
          m_rows.push_back(providerRow(*provider, 0, false));
    }
  }
  rebuildVisibleRows();
  endResetModel();

  int candidate = hasFilter ? 0 : previous;
  if (candidate >= 0 && candidate >= rowCount())
    candidate = rowCount() > 0 ? 0 : -1;
  if (candidate == -1) {
    m_selectedRow = -1;
    emit selectedChanged();
    return;
  }
  bool sameOwner = candidate == previous;
  if (sameOwner) {
    const ExtensionSettingsRow &now = tableRow(candidate);
    sameOwner = now.isProvider == wasProvider && now.providerId == previousProvider &&
                (now.isProvider || now.entrypoint == previousEntrypoint);
  }
  if (!sameOwner) {
    m_selectedRow = -1;
    select(candidate);
  }
}

void ExtensionSettingsModel::rebuildVisibleRows() {
  m_visibleRows.clear();
  bool expanded = true;
  for (int position = 0; position < int(m_rows.size()); ++position) {
    const ExtensionSettingsRow &row = m_rows[std::size_t(position)];
    if (row.isProvider) {
      expanded = row.expanded;
      m_visibleRows.push_back(position);
    } else if (expanded) {
      m_visibleRows.push_back(position);
    }
  }
}

const ExtensionSettingsRow *ExtensionSettingsModel::selectedTableRow() const {
  if (!isRow(m_selectedRow))
    return nullptr;
  return &m_rows[std::size_t(m_visibleRows[std::size_t(m_selectedRow)])];
}

void ExtensionSettingsModel::select(int row) {
  if (row == m_selectedRow)
    return;
  if (!isRow(row)) {
    m_selectedRow = -1;
    emit selectedChanged();
    return;
  }
  m_selectedRow = row;
  RootItemManager *rootItems = m_services.rootItems;
  const int position = m_visibleRows[std::size_t(row)];
  // A copy: loading a form saves the previous owner's edits, and what that sets off may rebuild
  // the rows.
  const ExtensionSettingsRow selected = m_rows[std::size_t(position)];
  if (selected.isProvider) {
    std::vector<ProviderCommandRow> commands;
    for (std::size_t next = std::size_t(position) + 1; next < m_rows.size() && !m_rows[next].isProvider; ++next) {
      const ExtensionSettingsRow &item = m_rows[next];
      const std::shared_ptr<RootItem> found = rootItems ? rootItems->findItemById(item.entrypoint) : nullptr;
      commands.push_back(ProviderCommandRow{.name = item.name,
                                            .type = item.type,
                                            .iconSource = item.iconSource,
                                            .description = item.description,
                                            .isEnabled = item.enabled,
                                            .hasPreferences = found && !found->preferences().empty(),
                                            .alias = item.alias,
                                            .entrypointId = entrypointText(item.entrypoint),
                                            .shortcut = item.shortcut});
    }
    const RootProvider *provider = rootItems ? rootItems->findProvider(selected.providerId) : nullptr;
    m_preferenceModel.loadProvider(selected.providerId, provider ? provider->preferences() : std::vector<Preference>{});
    m_commandModel.setCommands(std::move(commands));
    m_commandProviderId = selected.providerId;
  } else {
    const std::shared_ptr<RootItem> item = rootItems ? rootItems->findItemById(selected.entrypoint) : nullptr;
    m_preferenceModel.loadCommand(selected.entrypoint, item ? item->preferences() : std::vector<Preference>{});
  }
  emit selectedChanged();
}

void ExtensionSettingsModel::toggleExpanded(int row) {
  if (!isRow(row) || !tableRow(row).isProvider)
    return;
  const int position = m_visibleRows[std::size_t(row)];
  ExtensionSettingsRow &provider = m_rows[std::size_t(position)];
  provider.expanded = !provider.expanded;
  if (provider.expanded) {
    if (!m_expandedProviders.contains(provider.providerId))
      m_expandedProviders.append(provider.providerId);
  } else {
    m_expandedProviders.removeAll(provider.providerId);
  }

  int shownChildren = 0;
  for (int next = row + 1; next < rowCount() && !tableRow(next).isProvider; ++next)
    ++shownChildren;

  if (provider.expanded) {
    std::vector<int> children;
    for (int next = position + 1; next < int(m_rows.size()) && !m_rows[std::size_t(next)].isProvider; ++next)
      children.push_back(next);
    if (!children.empty()) {
      beginInsertRows({}, row + 1, row + int(children.size()));
      m_visibleRows.insert(m_visibleRows.begin() + row + 1, children.begin(), children.end());
      endInsertRows();
    }
  } else if (shownChildren > 0) {
    if (m_selectedRow > row && m_selectedRow <= row + shownChildren) {
      // The forms keep the item's content; the page shows the provider now.
      m_selectedRow = row;
      emit selectedChanged();
    } else if (m_selectedRow > row + shownChildren) {
      m_selectedRow -= shownChildren;
    }
    beginRemoveRows({}, row + 1, row + shownChildren);
    m_visibleRows.erase(m_visibleRows.begin() + row + 1, m_visibleRows.begin() + row + 1 + shownChildren);
    endRemoveRows();
  }
  emitRowChanged(row, ExpandedRole);
}

void ExtensionSettingsModel::moveUp() {
  if (m_selectedRow > 0)
    select(m_selectedRow - 1);
}

void ExtensionSettingsModel::moveDown() {
  if (m_selectedRow < rowCount() - 1)
    select(m_selectedRow + 1);
}

void ExtensionSettingsModel::activate() {
  if (isRow(m_selectedRow) && tableRow(m_selectedRow).isProvider)
    toggleExpanded(m_selectedRow);
}

void ExtensionSettingsModel::selectProviderById(const QString &providerId) {
  for (int row = 0; row < rowCount(); ++row) {
    const ExtensionSettingsRow &candidate = tableRow(row);
    if (!candidate.isProvider || candidate.providerId != providerId)
      continue;
    select(row);
    if (!tableRow(row).expanded)
      toggleExpanded(row);
    return;
  }
}

void ExtensionSettingsModel::emitRowChanged(int row, int role) {
  const QModelIndex changed = index(row);
  emit dataChanged(changed, changed, {role});
}

void ExtensionSettingsModel::setEnabled(int row, bool value) {
  if (!isRow(row))
    return;
  const bool isProvider = tableRow(row).isProvider;
  const QString providerId = tableRow(row).providerId;
  const EntrypointId entrypoint = tableRow(row).entrypoint;
  // The manager writes the user file; a reload it starts would rebuild the rows under us.
  if (RootItemManager *rootItems = m_services.rootItems) {
    if (isProvider)
      rootItems->setProviderEnabled(providerId, value);
    else
      rootItems->setItemEnabled(entrypoint, value);
  }
  if (!isRow(row))
    return;
  const int position = m_visibleRows[std::size_t(row)];
  m_rows[std::size_t(position)].enabled = value;
  emitRowChanged(row, EnabledRole);
  if (isProvider) {
    // Also the items of a collapsed provider, which show again on expanding.
    for (std::size_t next = std::size_t(position) + 1; next < m_rows.size() && !m_rows[next].isProvider; ++next)
      m_rows[next].enabled = value;
    for (int next = row + 1; next < rowCount() && !tableRow(next).isProvider; ++next)
      emitRowChanged(next, EnabledRole);
    // The list shows the last selected provider, which need not be this one.
    if (m_commandProviderId == providerId)
      m_commandModel.setAllEnabled(value);
    emit providerEnabledChanged(providerId, value);
  }
  if (row == m_selectedRow)
    emit selectedChanged();
}

void ExtensionSettingsModel::setAlias(int row, const QString &alias) {
  if (!isRow(row) || tableRow(row).isProvider || tableRow(row).alias == alias)
    return;
  const EntrypointId entrypoint = tableRow(row).entrypoint;
  if (RootItemManager *rootItems = m_services.rootItems)
    rootItems->setAlias(entrypoint, alias.toStdString());
  if (!isRow(row))
    return;
  tableRow(row).alias = alias;
  emitRowChanged(row, AliasRole);
  if (row == m_selectedRow)
    emit selectedChanged();
}

int ExtensionSettingsModel::visibleItemRow(const QString &id) const {
  for (int row = 0; row < rowCount(); ++row) {
    const ExtensionSettingsRow &candidate = m_rows[std::size_t(m_visibleRows[std::size_t(row)])];
    if (!candidate.isProvider && entrypointText(candidate.entrypoint) == id)
      return row;
  }
  return -1;
}

void ExtensionSettingsModel::setEnabledByEntrypointId(const QString &id, bool value) {
  const int row = visibleItemRow(id);
  if (row < 0)
    return;
  setEnabled(row, value);
  m_commandModel.setEnabled(id, value);
}

void ExtensionSettingsModel::setAliasByEntrypointId(const QString &id, const QString &alias) {
  const int row = visibleItemRow(id);
  if (row < 0)
    return;
  setAlias(row, alias);
  m_commandModel.setAlias(id, alias);
}

void ExtensionSettingsModel::setShortcutByEntrypointId(const QString &id, const QString &shortcut) {
  // Stored even for an item of a collapsed provider: the command list shows it. A text without
  // a colon names no item, and is not written under an empty id.
  const EntrypointId entrypoint = EntrypointId::fromString(id.toStdString());
  RootItemManager *rootItems = m_services.rootItems;
  if (rootItems && !entrypoint.provider.empty())
    rootItems->setShortcut(entrypoint, shortcut.toStdString());
  if (const int row = visibleItemRow(id); row >= 0)
    tableRow(row).shortcut = shortcut;
  m_commandModel.setShortcut(id, shortcut);
}

void ExtensionSettingsModel::clearShortcutByEntrypointId(const QString &id) { setShortcutByEntrypointId(id, QString()); }

void ExtensionSettingsModel::loadCommandPreferences(const QString &entrypointId) {
  const auto found = std::ranges::find_if(m_rows, [&entrypointId](const ExtensionSettingsRow &row) {
    return !row.isProvider && entrypointText(row.entrypoint) == entrypointId;
  });
  if (found == m_rows.end())
    return;
  const EntrypointId entrypoint = found->entrypoint;
  RootItemManager *rootItems = m_services.rootItems;
  const std::shared_ptr<RootItem> item = rootItems ? rootItems->findItemById(entrypoint) : nullptr;
  m_commandPreferenceModel.loadCommand(entrypoint, item ? item->preferences() : std::vector<Preference>{});
}

void ExtensionSettingsModel::loadToolPreferences(const QString &toolId) {
  const std::string providerId = selectedProviderId().toStdString();
  const std::string tool = toolId.toStdString();
  const AI::ToolRegistry::Entry *entry = m_toolRegistry ? m_toolRegistry->findByKey(providerId, tool) : nullptr;
  m_toolPreferenceModel.loadTool(providerId, tool, entry ? entry->contribution.preferences : std::vector<Preference>{});
}

void ExtensionSettingsModel::setToolPolicy(const QString &toolId, const QString &policy) {
  const std::optional<AI::ToolPolicy> value = policyFromText(policy);
  if (!value || !m_toolRegistry)
    return;
  // The registry's change notice refreshes the tools list.
  m_toolRegistry->setPolicy(selectedProviderId().toStdString(), toolId.toStdString(), *value);
}

QString ExtensionSettingsModel::selectedTitle() const {
  const ExtensionSettingsRow *row = selectedTableRow();
  return row ? row->name : QString();
}

QString ExtensionSettingsModel::selectedIconSource() const {
  const ExtensionSettingsRow *row = selectedTableRow();
  return row ? row->iconSource : QString();
}

QString ExtensionSettingsModel::selectedDescription() const {
  const ExtensionSettingsRow *row = selectedTableRow();
  return row ? row->description : QString();
}

bool ExtensionSettingsModel::hasSelection() const { return isRow(m_selectedRow); }

bool ExtensionSettingsModel::hasPreferences() const { return hasSelection() && m_preferenceModel.rowCount() > 0; }

bool ExtensionSettingsModel::selectedIsProvider() const {
  const ExtensionSettingsRow *row = selectedTableRow();
  return row && row->isProvider;
}

bool ExtensionSettingsModel::selectedEnabled() const {
  const ExtensionSettingsRow *row = selectedTableRow();
  return row && row->enabled;
}

QString ExtensionSettingsModel::selectedAlias() const {
  const ExtensionSettingsRow *row = selectedTableRow();
  return row ? row->alias : QString();
}

QString ExtensionSettingsModel::selectedProviderId() const {
  const ExtensionSettingsRow *row = selectedTableRow();
  return row ? row->providerId : QString();
}

QString ExtensionSettingsModel::selectedProvenance() const {
  const ExtensionSettingsRow *row = selectedTableRow();
  return row ? row->provenance : QString();
}

QVariantList ExtensionSettingsModel::settingsPages() const {
  RootItemManager *rootItems = m_services.rootItems;
  const RootProvider *provider = rootItems ? rootItems->findProvider(selectedProviderId()) : nullptr;
  if (!provider)
    return {};
  QVariantList pages;
  for (const SettingsPage &page : provider->settingsPages())
    pages.append(QVariantMap{
        {QStringLiteral("id"), page.id},
        {QStringLiteral("title"), page.title},
        {QStringLiteral("description"), page.description},
        {QStringLiteral("component"), orvantaComponentUrl(page.component)}});
  return pages;
}

QVariantList ExtensionSettingsModel::tools() const {
  if (!m_toolRegistry)
    return {};
  const std::string providerId = selectedProviderId().toStdString();
  QVariantList tools;
  for (const AI::ToolRegistry::Entry &entry : m_toolRegistry->entries()) {
    if (entry.providerId != providerId)
      continue;
    const AI::ToolContribution &tool = entry.contribution;
    tools.append(QVariantMap{
        {QStringLiteral("id"), QString::fromStdString(tool.id)},
        {QStringLiteral("key"), QString::fromStdString(entry.key)},
        {QStringLiteral("name"), tool.title},
        {QStringLiteral("description"), tool.description},
        {QStringLiteral("iconSource"), iconText(tool.icon)},
        {QStringLiteral("hasPreferences"), !tool.preferences.empty()},
        {QStringLiteral("policy"), policyText(m_toolRegistry->policy(entry.providerId, tool.id))}});
  }
  QCollator collator;
  std::ranges::sort(tools, [&collator](const QVariant &a, const QVariant &b) {
    return collator.compare(a.toMap().value(QStringLiteral("name")).toString(),
                            b.toMap().value(QStringLiteral("name")).toString()) < 0;
  });
  return tools;
}

bool ExtensionSettingsModel::toolsAvailable() const {
  return m_toolRegistry && m_toolRegistry->toolsEnabled() && m_toolRegistry->isProviderEnabled("ai");
}

QVariantList ExtensionSettingsModel::toolPolicyItems() const {
  const auto item = [](const char *id, const char *displayName) {
    return QVariantMap{{QStringLiteral("id"), QString::fromLatin1(id)},
                       {QStringLiteral("displayName"), QCoreApplication::translate("ExtensionSettingsModel", displayName)}};
  };
  const QVariantList items{item("ask", QT_TRANSLATE_NOOP("ExtensionSettingsModel", "Ask every time")),
                           item("allow", QT_TRANSLATE_NOOP("ExtensionSettingsModel", "Always allow")),
                           item("disabled", QT_TRANSLATE_NOOP("ExtensionSettingsModel", "Disabled"))};
  return QVariantList{QVariantMap{{QStringLiteral("items"), items}}};
}
