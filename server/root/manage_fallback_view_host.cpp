#include "server/root/manage_fallback_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/section_list_model.h"

#include <algorithm>

namespace {

constexpr double kFallbackNameWeight = 1.0;
constexpr double kFallbackKeywordWeight = 0.3;

RootItemManager *fallbackRootItems(const ApplicationContext *context) {
  return context && context->services ? context->services->rootItemManager() : nullptr;
}

} // namespace

// --- FallbackSectionBase ---

fuzzy::Match FallbackSectionBase::match(const ItemPtr &item, const fzf::Query &query, fzf::Matcher &matcher) const {
  thread_local std::vector<fzf::WeightedField> fields;
  fields.clear();
  const QStringList keywords = item->keywords();
  m_buffers.resize(std::size_t(keywords.size()) + 1);
  fields.push_back({fzf::toUtf8(item->displayName(), m_buffers[0]), kFallbackNameWeight});
  for (qsizetype i = 0; i < keywords.size(); ++i)
    fields.push_back({fzf::toUtf8(keywords[i], m_buffers[std::size_t(i) + 1]), kFallbackKeywordWeight});
  return matcher.matchWeighted(std::span<const fzf::WeightedField>(fields), query);
}

std::unique_ptr<ActionPanelState> FallbackSectionBase::togglePanel(const QString &title, const EntrypointId &id,
                                                                   bool enable) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  section->addAction(
      std::make_shared<StaticAction>(title, ImageURL(BuiltinIcon::Redo), [id, enable](ApplicationContext *context) {
        RootItemManager *manager = fallbackRootItems(context);
        if (!manager)
          return;
        if (enable)
          manager->enableFallback(id);
        else
          manager->disableFallback(id);
      }));
  return panel;
}

// --- EnabledFallbackSection ---

QString EnabledFallbackSection::title() const { return tr("Enabled"); }

std::unique_ptr<ActionPanelState> EnabledFallbackSection::buildActionPanel(const ItemPtr &item) {
  return togglePanel(tr("Disable fallback"), item->uniqueId(), false);
}

void EnabledFallbackSection::filtered() {
  // The records are held in configured order.
  keepRecordOrder();
}

// --- AvailableFallbackSection ---

QString AvailableFallbackSection::title() const { return tr("Available"); }

std::unique_ptr<ActionPanelState> AvailableFallbackSection::buildActionPanel(const ItemPtr &item) {
  return togglePanel(tr("Enable fallback"), item->uniqueId(), true);
}

// --- ManageFallbackViewHost ---

void ManageFallbackViewHost::initialize() {
  ListViewHost::initialize();
  listModel()->addSource(&m_enabled);
  listModel()->addSource(&m_available);
  setSearchPlaceholderText(tr("Search commands..."));
  if (RootItemManager *manager = fallbackRootItems(context())) {
    connect(manager, &RootItemManager::fallbackEnabled, this, &ManageFallbackViewHost::reload);
    connect(manager, &RootItemManager::fallbackDisabled, this, &ManageFallbackViewHost::reload);
  }
}

void ManageFallbackViewHost::reload() {
  RootItemManager *manager = fallbackRootItems(context());
  if (!manager)
    return;
  const std::vector<std::shared_ptr<RootItem>> configured = manager->fallbackItems();
  const RootSearchOptions options{
      .includeDisabled = false, .includeFavorites = true, .aliasPrefixFirst = true, .providerId = std::nullopt};
  std::vector<std::shared_ptr<RootItem>> enabled;
  std::vector<std::shared_ptr<RootItem>> available;
  for (const ScoredRootItem &scored : manager->search({}, options)) {
    const std::shared_ptr<RootItem> &item = scored.entry ? scored.entry->item : nullptr;
    if (!item || !item->isSuitableForFallback())
      continue;
    (std::ranges::find(configured, item) != configured.end() ? enabled : available).push_back(item);
  }
  // Held in configured order, so that every filter run can keep it.
  std::ranges::sort(enabled, {}, [&configured](const std::shared_ptr<RootItem> &item) {
    return std::ranges::find(configured, item) - configured.begin();
  });
  m_enabled.setConfiguredOrder(configured);
  m_enabled.setItems(std::move(enabled));
  m_available.setItems(std::move(available));
}
