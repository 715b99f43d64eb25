// The records of the local IPC channel, shared by orvanta-server (namespace ipc_gen) and the
// client programs (namespace ipc, the same records under the same names).
//
// Entry points (all in ipc_gen, and the same names in ipc):
//   read(record&, text) -> glz::error_ctx       overlay the JSON text on record (rule per record: codec.h)
//   write(const record&, out) -> glz::error_ctx replace out with the record's compact JSON
//   fromJson<Record>(text) -> expected<Record, std::string>   fresh record, or errorText of the failure
//   toJson(record) -> std::string               compact JSON
//   errorText(glz::error_ctx) -> std::string    "unknown_key", or the name, a blank and the detail
//   writeIndented(vector<CommandInfo>) -> expected<std::string, std::string>   the printed command list
//   method::ping, method::describe, ...         the methods: names ("Ipc/ping", ...) with their records
//   kFileCategoryNames                          "other", "directory", ... in order
// Records:
//   envelopes.h        RpcMessage (read from every frame), RpcRequest, RpcResponse, RpcErrorResponse,
//                      RpcNotification; "params"/"result" as raw JSON text in std::string
//   method_records.h   Ipc_<method>_Params, the request records in "req", the results and the
//                      notification params (Ipc_aiData_Params, Ipc_aiFailed_Params, Ipc_aiNotice_Params,
//                      Ipc_mcpMessage_Params)
//   browser_records.h  BrowserInitRequest, BrowserTabInfo, the eight Ipc_browser<Request>_Params,
//                      BrowserBookmarkInfo, BrowserHistoryItemInfo
#pragma once

#include "common/ipc_browser_records.h"
#include "common/ipc_client_records.h"
#include "common/ipc_codec.h"
#include "common/ipc_envelopes.h"
#include "common/ipc_method_records.h"
