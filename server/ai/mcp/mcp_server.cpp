/*
 * Serves an application's tools to other programs over JSON-RPC: a message comes in as text, is
 * decoded, and is handled as a request or a notification, and replies leave through messageReady.
 * Most requests are answered before their handler returns. A tool call that starts is instead kept
 * in m_pendingCalls until its future finishes or the client cancels it; whichever comes first
 * removes the entry, so a call is not answered twice. The tool names last noted decide whether a
 * change in the registry is announced to the client.
 */
#include "server/ai/mcp/mcp_server.h"

#include "build_info.h"
#include "server/ai/mcp/mcp_codec.h"
#include "server/ai/tools/tool_registry.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QUnhandledException>

#include <algorithm>
#include <exception>
#include <expected>
#include <optional>
#include <utility>

namespace AI {

namespace {

using RunResult = std::expected<ToolOutput, std::string>;

// What a tool whose schema is no JSON object is described with, so the list stays valid JSON.
constexpr std::string_view kEmptySchema = R"({"type":"object"})";

// Looked up at each call, so the text follows the translation installed at that moment.
std::string trText(const char *text) { return QCoreApplication::translate("McpServer", text).toStdString(); }

// The message of what a tool's work threw, which the future keeps wrapped.
std::optional<std::string> unhandledText(const QUnhandledException &wrapped) {
  if (!wrapped.exception())
    return std::nullopt;
  try {
    // Rethrowing is the way to get at the type inside an exception_ptr. Something not derived from
    // std::exception has no text to offer, and the caller then keeps its general message.
    std::rethrow_exception(wrapped.exception());
  } catch (const std::exception &thrown) {
    return std::string(thrown.what());
  } catch (...) {
  }
  return std::nullopt;
}

} // namespace

McpServer::McpServer(ToolRegistry &registry, QObject *parent) : AbstractIpcMcpServer(parent), m_registry(&registry) {
  // Direct, so onToolsChanged() runs inside the registry's own emit rather than on a later turn of
  // the event loop.
  connect(&registry, &ToolRegistry::changed, this, &McpServer::onToolsChanged, Qt::DirectConnection);
}

McpServer::~McpServer() {
  // The list is moved out first, so a cancel function that leads back into this object finds no
  // pending calls. The tools stay alive in the local list until all have been cancelled, and no
  // replies are sent.
  std::vector<PendingCall> calls = std::exchange(m_pendingCalls, {});
  for (PendingCall &call : calls)
    if (call.cancel)
      call.cancel();
}

// --- intake ---

void McpServer::handleMessage(const std::string &message) {
  const std::expected<mcp::Message, std::string> decoded = mcp::decode<mcp::Message>(message);
  if (!decoded || !decoded->method)
    return; // not a message, or a client's response: nothing to answer
  // Missing params become an empty object, so the decoders below always get JSON text to read.
  const std::string params = decoded->params.value_or(std::string("{}"));
  // The id is what separates a request from a notification. A null id is left unset by the
  // decoder, so such a message is treated as a notification and gets no reply.
  if (decoded->id) {
    handleRequest(*decoded->id, *decoded->method, params);
    return;
  }
  if (*decoded->method == "notifications/initialized") {
    m_initialized = true;
    // Sets the starting point for onToolsChanged(): only differences from this moment on are
    // announced.
    m_lastToolNames = currentToolNames();
  } else if (*decoded->method == "notifications/cancelled") {
    handleCancelled(params);
  }
}

void McpServer::handleRequest(const std::string &id, std::string_view method, std::string_view params) {
  if (method == "initialize")
    handleInitialize(id, params);
  else if (method == "ping")
    sendResult(id, "{}");
  else if (method == "tools/list")
    handleToolsList(id);
  else if (method == "tools/call")
    handleToolsCall(id, params);
  else
    sendError(id, kMethodNotFound, "Method not found: " + std::string(method));
}

void McpServer::handleInitialize(const std::string &id, std::string_view params) {
  // A client gets the version it asked for if that is in the supported list. An unknown or missing
  // version, or params that cannot be read, give the fallback version and not an error.
  std::string version(kFallbackProtocolVersion);
  if (const std::expected<mcp::InitializeParams, std::string> decoded = mcp::decode<mcp::InitializeParams>(params);
      decoded && decoded->protocolVersion &&
      std::ranges::find(kSupportedProtocolVersions, std::string_view(*decoded->protocolVersion)) !=
          std::end(kSupportedProtocolVersions))
    version = *decoded->protocolVersion;
  mcp::InitializeResult result;
  result.protocolVersion = std::move(version);
  result.serverInfo.version = std::string("v") + build_info::version;
  sendResult(id, mcp::encode(result).value_or(std::string("{}")));
}

// --- tools ---

void McpServer::handleToolsList(const std::string &id) {
  mcp::ToolList list;
  if (m_registry) {
    for (const ToolRegistry::Entry &entry : m_registry->entries()) {
      if (!entry.contribution.mcpExposed)
        continue;
      if (m_registry->effectivePolicy(entry.key) != ToolPolicy::Allow)
        continue; // every call would be refused: nobody can approve it from here
      // The instance is made just to be questioned and is dropped at the end of this pass; a call
      // makes its own.
      const std::unique_ptr<AbstractTool> tool = m_registry->instantiate(entry);
      // A tool that asks even without arguments asks for every call.
      if (!tool || !tool->isEnabled() || tool->needsApprovalUnattended("{}"))
        continue;
      std::string schema = tool->schema();
      if (!mcp::isJsonObject(schema))
        schema = kEmptySchema;
      list.tools.push_back({.name = entry.key,
                            .title = entry.contribution.title.toStdString(),
                            .description = tool->description(),
                            .inputSchema = std::move(schema),
                            .annotations = {.readOnlyHint = entry.contribution.readOnlyHint,
                                            .destructiveHint = entry.contribution.destructiveHint,
                                            .idempotentHint = entry.contribution.idempotentHint,
                                            .openWorldHint = entry.contribution.openWorldHint}});
    }
  }
  // The client has just been given the current list, so a later change is measured against this
  // one.
  m_lastToolNames = currentToolNames();
  sendResult(id, mcp::encode(list).value_or(std::string("{}")));
}

// Looks at exposure and policy only and creates no tools, which keeps it cheap enough to run on
// every registry change.
std::vector<std::string> McpServer::currentToolNames() const {
  std::vector<std::string> names;
  if (!m_registry)
    return names;
  for (const ToolRegistry::Entry &entry : m_registry->entries())
    if (entry.contribution.mcpExposed && m_registry->effectivePolicy(entry.key) == ToolPolicy::Allow)
      names.push_back(entry.key);
  return names;
}

void McpServer::onToolsChanged() {
  if (!m_initialized)
    return;
  std::vector<std::string> names = currentToolNames();
  // Names are compared in order, so {a, b} turning into {b, a} counts as a change, while a
  // registry change that leaves the names alone sends nothing.
  if (names == m_lastToolNames)
    return;
  m_lastToolNames = std::move(names);
  emit messageReady(std::string(kListChanged));
}

// Two kinds of failure are told apart. Unreadable params or an unknown tool give a JSON-RPC error;
// a refusal or a failing run gives a normal result marked as an error, whose text says what
// happened.
void McpServer::handleToolsCall(const std::string &id, std::string_view params) {
  const std::expected<mcp::CallParams, std::string> call = mcp::decode<mcp::CallParams>(params);
  if (!call) {
    sendError(id, kInvalidParams, "Invalid tool call");
    return;
  }
  std::unique_ptr<AbstractTool> tool;
  if (m_registry)
    if (const ToolRegistry::Entry *entry = m_registry->find(call->name); entry && entry->contribution.mcpExposed)
      tool = m_registry->instantiate(*entry);
  // A tool that is not exposed or is switched off gets the same answer as one that does not exist.
  // `tool` can only have been set through m_registry, so the pointer may be used without a test
  // from here on.
  if (!tool || !tool->isEnabled()) {
    sendError(id, kInvalidParams, "Unknown tool: " + call->name);
    return;
  }
  const std::string arguments = call->arguments.value_or(std::string("{}"));
  // Nobody can be asked from here: a call that would need the user's approval does not run.
  if (m_registry->effectivePolicy(call->name) != ToolPolicy::Allow) {
    sendToolResult(id,
                   trText("This tool is set to \"Ask every time\"; set it to \"Always allow\" in the AI settings to "
                          "use it from other programs."),
                   true);
    return;
  }
  // Asked with the real arguments this time, while the list asked with empty ones, so a listed
  // tool can still refuse a particular call.
  if (tool->needsApprovalUnattended(arguments)) {
    sendToolResult(id,
                   trText("This call needs your approval, which cannot be given from another program; make it in "
                          "the launcher's chat."),
                   true);
    return;
  }
  ToolTask<ToolOutput> task;
  // A tool that throws while starting is answered at once and never becomes a pending call.
  try {
    task = tool->runRaw(arguments);
  } catch (const std::exception &error) {
    sendToolResult(id, error.what(), true);
    return;
  }
  // The serial names one run, which the client's id cannot do: if id 7 is cancelled and then used
  // again, the late end of the first run must not answer the second.
  const std::uint64_t serial = m_nextSerial++;
  // The entry owns the tool, which keeps it alive while its work runs. Only the cancel function is
  // moved out of the task; its future is still needed below.
  m_pendingCalls.push_back({.requestId = id, .tool = std::move(tool), .cancel = std::move(task.cancel), .serial = serial});
  auto *watcher = new QFutureWatcher<RunResult>(this);
  // Connected before setFuture(), so that a future which is already finished is not missed.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, serial, watcher] {
    watcher->deleteLater();
    // Stays as the answer when the run was cancelled or ended without a result, and when it threw
    // something that has no message.
    std::string text = trText("The tool did not return a result.");
    bool error = true;
    QFuture<RunResult> future = watcher->future();
    try {
      // A run that threw counts as cancelled; waiting gives back what it threw.
      future.waitForFinished();
      if (!future.isCanceled() && future.resultCount() > 0) {
        const RunResult result = future.resultAt(0);
        // A returned output may still say that it failed, and its content is then sent marked as
        // an error. An unexpected value carries only an error text, and `error` is already true
        // for it.
        if (result) {
          text = result->content;
          error = result->failed;
        } else {
          text = result.error();
        }
      }
    } catch (const QUnhandledException &thrown) {
      text = unhandledText(thrown).value_or(text);
    } catch (const std::exception &thrown) {
      text = thrown.what();
    }
    finishCall(serial, text, error);
  });
  watcher->setFuture(task.future);
}

