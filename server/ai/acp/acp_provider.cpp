/*
 * Runs an agent program as a child process and speaks JSON-RPC with it, one message per line.
 * ensureReady() launches the child and completes "initialize", newSession() opens sessions, and
 * request() ties each reply to its callback through m_pending. Output enters at handleLine(),
 * which passes replies to callbacks and updates to the session's stream. Timeouts, exits, idleness
 * and reconfiguration all end in shutdown(), which fails whatever waits and drops the sessions.
 * Sessions are held by value in m_sessions, so asynchronous steps keep the id and look the session
 * up again.
 */
#include "server/ai/acp/acp_provider.h"

#include "build_info.h"
#include "common/paths.h"
#include "server/ai/acp/acp_chat_stream.h"
#include "server/ai/acp/acp_codec.h"
#include "server/ai/ai_logging.h"
#include "server/ai/json_line_process.h"
#include "server/ai/provider_types.h"
#include "server/core/text_preview.h"

#include <QCoreApplication>
#include <QFuture>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <format>
#include <utility>

namespace AI {

namespace {

QString qText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A reply's id as the agent wrote it: an optional "-" and digits, whatever follows them.
std::optional<std::int64_t> parseReplyId(std::string_view raw) {
  // Example: 12 gives 12, while "12" in quotes gives none because parsing stops at the quote. A
  // number too large for 64 bits gives none as well.
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(raw.data(), raw.data() + raw.size(), value);
  if (error != std::errc{} || end == raw.data())
    return std::nullopt;
  return value;
}

// One JSON string as its text; none for any other value.
std::optional<std::string> stringValue(const acp::Raw &raw) {
  // An absent member gives none too. The JSON text "fast" comes back without its quotes; true or 7
  // fails the string decode.
  if (!raw)
    return std::nullopt;
  std::expected<std::string, std::string> text = acp::decode<std::string>(*raw);
  if (!text)
    return std::nullopt;
  return *std::move(text);
}

// The most of an agent's error message that a reason tells.
constexpr qsizetype kMaxToldErrorChars = 400;

// Where a stack trace begins: Rust's "Stack backtrace:" and numbered frames ("5: <unknown>"),
// Node's "at …(file:1:2)" frames and Go's "goroutine …".
bool startsTrace(const QString &line) {
  // Anchored at the line's start: "12: main" and "at run (a.js:3:9)" match, but "at last it
  // failed" does not, since an "at" line must end in a position or one of the two markers.
  static const QRegularExpression trace(
      QStringLiteral("^(?:(?:stack )?backtrace:|\\d+: |at \\S.*(?::\\d+(?::\\d+)?\\)?|\\(<anonymous>\\)|\\(native\\))$|"
                     "goroutine \\d+ \\[)"),
      QRegularExpression::CaseInsensitiveOption);
  return trace.match(line).hasMatch();
}

// What went wrong, from the lines an agent wrote (each already one printable line): what a program
// says last, after whatever it printed while it tried; but where it ends in a stack trace, whose
// frames say nothing to a person ("5: <unknown>"), the error message above the trace, from its
// first line ("Error: …") on, a few lines at most. `before`: the lines it wrote first, where the
// trace took all of `lines`.
std::optional<std::string> errorSummaryOf(const std::vector<std::string> &lines,
                                          const std::vector<std::string> &before = {}) {
  if (lines.empty())
    return std::nullopt;
  // Index of the first trace line, or -1 when there is none; then the last line is the answer.
  qsizetype trace = -1;
  for (qsizetype i = 0; i < qsizetype(lines.size()) && trace < 0; ++i)
    if (startsTrace(QString::fromStdString(lines[std::size_t(i)])))
      trace = i;
  if (trace < 0)
    return lines.back();
  // The trace fills the kept lines from the first one, so the message must stand in the earlier
  // ones. The nested call passes no `before`, so this goes one level deep at most.
  if (trace == 0)
    return before.empty() ? std::optional<std::string>(lines.back()) : errorSummaryOf(before);
  // Allows one word in front, so "Error: x" and "Fatal error: x" both match, while "errors" does
  // not.
  static const QRegularExpression errorLine(QStringLiteral("^(?:\\w+ )?error\\b"), QRegularExpression::CaseInsensitiveOption);
  // Without a line that looks like an error, the line just above the trace is told.
  qsizetype first = trace - 1;
  for (qsizetype i = trace - 1; i >= 0; --i)
    if (errorLine.match(QString::fromStdString(lines[std::size_t(i)])).hasMatch()) {
      first = i;
      break;
    }
  QStringList told;
  for (qsizetype i = first; i < trace && told.size() < qsizetype(AcpProvider::kToldErrorLines); ++i)
    told.append(QString::fromStdString(lines[std::size_t(i)]));
  return core::shownLine(told.join(u' '), kMaxToldErrorChars).toStdString();
}

// The same for a failure text (an error reply's message), made printable line by line.
std::optional<std::string> errorSummaryOf(const std::string &text) {
  // Lines with nothing printable are dropped first, so the last line, which may become the
  // summary, is never blank.
  std::vector<std::string> lines;
  for (const QString &line : QString::fromStdString(text).split(u'\n'))
    if (const QString printable = core::printableLine(line.toStdString()); !printable.isEmpty())
      lines.push_back(printable.toStdString());
  return errorSummaryOf(lines);
}

bool hasValue(const ReasoningOptions &options, std::string_view value) {
  return std::ranges::any_of(options.options, [value](const ReasoningOptions::Option &option) {
    return option.value == value;
  });
}

} // namespace

// Starts no process; the child is launched by the first ensureReady().
AcpProvider::AcpProvider(std::string id, std::string kind, QObject *parent)
    : AbstractProvider(parent), m_id(std::move(id)), m_kind(std::move(kind)) {
  m_idleTimer.setObjectName(QStringLiteral("acpIdleTimer"));
  m_idleTimer.setSingleShot(true);
  m_idleTimer.setInterval(kIdleStopMs);
  connect(&m_idleTimer, &QTimer::timeout, this, [this] { shutdown(tr("The agent was idle.")); });
}

// shutdown() still runs the waiting callbacks. Signals are blocked so that no listener hears a
// provider that is being destroyed, and m_destroying makes ensureReady() refuse instead of
// launching a new child.
AcpProvider::~AcpProvider() {
  blockSignals(true);
  m_destroying = true;
  shutdown(tr("The agent was removed."));
}

// --- settings and identity ---

void AcpProvider::configure(const PreferenceValues &settings) {
  QString name;
  QString command;
  // Presets have only a command; the name stays empty for them, and displayName() falls back to
  // the provider type's name.
  if (acp::findAgentPreset(m_kind)) {
    command = parsePreferences<AgentFields>(settings, AgentFields{m_command}).command;
  } else {
    const CustomAgentFields fields = parsePreferences<CustomAgentFields>(settings, CustomAgentFields{m_name, m_command});
    name = fields.name;
    command = fields.command;
  }
  // Unchanged settings must not end a running agent and its turns. Before refreshModels() has been
  // called there is nothing to spare, so the values are simply stored.
  if (m_active && command == m_command && name == m_name)
    return;
  m_command = command;
  m_name = name;
  // Everything learned from the old program is dropped after it ends, since models, option ids and
  // reasoning levels belong to that program.
  shutdown(tr("The agent was reconfigured."));
  m_models.clear();
  m_reasoningByModel.clear();
  m_reasoningInProgress.clear();
  m_modelOptionId.reset();
  m_currentModel.reset();
  m_discovered = false;
  if (m_active)
    discover();
}

// The user's name comes first, then the provider type's name, then the id, so there is text for
// messages even for an unknown type.
std::string AcpProvider::displayName() const {
  if (!m_name.isEmpty())
    return m_name.toStdString();
  if (const ProviderTypeInfo *row = findProviderType(m_kind))
    return std::string(row->name);
  return m_id;
}

ImageURL AcpProvider::icon() const {
  if (const ProviderTypeInfo *row = findProviderType(m_kind))
    return row->icon();
  return {};
}

std::string_view AcpProvider::description() const {
  if (const ProviderTypeInfo *row = findProviderType(m_kind))
    return row->description;
  return {};
}

std::expected<acp::AgentCommand, QString> AcpProvider::resolveCommand() const {
  return acp::resolveAgentCommand(m_kind, m_command, QString::fromStdString(displayName()));
}

QString AcpProvider::notSignedInMessage() const {
  if (const acp::AgentPreset *preset = acp::findAgentPreset(m_kind))
    return tr("Not signed in. Run \"%1\" in a terminal to sign in.").arg(qText(preset->signInCommand));
  return tr("Not signed in. Sign in to the agent from a terminal.");
}

// --- the line protocol ---

void AcpProvider::request(std::string_view method, std::string_view params, RequestCallback callback,
                          std::optional<int> timeoutMs) {
  // Without a child the callback runs at once, before request() returns. Callers must not hold
  // references that such a callback could invalidate.
  if (!m_process) {
    if (callback)
      callback(std::unexpected(RpcError{0, tr("The agent is not running.").toStdString()}));
    return;
  }
  // shutdown() does not reset the counter, so numbers are not used again by a later child of the
  // same provider.
  const std::int64_t id = m_nextRequestId++;
  // A time limit applies only together with a callback; a request without one is sent and
  // forgotten.
  if (callback && timeoutMs) {
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("acpReplyTimer"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
      // Held output is unread output: the reply may be waiting in it, so the wait starts over.
      if (isOutputHeld()) {
        // Restarts with the interval set by the first start().
        timer->start();
        return;
      }
      // A missed deadline ends the whole agent, not just this request. shutdown() then fails the
      // request through the wrapped callback below.
      shutdown(tr("Timed out waiting for %1 to respond.").arg(QString::fromStdString(displayName())));
    });
    timer->start(*timeoutMs);
    // Wraps the callback so that any outcome, be it a reply, an error or shutdown(), also retires
    // the timer. The guarded pointer covers a timer that is already gone.
    callback = [timer = QPointer<QTimer>(timer), inner = std::move(callback)](
                   const std::expected<std::string, RpcError> &reply) {
      if (timer) {
        timer->stop();
        // Deferred because this can run inside the timer's own timeout signal.
        timer->deleteLater();
      }
      inner(reply);
    };
  }
  // Registered before the line is written, so a reply always finds its entry. Requests without a
  // callback leave none, and handleLine() drops their replies.
  if (callback)
    m_pending.emplace(id, PendingRequest{std::string(method), std::move(callback)});
  // Method and params are inserted as they are, so params must already be valid JSON.
  m_process->writeLine(std::format(R"({{"jsonrpc":"2.0","id":{},"method":"{}","params":{}}})", id, method, params));
}

