// The JSON-RPC 2.0 envelopes of the local IPC channel. Every frame holds one of them.
//
// An error reply carries an empty "method" so that every reader takes it for a reply. Its error
// is the JSON-RPC error object {"code", "message"} where the transport is told to give codes (the
// endpoint between the server and the client programs: IpcErrorCode), else a bare JSON string,
// which the other channels' peers read; a reader takes either. "params" and "result" travel as
// raw JSON text; the dispatch layers decode that text with the record of the method concerned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ipc_gen {

inline constexpr const char *kJsonRpcVersion = "2.0";

// The error of the reply (id 0, for no request, code ServerBusy) with which the server turns a
// client away when it has no place for it, just before it closes the connection.
inline constexpr std::string_view kServerBusyError = "The server is busy: all places for clients are in use";

// What a reader takes from every received frame: a request, a notification or a reply.
// Lenient: "jsonrpc" and every other unknown key are skipped unseen. `null` leaves an optional
// member empty; an absent "result" or "params" leaves its text empty. "result" and "params" are
// views into the text read, valid as long as it is: they are decoded from there, never copied.
struct RpcMessage {
  std::optional<std::int32_t> id{};
  std::optional<std::string> method{};
  std::optional<std::string> error{}; // the message, from a string or an error object
  std::optional<std::int32_t> errorCode{}; // the error object's code; none for a bare string
  std::string_view result{}; // raw JSON
  std::string_view params{}; // raw JSON
};

// A request: a client's call, or the server's call to the browser link.
// Written as "jsonrpc", "method", "id", "params".
struct RpcRequest {
  std::string jsonrpc = kJsonRpcVersion;
  std::string method{};
  std::int32_t id = 0;
  std::string params{}; // raw JSON; "{}" for a method without parameters
};

// The reply to a request that succeeded. Written as "id", "jsonrpc", "result".
struct RpcResponse {
  std::int32_t id = 0;
  std::string jsonrpc = kJsonRpcVersion;
  std::string result = "null"; // raw JSON; null for methods without a result
};

// The reply to a request that failed. Written as "jsonrpc", "method" (always empty), "id", "error":
// the object {"code", "message"} when it has a code, else the message alone.
struct RpcErrorResponse {
  std::string jsonrpc = kJsonRpcVersion;
  std::string method{};
  std::int32_t id = 0;
  std::string error{};
  std::optional<std::int32_t> code{};
};

// An event without id, never answered. Written as "jsonrpc", "method", "params".
struct RpcNotification {
  std::string jsonrpc = kJsonRpcVersion;
  std::string method{};
  std::string params{}; // raw JSON
};

} // namespace ipc_gen
