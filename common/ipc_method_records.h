// The params, results and notifications of the "Ipc/" methods that clients call on the server,
// and the methods themselves: each a name with its params and result records (method::ping...).
//
// Plain value records: member name = JSON key, declaration order = written order. Defaults are
// the values a member keeps when its key is absent from the text read. A method whose single
// parameter is a request record wraps it in a params record with the one member "req"; a method
// without parameters takes the empty params record (`{}` on the wire).
//
// A new method is its records and its line in the list at the end of this file, one row of the
// server's method table (server/ipc/ipc_dispatch.h) with its operation, and the client's call.
// The notifications the server sends and the requests it sends the browser link have a list of
// their own there too. The codec reads and writes the records of every listed method and
// notification, and those inside them, without a line of its own (ipc_codec.h); only an
// enumeration needs its names in ipc_method_codec.cpp.
#pragma once

#include "common/ipc_browser_records.h"

#include <array>
#include <cstdint>
#include <expected>
#include <format>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace ipc_gen {

// "Ipc/ping"

struct Ipc_ping_Params {};

struct PingResponse {
  std::string version{};
  std::int32_t pid = 0;
};

// "Ipc/deeplink"

struct DeeplinkRequest {
  std::string url{};
};

struct Ipc_deeplink_Params {
  DeeplinkRequest req{};
};

// The server leaves "error" empty and answers a failing link with an error reply; written `{}`.
struct DeeplinkResponse {
  std::optional<std::string> error{};
};

// "Ipc/describe"

struct Ipc_describe_Params {};

struct DescribeResponse {
  bool open = false;
  std::string entrypoint{};
  // The top view as the launcher shows it; absent when the server has no launcher.
  std::optional<std::string> navigationTitle{};
  std::optional<std::string> searchPlaceholder{};
  std::optional<std::string> searchText{};
};

// "Ipc/launchApp"

struct LaunchAppRequest {
  std::string appId{};
  std::vector<std::string> args{};
  bool newInstance = false;
};

struct Ipc_launchApp_Params {
  LaunchAppRequest req{};
};

struct LaunchAppResponse {
  std::optional<std::string> error{};
  std::string focusedWindowTitle{}; // empty when a new process was started
};

// "Ipc/listCommands"

struct Ipc_listCommands_Params {};

struct CommandInfo {
  std::string id{};   // entrypoint id, "provider:item"
  std::string name{}; // display name
};

struct ListCommandsResponse {
  std::vector<CommandInfo> commands{};
};

// "Ipc/launchCommand"

struct LaunchCommandRequest {
  std::string entrypoint{};
  std::vector<std::string> args{};
  std::optional<std::string> cwd{};
  std::optional<std::string> query{};
};

struct Ipc_launchCommand_Params {
  LaunchCommandRequest req{};
};

struct LaunchCommandResponse {
  std::optional<std::string> error{};
};

// "Ipc/dmenu"

// Written "Data" or "Index"; any other name read is "unexpected_enum". A value outside the two is
// written as its number, which no reader accepts back.
enum class DMenuOutputFormat : std::uint8_t { Data = 0, Index = 1 };

struct DMenuRequest {
  std::string rawContent{}; // the lines to choose from, separated by line feeds
  std::optional<std::string> navigationTitle{};
  std::optional<std::string> placeholder{};
  DMenuOutputFormat format = DMenuOutputFormat::Data;
  std::optional<std::string> sectionTitle{}; // "{count}" stands for the number of lines shown
  bool noSection = false;
  bool noQuickLook = false;
  bool noIcon = false;
  bool noMetadata = false;
  std::optional<std::string> query{};
  std::optional<std::int32_t> width{};
  std::optional<std::int32_t> height{};
  bool noFooter = false;
  bool password = false;
  // dmenu's -l: list rows the window is to show; without a value, or below 1, the window keeps
  // its height. An explicit height wins.
  std::optional<std::int32_t> lines{};
  // dmenu's -i: the line equal to the typed text but for case counts as the typed one, which
  // leads the lines of its score; without it, only the line equal byte for byte does.
  bool caseInsensitive = false;
  // An input too long for one frame comes in pieces: each but the last says that more follows,
  // carries only its piece of "rawContent", and is answered at once with the empty output; the
  // last one of the connection's pieces carries the options and shows the picker over them all.
  bool moreFollows = false;
};

