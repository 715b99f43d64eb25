// The MCP client's side of orvanta-mcp: one JSON-RPC message per line on standard input, each
// line handed on as it was read, less its line feed and one carriage return before it. Empty
// lines are skipped, and a last line without a line feed still counts.
//
// A line is held only up to kMaxMcpLineBytes: past that it is refused as it grows, and the rest
// of it is skipped without being kept. A line that is not a single JSON-RPC message (not JSON, a
// batch, not an object, an id that is neither a string, a number nor null, or a request or
// notification without "jsonrpc":"2.0" or without a method name) is answered here with the
// JSON-RPC error for it; every other line goes to the server unchanged, which answers what it
// means (relayMcpLine).
#pragma once

#include "common/ipc_client_records.h"

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {
class RpcTransport;
}

namespace bridges {

// The longest line relayed: escaped into the request that carries it (at most twice as long),
// it still fits one frame.
inline constexpr std::size_t kMaxMcpLineBytes = 7u * 1024u * 1024u;

// Reads lines until the input ends (or cannot be read), handing each non-empty one to `deliver`
// in input order; then returns. A line is handed on as soon as its line feed is read. A line
// longer than `maxLine` bytes is not delivered: `tooLong` is called once when it passes the
// bound, and its remaining bytes are read and dropped.
void readMcpLines(std::istream &input, const std::function<void(std::string line)> &deliver,
                  std::size_t maxLine = kMaxMcpLineBytes, const std::function<void()> &tooLong = {});

// The JSON-RPC error answer (one line's text, without its line feed) for a line that is not one
// JSON-RPC message, or nothing when the line is to be relayed.
std::optional<std::string> mcpLineRefusal(std::string_view line);

// The answer for a line over the bound.
std::string mcpLineTooLongAnswer(std::size_t maxLine = kMaxMcpLineBytes);

// The id of a request line as JSON text, or nothing when the line is no request with an id (a
// notification or an answer of the client's).
std::optional<std::string> mcpRequestId(std::string_view line);

// The JSON-RPC error code an MCP client is answered with for a relay that failed so: JSON-RPC's
// own for an unreadable message, an unknown method and bad parameters, -32603 (internal error)
// for the server's own failure, and the endpoint's code, in JSON-RPC's range for a server's own
// errors, for the rest (busy, connection lost, timed out, ...).
int mcpErrorCode(ipc::IpcErrorCode kind);

// The answer for the request of id `idJson` that could not be relayed: the code for its kind,
// and "Failed to relay the message to Orvanta: <words>".
std::string mcpRelayFailureAnswer(std::string_view idJson, const ipc::IpcFailure &failure);

// Hands one line of the client to the server as an "Ipc/mcpSend" request on `rpc`, or, for a line
// that is no JSON-RPC message, writes its refusal through `answer` at once. A request whose relay
// fails (the server refused it, or the connection ended first) is said on standard error and
// answered through `answer` with mcpRelayFailureAnswer, so that its client does not wait for ever;
// a relayed line is answered by the server's "Ipc/mcpMessage".
void relayMcpLine(ipc::RpcTransport &rpc, std::string line, const std::function<void(const std::string &)> &answer);

} // namespace bridges
