/*
 * Sets up an OpenAI-style provider with an API URL compiled in through build_info, and works out
 * capability bits from substrings of a model id alone. The word tables are matched
 * case-sensitively, anywhere in the id.
 */
#include "server/ai/providers/groq_provider.h"

#include "build_info.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace AI {

namespace {

// Speech, safety and embedding models.
constexpr std::array<std::string_view, 3> kGroqNotOffered{"tts", "guard", "embedding"};
constexpr std::array<std::string_view, 2> kGroqWithVision{"vision", "llama-4"};
constexpr std::array<std::string_view, 4> kGroqThinkingFamilies{"gpt-oss", "qwen3", "deepseek-r1", "qwq"};

} // namespace

GroqProvider::GroqProvider(std::string id, std::string_view type, QObject *parent)
    : OpenAICompatibleProvider(std::move(id), type, QString::fromUtf8(build_info::groqApiUrl), parent) {}

GroqProvider::~GroqProvider() = default;

std::uint32_t GroqProvider::modelCapabilities(std::string_view id) const {
  const auto containsAny = [id](std::span<const std::string_view> words) {
    return std::ranges::any_of(words, [id](std::string_view word) { return id.contains(word); });
  };
  // The first match returns, so the order decides: "llama-4-guard" gives 0 here, though "llama-4"
  // would earn it vision further down.
  if (id.contains("whisper"))
    return kTranscription;
  if (containsAny(kGroqNotOffered))
    return 0;
  if (id.contains("compound"))
    return kCompletion;
  std::uint32_t bits = containsAny(kGroqWithVision) ? kCompletion | kVision | kTools : kCompletion | kTools;
  // Thinking is added to the other bits: "qwen3-32b" gives kCompletion | kTools | kThinking.
  if (containsAny(kGroqThinkingFamilies))
    bits |= kThinking;
  return bits;
}

} // namespace AI
