#include "server/commands/ai_tool.h"

#include <array>

namespace AI {

std::vector<std::string> capabilityNames(std::uint32_t bits) {
  static constexpr std::array<std::string_view, 6> kNames{"completion", "vision",    "thinking",
                                                          "tools",      "embedding", "transcription"};
  std::vector<std::string> names;
  for (std::size_t bit = 0; bit < kNames.size(); ++bit)
    if (bits & (1u << bit))
      names.emplace_back(kNames[bit]);
  return names;
}

ToolTask<ToolOutput> finishedToolTask(std::expected<ToolOutput, std::string> result) {
  return {QtFuture::makeReadyValueFuture(std::move(result)), {}};
}

std::string_view toolPolicyName(ToolPolicy policy) {
  switch (policy) {
  case ToolPolicy::Disabled:
    return "disabled";
  case ToolPolicy::Ask:
    return "ask";
  case ToolPolicy::Allow:
    return "allow";
  }
  return {};
}

} // namespace AI