// rawId is the id's JSON text as the agent sent it, with the quotes of a string id, so it is
// inserted without encoding.
void AcpProvider::sendResult(std::string_view rawId, std::string_view result) {
  if (m_process)
    m_process->writeLine(std::format(R"({{"jsonrpc":"2.0","id":{},"result":{}}})", rawId, result));
}

void AcpProvider::notify(std::string_view method, std::string_view params) {
  if (m_process)
    m_process->writeLine(std::format(R"({{"jsonrpc":"2.0","method":"{}","params":{}}})", method, params));
}

// Sorts a line by its members: method and id is a request to the program, method alone a
// notification, id alone a reply. A line that cannot be decoded is logged and skipped, and the
// connection goes on.
void AcpProvider::handleLine(const std::string &line) {
  std::expected<acp::Message, std::string> message = acp::decode<acp::Message>(line);
  if (!message) {
    qCWarning(lcAi).noquote() << "Failed to parse ACP message:" << QString::fromStdString(message.error());
    return;
  }
  if (message->method) {
    const std::string params = message->params.value_or(std::string("{}"));
    if (message->id)
      handleAgentRequest(*message->method, *message->id, params);
    else if (*message->method == "session/update")
      handleSessionUpdate(params);
    return;
  }
  if (!message->id)
    return;
  const std::optional<std::int64_t> id = parseReplyId(*message->id);
  if (!id)
    return;
  // An id that is not pending, for example that of a request without a callback, is ignored.
  const auto found = m_pending.find(*id);
  if (found == m_pending.end())
    return;
  // The callback is taken out and its entry erased before the call, because it may send further
  // requests or call shutdown(), both of which change m_pending.
  RequestCallback callback = std::move(found->second.callback);
  m_pending.erase(found);
  if (message->error)
    callback(std::unexpected(RpcError{message->error->code, message->error->message}));
  else
    callback(message->result.value_or(std::string("null")));
}

