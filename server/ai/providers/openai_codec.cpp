// The glaze code of the OpenAI-style records, kept in this one file since it is costly to
// compile. Keys are listed in the order they are written.
#include "server/ai/providers/openai_codec.h"

#include "server/net/http_json.h"

#include <glaze/glaze.hpp>

namespace openai = AI::openai;

// A record of its own because the API nests the address: "image_url":{"url":…}.
template <> struct glz::meta<openai::ImageUrl> {
  using T = openai::ImageUrl;
  static constexpr auto value = glz::object("url", &T::url);
};

// "image_url" is written in requests and skipped in answers, whatever it holds there.
template <> struct glz::meta<openai::ContentPart> {
  using T = openai::ContentPart;
  // glz::custom takes the reader first and the writer second: glz::skip passes over the value on
  // reading, and the member pointer writes it.
  static constexpr auto value =
      glz::object("type", &T::type, "text", &T::text, "image_url", glz::custom<glz::skip{}, &T::image_url>);
};

// In this API the arguments travel as a string that itself contains JSON, so they need a second
// parse before use.
template <> struct glz::meta<openai::FunctionCall> {
  using T = openai::FunctionCall;
  static constexpr auto value = glz::object("name", &T::name, "arguments", &T::arguments);
};

template <> struct glz::meta<openai::ToolCall> {
  using T = openai::ToolCall;
  static constexpr auto value = glz::object("id", &T::id, "type", &T::type, "function", &T::function);
};

template <> struct glz::meta<openai::Message> {
  using T = openai::Message;
  static constexpr auto value = glz::object("role", &T::role, "content", &T::content, "tool_calls", &T::tool_calls,
                                            "tool_call_id", &T::tool_call_id);
};

// The schema goes in as JSON, not as a string.
template <> struct glz::meta<openai::FunctionDefinition> {
  using T = openai::FunctionDefinition;
  // glz::unquoted copies the text as it stands: {"type":"object"} arrives as an object. The text
  // must therefore be valid JSON already, or the whole request body is broken.
  static constexpr auto value =
      glz::object("name", &T::name, "description", &T::description, "parameters", glz::unquoted<&T::parameters>);
};

template <> struct glz::meta<openai::Tool> {
  using T = openai::Tool;
  static constexpr auto value = glz::object("type", &T::type, "function", &T::function);
};

template <> struct glz::meta<openai::StreamOptions> {
  using T = openai::StreamOptions;
  static constexpr auto value = glz::object("include_usage", &T::include_usage);
};

template <> struct glz::meta<openai::ChatCompletionRequest> {
  using T = openai::ChatCompletionRequest;
  // "max_tokens" and "max_completion_tokens" are separate keys, so whoever fills the request
  // decides which of them the server sees.
  static constexpr auto value =
      glz::object("model", &T::model, "messages", &T::messages, "tools", &T::tools, "reasoning_effort",
                  &T::reasoning_effort, "max_tokens", &T::max_tokens, "max_completion_tokens", &T::max_completion_tokens,
                  "stream_options", &T::stream_options, "stream", &T::stream);
};

template <> struct glz::meta<openai::ReasoningDetail> {
  using T = openai::ReasoningDetail;
  static constexpr auto value = glz::object("type", &T::type);
};

template <> struct glz::meta<openai::FunctionCallDelta> {
  using T = openai::FunctionCallDelta;
  static constexpr auto value = glz::object("name", &T::name, "arguments", &T::arguments);
};

// A streamed tool call arrives in pieces; "index" tells which call a piece belongs to.
template <> struct glz::meta<openai::ToolCallDelta> {
  using T = openai::ToolCallDelta;
  static constexpr auto value = glz::object("index", &T::index, "id", &T::id, "function", &T::function);
};

