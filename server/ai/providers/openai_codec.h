// Writing and reading the OpenAI-style records (openai_records.h). The model list and the
// transcription answer are decoded by http::Client (their parseResponse lives in the codec too).
#pragma once

#include "server/ai/providers/openai_records.h"

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AI::openai {

// Compact JSON, keys in the records' order. The error is the writer's error name, then a blank
// and its message when it has one.
std::expected<std::string, std::string> writeRequest(const ChatCompletionRequest &request);

struct ReadError {
  std::string brief; // the error name, then a blank and its message when it has one
  std::string detail; // with the position and an excerpt of the payload
};

// One event payload of a streamed answer; an empty payload is an error too.
std::expected<ChatCompletionChunk, ReadError> readChunk(std::string_view payload);

// A "chat.completion" document, the whole answer in one body, as some servers answer a request
// for a stream: its first choice holds a "message". None for any other text.
std::optional<ChatCompletionChunk> readWholeCompletion(std::string_view body);

// The reason an error document gives: its "error" when that is a string, else the "message" of
// an "error" object; none for any other text.
std::optional<std::string> errorDocumentReason(std::string_view json);

// The reason of an event payload that is an object with a non-null "error" member: as above,
// or the payload itself when the member holds neither; none for any other payload.
std::optional<std::string> streamedErrorReason(std::string_view payload);

// A "models" answer: the ids of its entries in order. An entry without a string "id" is left out
// and counted in `unreadable`; an answer that is no object with a "data" list is an error.
struct ModelIds {
  std::vector<std::string> ids;
  std::size_t unreadable = 0;
};
std::expected<ModelIds, std::string> readModelIds(std::string_view json);

// Whether the text is exactly one JSON value (blanks around it allowed).
bool isJsonValue(std::string_view text);

} // namespace AI::openai
