// The envelopes' codec, the error text and the indented command list.
#include "common/ipc_codec_glaze.h"

template <> struct glz::meta<ipc_gen::RpcMessage> {
  using T = ipc_gen::RpcMessage;
  static constexpr auto value = object("id", &T::id, "method", &T::method, "error", &T::error,   //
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
  static constexpr auto value = object("jsonrpc", &T::jsonrpc, "method", &T::method, "id", &T::id, "error", &T::error);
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