struct Ipc_dmenu_Params {
  DMenuRequest req{};
};

struct DMenuResponse {
  std::string output{}; // the picked line, its index in decimal, the search text, or empty
};

// "Ipc/fsQuery"

// File category names, in this order. A name in a query must be one of them exactly.
inline constexpr std::array<std::string_view, 8> kFileCategoryNames{
    "other", "directory", "image", "video", "audio", "document", "archive", "application"};

struct FsQueryParams {
  std::int32_t limit = 100;
  std::optional<std::string> category{};
};

// No "req" here: the query text and the options are the method's two parameters.
struct Ipc_fsQuery_Params {
  std::string q{};
  FsQueryParams params{};
};

// One element of the bare array that "Ipc/fsQuery" answers with.
struct FileResult {
  std::string path{};
  std::uint32_t score = 0;
  std::string category{};
  std::optional<std::string> mimeType{};
};

// "Ipc/aiListModels"

struct Ipc_aiListModels_Params {};

struct AiModelInfo {
  std::string id{}; // "provider:model"
  std::string name{};
  // In bit order when present: "completion", "vision", "thinking", "tools", "embedding", "transcription".
  std::vector<std::string> capabilities{};
};

// A provider that offers none of the models and says why (an agent that does not start), or
// that offers none yet as it is still starting.
struct AiProviderProblem {
  std::string provider{}; // the configured provider id
  std::string name{};
  std::string reason{};
  std::optional<bool> starting{}; // true while it starts; absent for one that failed
};

struct AiListModelsResponse {
  std::vector<AiModelInfo> models{};
  // The providers that failed or are still starting, in provider order; left out when none is.
  std::optional<std::vector<AiProviderProblem>> unavailable{};
};

// "Ipc/aiAsk"

struct AiAskRequest {
  std::string prompt{};
  std::optional<std::string> context{};
  std::optional<std::string> model{}; // "provider:model"; empty means the default model
  std::optional<std::string> system{};
  std::vector<std::string> attachments{}; // file paths
};

struct Ipc_aiAsk_Params {
  AiAskRequest req{};
};

struct AiAskResponse {
  std::string completionId{}; // carried by the completion's "Ipc/aiData" notifications
  std::string model{};
};

// "Ipc/mcpSend"

struct Ipc_mcpSend_Params {
  std::string message{}; // one MCP message as JSON text
};

// Notifications

struct Ipc_aiData_Params {
  std::string completionId{};
  std::string data{};
  bool done = false; // true on the completion's last notification
};

struct Ipc_aiFailed_Params {
  std::string completionId{};
  std::string error{};
};

// Something the person who asked should know while the answer goes on: a refused agent request.
struct Ipc_aiNotice_Params {
  std::string completionId{};
  std::string message{};
};

struct Ipc_mcpMessage_Params {
  std::string message{}; // one MCP message as JSON text
};

// A method a client calls on the server: its name, the record its params are and the record its
// result is (void: the result is null). It is its name wherever a text is taken. The peer's
// typed request and serve take the records from it, so both ends read and write the same ones.
template <class ParamsRecord, class ResultRecord> struct Method : std::string_view {
  using Params = ParamsRecord;
  using Result = ResultRecord;
  consteval explicit Method(const char *name) : std::string_view(name) {}
};