void McpServer::finishCall(std::uint64_t serial, const std::string &text, bool error) {
  const auto found = std::ranges::find(m_pendingCalls, serial, &PendingCall::serial);
  if (found == m_pendingCalls.end())
    return; // cancelled
  // The id is moved out before the entry is erased, since erasing destroys it along with the tool.
  const std::string id = std::move(found->requestId);
  m_pendingCalls.erase(found);
  sendToolResult(id, text, error);
}

void McpServer::handleCancelled(std::string_view params) {
  const std::expected<mcp::CancelParams, std::string> cancel = mcp::decode<mcp::CancelParams>(params);
  if (!cancel)
    return;
  // The ids are compared as raw JSON text. A cancel for a call that has already been answered
  // finds nothing and is ignored.
  const auto found = std::ranges::find(m_pendingCalls, cancel->requestId, &PendingCall::requestId);
  if (found == m_pendingCalls.end())
    return;
  // Taken out and the entry erased before it is called: if stopping ends the run, finishCall() no
  // longer finds the serial and sends nothing. A cancelled request gets no reply.
  std::function<void()> stop = std::move(found->cancel);
  m_pendingCalls.erase(found);
  if (stop)
    stop();
}

// --- sending ---

void McpServer::sendToolResult(const std::string &id, const std::string &text, bool error) {
  const mcp::CallResult result{.content = {{.type = "text", .text = text}}, .isError = error};
  sendResult(id, mcp::encode(result).value_or(std::string("{}")));
}

// `id` and `result` go into the response unquoted, so both must be complete JSON texts. The id is
// the one cut from the request, which returns it in exactly the form the client sent.
void McpServer::sendResult(const std::string &id, const std::string &result) {
  emit messageReady(mcp::encode(mcp::ResultResponse{.jsonrpc = "2.0", .id = id, .result = result})
                        .value_or(std::string("{}")));
}

// Unlike the id, the message is ordinary text and is escaped on writing, so a method or tool name
// from the client may contain quotes.
void McpServer::sendError(const std::string &id, int code, const std::string &message) {
  emit messageReady(
      mcp::encode(mcp::ErrorResponse{.jsonrpc = "2.0", .id = id, .error = {.code = code, .message = message}})
          .value_or(std::string("{}")));
}

} // namespace AI