// Permission requests are the one kind that is served. Every other method gets an error reply at
// once, so the agent is not left waiting for an answer.
void AcpProvider::handleAgentRequest(const std::string &method, const std::string &rawId, const std::string &params) {
  if (method == "session/request_permission") {
    handlePermissionRequest(rawId, params);
    return;
  }
  // No file system, no terminal: the agent does its own work and asks nothing else of the program.
  if (m_process)
    m_process->writeLine(std::format(
        R"({{"jsonrpc":"2.0","id":{},"error":{{"code":-32601,"message":"Not supported by Orvanta"}}}})", rawId));
}

// The stream of the update's session, if it still exists, gets it; others go nowhere.
void AcpProvider::handleSessionUpdate(const std::string &params) {
  const std::expected<acp::SessionNotification, std::string> notification = acp::decode<acp::SessionNotification>(params);
  if (!notification)
    return;
  // Options are applied before the stream is looked for, so a session without a running turn still
  // keeps its model and reasoning levels current.
  if (notification->update.sessionUpdate == "config_option_update" && notification->update.configOptions)
    applyOptions(notification->sessionId, *notification->update.configOptions);
  // Looked up after applyOptions(), whose signal can reach listeners that change the session list.
  const Session *session = findSession(notification->sessionId);
  if (!session)
    return;
  if (AcpChatStream *stream = qobject_cast<AcpChatStream *>(session->stream.data()))
    stream->handleUpdate(notification->update);
}

// Only a turn that still runs can put the question to the user; every other request is cancelled.
void AcpProvider::handlePermissionRequest(const std::string &rawId, const std::string &params) {
  const std::expected<acp::RequestPermissionRequest, std::string> request =
      acp::decode<acp::RequestPermissionRequest>(params);
  // Falls through to the "cancelled" answer when the request cannot be decoded, the session is
  // unknown or its stream is gone; otherwise the agent would wait forever.
  if (request)
    if (const Session *session = findSession(request->sessionId))
      if (AcpChatStream *stream = qobject_cast<AcpChatStream *>(session->stream.data())) {
        stream->handlePermissionRequest(rawId, *request);
        return;
      }
  sendResult(rawId, R"({"outcome":{"outcome":"cancelled"}})");
}

// Reads the work from the methods still owed a reply, the prompt first because it matters most to
// the user. It must run before shutdown(), which empties m_pending and resets m_initialized.
QString AcpProvider::currentWork() const {
  const auto owes = [this](std::string_view method) {
    return std::ranges::any_of(m_pending, [method](const auto &entry) { return entry.second.method == method; });
  };
  if (owes("session/prompt"))
    return tr("while answering");
  if (owes("session/new"))
    return tr("while opening a session");
  if (owes("session/set_config_option"))
    return tr("while changing a session's settings");
  if (!m_initialized)
    return tr("while starting");
  return tr("while idle");
}

QString AcpProvider::endReport(const ProcessEnd &end) const {
  QString report = tr("%1 ended %2.").arg(QString::fromStdString(displayName()), currentWork()) + u' ' +
                   QString::fromStdString(end.sentence());
  // Never more than there are lines, so the start index below cannot fall under zero.
  const std::size_t told = std::min(kToldErrorLines, end.errorLines.size());
  if (told > 0) {
    report += u'\n' + tr("The last lines of its standard error:");
    for (std::size_t i = end.errorLines.size() - told; i < end.errorLines.size(); ++i)
      report += QStringLiteral("\n  ") + QString::fromStdString(end.errorLines[i]);
  }
  return report;
}

