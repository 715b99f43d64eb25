// What the browser link and the browser extension say to each other inside native-messaging
// frames, and how each text is read and written.
//
// The extension writes one envelope for everything, ExtensionMessage: a notification names a
// method ("browser/init", "browser/tabs-changed", "browser/permissions-changed") and carries its
// payload in "data"; an answer to one of our requests has an "id" and no method, and carries
// "result" or "error". Payloads stay raw JSON until whoever knows the method decodes them. Our
// requests are ExtensionRequest. Neither side writes "jsonrpc".
//
// The records inside are the IPC records of the same names (init, tabs, bookmarks, history, the
// eight request params): what the extension sends is read into them and written on to the server
// in their normal form, and the server's request params are written to the extension as they
// came. Unknown keys are skipped everywhere except inside a tab, where they fail the whole list
// with "unknown_key". Errors are the codec's texts ("expected_brace", ...).
#pragma once

#include "common/ipc_records.h"
#include "common/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridges {

// One message of the extension. `data` and `result` are views into the text read: valid as long
// as it is. An absent member leaves them empty; null is kept as the text "null".
struct ExtensionMessage {
  std::optional<std::int32_t> id{};
  std::string method{};
  std::string_view data{};
  std::string_view result{};
  std::optional<std::string> error{};
};

// One request of ours: written as {"id":N,"method":"...","data":<data>}, `data` verbatim.
struct ExtensionRequest {
  std::int32_t id = 0;
  std::string method{};
  std::string data{}; // raw JSON, "{}" for a request without parameters
};

ipc::Result<ExtensionMessage> readExtensionMessage(std::string_view text);

// The "data" of the three notifications.
ipc::Result<ipc::BrowserInitRequest> readInitRecord(std::string_view data);
ipc::Result<std::vector<ipc::BrowserTabInfo>> readTabList(std::string_view data);
ipc::Result<std::vector<std::string>> readPermissionList(std::string_view data);

ipc::Result<std::string> writeExtensionRequest(const ExtensionRequest &request);

// The answer to a "browser/init" that carried `id`, once the server accepted it:
// {"id":N,"result":{}}.
ipc::Result<std::string> writeInitAnswer(std::int32_t id);

// The JSON-RPC error code of a request for a method nobody serves.
inline constexpr std::int32_t kMethodNotFound = -32601;

// The answer to a request (it carried `id`) of a method we do not serve:
// {"id":N,"error":{"code":-32601,"message":"Method not found: <method>"}}.
ipc::Result<std::string> writeMethodNotFoundAnswer(std::int32_t id, std::string_view method);

// The answer to a "browser/init" that carried `id` and that the server refused, in the same
// error object: {"id":N,"error":{"code":<the failure's IPC code>,"message":"<its words>"}}.
ipc::Result<std::string> writeFailureAnswer(std::int32_t id, const ipc::IpcFailure &failure);

} // namespace bridges
