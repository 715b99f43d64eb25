/*
 * Collects the tools that root providers contribute, and decides on each call whether a tool may
 * run and whether it must ask first. A rebuild at construction and whenever the root items change
 * turns contributions into entries with unique keys. Policies are not kept in the entries but read
 * from the configuration each time, so a configuration change only has to be passed on as a
 * signal. Instantiated tools are wrapped in a RegisteredTool, which knows its key and asks the
 * registry again before every run.
 */
#include "server/ai/tools/tool_registry.h"

#include "server/ai/ai_logging.h"
#include "server/ai/ai_preferences.h"
#include "server/config/config_manager.h"
#include "server/root/root_item_manager.h"

#include <QCoreApplication>

#include <algorithm>
#include <format>

namespace AI {

namespace {

// Letters, digits, "-" and "_" of ASCII only.
bool isToolWord(std::string_view text) {
  // The test for empty text is needed because all_of is true for an empty range.
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

ToolPolicy fromConfig(config::ToolPolicy policy) {
  switch (policy) {
  case config::ToolPolicy::Disabled:
    return ToolPolicy::Disabled;
  case config::ToolPolicy::Ask:
    return ToolPolicy::Ask;
  case config::ToolPolicy::Allow:
    return ToolPolicy::Allow;
  }
  // A number outside the three names read from the file: the safest reading.
  return ToolPolicy::Disabled;
}

config::ToolPolicy toConfig(ToolPolicy policy) {
  switch (policy) {
  case ToolPolicy::Disabled:
    return config::ToolPolicy::Disabled;
  case ToolPolicy::Ask:
    return config::ToolPolicy::Ask;
  case ToolPolicy::Allow:
    return config::ToolPolicy::Allow;
  }
  // Reached only by a value outside the enumerators; it is stored as Disabled.
  return config::ToolPolicy::Disabled;
}

} // namespace

ToolRegistry::ToolRegistry(config::Manager &config, RootItemManager &rootItems)
    : m_config(config), m_rootItems(rootItems) {
  // Signal to signal: entries do not depend on the configuration, so listeners are told without a
  // rebuild.
  connect(&m_config, &config::Manager::configChanged, this, &ToolRegistry::changed);
  connect(&m_rootItems, &RootItemManager::itemsChanged, this, &ToolRegistry::rebuild);
  rebuild();
}

// Replaces all entries, which invalidates every Entry pointer handed out by find() or findByKey()
// before.
void ToolRegistry::rebuild() {
  std::vector<Entry> entries;
  std::vector<std::string> rejected;
  // The providers' order settles duplicates: the first one to make a key keeps it.
  for (const RootProvider *provider : m_rootItems.providers()) {
    const std::string providerId = provider->uniqueId().toStdString();
    const std::string preferenceId = provider->toolNamespace().toStdString();
    for (ToolContribution &contribution : provider->tools()) {
      std::string key = std::format("{}_{}", preferenceId, contribution.id);
      // Looks only at accepted entries, so a refused contribution does not block its key for a
      // later one.
      const bool taken = std::ranges::any_of(entries, [&key](const Entry &entry) { return entry.key == key; });
      // The length limit applies to the joined key. With the namespace "p", an id of 62 characters
      // gives 1 + 1 + 62 = 64.
      if (!isToolWord(preferenceId) || !isToolWord(contribution.id) || key.size() > kMaxKeyLength ||
          !contribution.factory || taken) {
        rejected.push_back(std::move(key));
        continue;
      }
      // The provider id is copied because the provider's next contributions need it too; key and
      // contribution are finished with and moved.
      entries.push_back({providerId, std::move(key), std::move(contribution)});
    }
  }
  // Installed before the warnings and the signal, so a listener that queries the registry already
  // sees the new entries.
  m_entries = std::move(entries);
  for (const std::string &key : rejected)
    qCWarning(lcAi).noquote() << "Invalid or duplicate tool contribution:" << QString::fromStdString(key);
  emit changed();
}

const ToolRegistry::Entry *ToolRegistry::find(std::string_view key) const {
  const auto found = std::ranges::find(m_entries, key, &Entry::key);
  return found == m_entries.end() ? nullptr : &*found;
}

// Takes the contribution's own id, such as "own", where find() takes the full key, such as
// "p_own".
const ToolRegistry::Entry *ToolRegistry::findByKey(std::string_view providerId, std::string_view toolId) const {
  const auto found = std::ranges::find_if(m_entries, [&](const Entry &entry) {
    return entry.providerId == providerId && entry.contribution.id == toolId;
  });
  return found == m_entries.end() ? nullptr : &*found;
}

std::unique_ptr<AbstractTool> ToolRegistry::instantiate(const Entry &entry) const {
  if (!entry.contribution.factory)
    return nullptr;
  std::unique_ptr<AbstractTool> tool = entry.contribution.factory();
  if (!tool)
    return nullptr;
  // The wrapper gets its own copy of the key and keeps no pointer to the entry, so it can outlive
  // a rebuild.
  return std::make_unique<RegisteredTool>(this, entry.key, entry.contribution.deferred, std::move(tool));
}

// Makes disabled tools as well. Their state is checked when they are used, so a later change of
// policy needs no new instances.
std::vector<std::unique_ptr<AbstractTool>> ToolRegistry::instantiateAll() const {
  std::vector<std::unique_ptr<AbstractTool>> tools;
  for (const Entry &entry : m_entries)
    if (std::unique_ptr<AbstractTool> tool = instantiate(entry))
      tools.push_back(std::move(tool));
  return tools;
}

std::vector<std::string> ToolRegistry::enabledToolIds() const {
  std::vector<std::string> keys;
  for (const Entry &entry : m_entries)
    if (effectivePolicy(entry.key) != ToolPolicy::Disabled)
      keys.push_back(entry.key);
  return keys;
}

// An empty result means that nothing is stored, which differs from a stored Disabled: only the
// former lets the callers fall back to the contribution's default.
std::optional<ToolPolicy> ToolRegistry::storedPolicy(std::string_view providerId, std::string_view toolId) const {
  const auto &providers = m_config.value().providers;
  const auto provider = providers.find(std::string(providerId));
  if (provider == providers.end())
    return std::nullopt;
  const auto tool = provider->second.tools.find(std::string(toolId));
  if (tool == provider->second.tools.end() || !tool->second.policy)
    return std::nullopt;
  return fromConfig(*tool->second.policy);
}

// The switches come before the stored choice: an unknown key, tools switched off, or a disabled AI
// or contributing provider gives Disabled even where Allow is stored.
ToolPolicy ToolRegistry::effectivePolicy(std::string_view key) const {
  const Entry *entry = find(key);
  if (!entry || !toolsEnabled() || !isProviderEnabled(kAiProviderId) || !isProviderEnabled(entry->providerId))
    return ToolPolicy::Disabled;
  return storedPolicy(entry->providerId, entry->contribution.id).value_or(entry->contribution.defaultPolicy);
}

// Leaves the switches out, so it still returns the user's choice while the tool is disabled by one
// of them.
ToolPolicy ToolRegistry::policy(std::string_view providerId, std::string_view toolId) const {
  const Entry *entry = findByKey(providerId, toolId);
  if (!entry)
    return ToolPolicy::Disabled;
  return storedPolicy(providerId, toolId).value_or(entry->contribution.defaultPolicy);
}

bool ToolRegistry::setPolicy(std::string_view providerId, std::string_view toolId, ToolPolicy policy) {
  if (!findByKey(providerId, toolId))
    return false;
  config::Partial<config::ProviderConfig> change;
  // The change names this one tool and its policy and leaves the provider's enabled switch unset.
  change.tools.emplace()[std::string(toolId)] = config::ToolConfig{.policy = toConfig(policy), .preferences = {}};
  return m_config.mergeProviderConfig(providerId, change);
}

// A provider is on unless the configuration says otherwise: both a missing entry and an entry
// without the switch count as enabled.
bool ToolRegistry::isProviderEnabled(std::string_view providerId) const {
  const auto &providers = m_config.value().providers;
  const auto provider = providers.find(std::string(providerId));
  return provider == providers.end() || provider->second.enabled.value_or(true);
}

bool ToolRegistry::toolsEnabled() const {
  const std::optional<glz::generic> value = preferenceValue(m_config, "enableTools");
  // A missing preference and one that is not a boolean both leave the pointer null and count as
  // on.
  if (const bool *enabled = value ? value->get_if<bool>() : nullptr)
    return *enabled;
  return true;
}

RegisteredTool::RegisteredTool(const ToolRegistry *registry, std::string key, bool deferred,
                               std::unique_ptr<AbstractTool> tool)
    : m_registry(registry), m_key(std::move(key)), m_deferred(deferred), m_tool(std::move(tool)) {}

// The registry is tested first because the tool may outlive it. After that, both the policy and
// the wrapped tool have to agree.
bool RegisteredTool::isEnabled() const {
  return m_registry && m_registry->effectivePolicy(m_key) != ToolPolicy::Disabled && m_tool->isEnabled();
}

// Only under Allow is the wrapped tool's own answer used. Ask, Disabled and a registry that is
// gone all require approval.
bool RegisteredTool::needsApproval(const std::string &arguments) const {
  if (!m_registry || m_registry->effectivePolicy(m_key) != ToolPolicy::Allow)
    return true;
  return m_tool->needsApproval(arguments);
}

// The same gate with the tool's unattended answer behind it. Under Allow, the two can differ: the
// theme writer asks before replacing a file but returns false here.
bool RegisteredTool::needsApprovalUnattended(const std::string &arguments) const {
  if (!m_registry || m_registry->effectivePolicy(m_key) != ToolPolicy::Allow)
    return true;
  return m_tool->needsApprovalUnattended(arguments);
}

ToolTask<ToolOutput> RegisteredTool::runRaw(const std::string &arguments) {
  // Checked at the time of the call, since the policy may have changed after the tool was handed
  // out.
  if (!isEnabled())
    return finishedToolTask(
        std::unexpected(QCoreApplication::translate("RegisteredTool", "This tool is not enabled.").toStdString()));
  return m_tool->runRaw(arguments);
}

} // namespace AI
