// The tool registry: the one place that knows which AI tools exist. Root providers (built-in and
// installed extensions) contribute tools; the registry gives each a system-wide key
// "<preference id>_<tool id>", drops malformed and duplicate contributions, decides per tool
// whether it may run and whether a call needs the user's approval (its policy), and hands out
// tool objects wrapped in RegisteredTool, which consult the registry anew on every call, so a
// changed setting applies also to tools made earlier.
//
// Where its data lives in the user configuration: a tool's policy under
// providers.<provider id>.tools.<tool id>.policy; a provider's switch under
// providers.<provider id>.enabled (missing counts as on); the master switch under
// providers.ai.preferences.enableTools.
//
// One instance, owned by the service registry. GUI thread only.
#pragma once

#include "server/commands/ai_tool.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RootItemManager;
namespace config {
class Manager;
}

namespace AI {

class ToolRegistry : public QObject {
  Q_OBJECT

public:
  // Keys are at most this long, so that every model API takes them as function names.
  static constexpr std::size_t kMaxKeyLength = 64;

  struct Entry {
    std::string providerId; // the contributing root provider's unique id
    std::string key; // "<preference id>_<tool id>"
    ToolContribution contribution;
  };

  // Follows the configuration (a change re-emits changed) and the root providers (a change
  // rebuilds); builds the entries once.
  ToolRegistry(config::Manager &config, RootItemManager &rootItems);

  // Collects every provider's contributions anew, in provider order, then emits changed.
  void rebuild();

  const std::vector<Entry> &entries() const { return m_entries; }
  const Entry *find(std::string_view key) const;
  const Entry *findByKey(std::string_view providerId, std::string_view toolId) const;

  // A fresh tool of the entry, wrapped; null when its factory makes none.
  std::unique_ptr<AbstractTool> instantiate(const Entry &entry) const;
  // One per entry, in entry order, skipping entries whose factory makes none.
  std::vector<std::unique_ptr<AbstractTool>> instantiateAll() const;
  // The keys whose effective policy is not Disabled, in entry order.
  std::vector<std::string> enabledToolIds() const;

  // Disabled for an unknown key, with tools switched off, with the "ai" provider switched off or
  // with the tool's own provider switched off; else the stored policy, else the default.
  ToolPolicy effectivePolicy(std::string_view key) const;
  // The user's choice as the settings show it: stored, else default; Disabled without an entry.
  // Ignores the switches.
  ToolPolicy policy(std::string_view providerId, std::string_view toolId) const;
  // Writes the policy into the user configuration; false without an entry or when writing fails.
  // The configuration change then emits changed.
  bool setPolicy(std::string_view providerId, std::string_view toolId, ToolPolicy policy);

  bool isProviderEnabled(std::string_view providerId) const;
  // The AI preference "enableTools" when it is a boolean, else true.
  bool toolsEnabled() const;

signals:
  void changed();

private:
  std::optional<ToolPolicy> storedPolicy(std::string_view providerId, std::string_view toolId) const;

  config::Manager &m_config;
  RootItemManager &m_rootItems;
  std::vector<Entry> m_entries;
};

// A contributed tool as the registry hands it out: named by its key, enabled and asking for
// approval as the registry's policy says at the time of each call. It holds the registry weakly;
// once the registry is gone it is disabled and always asks.
class RegisteredTool : public AbstractTool {
public:
  RegisteredTool(const ToolRegistry *registry, std::string key, bool deferred, std::unique_ptr<AbstractTool> tool);

  std::string name() const override { return m_key; }
  std::string description() const override { return m_tool->description(); }
  // The wrapped tool's run while enabled; else a finished "This tool is not enabled.".
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  bool isEnabled() const override;
  // "ask" always asks; "allow" leaves it to the wrapped tool.
  bool needsApproval(const std::string &arguments) const override;
  bool needsApprovalUnattended(const std::string &arguments) const override;
  bool deferred() const override { return m_deferred; }
  std::optional<std::string> summary(const std::string &arguments) const override { return m_tool->summary(arguments); }
  std::string schema() const override { return m_tool->schema(); }

  const AbstractTool &wrapped() const { return *m_tool; }

private:
  QPointer<const ToolRegistry> m_registry;
  std::string m_key;
  bool m_deferred;
  std::unique_ptr<AbstractTool> m_tool;
};

} // namespace AI
