// Every kind of failure the endpoint tells, with what each client program makes of it: one row
// per kind, for the client programs' tests to run over. The words of each row belong to another
// kind (or to none) on purpose: a client that told the kind by the words fails its row.
#pragma once

#include "common/ipc_codec.h"
#include "common/ipc_envelopes.h"
#include "common/ipc_method_records.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

struct IpcFailureRow {
  ipc_gen::IpcErrorCode kind;
  std::string_view message; // the words of the error reply
  int mcpCode;              // what orvanta-mcp answers its client with for a relay that failed so
  bool urlHandlerTells;     // orvanta-url-handler shows the link's failure in a message box
};

inline constexpr IpcFailureRow kIpcFailureRows[] = {
    {ipc_gen::IpcErrorCode::Failed, "The server is busy: all places for clients are in use", -32603, false},
    {ipc_gen::IpcErrorCode::ServerBusy, "Serveur occupé", -32001, true},
    {ipc_gen::IpcErrorCode::ConnectionLost, "Verbindung verloren", -32002, true},
    {ipc_gen::IpcErrorCode::TimedOut, "Connection closed", -32003, false},
    {ipc_gen::IpcErrorCode::Cancelled, "The request was cancelled", -32004, false},
    {ipc_gen::IpcErrorCode::NotFound, "Method not found: Ipc/deeplink", -32005, false},
    {ipc_gen::IpcErrorCode::Unavailable, "Connection to the server was lost", -32006, false},
    {ipc_gen::IpcErrorCode::NotAllowed, "Links opened from other programs cannot stop the server", -32007, false},
    {ipc_gen::IpcErrorCode::InvalidRequest, "Invalid message: expected_brace", -32600, false},
    {ipc_gen::IpcErrorCode::MethodNotFound, "not found", -32601, false},
    {ipc_gen::IpcErrorCode::InvalidParameters, "Not a valid URL", -32602, false},
};
static_assert(std::size(kIpcFailureRows) == ipc_gen::kIpcErrorKinds.size(), "every kind has its row");

// The error reply the server writes for `row` to the request `id`.
inline std::string errorReplyOf(std::int32_t id, const IpcFailureRow &row) {
  return ipc_gen::toJson(ipc_gen::RpcErrorResponse{
      .method = {}, .id = id, .error = std::string(row.message), .code = std::int32_t(row.kind)});
}

} // namespace testsupport