// Told as the agent's end, how it came and what it interrupted, then the last lines it wrote
// on standard error, marked as its own: its log is no explanation of ours.
void AcpProvider::handleExit(const ProcessEnd &end) {
  QString reason;
  // A program that never started has no output to tell, so its detail is the whole reason, and
  // shutdown() derives the summary from that text.
  if (end.way == ProcessEnd::Way::FailedToStart) {
    reason = QString::fromStdString(end.detail);
  } else {
    reason = endReport(end);
    // Without error output, the sentence on how the process ended serves as the summary.
    m_endSummary = end.errorLines.empty() ? end.sentence() : errorSummaryOf(end.errorLines, end.firstErrorLines);
  }
  qCWarning(lcAi).noquote() << "ACP agent" << QString::fromStdString(m_id) << "exited:" << reason;
  // npm's own words end in the path of its log; what the person needs is which package failed.
  if (!m_npmPackage.isEmpty())
    if (const std::optional<QString> code = acp::npmRegistryRefusal(QString::fromStdString(end.errorTail))) {
      const acp::AgentPreset *preset = acp::findAgentPreset(m_kind);
      m_startFailure = tr("Could not start %1: the npm registry has no %2 (%3). Install %4, or set the agent's command.")
                           .arg(QString::fromStdString(displayName()), m_npmPackage, *code,
                                preset ? qText(preset->executable) : tr("the agent"));
    }
  // Called last: it hands m_startFailure and m_endSummary to the waiters and clears both.
  shutdown(reason);
}

// --- the child ---

void AcpProvider::ensureReady(ReadyCallback callback) {
  // The callback may run before this function returns, or much later; callers must cope with both.
  if (m_initialized) {
    callback({});
    return;
  }
  if (m_destroying) {
    callback(std::unexpected(ProviderStatus{1, tr("The agent was removed.").toStdString()}));
    return;
  }
  // Callers that arrive while the child starts join the queue. Only the first finds no process and
  // launches one.
  m_readyWaiters.push_back(std::move(callback));
  if (!m_process)
    launch();
}

void AcpProvider::launch() {
  const std::expected<acp::AgentCommand, QString> command = resolveCommand();
  if (!command) {
    // The list is swapped out before the calls, since a waiter may call ensureReady() again and
    // add to m_readyWaiters during the loop.
    std::vector<ReadyCallback> waiters = std::exchange(m_readyWaiters, {});
    for (const ReadyCallback &waiter : waiters)
      waiter(std::unexpected(ProviderStatus{1, command.error().toStdString()}));
    return;
  }
  m_process = new JsonLineProcess(command->program, command->arguments, this);
  // Empty unless the agent runs through npx, which is how handleExit() knows whether npm's error
  // codes apply.
  m_npmPackage = command->npmPackage;
  // Environment changes and signal connections come before start(), so the child never sees the
  // variable and no early line or exit is missed.
  if (const acp::AgentPreset *preset = acp::findAgentPreset(m_kind); preset && !preset->apiKeyVariable.empty())
    m_process->unsetEnvironmentVariable(qText(preset->apiKeyVariable));
  connect(m_process, &JsonLineProcess::lineReceived, this, &AcpProvider::handleLine);
  connect(m_process, &JsonLineProcess::exited, this, &AcpProvider::handleExit);
  // A stream may have paused before any child existed; holdOutput() then only noted it, and the
  // pause takes effect here.
  if (isOutputHeld())
    m_process->pauseReading();
  m_process->start();
  const std::string params = std::format(
      R"({{"protocolVersion":1,"clientCapabilities":{{"fs":{{"readTextFile":false,"writeTextFile":false}},"terminal":false}},"clientInfo":{{"name":"orvanta","title":"Orvanta","version":"v{}"}}}})",
      build_info::version);
  // When shutdown() itself fails this request, the nested shutdown() runs while m_startFailure and
  // m_endSummary are still set, so the waiters get the detailed message; the outer call then finds
  // those waiters already served.
  request("initialize", params, [this](const std::expected<std::string, RpcError> &reply) {
    if (!reply) {
      shutdown(QString::fromStdString(reply.error().message));
      return;
    }
    // A reply that cannot be decoded or names no capabilities still counts as ready.
    if (const std::expected<acp::InitializeResponse, std::string> response = acp::decode<acp::InitializeResponse>(*reply);
        response && response->agentCapabilities) {
      const acp::AgentCapabilities &capabilities = *response->agentCapabilities;
      m_imagePrompts = capabilities.promptCapabilities && capabilities.promptCapabilities->image;
      m_canCloseSessions = capabilities.sessionCapabilities && capabilities.sessionCapabilities->close.has_value();
    }
    // Set before the waiters run, so that an ensureReady() from inside one of them is answered
    // directly.
    m_initialized = true;
    std::vector<ReadyCallback> waiters = std::exchange(m_readyWaiters, {});
    for (const ReadyCallback &waiter : waiters)
      waiter({});
  }, kReplyTimeoutMs);
}

// Ends the child and settles everything that depended on it. Models and m_discovered stay, so
// after an idle stop the model list is still offered and the next ensureReady() launches the agent
// again.
void AcpProvider::shutdown(const QString &reason) {
  m_initialized = false;
  m_idleTimer.stop();
  // m_process is cleared first, so callbacks that send requests during the shutdown get "not
  // running". Disconnecting keeps the old child's exit from coming back through handleExit().
  if (JsonLineProcess *process = std::exchange(m_process, nullptr)) {
    process->disconnect(this);
    process->shutdown();
  }
  const std::string text = reason.toStdString();
  // Swapped out before the loop because callbacks may add requests or call shutdown() again while
  // it runs.
  std::unordered_map<std::int64_t, PendingRequest> pending = std::exchange(m_pending, {});
  for (auto &[id, request] : pending)
    request.callback(std::unexpected(RpcError{0, text}));
  std::vector<ReadyCallback> waiters = std::exchange(m_readyWaiters, {});
  // The general sentence is used unless handleExit() found a more exact one. The raw reason
  // travels along as the detail.
  const QString message = m_startFailure.value_or(tr("Could not start %1.").arg(QString::fromStdString(displayName())));
  // npm's last line points at its own log; the refusal's message names the package instead.
  const ProviderStatus failed{1, message.toStdString(), text,
                              m_startFailure ? std::nullopt : m_endSummary ? m_endSummary : errorSummaryOf(text)};
  for (const ReadyCallback &waiter : waiters)
    waiter(std::unexpected(failed));
  m_startFailure.reset();
  m_endSummary.reset();
  // Dropped after the callbacks, so that those that look up their session still find it.
  m_sessions.clear();
}

