// The configuration tools a model calls: "read_config" shows the commented default configuration
// and the user's file; "write_config" applies a JSON merge patch to the user's file, validates the
// result against the typed configuration and hands it to the manager, which writes and applies it.
//
// GUI thread only; both finish before runRaw returns.
#pragma once

#include "server/commands/ai_tool.h"

namespace config {
class Manager;
}

namespace AI {

class ReadConfigTool : public AbstractTool {
public:
  // `config` outlives the tool.
  explicit ReadConfigTool(config::Manager &config) : m_config(config) {}

  std::string name() const override { return "read_config"; }
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  std::string schema() const override;

private:
  config::Manager &m_config;
};

class WriteConfigTool : public AbstractTool {
public:
  explicit WriteConfigTool(config::Manager &config) : m_config(config) {}

  std::string name() const override { return "write_config"; }
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  // Also under the "allow" policy, a patch that touches the AI providers' entries, a tool policy
  // or an "enabled" switch asks: such a call could send a stored key to another host, start a
  // program, or let the model lift its own limits.
  bool needsApproval(const std::string &arguments) const override;
  std::optional<std::string> summary(const std::string &arguments) const override;
  std::string schema() const override;

private:
  config::Manager &m_config;
};

// The schema text of a tool without arguments.
std::string emptyToolSchema();

} // namespace AI
