// The JSON records the OpenAI-style providers exchange with their servers: the chat request they
// write, the chunks of a streamed answer (or its one whole body), the model list and the
// transcription answer they read.
// Plain values; member names are the JSON keys. The JSON code is in openai_codec.cpp.
//
// Writing leaves out an optional member that holds nothing (never null) and writes every other
// member, with its default when nothing was set. Reading skips keys a record does not declare,
// keeps defaults for missing keys, reads null into an optional as absent, and rejects the whole
// document on a value of the wrong JSON type or an integer outside 32 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace AI::openai {

struct ImageUrl {
  std::string url{}; // a data URL
  bool operator==(const ImageUrl &) const = default;
};

// "type" is "text" or "image_url" when written; any type is read, with its "text" only.
struct ContentPart {
  std::string type{};
  std::optional<std::string> text{};
  std::optional<ImageUrl> image_url{}; // never read
  bool operator==(const ContentPart &) const = default;
};

using Content = std::variant<std::string, std::vector<ContentPart>>;

struct FunctionCall {
  std::string name{};
  std::string arguments{}; // JSON text, written as one string
};

struct ToolCall {
  std::string id{};
  std::string type = "function";
  FunctionCall function{};
};

struct Message {
  std::string role{}; // "system", "user", "assistant" or "tool"
  std::optional<Content> content{};
  std::optional<std::vector<ToolCall>> tool_calls{};
  std::optional<std::string> tool_call_id{};
};

struct FunctionDefinition {
  std::string name{};
  std::string description{};
  std::string parameters{}; // a JSON schema, inserted as JSON (it must be one JSON value)
};

struct Tool {
  std::string type = "function";
  FunctionDefinition function{};
};

struct StreamOptions {
  bool include_usage = false;
};

struct ChatCompletionRequest {
  std::string model{};
  std::vector<Message> messages{};
  std::optional<std::vector<Tool>> tools{};
  std::optional<std::string> reasoning_effort{};
  std::optional<std::int32_t> max_tokens{};
  std::optional<std::int32_t> max_completion_tokens{};
  std::optional<StreamOptions> stream_options{};
  bool stream = false;
};

struct ReasoningDetail {
  std::string type{};
};

struct FunctionCallDelta {
  std::optional<std::string> name{};
  std::optional<std::string> arguments{};
};

// One fragment of a tool call; fragments of one call share its index. Some servers send whole
// calls without one (ChatCompletionStream tells them apart by their ids).
struct ToolCallDelta {
  std::optional<std::int32_t> index{};
  std::optional<std::string> id{};
  FunctionCallDelta function{};
};

struct Delta {
  std::optional<std::string> role{};
  std::optional<Content> content{};
  std::optional<std::string> reasoning{};
  std::optional<std::string> reasoning_content{};
  std::optional<std::vector<ReasoningDetail>> reasoning_details{};
  std::optional<std::vector<ToolCallDelta>> tool_calls{};
  // The model's own words when it declines: said to the person as its answer.
  std::optional<std::string> refusal{};
};

struct Choice {
  std::int32_t index = 0;
  Delta delta{};
  // The whole message of an answer that came in one body, not as chunks: read as a delta.
  std::optional<Delta> message{};
  std::optional<std::string> finish_reason{};
};

struct PromptTokensDetails {
  std::optional<std::int32_t> cached_tokens{};
};

struct Usage {
  std::optional<std::int32_t> prompt_tokens{};
  std::optional<std::int32_t> completion_tokens{};
  std::optional<PromptTokensDetails> prompt_tokens_details{};
};

struct ChatCompletionChunk {
  std::vector<Choice> choices{};
  std::optional<Usage> usage{};
};

struct ListedModel {
  std::string id{};
};

struct ModelListResponse {
  std::vector<ListedModel> data{};
};

struct TranscriptionResponse {
  std::string text{};
  std::optional<std::string> language{};
};

} // namespace AI::openai