// --- sessions ---

std::optional<QString> AcpProvider::mcpBridgePath() const {
  // Without the helper program, sessions are opened with no MCP server, and the agent works
  // without Orvanta's tools.
  if (const std::optional<std::filesystem::path> found = core::findHelperBinary("orvanta-mcp"))
    return QString::fromStdString(found->string());
  return std::nullopt;
}

std::string AcpProvider::newSessionParams() const {
  acp::NewSessionRequest params{.cwd = agentWorkingDirectory().toStdString(), .mcpServers = {}};
  if (const std::optional<QString> bridge = mcpBridgePath()) {
    // The agent may start the bridge with an environment of its own, or none: the entry carries
    // what the bridge needs to find the endpoint where this server listens.
    std::vector<acp::EnvVariable> env;
    for (auto &[name, value] : core::localEndpointEnvironment())
      env.push_back({.name = std::move(name), .value = std::move(value)});
    params.mcpServers.push_back({.name = "orvanta",
                                 .command = bridge->toStdString(),
                                 .args = {"--socket", core::serverPipeName()},
                                 .env = std::move(env)});
  }
  return acp::encode(params).value_or(std::string("{}"));
}

// The pointer goes into a vector and is valid only until a session is added or removed. Do not
// keep it across a request.
AcpProvider::Session *AcpProvider::findSession(const std::string &sessionId) {
  const auto found = std::ranges::find(m_sessions, sessionId, &Session::id);
  return found == m_sessions.end() ? nullptr : &*found;
}

void AcpProvider::newSession(SessionCallback callback) {
  // Makes room by closing the least recently used session that is not busy. If all are busy none
  // is closed and the list grows past the limit, so a running turn never loses its session.
  if (m_sessions.size() >= kMaxIdleSessions) {
    const Session *oldest = nullptr;
    for (const Session &session : m_sessions)
      if (!session.busy && (!oldest || session.lastUsed < oldest->lastUsed))
        oldest = &session;
    // The id is copied because closeSession() takes a reference and erases the very session that
    // holds the string.
    if (oldest)
      closeSession(std::string(oldest->id));
  }
  request("session/new", newSessionParams(),
          [this, callback = std::move(callback)](const std::expected<std::string, RpcError> &reply) {
            if (!reply) {
              callback(std::unexpected(reply.error()));
              return;
            }
            std::expected<acp::NewSessionResponse, std::string> response = acp::decode<acp::NewSessionResponse>(*reply);
            if (!response) {
              callback(std::unexpected(RpcError{0, response.error()}));
              return;
            }
            if (response->configOptions)
              rebuildModels(*response->configOptions);
            // No usable list came, so an empty one makes rebuildModels() enter the single model
            // "default", named after the agent.
            if (m_models.empty())
              rebuildModels("[]");
            // The empty fingerprint equals that of a chat without earlier turns, so a first
            // message can take this session, even the one opened by discover(). `fresh` makes
            // createChatCompletion() still send the instructions.
            m_sessions.push_back({.id = response->sessionId,
                                  .fingerprint = QByteArray(),
                                  .model = m_currentModel.value_or(std::string()),
                                  .reasoning = std::nullopt,
                                  .fresh = true,
                                  .busy = false,
                                  .stream = nullptr,
                                  .lastUsed = std::chrono::steady_clock::now()});
            // Must follow the push, since applyOptions() finds the session by id. It replaces the
            // model entered above if the agent names one for this session.
            applyOptions(response->sessionId, response->configOptions.value_or(std::string("[]")));
            callback(response->sessionId);
          },
          kReplyTimeoutMs);
}

// The agent is told only if it announced the ability, and its reply is not awaited. The local
// entry goes either way, so the session is not reused.
void AcpProvider::closeSession(const std::string &sessionId) {
  if (m_canCloseSessions)
    request("session/close", acp::encodeOrEmpty(acp::SessionIdRequest{sessionId}));
  std::erase_if(m_sessions, [&sessionId](const Session &session) { return session.id == sessionId; });
}

// The child has one output pipe for all sessions, so one holder pauses it for everyone. If A and B
// hold and A lets go, output stays held; only when B lets go does reading resume.
void AcpProvider::holdOutput(const QObject *stream, bool held) {
  const bool before = isOutputHeld();
  if (held)
    m_outputHolders.insert(stream);
  else
    m_outputHolders.erase(stream);
  // Without a process the hold is only recorded, and launch() applies it. With one, only a change
  // between held and free reaches it.
  if (!m_process || before == isOutputHeld())
    return;
  if (isOutputHeld())
    m_process->pauseReading();
  else
    m_process->resumeReading();
}

// Each call made while nothing is busy starts the full wait over. Call it after work ends, or the
// agent keeps running without a limit.
void AcpProvider::updateIdleTimer() {
  const bool busy = std::ranges::any_of(m_sessions, &Session::busy);
  if (m_readyWaiters.empty() && !busy && m_process)
    m_idleTimer.start(kIdleStopMs);
  else
    m_idleTimer.stop();
}

// --- models and reasoning ---

Model AcpProvider::agentModel(std::string id, std::string name, std::optional<std::string> description) const {
  Model model;
  model.id = std::move(id);
  model.name = std::move(name);
  model.description = std::move(description);
  if (const ImageURL image = icon(); image.isValid())
    model.icon = image;
  // Image support is known only after "initialize", so models must be built after that.
  model.capabilities = kCompletion | kThinking | (m_imagePrompts ? kVision : 0);
  return model;
}

