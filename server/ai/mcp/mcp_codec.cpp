// The glaze code of the MCP server's records. Records with raw members name their keys so that a
// raw member keeps (or writes) its value's source text; the rest are reflected.
#include "server/ai/mcp/mcp_codec.h"

#include "common/glaze_raw_member.h"

#include <glaze/glaze.hpp>

namespace mcp = AI::mcp;

namespace {

// Messages arrive as views into received text, never null-terminated.
inline constexpr glz::opts kRead{.null_terminated = false, .error_on_unknown_keys = false};
// The defaults write compact JSON and leave out optional members without a value, so a tool hint
// that is not set does not appear at all.
inline constexpr glz::opts kWrite{};

template <class T, auto Member> inline constexpr auto rawMember = glaze_raw::optionalRaw<T, Member>;

// A text member written as the JSON it holds.
template <class T, auto Member> inline constexpr auto writeText = [](const T &self) {
  // Written without quotes or escaping, so the member must already hold valid JSON: 7 stays a
  // number and "7" with its quotes stays a string. Broken text would break the whole record around
  // it.
  return glz::raw_json_view{std::string_view{self.*Member}};
};
// The parsed value is a view into the received text, so it is copied to let the record outlive
// that text.
template <class T, auto Member> inline constexpr auto readText = [](T &self, const glz::raw_json_view &value) {
  self.*Member = std::string(value.str);
};
template <class T, auto Member> inline constexpr auto textMember = glz::custom<readText<T, Member>, writeText<T, Member>>;

} // namespace

template <> struct glz::meta<mcp::Message> {
  using T = mcp::Message;
  // Only these three keys are read; kRead lets others, such as "jsonrpc", pass without an error.
  static constexpr auto value =
      glz::object("id", rawMember<T, &T::id>, "method", &T::method, "params", rawMember<T, &T::params>);
};

template <> struct glz::meta<mcp::CallParams> {
  using T = mcp::CallParams;
  static constexpr auto value = glz::object("name", &T::name, "arguments", rawMember<T, &T::arguments>);
};

template <> struct glz::meta<mcp::CancelParams> {
  using T = mcp::CancelParams;
  // Keeps the source text, just as Message does with "id", so the two can be compared byte for
  // byte: a request sent with id 7 is not matched by a cancel for "7" in quotes.
  static constexpr auto value = glz::object("requestId", textMember<T, &T::requestId>);
};

template <> struct glz::meta<mcp::ToolDescriptor> {
  using T = mcp::ToolDescriptor;
  // The schema goes in as nested JSON. As an ordinary string member it would reach the client
  // quoted and escaped.
  static constexpr auto value = glz::object("name", &T::name, "title", &T::title, "description", &T::description,
                                            "inputSchema", textMember<T, &T::inputSchema>, "annotations",
                                            &T::annotations);
};

template <> struct glz::meta<mcp::ResultResponse> {
  using T = mcp::ResultResponse;
  // The result is encoded on its own first and then placed here as finished text, so one response
  // type serves every kind of result.
  static constexpr auto value =
      glz::object("jsonrpc", &T::jsonrpc, "id", textMember<T, &T::id>, "result", textMember<T, &T::result>);
};

template <> struct glz::meta<mcp::ErrorResponse> {
  using T = mcp::ErrorResponse;
  static constexpr auto value = glz::object("jsonrpc", &T::jsonrpc, "id", textMember<T, &T::id>, "error", &T::error);
};

namespace AI::mcp {

template <class T> std::expected<T, std::string> decode(std::string_view json) {
  T record{};
  if (json.empty())
    return std::unexpected(std::string("empty input"));
  // A failed read can leave the record partly filled, so on an error only the message is returned.
  // The input is passed to format_error so that the message can point at the place.
  const glz::error_ctx error = glz::read<kRead>(record, json);
  if (error)
    return std::unexpected(glz::format_error(error, json));
  return record;
}

template <class T> std::expected<std::string, std::string> encode(const T &record) {
  std::string out;
  // Only a starting size that saves the first few reallocations; longer output still grows.
  out.reserve(512);
  const glz::error_ctx error = glz::write<kWrite>(record, out);
  if (error)
    return std::unexpected(glz::format_error(error, out));
  return out;
}

bool isJsonObject(std::string_view json) {
  // The first character that is not white space settles the kind, and validation settles the rest:
  // [1] is refused by the first test, {"a": by the second. validate_json returns an error that
  // reads as true, hence the negation.
  const std::size_t first = json.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || json[first] != '{')
    return false;
  return !glz::validate_json(json);
}

// The template bodies are visible only here, so a record type can be decoded or encoded elsewhere
// only if it is listed below. A new record needs its line, or the program does not link.
template std::expected<Message, std::string> decode<Message>(std::string_view);
template std::expected<InitializeParams, std::string> decode<InitializeParams>(std::string_view);
template std::expected<CallParams, std::string> decode<CallParams>(std::string_view);
template std::expected<CancelParams, std::string> decode<CancelParams>(std::string_view);

template std::expected<std::string, std::string> encode<InitializeResult>(const InitializeResult &);
template std::expected<std::string, std::string> encode<ToolList>(const ToolList &);
template std::expected<std::string, std::string> encode<CallResult>(const CallResult &);
template std::expected<std::string, std::string> encode<ResultResponse>(const ResultResponse &);
template std::expected<std::string, std::string> encode<ErrorResponse>(const ErrorResponse &);

} // namespace AI::mcp
