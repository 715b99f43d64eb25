// The glaze code of the agent protocol's records. Records without raw members are reflected; the
// others name their keys so that a raw member can keep its value's source text.
#include "server/ai/acp/acp_codec.h"

#include "common/glaze_raw_member.h"

#include <glaze/glaze.hpp>

namespace acp = AI::acp;

namespace {

// Input lines are views into received bytes, never null-terminated.
inline constexpr glz::opts kRead{.null_terminated = false, .error_on_unknown_keys = false};
// Default glaze options leave out unset optional members, so encode() never writes them as null.
inline constexpr glz::opts kWrite{};

// Used where a value's shape varies or its exact text matters. A message id 7 is kept as 7 and an
// id "a" keeps its quotes, so a reply can repeat it exactly as it came.
template <class T, auto Member> inline constexpr auto rawMember = glaze_raw::optionalRaw<T, Member>;

} // namespace

// One record reads every kind of line. Which members are set tells them apart: method with id is a
// request, method alone a notification, id alone a reply.
template <> struct glz::meta<acp::Message> {
  using T = acp::Message;
  static constexpr auto value =
      glz::object("id", rawMember<T, &T::id>, "method", &T::method, "params", rawMember<T, &T::params>, "result",
                  rawMember<T, &T::result>, "error", &T::error);
};

// Only the presence of "close" counts, so its value is kept raw and never decoded further by the
// provider.
template <> struct glz::meta<acp::SessionCapabilities> {
  using T = acp::SessionCapabilities;
  static constexpr auto value = glz::object("close", rawMember<T, &T::close>);
};

// The option list stays raw so that a list of an unexpected shape fails later, in its own decode,
// and the session id next to it is still read.
template <> struct glz::meta<acp::NewSessionResponse> {
  using T = acp::NewSessionResponse;
  static constexpr auto value = glz::object("sessionId", &T::sessionId, "configOptions", rawMember<T, &T::configOptions>);
};

template <> struct glz::meta<acp::SetConfigOptionResponse> {
  using T = acp::SetConfigOptionResponse;
  static constexpr auto value = glz::object("configOptions", rawMember<T, &T::configOptions>);
};

// One record for all update kinds. "content" must be raw because its shape depends on the kind: a
// single content block for message text, a list of ToolCallContent for tool calls.
template <> struct glz::meta<acp::SessionUpdate> {
  using T = acp::SessionUpdate;
  static constexpr auto value = glz::object(
      "sessionUpdate", &T::sessionUpdate, "configOptions", rawMember<T, &T::configOptions>, "content", rawMember<T, &T::content>,
      "toolCallId", &T::toolCallId, "title", &T::title, "kind", &T::kind, "status", &T::status, "rawInput",
      rawMember<T, &T::rawInput>, "rawOutput", rawMember<T, &T::rawOutput>, "_meta", rawMember<T, &T::_meta>);
};

// currentValue is raw because an option that is no select may hold something other than a string;
// the provider decodes it as a string and treats a failure as no value.
template <> struct glz::meta<acp::ConfigOption> {
  using T = acp::ConfigOption;
  static constexpr auto value = glz::object("id", &T::id, "category", &T::category, "type", &T::type,
                                            "currentValue", rawMember<T, &T::currentValue>, "options", &T::options);
};

namespace AI::acp {

// The record leaves this function only after a complete read; one that was half filled when an
// error struck is dropped here.
template <class T> std::expected<T, std::string> decode(std::string_view json) {
  T record{};
  if (json.empty())
    return std::unexpected(std::string("empty input"));
  const glz::error_ctx error = glz::read<kRead>(record, json);
  if (error)
    return std::unexpected(glz::format_error(error, json));
  return record;
}

template <class T> std::expected<std::string, std::string> encode(const T &record) {
  std::string out;
  const glz::error_ctx error = glz::write<kWrite>(record, out);
  if (error)
    return std::unexpected(glz::format_error(error, out));
  return out;
}

// The "{}" fallback keeps the result valid JSON, so callers can place it in a request's params
// without a check.
std::string encodeOrEmpty(const SessionIdRequest &record) { return encode(record).value_or(std::string("{}")); }
std::string encodeOrEmpty(const SetConfigOptionRequest &record) { return encode(record).value_or(std::string("{}")); }

namespace {

// Gives back a pointer into `options`, so the caller's vector must outlive it. An option without a
// type counts as a select; one with the type "boolean" is passed over and the search goes on.
const ConfigOption *findSelectOption(const std::vector<ConfigOption> &options, std::string_view category) {
  for (const ConfigOption &option : options) {
    if (!option.category || *option.category != category)
      continue;
    if (option.type.value_or(std::string("select")) != "select")
      continue;
    // A result therefore has `options` set, which rebuildModels() and reasoningOf() rely on when
    // they dereference it without a test.
    if (option.options)
      return &option;
  }
  return nullptr;
}

} // namespace

const ConfigOption *findModelOption(const std::vector<ConfigOption> &options) {
  return findSelectOption(options, "model");
}

const ConfigOption *findThoughtLevelOption(const std::vector<ConfigOption> &options) {
  return findSelectOption(options, "thought_level");
}

// The template bodies exist only in this file, so each record type read elsewhere needs an
// instantiation here; a type that is not listed fails at link time.
template std::expected<Message, std::string> decode<Message>(std::string_view);
template std::expected<InitializeResponse, std::string> decode<InitializeResponse>(std::string_view);
template std::expected<NewSessionResponse, std::string> decode<NewSessionResponse>(std::string_view);
template std::expected<SetConfigOptionResponse, std::string> decode<SetConfigOptionResponse>(std::string_view);
template std::expected<PromptResponse, std::string> decode<PromptResponse>(std::string_view);
template std::expected<SessionNotification, std::string> decode<SessionNotification>(std::string_view);
template std::expected<RequestPermissionRequest, std::string> decode<RequestPermissionRequest>(std::string_view);
template std::expected<ContentBlock, std::string> decode<ContentBlock>(std::string_view);
template std::expected<ToolCallMeta, std::string> decode<ToolCallMeta>(std::string_view);
template std::expected<std::vector<ToolCallContent>, std::string> decode<std::vector<ToolCallContent>>(std::string_view);
template std::expected<std::vector<ConfigOption>, std::string> decode<std::vector<ConfigOption>>(std::string_view);
template std::expected<std::string, std::string> decode<std::string>(std::string_view);

// The same holds for encode(): a new request record needs its line here before other files can
// write it.
template std::expected<std::string, std::string> encode<NewSessionRequest>(const NewSessionRequest &);
template std::expected<std::string, std::string> encode<PromptRequest>(const PromptRequest &);
template std::expected<std::string, std::string> encode<std::string>(const std::string &);
template std::expected<std::string, std::string> encode<SessionIdRequest>(const SessionIdRequest &);
template std::expected<std::string, std::string> encode<SetConfigOptionRequest>(const SetConfigOptionRequest &);

} // namespace AI::acp
