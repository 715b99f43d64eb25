/*
 * Runs the root item manager's search with a provider filter and shows the outcome as one section.
 * Opening the view, typing and a change of the manager's items all end in `search`, which replaces
 * the section's results as a whole. The section's row methods index those results unchecked, so a
 * row number holds only until the next `setResults`.
 */
#include "server/root/provider_search_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/views/action_panel_state.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"

namespace {

RootItemManager *providerRootItems(const ApplicationContext *context) {
  // Null when the context or its service registry is missing; both callers then do without the
  // manager.
  return context && context->services ? context->services->rootItemManager() : nullptr;
}

} // namespace

// --- ProviderSearchSection ---

void ProviderSearchSection::setResults(std::vector<Result> results) {
  // The results are in place before the notification, so whoever reads the section in response
  // sees the new rows.
  m_results = std::move(results);
  notifyChanged();
}

QString ProviderSearchSection::title() const { return tr("Results ({count})"); }

// `item` must lie in 0 to `count()` - 1. The item pointer needs no check, because `search` passes
// on no result without an item.
QString ProviderSearchSection::itemTitle(int item) const { return m_results[std::size_t(item)].item->displayName(); }

QString ProviderSearchSection::itemSubtitle(int item) const { return m_results[std::size_t(item)].item->subtitle(); }

std::optional<ImageURL> ProviderSearchSection::itemIcon(int item) const {
  return m_results[std::size_t(item)].item->iconUrl();
}

std::unique_ptr<ActionPanelState> ProviderSearchSection::actionPanel(int item) {
  return m_results[std::size_t(item)].item->actionPanel(applicationContext());
}

// --- ProviderSearchViewHost ---

ProviderSearchViewHost::ProviderSearchViewHost(const RootProvider &provider)
    : m_providerId(provider.uniqueId()), m_providerName(provider.displayName()), m_providerIcon(provider.icon()) {}

void ProviderSearchViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_section);
  setSearchPlaceholderText(tr("Search %1").arg(m_providerName));
  setNavigationTitle(m_providerName);
  setNavigationIcon(m_providerIcon);
  // The text is read when the signal arrives, not when the connection is made. With `this` as the
  // receiver, the connection ends with the view.
  if (RootItemManager *manager = providerRootItems(context()))
    connect(manager, &RootItemManager::itemsChanged, this, [this] { search(searchText()); });
}

void ProviderSearchViewHost::search(const QString &text) {
  RootItemManager *manager = providerRootItems(context());
  // Without a manager the section keeps the results it has.
  if (!manager)
    return;
  const RootSearchOptions options{.includeDisabled = false,
                                  .includeFavorites = true,
                                  .aliasPrefixFirst = true,
                                  .providerId = m_providerId.toStdString()};
  std::vector<ProviderSearchSection::Result> results;
  // The metadata is copied into the result, so the rows do not depend on the manager's record; an
  // item without a record gets a default one.
  for (const ScoredRootItem &scored : manager->search(text, options))
    if (scored.entry && scored.entry->item)
      results.push_back({scored.entry->item, scored.metadata ? *scored.metadata : RootItemMetadata{}, scored.score});
  m_section.setResults(std::move(results));
}