// The methods clients call on the server: each its name, the record its params are and the record
// its result is. The method is "Ipc/" and the name: method::ping is "Ipc/ping".
#define ORVANTA_IPC_METHODS(METHOD)                                                                \
  METHOD(ping, Ipc_ping_Params, PingResponse)                                                      \
  METHOD(deeplink, Ipc_deeplink_Params, DeeplinkResponse)                                          \
  METHOD(describe, Ipc_describe_Params, DescribeResponse)                                          \
  METHOD(launchApp, Ipc_launchApp_Params, LaunchAppResponse)                                       \
  METHOD(listCommands, Ipc_listCommands_Params, ListCommandsResponse)                              \
  METHOD(launchCommand, Ipc_launchCommand_Params, LaunchCommandResponse)                           \
  METHOD(dmenu, Ipc_dmenu_Params, DMenuResponse)                                                   \
  METHOD(browserInit, Ipc_browserInit_Params, void)                                                \
  METHOD(browserTabsChanged, Ipc_browserTabsChanged_Params, void)                                  \
  METHOD(browserPermissionsChanged, Ipc_browserPermissionsChanged_Params, void)                    \
  METHOD(fsQuery, Ipc_fsQuery_Params, std::vector<FileResult>)                                     \
  METHOD(aiListModels, Ipc_aiListModels_Params, AiListModelsResponse)                              \
  METHOD(aiAsk, Ipc_aiAsk_Params, AiAskResponse)                                                   \
  METHOD(mcpSend, Ipc_mcpSend_Params, void)

// A notification, server to client: its name and the record its params are. It is its name
// wherever a text is taken; the peer's typed notify and subscribe take the record from it.
template <class ParamsRecord> struct Notification : std::string_view {
  using Params = ParamsRecord;
  consteval explicit Notification(const char *name) : std::string_view(name) {}
};

// The notifications the server sends its clients, each its name and its params record.
#define ORVANTA_IPC_NOTIFICATIONS(NOTIFICATION)                                                    \
  NOTIFICATION(aiData, Ipc_aiData_Params)                                                          \
  NOTIFICATION(aiFailed, Ipc_aiFailed_Params)                                                      \
  NOTIFICATION(aiNotice, Ipc_aiNotice_Params)                                                      \
  NOTIFICATION(mcpMessage, Ipc_mcpMessage_Params)

// The requests the server sends the browser link (ipc_browser_records.h), each its name, its
// params record and its result record; their records are read leniently.
#define ORVANTA_IPC_BROWSER_REQUESTS(METHOD)                                                       \
  METHOD(browserFocusTab, Ipc_browserFocusTab_Params, void)                                        \
  METHOD(browserCloseTab, Ipc_browserCloseTab_Params, void)                                        \
  METHOD(browserGetBookmarks, Ipc_browserGetBookmarks_Params, std::vector<BrowserBookmarkInfo>)    \
  METHOD(browserRemoveBookmark, Ipc_browserRemoveBookmark_Params, void)                            \
  METHOD(browserSearchHistory, Ipc_browserSearchHistory_Params, std::vector<BrowserHistoryItemInfo>) \
  METHOD(browserRemoveHistoryUrl, Ipc_browserRemoveHistoryUrl_Params, void)                        \
  METHOD(browserClearHistory, Ipc_browserClearHistory_Params, void)                                \
  METHOD(browserRequestPermission, Ipc_browserRequestPermission_Params, void)

namespace method {
#define ORVANTA_IPC_METHOD_LINE(name, Params, Result) inline constexpr Method<Params, Result> name{"Ipc/" #name};
#define ORVANTA_IPC_NOTIFICATION_LINE(name, Params) inline constexpr Notification<Params> name{"Ipc/" #name};
ORVANTA_IPC_METHODS(ORVANTA_IPC_METHOD_LINE)
ORVANTA_IPC_NOTIFICATIONS(ORVANTA_IPC_NOTIFICATION_LINE)
ORVANTA_IPC_BROWSER_REQUESTS(ORVANTA_IPC_METHOD_LINE)
#undef ORVANTA_IPC_NOTIFICATION_LINE
#undef ORVANTA_IPC_METHOD_LINE
} // namespace method

// Every entry of each list, in its order: what the codec and the server's table are held to.
#define ORVANTA_IPC_ADDRESS(name, ...) &method::name,
inline constexpr std::tuple kMethods{ORVANTA_IPC_METHODS(ORVANTA_IPC_ADDRESS)};
inline constexpr std::tuple kNotifications{ORVANTA_IPC_NOTIFICATIONS(ORVANTA_IPC_ADDRESS)};
inline constexpr std::tuple kBrowserRequests{ORVANTA_IPC_BROWSER_REQUESTS(ORVANTA_IPC_ADDRESS)};
#undef ORVANTA_IPC_ADDRESS

