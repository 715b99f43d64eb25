/*
 * Adapts the generic provider to OpenAI's own service by sorting models by their ids and reshaping
 * requests. While the base class fetches the list, modelCapabilities() maps each id to capability
 * bits, and those bits later decide whether makeChatRequest() asks for a reasoning effort. Both
 * request methods build on the base class: the chat request is amended after it is made, and
 * transcription fields fall back to the generic ones unless the model id calls for others.
 */
#include "server/ai/providers/openai_provider.h"

#include "server/net/form_data.h"

#include "build_info.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace AI {

namespace {

bool allDigits(std::string_view text) {
  // The empty check is needed because all_of is true for an empty range.
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// "…-2024-08-06" or "…-0613": a pinned snapshot of a model that is listed undated as well.
bool isDatedSnapshot(std::string_view id) {
  if (id.size() > 11) {
    // The last 11 characters must read "-YYYY-MM-DD": "gpt-4o-2024-08-06" passes. Only digits and
    // hyphens are checked, not whether the date exists.
    const std::string_view date = id.substr(id.size() - 11);
    if (date[0] == '-' && allDigits(date.substr(1, 4)) && date[5] == '-' && allDigits(date.substr(6, 2)) &&
        date[8] == '-' && allDigits(date.substr(9, 2)))
      return true;
  }
  const std::size_t hyphen = id.rfind('-');
  // Exactly four digits must follow the last hyphen: "gpt-4-0613" matches, "gpt-4-1106-preview"
  // doesn't, as "preview" comes last.
  return hyphen != std::string_view::npos && id.size() - hyphen - 1 == 4 && allDigits(id.substr(hyphen + 1));
}

// Speech, image, safety, agent and legacy completion models: none answers a chat.
constexpr std::array<std::string_view, 13> kOpenAiNotOffered{
    "tts",          "dall-e", "gpt-image", "moderation", "realtime", "audio",   "search-preview",
    "computer-use", "codex",  "davinci",   "babbage",    "sora",     "instruct"};
constexpr std::array<std::string_view, 4> kOpenAiThinkingFamilies{"o1", "o3", "o4", "gpt-5"};
constexpr std::array<std::string_view, 3> kOpenAiWithoutVision{"gpt-3.5", "o1-mini", "o3-mini"};

// A keyword must stay one plain line: the service reads them as a list.
bool isPlainKeyword(std::string_view term) { return term.find_first_of("<>\r\n") == std::string_view::npos; }

} // namespace

OpenAIProvider::OpenAIProvider(std::string id, std::string_view type, QObject *parent)
    : OpenAICompatibleProvider(std::move(id), type, QString::fromUtf8(build_info::openaiApiUrl), parent) {}

OpenAIProvider::~OpenAIProvider() = default;

// The order of the tests matters, as the first match decides. Snapshots go first, so a dated
// transcription model is left out too, and transcription is tested before the unwanted words, one
// of which an id could also contain. An unknown id counts as a chat model with tools and vision.
// For example, "o3-mini" starts with "o3" and gets thinking, but is also listed as lacking vision.
std::uint32_t OpenAIProvider::modelCapabilities(std::string_view id) const {
  const auto containsAny = [id](std::span<const std::string_view> words) {
    return std::ranges::any_of(words, [id](std::string_view word) { return id.contains(word); });
  };
  const auto startsWithAny = [id](std::span<const std::string_view> prefixes) {
    return std::ranges::any_of(prefixes, [id](std::string_view prefix) { return id.starts_with(prefix); });
  };
  if (isDatedSnapshot(id) || id.contains("live"))
    return 0;
  if (id.starts_with("whisper") || id.contains("transcribe"))
    return kTranscription;
  if (id.starts_with("text-embedding"))
    return kEmbedding;
  if (containsAny(kOpenAiNotOffered))
    return 0;
  std::uint32_t bits = startsWithAny(kOpenAiThinkingFamilies) ? kCompletion | kThinking | kTools : kCompletion | kTools;
  if (!startsWithAny(kOpenAiWithoutVision))
    bits |= kVision;
  return bits;
}

void OpenAIProvider::addTranscriptionFields(http::FormData &form, const std::string &modelId,
                                            const TranscriptionOptions &options) const {
  const auto text = [](std::string_view value) { return QByteArray(value.data(), qsizetype(value.size())); };
  // Tested first, so an id that also starts with "gpt-transcribe" ends here. The vocabulary is not
  // sent for these models.
  if (modelId.contains("diarize")) {
    if (options.language)
      form.addField(QStringLiteral("language"), text(*options.language));
    return;
  }
  if (modelId.starts_with("gpt-transcribe")) {
    if (options.language)
      form.addField(QStringLiteral("languages[]"), text(*options.language));
    // The limit applies before the filter: of 120 terms the newest 100 are looked at, and if 3 of
    // them aren't plain, 97 are sent without older ones filling in.
    for (const std::string_view term : newestTerms(options.vocabulary))
      if (isPlainKeyword(term))
        form.addField(QStringLiteral("keywords[]"), text(term));
    return;
  }
  OpenAICompatibleProvider::addTranscriptionFields(form, modelId, options);
}

std::string_view OpenAIProvider::reasoningEffort(std::int32_t level) {
  switch (level) {
  case 0:
  case 1:
    return "low";
  case 2:
    return "medium";
  case 3:
    return "high";
  // A level outside 0 to 3 is treated like 2.
  default:
    return "medium";
  }
}

openai::ChatCompletionRequest OpenAIProvider::makeChatRequest(const std::string &modelId, const Model &model,
                                                              const ChatCompletionPayload &payload) const {
  openai::ChatCompletionRequest request = OpenAICompatibleProvider::makeChatRequest(modelId, model, payload);
  // Moves the limit to the other member and leaves max_tokens unset, so the two are never sent
  // together; without a limit both stay unset.
  request.max_completion_tokens = std::exchange(request.max_tokens, std::nullopt);
  request.stream_options = openai::StreamOptions{.include_usage = true};
  // A model that isn't cached arrives without this bit, so no effort is sent for it, whatever its
  // id.
  if (model.capabilities & kThinking)
    request.reasoning_effort = std::string(reasoningEffort(payload.thinking));
  return request;
}

} // namespace AI
