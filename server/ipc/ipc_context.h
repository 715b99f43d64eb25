// What the IPC methods reach of the rest of the program. The start-up fills in what exists;
// a member left empty stands for a part of the program that is not there, and the methods that
// need it report it as absent rather than pretending. Copied into every connection's service.
#pragma once

#include "common/ipc_method_records.h"

#include <QFuture>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AbstractIpcAi;
class ApplicationContext;
class AbstractIpcMcpServer;
class BrowserExtensionService;
class IpcWorkQueue;
class QObject;

// The launcher window as "Ipc/describe" reports it.
struct IpcLauncherState {
  bool open = false;
  // The active command's entrypoint id in its text form; empty when there is none.
  std::string entrypoint;
  // The top view's title, search placeholder and search text.
  std::optional<std::string> navigationTitle;
  std::optional<std::string> searchPlaceholder;
  std::optional<std::string> searchText;
};

// One file the file index found for "Ipc/fsQuery".
struct IpcFileHit {
  std::filesystem::path path;
  std::uint32_t score = 0;
  std::int32_t category = 0; // a value of ipc_gen::kFileCategoryNames' table
  std::optional<std::string> mimeType;
};

// What "Ipc/fsQuery" asks the file index: the query text as sent, the limit as sent (the index
// decides what a negative or zero limit means) and a category value, when one is named.
struct IpcFileQuery {
  std::string text;
  std::int32_t limit = 0;
  std::optional<std::int32_t> category;
};

struct IpcContext {
  // The launcher and the services behind it, not owned, outliving the endpoint: what deep links,
  // application launches and the root item methods act on. Null where a test leaves them out;
  // those methods then report the launcher as absent.
  ApplicationContext *application = nullptr;
  // Always called from the GUI thread. Unset while the launcher window does not exist: the
  // window then counts as closed, with no active command.
  std::function<IpcLauncherState()> launcherState{};
  // The browser registry, not owned; it outlives the endpoint. The start-up always sets it.
  BrowserExtensionService *browserExtension = nullptr;
  // Called on the GUI thread: the future of the search, which may finish on any thread, with the
  // hits in the index's order; or, when no index can answer now, the failure (Unavailable) in the
  // words that tell the person why. Unset while there is no file service.
  std::function<ipc_gen::Outcome<QFuture<std::vector<IpcFileHit>>>(const IpcFileQuery &)> fileSearch{};
  // The AI service's port; null while there is none. Shared: the attachment loads of "Ipc/aiAsk"
  // on the thread pool hold it too, and may outlive the endpoint.
  std::shared_ptr<AbstractIpcAi> ai{};
  // Makes a connection's MCP server as a child of `parent`. Unset while there is none.
  std::function<AbstractIpcMcpServer *(QObject *parent)> createMcpServer{};
  // Where the GUI work of links, launches and pickers waits for its turn, shared by every
  // connection of one endpoint (IpcCommandServer sets it); null does that work at once.
  IpcWorkQueue *work = nullptr;
};
