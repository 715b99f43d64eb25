/*
 * Lets a model pick deferred tools by name and answers with those it may now call. description()
 * and runRaw() both ask the agent afresh for its available tools and look only at the deferred
 * ones, so a name from the list is accepted while the agent's answer stays the same. runRaw()
 * changes nothing in the agent; it sorts the requested names and words the reply.
 */
#include "server/ai/load_tools_tool.h"

#include "server/ai/agent.h"
#include "server/ai/ai_json.h"
#include "server/core/text_utils.h"

#include <algorithm>
#include <format>

namespace AI {

namespace {

std::string joined(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &name : names) {
    if (!text.empty())
      text += ", ";
    text += name;
  }
  return text;
}

} // namespace

std::string LoadToolsTool::shortDescription(std::string_view description) {
  // "Reads a file. Then more." has its first ". " at 12, so 13 bytes stay: "Reads a file." A text
  // whose only period is its last character has no such match and goes on whole to the byte cut.
  if (description.size() > 1)
    if (const std::size_t sentenceEnd = description.find(". "); sentenceEnd != std::string_view::npos)
      description = description.substr(0, sentenceEnd + 1);
  return std::string(core::utf8Prefix(description, kShortDescriptionBytes));
}

std::string LoadToolsTool::description() const {
  std::string text(kIntroduction);
  for (const AbstractTool *tool : m_agent.availableTools())
    if (tool->deferred())
      text += std::format("\n- {}: {}", tool->name(), shortDescription(tool->description()));
  return text;
}

ToolTask<ToolOutput> LoadToolsTool::runRaw(const std::string &arguments) {
  const std::expected<std::vector<std::string>, std::string> names = readToolNames(arguments);
  if (!names)
    return finishedToolTask(std::unexpected(names.error()));

  const std::vector<AbstractTool *> available = m_agent.availableTools();
  std::vector<std::string> loaded;
  std::vector<std::string> unknown;
  for (const std::string &name : *names) {
    const bool deferred = std::ranges::any_of(
        available, [&name](const AbstractTool *tool) { return tool->deferred() && tool->name() == name; });
    (deferred ? loaded : unknown).push_back(name);
  }
  // One loadable name is enough for success; the others are then named in the same reply. A tool
  // that is available but not deferred counts as unknown here.
  if (loaded.empty())
    return finishedToolTask(std::unexpected(std::format(
        "Unknown tools: {}. Only the tools listed in the load_tools description can be loaded.", joined(unknown))));

  ToolOutput output;
  output.content = std::format("Loaded {}. You can call them now.", joined(loaded));
  if (!unknown.empty())
    output.content += std::format(" These tools do not exist and were not loaded: {}.", joined(unknown));
  return finishedToolTask(std::move(output));
}

// The names are shown as requested, without a check against the agent's tools.
std::optional<std::string> LoadToolsTool::summary(const std::string &arguments) const {
  const std::expected<std::vector<std::string>, std::string> names = readToolNames(arguments);
  if (!names)
    return std::nullopt;
  return joined(*names);
}

std::string LoadToolsTool::schema() const {
  return R"({"type":"object","properties":{"names":{"type":"array","items":{"type":"string"},"minItems":1,)"
         R"("description":"Names of the tools to load."}},"required":["names"],"additionalProperties":false})";
}

} // namespace AI