#undef ORVANTA_IPC_BROWSER_REQUESTS
#undef ORVANTA_IPC_NOTIFICATIONS
#undef ORVANTA_IPC_METHODS

// Why a call failed: the numeric code an error reply of the endpoint carries in its JSON-RPC
// error object, beside the message text, which stays the operation's own words. Readers branch
// on the code, never on the text. A new kind is a row of this list, with its words, and the
// place that fails with it (an operation answers with an IpcFailure of that kind, ipc::fail);
// the MCP bridge's code for it is in clients/bridges/mcp_lines.cpp when JSON-RPC has one of its own.
#define ORVANTA_IPC_ERRORS(ERROR)                                                                  \
  ERROR(Failed, -32000, "failed")                       /* the operation's own failure */          \
  ERROR(ServerBusy, -32001, "busy")                     /* not made: no place, or too much at once */ \
  ERROR(ConnectionLost, -32002, "connection lost")      /* ended before the answer was in */       \
  ERROR(TimedOut, -32003, "timed out")                                                             \
  ERROR(Cancelled, -32004, "cancelled")                                                            \
  ERROR(NotFound, -32005, "not found")                  /* what the request names is not there */ \
  ERROR(Unavailable, -32006, "not available")           /* the server runs without that part */    \
  ERROR(NotAllowed, -32007, "not allowed")              /* not for this caller */                  \
  ERROR(InvalidRequest, -32600, "invalid request")      /* the message could not be read */        \
  ERROR(MethodNotFound, -32601, "method not found")                                                \
  ERROR(InvalidParameters, -32602, "invalid parameters")

enum class IpcErrorCode : std::int32_t {
#define ORVANTA_IPC_ERROR_VALUE(name, code, words) name = code,
  ORVANTA_IPC_ERRORS(ORVANTA_IPC_ERROR_VALUE)
#undef ORVANTA_IPC_ERROR_VALUE
};

struct IpcErrorKind {
  IpcErrorCode code;
  std::string_view words;
};

inline constexpr std::array kIpcErrorKinds{
#define ORVANTA_IPC_ERROR_ROW(name, code, words) IpcErrorKind{IpcErrorCode::name, words},
    ORVANTA_IPC_ERRORS(ORVANTA_IPC_ERROR_ROW)
#undef ORVANTA_IPC_ERROR_ROW
};
#undef ORVANTA_IPC_ERRORS

// The kind a received code names; a code of no row (a newer peer's, another program's) is Failed.
constexpr IpcErrorCode ipcErrorCodeOf(std::int32_t code) {
  for (const IpcErrorKind &kind : kIpcErrorKinds)
    if (std::int32_t(kind.code) == code)
      return kind.code;
  return IpcErrorCode::Failed;
}

constexpr std::string_view ipcErrorWords(IpcErrorCode code) {
  for (const IpcErrorKind &kind : kIpcErrorKinds)
    if (kind.code == code)
      return kind.words;
  return "failed";
}

// A failed call: the kind, and the words to show. What an operation of the endpoint fails with,
// and what a client sees.
struct IpcFailure {
  IpcErrorCode code = IpcErrorCode::Failed;
  std::string message{};

  // Where only the words are wanted (printed, put in a larger message).
  operator const std::string &() const { return message; }
  friend std::string operator+(std::string_view prefix, const IpcFailure &failure) {
    return std::string(prefix) + failure.message;
  }
  template <class Stream> friend Stream &operator<<(Stream &out, const IpcFailure &failure) {
    out << failure.message;
    return out;
  }
  friend bool operator==(const IpcFailure &, const IpcFailure &) = default;
};

// A value, or why it could not be had.
template <class T> using Outcome = std::expected<T, IpcFailure>;

// The failure of `code` with `message`, to return from an operation.
inline std::unexpected<IpcFailure> fail(IpcErrorCode code, std::string message) {
  return std::unexpected(IpcFailure{code, std::move(message)});
}

} // namespace ipc_gen

// Formatted as its words, as it was when failures were texts.
template <> struct std::formatter<ipc_gen::IpcFailure> : std::formatter<std::string_view> {
  auto format(const ipc_gen::IpcFailure &failure, std::format_context &context) const {
    return std::formatter<std::string_view>::format(failure.message, context);
  }
};