template <> struct glz::meta<openai::Delta> {
  using T = openai::Delta;
  // "reasoning" and "reasoning_content" are read into members of their own, so code that wants the
  // thinking text has to look at both.
  static constexpr auto value =
      glz::object("role", &T::role, "content", &T::content, "reasoning", &T::reasoning, "reasoning_content",
                  &T::reasoning_content, "reasoning_details", &T::reasoning_details, "tool_calls", &T::tool_calls,
                  "refusal", &T::refusal);
};

template <> struct glz::meta<openai::Choice> {
  using T = openai::Choice;
  // A streamed chunk carries "delta", a whole answer "message". One record serves both, and
  // readWholeCompletion tells them apart by "message".
  static constexpr auto value =
      glz::object("index", &T::index, "delta", &T::delta, "message", &T::message, "finish_reason", &T::finish_reason);
};

template <> struct glz::meta<openai::PromptTokensDetails> {
  using T = openai::PromptTokensDetails;
  static constexpr auto value = glz::object("cached_tokens", &T::cached_tokens);
};

template <> struct glz::meta<openai::Usage> {
  using T = openai::Usage;
  // The cached count lies one level deeper, as in "prompt_tokens_details":{"cached_tokens":12}.
  static constexpr auto value = glz::object("prompt_tokens", &T::prompt_tokens, "completion_tokens",
                                            &T::completion_tokens, "prompt_tokens_details", &T::prompt_tokens_details);
};

template <> struct glz::meta<openai::ChatCompletionChunk> {
  using T = openai::ChatCompletionChunk;
  static constexpr auto value = glz::object("choices", &T::choices, "usage", &T::usage);
};

template <> struct glz::meta<openai::ListedModel> {
  using T = openai::ListedModel;
  static constexpr auto value = glz::object("id", &T::id);
};

// Read through this record, one entry of the wrong type fails the whole list; readModelIds below
// walks the entries itself and loses only the bad ones.
template <> struct glz::meta<openai::ModelListResponse> {
  using T = openai::ModelListResponse;
  static constexpr auto value = glz::object("data", &T::data);
};

template <> struct glz::meta<openai::TranscriptionResponse> {
  using T = openai::TranscriptionResponse;
  static constexpr auto value = glz::object("text", &T::text, "language", &T::language);
};

// Only these two answers go through the generic http parser; chunks, errors and model ids are read
// by the functions below.
template http::Result<openai::ModelListResponse> http::parseResponse<openai::ModelListResponse>(const QByteArray &);
template http::Result<openai::TranscriptionResponse>
http::parseResponse<openai::TranscriptionResponse>(const QByteArray &);

