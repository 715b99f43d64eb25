// The envelopes' codec, the error text and the indented command list.
#include "common/ipc_codec_glaze.h"

#include <charconv>

namespace ipc_gen::detail {

// The id of a received message, read whole before it is stored: a value that is not an integer
// of 32 bits ("3", 1.5, 2147483648) is "parse_number_failure" and leaves the id unset, where a
// plain number member would keep the digits read up to the fault. Whoever answers an unreadable
// message must be able to trust an id that was read.
inline constexpr auto readMessageId = [](RpcMessage &self, const glz::raw_json_view &value, glz::context &ctx) {
  const std::string_view text = value.str;
  if (text == "null") {
    self.id.reset();
    return;
  }
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  std::int32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || digits.empty() ||
      (digits.size() > 1 && digits.front() == '0')) {
    ctx.error = glz::error_code::parse_number_failure;
    return;
  }
  self.id = id;
};
inline constexpr auto writeMessageId = [](const RpcMessage &self) { return self.id; };

// The error object of JSON-RPC 2.0; "data" and other keys are skipped.
struct ErrorObject {
  std::int32_t code = 0;
  std::string message{};
};

// An error is a string (the message alone) or an error object; anything else is "expected_quote".
inline constexpr auto readError = [](RpcMessage &self, const glz::raw_json_view &value, glz::context &ctx) {
  const std::string_view text = value.str;
  self.error.reset();
  self.errorCode.reset();
  if (text == "null")
    return;
  if (text.starts_with('{')) {
    ErrorObject object;
    if (glz::read<kLenient>(object, text)) {
      ctx.error = glz::error_code::expected_quote;
      return;
    }
    self.error = std::move(object.message);
    self.errorCode = object.code;
    return;
  }
  std::string message;
  if (!text.starts_with('"') || glz::read<kLenient>(message, text)) {
    ctx.error = glz::error_code::expected_quote;
    return;
  }
  self.error = std::move(message);
};
inline constexpr auto writeError = [](const RpcMessage &self) { return self.error; };

inline constexpr auto writeReplyError = [](const RpcErrorResponse &self) {
  std::string out;
  if (self.code)
    (void)glz::write<kCompact>(ErrorObject{.code = *self.code, .message = self.error}, out);
  else
    (void)glz::write<kCompact>(self.error, out);
  return glz::raw_json{std::move(out)};
};
inline constexpr auto readReplyError = [](RpcErrorResponse &self, const glz::raw_json_view &value) {
  RpcMessage message;
  glz::context ctx{};
  readError(message, value, ctx);
  self.error = message.error.value_or(std::string());
  self.code = message.errorCode;
};

} // namespace ipc_gen::detail

template <> struct glz::meta<ipc_gen::RpcMessage> {
  using T = ipc_gen::RpcMessage;
  static constexpr auto value = object("id",
                                       glz::custom<ipc_gen::detail::readMessageId, ipc_gen::detail::writeMessageId>,
                                       "method", &T::method, "error",
                                       glz::custom<ipc_gen::detail::readError, ipc_gen::detail::writeError>, //
                                       "result", ipc_gen::detail::rawJson<T, &T::result>,           //
                                       "params", ipc_gen::detail::rawJson<T, &T::params>);
};

template <> struct glz::meta<ipc_gen::RpcRequest> {
  using T = ipc_gen::RpcRequest;
  static constexpr auto value = object("jsonrpc", &T::jsonrpc, "method", &T::method, "id", &T::id, //
                                       "params", ipc_gen::detail::rawJson<T, &T::params>);
};

template <> struct glz::meta<ipc_gen::RpcResponse> {
  using T = ipc_gen::RpcResponse;
  static constexpr auto value =
      object("id", &T::id, "jsonrpc", &T::jsonrpc, "result", ipc_gen::detail::rawJson<T, &T::result>);
};

template <> struct glz::meta<ipc_gen::RpcErrorResponse> {
  using T = ipc_gen::RpcErrorResponse;
  static constexpr auto value =
      object("jsonrpc", &T::jsonrpc, "method", &T::method, "id", &T::id, "error",
             glz::custom<ipc_gen::detail::readReplyError, ipc_gen::detail::writeReplyError>);
};

template <> struct glz::meta<ipc_gen::RpcNotification> {
  using T = ipc_gen::RpcNotification;
  static constexpr auto value =
      object("jsonrpc", &T::jsonrpc, "method", &T::method, "params", ipc_gen::detail::rawJson<T, &T::params>);
};

namespace ipc_gen {

std::string errorText(const glz::error_ctx &error) {
  if (!error)
    return {};
  return glz::format_error(error);
}

ORVANTA_IPC_LENIENT_CODEC(RpcMessage)
ORVANTA_IPC_LENIENT_CODEC(RpcRequest)
ORVANTA_IPC_LENIENT_CODEC(RpcResponse)
ORVANTA_IPC_LENIENT_CODEC(RpcErrorResponse)
ORVANTA_IPC_LENIENT_CODEC(RpcNotification)

std::expected<std::string, std::string> writeIndented(const std::vector<CommandInfo> &commands) {
  std::string out;
  if (const glz::error_ctx error = glz::write<detail::kIndented>(commands, out))
    return std::unexpected(errorText(error));
  return out;
}

} // namespace ipc_gen
