// JSON reading and writing of the IPC records. The glaze instantiations live in this library's
// own translation units: including this header costs no glaze compile.
//
// Writing: compact (no whitespace), members in declaration order, an optional member without a
// value left out (never null), strings escaped only where JSON requires (non-ASCII copied as is).
// Raw-JSON envelope members are copied verbatim; an empty one is written as null so that the
// message stays valid JSON.
//
// Reading overlays the text on the record given: keys in any order, a key given twice is read
// twice, an absent key keeps the member's prior value, null empties an optional member and is an
// error for any other. The first error stops the read; members read before it keep what was read.
// An empty text is "no_read_input", a value that is not an object "expected_brace". Text after
// the record's closing brace is not examined. Each record has one fixed rule for unknown keys:
//   strict  -- the key is the error "unknown_key" (nested records too);
//   lenient -- the key and its value are skipped.
// Lenient are the envelopes, the params of the server's requests to the browser link and their
// results (BrowserBookmarkInfo, BrowserHistoryItemInfo); every other record is strict.
#pragma once

#include "common/ipc_browser_records.h"
#include "common/ipc_envelopes.h"
#include "common/ipc_method_records.h"

#include <glaze/core/context.hpp>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ipc_gen {

// The text of a codec error: glaze's name for the code ("unknown_key"), then a blank and the
// codec's detail message when it gave one. Empty when there is no error.
std::string errorText(const glz::error_ctx &error);

// read(record, text): reads text into record, as described above.
// write(record, out): replaces out with the record's compact JSON; never fails for these records.
#define ORVANTA_IPC_CODEC(Type)                                                                    \
  glz::error_ctx read(Type &record, std::string_view text);                                        \
  glz::error_ctx write(const Type &record, std::string &out)

// Envelopes (lenient).
ORVANTA_IPC_CODEC(RpcMessage);
ORVANTA_IPC_CODEC(RpcRequest);
ORVANTA_IPC_CODEC(RpcResponse);
ORVANTA_IPC_CODEC(RpcErrorResponse);
ORVANTA_IPC_CODEC(RpcNotification);

// Params of the client's calls (strict). The empty ones accept exactly `{}`, whitespace inside.
ORVANTA_IPC_CODEC(Ipc_ping_Params);
ORVANTA_IPC_CODEC(Ipc_deeplink_Params);
ORVANTA_IPC_CODEC(Ipc_describe_Params);
ORVANTA_IPC_CODEC(Ipc_launchApp_Params);
ORVANTA_IPC_CODEC(Ipc_listCommands_Params);
ORVANTA_IPC_CODEC(Ipc_launchCommand_Params);
ORVANTA_IPC_CODEC(Ipc_dmenu_Params);
ORVANTA_IPC_CODEC(Ipc_browserInit_Params);
ORVANTA_IPC_CODEC(Ipc_browserTabsChanged_Params);
ORVANTA_IPC_CODEC(Ipc_browserPermissionsChanged_Params);
ORVANTA_IPC_CODEC(Ipc_fsQuery_Params);
ORVANTA_IPC_CODEC(Ipc_aiListModels_Params);
ORVANTA_IPC_CODEC(Ipc_aiAsk_Params);
ORVANTA_IPC_CODEC(Ipc_mcpSend_Params);

// The request records inside "req", and the fsQuery options (strict).
ORVANTA_IPC_CODEC(DeeplinkRequest);
ORVANTA_IPC_CODEC(LaunchAppRequest);
ORVANTA_IPC_CODEC(LaunchCommandRequest);
ORVANTA_IPC_CODEC(DMenuRequest);
ORVANTA_IPC_CODEC(BrowserInitRequest);
ORVANTA_IPC_CODEC(FsQueryParams);
ORVANTA_IPC_CODEC(AiAskRequest);

// Results and their elements (strict).
ORVANTA_IPC_CODEC(PingResponse);
ORVANTA_IPC_CODEC(DeeplinkResponse);
ORVANTA_IPC_CODEC(DescribeResponse);
ORVANTA_IPC_CODEC(LaunchAppResponse);
ORVANTA_IPC_CODEC(CommandInfo);
ORVANTA_IPC_CODEC(ListCommandsResponse);
ORVANTA_IPC_CODEC(LaunchCommandResponse);
ORVANTA_IPC_CODEC(DMenuResponse);
ORVANTA_IPC_CODEC(FileResult);
ORVANTA_IPC_CODEC(std::vector<FileResult>); // the bare array of "Ipc/fsQuery"
ORVANTA_IPC_CODEC(AiModelInfo);
ORVANTA_IPC_CODEC(AiListModelsResponse);
ORVANTA_IPC_CODEC(AiAskResponse);
ORVANTA_IPC_CODEC(std::vector<CommandInfo>); // printed by the command-line client
ORVANTA_IPC_CODEC(std::vector<AiModelInfo>); // printed by the command-line client
ORVANTA_IPC_CODEC(BrowserTabInfo);
ORVANTA_IPC_CODEC(bool); // a bare boolean result

// Notification params (strict).
ORVANTA_IPC_CODEC(Ipc_aiData_Params);
ORVANTA_IPC_CODEC(Ipc_aiFailed_Params);
ORVANTA_IPC_CODEC(Ipc_aiNotice_Params);
ORVANTA_IPC_CODEC(Ipc_mcpMessage_Params);

// Params of the server's requests to the browser link (lenient).
ORVANTA_IPC_CODEC(Ipc_browserFocusTab_Params);
ORVANTA_IPC_CODEC(Ipc_browserCloseTab_Params);
ORVANTA_IPC_CODEC(Ipc_browserGetBookmarks_Params);
ORVANTA_IPC_CODEC(Ipc_browserRemoveBookmark_Params);
ORVANTA_IPC_CODEC(Ipc_browserSearchHistory_Params);
ORVANTA_IPC_CODEC(Ipc_browserRemoveHistoryUrl_Params);
ORVANTA_IPC_CODEC(Ipc_browserClearHistory_Params);
ORVANTA_IPC_CODEC(Ipc_browserRequestPermission_Params);

// Results of the server's requests to the browser link (lenient).
ORVANTA_IPC_CODEC(BrowserBookmarkInfo);
ORVANTA_IPC_CODEC(std::vector<BrowserBookmarkInfo>);
ORVANTA_IPC_CODEC(BrowserHistoryItemInfo);
ORVANTA_IPC_CODEC(std::vector<BrowserHistoryItemInfo>);

#undef ORVANTA_IPC_CODEC

// The command list as the command-line client prints it: three blanks per level, ": " between
// key and value, "[]" when empty, no line break after the closing bracket.
std::expected<std::string, std::string> writeIndented(const std::vector<CommandInfo> &commands);

// A fresh record read from text, or the error text.
template <class T> std::expected<T, std::string> fromJson(std::string_view text) {
  T record{};
  if (const glz::error_ctx error = read(record, text))
    return std::unexpected(errorText(error));
  return record;
}

// The record's compact JSON.
template <class T> std::string toJson(const T &record) {
  std::string out;
  (void)write(record, out);
  return out;
}

} // namespace ipc_gen