// Replaces the provider-wide list from a session's options. A text that cannot be decoded changes
// nothing.
void AcpProvider::rebuildModels(const std::string &configOptions) {
  const std::expected<std::vector<acp::ConfigOption>, std::string> options =
      acp::decode<std::vector<acp::ConfigOption>>(configOptions);
  if (!options)
    return;
  std::vector<Model> models;
  if (const acp::ConfigOption *option = acp::findModelOption(*options)) {
    m_modelOptionId = option->id;
    // A value that is no string is stored as empty text, which matches no ordinary model, and
    // suggestModel() then falls back to its first candidate.
    if (option->currentValue)
      m_currentModel = stringValue(option->currentValue).value_or(std::string());
    // An entry is either a value itself or a group with choices. A value "a" and a group holding
    // "b" and "c" give the flat list a, b, c; a missing name is replaced by the value.
    for (const acp::ConfigOptionValue &entry : *option->options) {
      if (entry.value)
        models.push_back(agentModel(*entry.value, entry.name.value_or(*entry.value), entry.description));
      if (entry.options)
        for (const acp::ConfigOptionChoice &choice : *entry.options)
          models.push_back(agentModel(choice.value, choice.name.value_or(choice.value), choice.description));
    }
  } else {
    // Without a model option there is nothing to switch; the unset id makes
    // configureSessionForTurn() skip the model step.
    m_modelOptionId.reset();
    m_currentModel = "default";
    models.push_back(agentModel("default", displayName(), std::nullopt));
  }
  // Every new session comes through here, so the signal is sent only when the list differs.
  if (models != m_models) {
    m_models = std::move(models);
    emit modelsUpdated();
  }
}

// Flattens values and groups like the model list. None means the agent offers no levels to choose
// from.
std::optional<ReasoningOptions> AcpProvider::reasoningOf(const std::vector<acp::ConfigOption> &options) {
  const acp::ConfigOption *option = acp::findThoughtLevelOption(options);
  if (!option)
    return std::nullopt;
  ReasoningOptions reasoning{.optionId = option->id, .options = {}, .defaultValue = std::nullopt};
  for (const acp::ConfigOptionValue &entry : *option->options) {
    if (entry.value)
      reasoning.options.push_back({*entry.value, entry.name.value_or(*entry.value)});
    if (entry.options)
      for (const acp::ConfigOptionChoice &choice : *entry.options)
        reasoning.options.push_back({choice.value, choice.name.value_or(choice.value)});
  }
  if (reasoning.options.empty())
    return std::nullopt;
  // A current value that is not among the levels is left out, so the default always names one that
  // can be chosen.
  if (std::optional<std::string> current = stringValue(option->currentValue); current && hasValue(reasoning, *current))
    reasoning.defaultValue = std::move(current);
  return reasoning;
}

// Updates one session and the levels remembered for its model. The session's model must be right
// before the call, because the levels are stored under it when the options name no model.
void AcpProvider::applyOptions(const std::string &sessionId, const std::string &configOptions) {
  const std::expected<std::vector<acp::ConfigOption>, std::string> options =
      acp::decode<std::vector<acp::ConfigOption>>(configOptions);
  Session *session = findSession(sessionId);
  if (!options || !session)
    return;
  // Done before the levels are stored, so they land under the model the agent now reports.
  for (const acp::ConfigOption &option : *options)
    if (option.category == "model")
      if (std::optional<std::string> value = stringValue(option.currentValue))
        session->model = std::move(*value);
  session->reasoning = reasoningOf(*options);
  const auto known = m_reasoningByModel.find(session->model);
  // An entry without levels also counts as known, so the signal is sent the first time and
  // afterwards only on a change.
  if (known == m_reasoningByModel.end() || known->second != session->reasoning) {
    m_reasoningByModel[session->model] = session->reasoning;
    emit modelsUpdated();
  }
}

// An unknown model and a model without levels both give none; prepareReasoning() tells them apart
// by whether an entry exists.
std::optional<ReasoningOptions> AcpProvider::reasoningOptions(const std::string &modelId) const {
  const auto found = m_reasoningByModel.find(modelId);
  if (found == m_reasoningByModel.end())
    return std::nullopt;
  return found->second;
}

