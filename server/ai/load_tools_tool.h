// "load_tools": how a model asks for deferred tools. Deferred tools are not sent to the model until
// it loads them; this tool's description lists them with a short description each, and a
// successful call names those the agent offers in full from the next step on. It keeps long tool
// lists out of every request.
//
// Each agent owns one. It keeps no state of its own: what has been loaded is read back from the
// agent's tool call records, so it lasts for the rest of the conversation.
#pragma once

#include "server/commands/ai_tool.h"

#include <string>
#include <string_view>

namespace AI {

class Agent;

class LoadToolsTool : public AbstractTool {
public:
  static constexpr std::string_view kName = "load_tools";
  static constexpr std::string_view kIntroduction =
      "Load tools so that you can call them. The tools listed below are not available until they are loaded. "
      "Loaded tools stay available for the rest of the conversation. Load every tool you need in a single call."
      "\n\nTools that can be loaded:";
  // A listed description is cut to this many bytes.
  static constexpr std::size_t kShortDescriptionBytes = 160;

  explicit LoadToolsTool(const Agent &agent) : m_agent(agent) {}

  std::string name() const override { return std::string(kName); }
  // The introduction, then "\n- name: short description" per deferred available tool.
  std::string description() const override;
  ToolTask<ToolOutput> runRaw(const std::string &arguments) override;
  // The requested names joined with ", "; none when the arguments do not parse.
  std::optional<std::string> summary(const std::string &arguments) const override;
  std::string schema() const override;

  // The description up to its first ". " (period kept), then at most 160 bytes on a character
  // boundary.
  static std::string shortDescription(std::string_view description);

private:
  const Agent &m_agent;
};

} // namespace AI
