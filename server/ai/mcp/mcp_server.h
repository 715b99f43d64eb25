// The Model Context Protocol server inside orvanta-server: it offers the tool registry's tools to
// outside AI clients (agents included) that reach it through the orvanta-mcp bridge. It has no
// transport of its own: the IPC connection of one bridge hands it each message text and sends on
// every text it emits. One server per connection; nothing is shared between them.
//
// Tools only: "initialize", "ping", "tools/list", "tools/call", the notifications
// "notifications/initialized" and "notifications/cancelled", and the server's own
// "notifications/tools/list_changed". Tool names on the wire are the registry's keys.
//
// A call runs only when the tool needs no approval: nobody is there to ask, so a tool the user
// set to "ask every time" (or one that asks for this call itself, unless it asks only to confirm
// what allowing it allows) is answered with an error result, saying which, instead of running.
// The list offers only what may be called: tools under "always allow" that do not ask for every
// call; allowing one in the settings announces the change.
//
// Invariants:
//  - request ids are never parsed: they are kept as their JSON text and echoed unchanged;
//  - every "tools/call" is answered exactly once, unless it was cancelled, which answers never
//    (also when another call of the client carries the same id);
//  - the list change is announced only after "notifications/initialized", and only when the
//    offered ids (not their texts) changed.
//
// GUI thread only: messages, the registry's changes and the runs' completions all arrive there.
#pragma once

#include "server/ipc/ipc_mcp.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

template <typename T> class QFutureWatcher;

namespace AI {

class AbstractTool;
class ToolRegistry;

class McpServer : public AbstractIpcMcpServer {
  Q_OBJECT

public:
  static constexpr std::string_view kFallbackProtocolVersion = "2025-11-25";
  // Only versions whose every requirement is served: 2025-03-26 requires JSON-RPC batches, which
  // the bridge refuses, so a client asking for it is offered the newest instead.
  static constexpr std::string_view kSupportedProtocolVersions[] = {"2025-11-25", "2025-06-18"};
  static constexpr int kMethodNotFound = -32601;
  static constexpr int kInvalidParams = -32602;
  static constexpr std::string_view kListChanged = R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})";

  // The registry outlives the server (the service registry owns it).
  McpServer(ToolRegistry &registry, QObject *parent = nullptr);
  // Asks every call still running to stop; none of them is answered.
  ~McpServer() override;

  // One MCP message; replies other than a running call's are emitted before this returns.
  void handleMessage(const std::string &message) override;

private:
  struct PendingCall {
    std::string requestId; // raw JSON text
    std::unique_ptr<AbstractTool> tool;
    std::function<void()> cancel;
    // Tells apart calls that a client sent with the same id: a cancelled one's end must not
    // answer the other.
    std::uint64_t serial = 0;
  };

  void handleRequest(const std::string &id, std::string_view method, std::string_view params);
  void handleInitialize(const std::string &id, std::string_view params);
  void handleToolsList(const std::string &id);
  void handleToolsCall(const std::string &id, std::string_view params);
  void handleCancelled(std::string_view params);
  std::vector<std::string> currentToolNames() const;
  void onToolsChanged();
  void finishCall(std::uint64_t serial, const std::string &text, bool error);
  void sendResult(const std::string &id, const std::string &result);
  void sendError(const std::string &id, int code, const std::string &message);
  void sendToolResult(const std::string &id, const std::string &text, bool error);

  QPointer<ToolRegistry> m_registry;
  std::vector<std::string> m_lastToolNames;
  std::vector<PendingCall> m_pendingCalls;
  std::uint64_t m_nextSerial = 1;
  bool m_initialized = false;
};

} // namespace AI