// Learns a model's levels by opening a session and switching it to that model, because the agent
// reports only the levels of the current model.
void AcpProvider::prepareReasoning(const std::string &modelId) {
  // The in-progress set keeps repeated calls from opening a session each while the first still
  // runs.
  if (!m_discovered || m_reasoningByModel.contains(modelId) || m_reasoningInProgress.contains(modelId))
    return;
  m_reasoningInProgress.insert(modelId);
  // The model's entry is made once the agent has told, whatever it told.
  auto done = [this, modelId] {
    // Keeps an entry that applyOptions() has made. Otherwise an empty one records that the model
    // was asked about, so it is not asked again.
    m_reasoningByModel.try_emplace(modelId, std::nullopt);
    m_reasoningInProgress.erase(modelId);
    updateIdleTimer();
  };
  ensureReady([this, modelId, done](const std::expected<void, ProviderStatus> &ready) {
    if (!ready) {
      // No entry is made on failure, so a later call can try again.
      m_reasoningInProgress.erase(modelId);
      return;
    }
    newSession([this, modelId, done](const std::expected<std::string, RpcError> &created) {
      if (!created) {
        m_reasoningInProgress.erase(modelId);
        updateIdleTimer();
        return;
      }
      Session *session = findSession(*created);
      // A session that starts on the wanted model has already stored its levels in newSession(),
      // and without a model option no switch is possible.
      if (!session || session->model == modelId || !m_modelOptionId) {
        done();
        return;
      }
      // Busy keeps the session from being taken by a chat turn, closed to make room or ended by
      // the idle timer while the switch is under way.
      session->busy = true;
      request("session/set_config_option",
              acp::encodeOrEmpty(acp::SetConfigOptionRequest{*created, *m_modelOptionId, modelId}),
              [this, sessionId = *created, modelId, done](const std::expected<std::string, RpcError> &reply) {
                Session *changed = findSession(sessionId);
                if (reply && changed) {
                  // Set before applyOptions(), so levels from a reply that names no model are
                  // stored under the new one.
                  changed->model = modelId;
                  const std::expected<acp::SetConfigOptionResponse, std::string> response =
                      acp::decode<acp::SetConfigOptionResponse>(*reply);
                  if (response && response->configOptions)
                    applyOptions(sessionId, *response->configOptions);
                  else
                    changed->reasoning = reasoningOptions(modelId);
                }
                // Looked up again because applyOptions() sends a signal, and a listener may have
                // changed the session list.
                if (Session *still = findSession(sessionId))
                  still->busy = false;
                done();
              },
              kReplyTimeoutMs);
    });
  });
}

// An explicit effort is returned unchecked, and configureSessionForTurn() rejects it if it is not
// offered. A level derived from `thinking` is used only if offered: 2 means "medium", and with
// just "low" and "high" on offer the result is none, which leaves the agent's setting alone.
std::optional<std::string> AcpProvider::wantedReasoningLevel(const ReasoningOptions &options, std::int32_t thinking,
                                                             const std::optional<std::string> &reasoningEffort) {
  if (reasoningEffort)
    return reasoningEffort;
  const char *name = thinking == 0 ? "none" : thinking == 1 ? "low" : thinking == 3 ? "high" : "medium";
  if (hasValue(options, name))
    return std::string(name);
  return std::nullopt;
}

// Sets the model first and the reasoning level second, because a model change can replace the list
// of levels. The callback runs once, at once if nothing needs changing, and with an error if the
// agent refuses a step.
void AcpProvider::configureSessionForTurn(const std::string &sessionId, const std::string &modelId,
                                          std::int32_t thinking, const std::optional<std::string> &reasoningEffort,
                                          SetupCallback callback) {
  Session *session = findSession(sessionId);
  auto reasoningStep = [this, sessionId, thinking, reasoningEffort, callback] {
    // Looked up when the step runs, since the model request may have come between and the session
    // may be gone or have other levels.
    Session *current = findSession(sessionId);
    if (!current || !current->reasoning) {
      callback({});
      return;
    }
    const std::optional<std::string> wanted = wantedReasoningLevel(*current->reasoning, thinking, reasoningEffort);
    // defaultValue doubles as the session's current level, so an equal level needs no request.
    if (!wanted || wanted == current->reasoning->defaultValue) {
      callback({});
      return;
    }
    if (!hasValue(*current->reasoning, *wanted)) {
      callback(std::unexpected(RpcError{
          0, tr("The selected reasoning level is no longer available. Choose another level and try again.").toStdString()}));
      return;
    }
    request("session/set_config_option",
            acp::encodeOrEmpty(acp::SetConfigOptionRequest{sessionId, current->reasoning->optionId, *wanted}),
            [this, sessionId, level = *wanted, callback](const std::expected<std::string, RpcError> &reply) {
              if (!reply) {
                callback(std::unexpected(reply.error()));
                return;
              }
              // Recorded even if the reply carries no options, so that the next turn with this
              // level sends nothing; options in the reply then replace it.
              if (Session *changed = findSession(sessionId); changed && changed->reasoning)
                changed->reasoning->defaultValue = level;
              const std::expected<acp::SetConfigOptionResponse, std::string> response =
                  acp::decode<acp::SetConfigOptionResponse>(*reply);
              if (response && response->configOptions)
                applyOptions(sessionId, *response->configOptions);
              callback({});
            },
            kReplyTimeoutMs);
  };
  // The model request is skipped when the session already runs the model or the agent has no model
  // option.
  if (!session || !m_modelOptionId || session->model == modelId) {
    reasoningStep();
    return;
  }
  request("session/set_config_option",
          acp::encodeOrEmpty(acp::SetConfigOptionRequest{sessionId, *m_modelOptionId, modelId}),
          [this, sessionId, modelId, callback, reasoningStep](const std::expected<std::string, RpcError> &reply) {
            if (!reply) {
              callback(std::unexpected(reply.error()));
              return;
            }
            // If the reply brings no options, the levels remembered for the model from an earlier
            // session stand in for them.
            if (Session *changed = findSession(sessionId)) {
              changed->model = modelId;
              const std::expected<acp::SetConfigOptionResponse, std::string> response =
                  acp::decode<acp::SetConfigOptionResponse>(*reply);
              if (response && response->configOptions)
                applyOptions(sessionId, *response->configOptions);
              else
                changed->reasoning = reasoningOptions(modelId);
            }
            reasoningStep();
          },
          kReplyTimeoutMs);
}

std::vector<Model> AcpProvider::models(std::optional<std::uint32_t> capabilities) const {
  // Hidden until a session has been opened, which is the proof that the agent can be used.
  if (!m_discovered)
    return {};
  std::vector<Model> result;
  for (const Model &model : m_models)
    if (!capabilities || (model.capabilities & *capabilities) == *capabilities)
      result.push_back(model);
  return result;
}