namespace AI::openai {

namespace {

// The reason of an "error" member: its text, or the text "message" of its object.
std::optional<std::string> reasonOf(const glz::generic &error) {
  // Both common shapes are understood: "error":"busy" and "error":{"message":"busy"} each give
  // busy. Anything else, such as {"code":500}, gives nothing, and the caller decides what that
  // means.
  if (error.is_string())
    return error.get_string();
  if (error.is_object()) {
    const auto &object = error.get_object();
    // The type is tested before get_string, which does not convert other types.
    if (const auto message = object.find("message"); message != object.end() && message->second.is_string())
      return message->second.get_string();
  }
  return std::nullopt;
}

// The non-null "error" member of a JSON object text.
std::optional<glz::generic> errorMember(std::string_view json) {
  glz::generic document;
  // Text that is not JSON, or is JSON but no object, counts as having no error member; it is not
  // reported as a failure here.
  if (glz::read_json(document, json) || !document.is_object())
    return std::nullopt;
  auto &object = document.get_object();
  const auto error = object.find("error");
  // Some answers carry "error":null on success, so null is treated like a missing key.
  if (error == object.end() || error->second.is_null())
    return std::nullopt;
  // The document is local and about to go away, so the member is moved out and not copied.
  return std::move(error->second);
}

} // namespace

std::expected<std::string, std::string> writeRequest(const ChatCompletionRequest &request) {
  std::string json;
  // An error_ctx converts to true on failure, so the branch is the failing case; the partly
  // written text is then dropped.
  if (const glz::error_ctx error = glz::write_json(request, json))
    return std::unexpected(glz::format_error(error));
  return json;
}

std::expected<ChatCompletionChunk, ReadError> readChunk(std::string_view payload) {
  ChatCompletionChunk chunk;
  // Glaze rejects undeclared keys by default. The chunk record declares only "choices" and
  // "usage", so without this option an ordinary chunk with an "id" would fail.
  constexpr glz::opts options{.error_on_unknown_keys = false};
  // The second text is formatted with the payload and can quote a part of it; the first is made
  // without it.
  if (const glz::error_ctx error = glz::read<options>(chunk, payload))
    return std::unexpected(ReadError{glz::format_error(error), glz::format_error(error, payload)});
  return chunk;
}

std::optional<ChatCompletionChunk> readWholeCompletion(std::string_view body) {
  std::expected<ChatCompletionChunk, ReadError> completion = readChunk(body);
  // readChunk also accepts an object without any declared key, such as {}, so success alone proves
  // little. The first choice must hold a "message"; a streamed chunk with only a "delta" gives
  // nothing.
  if (!completion || completion->choices.empty() || !completion->choices.front().message)
    return std::nullopt;
  return std::move(*completion);
}

// Returns nothing both when there is no error and when the error has no readable text, so an empty
// result does not prove success.
std::optional<std::string> errorDocumentReason(std::string_view json) {
  const std::optional<glz::generic> error = errorMember(json);
  return error ? reasonOf(*error) : std::nullopt;
}

std::optional<std::string> streamedErrorReason(std::string_view payload) {
  // Most payloads are chunks: only one that names the member is read a second time.
  if (payload.find("\"error\"") == std::string_view::npos)
    return std::nullopt;
  // The text search can also hit a value, as in "finish_reason":"error". errorMember looks only at
  // the top-level key, so such a chunk is not taken for an error.
  const std::optional<glz::generic> error = errorMember(payload);
  if (!error)
    return std::nullopt;
  if (std::optional<std::string> reason = reasonOf(*error))
    return reason;
  // An error without readable text, such as {"error":{"code":500}}, must still be noticed, so the
  // raw payload stands in as the reason.
  return std::string(payload);
}

// Faults are handled on two levels: a document without a "data" list is an error, while a bad
// entry is only counted. [{"id":"a"},{"id":""},7] as "data" gives the id "a" and unreadable 2.
std::expected<ModelIds, std::string> readModelIds(std::string_view json) {
  glz::generic document;
  if (const glz::error_ctx error = glz::read_json(document, json))
    return std::unexpected(glz::format_error(error, json));
  if (!document.is_object())
    return std::unexpected(std::string("the model list is not a JSON object"));
  const auto &object = document.get_object();
  const auto data = object.find("data");
  if (data == object.end() || !data->second.is_array())
    return std::unexpected(std::string("the model list has no \"data\" list"));
  ModelIds result;
  for (const glz::generic &entry : data->second.get_array()) {
    const auto *fields = entry.is_object() ? &entry.get_object() : nullptr;
    // For an entry that is no object this is just an empty iterator of the right type. It must not
    // be compared or read, which is why the next test checks fields first.
    const auto id = fields ? fields->find("id") : decltype(fields->find("id")){};
    if (!fields || id == fields->end() || !id->second.is_string() || id->second.get_string().empty()) {
      ++result.unreadable;
      continue;
    }
    result.ids.push_back(id->second.get_string());
  }
  return result;
}

// validate_json returns an error, hence the negation. Any kind of JSON value passes, so 3 is
// accepted as well as {}; a caller that needs an object must check that itself.
bool isJsonValue(std::string_view text) { return !glz::validate_json(text); }

} // namespace AI::openai