// Tries a name match for purpose 1, then the agent's current model, then the first candidate. All
// of them have the requested capabilities.
std::optional<Model> AcpProvider::suggestModel(std::uint32_t capabilities, int purpose) const {
  const std::vector<Model> candidates = models(capabilities);
  if (candidates.empty())
    return std::nullopt;
  if (purpose == 1) {
    for (const Model &model : candidates) {
      const QString id = QString::fromStdString(model.id).toLower();
      for (const char *word : {"haiku", "mini", "flash", "fast"})
        if (id.contains(QLatin1String(word)))
          return model;
    }
  }
  if (m_currentModel)
    if (const auto found = std::ranges::find(candidates, *m_currentModel, &Model::id); found != candidates.end())
      return *found;
  return candidates.front();
}

// --- discovery ---

void AcpProvider::refreshModels() {
  // From here on configure() starts the agent again after a change; before this call it only
  // stores the settings.
  m_active = true;
  discover();
}

// Opens a real session, because the model list comes with the reply to "session/new". The session
// stays in the list and can serve the first chat.
void AcpProvider::discover() {
  m_status = ProviderStatus{0, tr("Starting %1…").arg(QString::fromStdString(displayName())).toStdString()};
  emit modelsUpdated();
  ensureReady([this](const std::expected<void, ProviderStatus> &ready) {
    if (!ready) {
      m_status = ready.error();
      emit modelsUpdated();
      return;
    }
    newSession([this](const std::expected<std::string, RpcError> &created) {
      if (created) {
        m_status.reset();
        m_discovered = true;
      } else {
        const RpcError &error = created.error();
        qCWarning(lcAi).noquote() << "Could not start an ACP session with" << QString::fromStdString(m_id) + u':'
                                  << QString::fromStdString(error.message);
        // A missing sign-in gets the command to run as its message; any other error keeps the
        // agent's own text as detail with a short summary.
        if (error.code == kAuthRequired)
          m_status = ProviderStatus{1, notSignedInMessage().toStdString()};
        else
          m_status = ProviderStatus{1, tr("Could not start %1.").arg(QString::fromStdString(displayName())).toStdString(),
                                    error.message, errorSummaryOf(error.message)};
        // Ends the agent so that the next attempt launches a new one, which can pick up a sign-in
        // made in the meantime.
        shutdown(QString::fromStdString(error.message));
      }
      emit modelsUpdated();
      updateIdleTimer();
    });
  });
}

// --- chat turns ---

std::shared_ptr<AbstractChatCompletionStream> AcpProvider::createChatCompletion(const std::string &modelId,
                                                                               const ChatCompletionPayload &payload) {
  // A null result means no turn is possible: nothing discovered yet, an unknown model, or messages
  // that do not end with the user's.
  if (!m_discovered)
    return nullptr;
  const auto model = std::ranges::find(m_models, modelId, &Model::id);
  if (model == m_models.end())
    return nullptr;
  std::string instructions;
  std::vector<ChatMessage> history;
  bool firstSystem = true;
  for (const ChatMessage &message : payload.messages) {
    if (message.role != ChatRole::System) {
      history.push_back(message);
      continue;
    }
    // Puts a blank line between system messages but none before the first: "A" and "B" become
    // "A\n\nB". Text parts within one message are joined directly.
    if (!std::exchange(firstSystem, false))
      instructions += "\n\n";
    for (const ChatPart &part : message.parts)
      if (const auto *text = std::get_if<std::string>(&part))
        instructions += *text;
  }
  if (history.empty() || history.back().role != ChatRole::User)
    return nullptr;
  AcpChatStream::Turn turn;
  turn.userMessage = std::move(history.back());
  history.pop_back();
  // Taken after the new message is removed, since a session's fingerprint covers only what its
  // agent has already seen, and before the history is compacted for replay.
  turn.historyFingerprint = AcpChatStream::historyFingerprint(history);

  const Session *reused = nullptr;
  if (!payload.ephemeral) {
    for (const Session &session : m_sessions) {
      // A session is taken only if it is idle and has seen exactly this conversation; one without
      // a fingerprint never matches.
      if (session.busy || !session.fingerprint || *session.fingerprint != turn.historyFingerprint)
        continue;
      // A session already on the model wins. Otherwise the first match is kept, and its model can
      // be switched before the prompt.
      if (session.model == modelId) {
        reused = &session;
        break;
      }
      if (!reused)
        reused = &session;
    }
  }
  // A reused session remembers the conversation, so only the new message is sent; a new one gets
  // the compacted history with it.
  const std::vector<ChatMessage> replay = reused ? std::vector<ChatMessage>() : compactHistory(history);
  // A fresh session was opened but has had no prompt yet, so it still needs the instructions.
  const bool sendInstructions = !reused || reused->fresh;
  turn.prompt = AcpChatStream::buildPrompt(sendInstructions ? instructions : std::string(), replay, turn.userMessage,
                                           m_imagePrompts);
  if (reused)
    turn.sessionId = reused->id;
  turn.modelId = modelId;
  turn.reasoningEffort = payload.reasoningEffort;
  turn.thinkingLevel = payload.thinking;
  turn.oneOff = payload.ephemeral;
  return shareStream(new AcpChatStream(*this, *model, std::move(turn)));
}

QFuture<std::expected<TranscriptionResponse, std::string>> AcpProvider::transcribe(Audio::Recording recording,
                                                                                   const TranscriptionOptions &options) {
  static_cast<void>(recording);
  static_cast<void>(options);
  // The future is finished on return, so callers get the error without waiting.
  return QtFuture::makeReadyValueFuture(std::expected<TranscriptionResponse, std::string>(
      std::unexpected(std::string("Agents do not support transcription"))));
}

} // namespace AI
