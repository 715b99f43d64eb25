// An outside coding agent as an AI provider. The agent program runs as a child process that
// speaks the Agent Client Protocol: JSON-RPC 2.0, one JSON text per line on its standard input
// and output (AI::JsonLineProcess). The provider starts it on demand, shakes hands
// ("initialize"), keeps a small pool of agent sessions, learns the agent's models and reasoning
// levels from the sessions' configuration options, and stops the child after ten minutes without
// work. Every session is told where the program's own MCP bridge is, so the agent can call the
// program's tools.
//
// Invariants:
//  - request ids grow for the provider's whole life, across restarts of the child;
//  - every request callback is called exactly once: with the reply, or with an error when the
//    child stops (shutdown takes all of them out before calling any);
//  - sessions belong to the current child and are all forgotten when it stops;
//  - a reply timeout stops the child, failing every waiting request, not only the late one;
//  - while a stream holds the output back (holdOutput) nothing the child writes is read, for any
//    session, since all of it comes through one pipe; no reply is late meanwhile.
//
// Owned by the AI service. GUI thread only; callbacks run from the line handler, from timers or
// from shutdown and may call back into the provider.
#pragma once

#include "server/ai/abstract_provider.h"
#include "server/ai/acp/acp_presets.h"
#include "server/ai/acp/acp_records.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace AI {

class JsonLineProcess;
struct ProcessEnd;

class AcpProvider : public AbstractProvider {
  Q_OBJECT

public:
  // The error side of a request; the program's own errors carry code 0.
  struct RpcError {
    std::int32_t code = 0;
    std::string message{};
    bool operator==(const RpcError &) const = default;
  };
  // The raw "result" text, or the error.
  using RequestCallback = std::function<void(const std::expected<std::string, RpcError> &)>;
  using ReadyCallback = std::function<void(const std::expected<void, ProviderStatus> &)>;
  using SessionCallback = std::function<void(const std::expected<std::string, RpcError> &)>;
  using SetupCallback = std::function<void(const std::expected<void, RpcError> &)>;

  struct Session {
    std::string id{}; // the agent's "sessionId"
    // Digest of the conversation the session has seen; without one it is never reused.
    std::optional<QByteArray> fingerprint{};
    std::string model{};
    std::optional<ReasoningOptions> reasoning{};
    bool fresh = true; // until its first turn starts
    bool busy = false; // a turn or a configuration change runs on it
    QPointer<AbstractChatCompletionStream> stream{};
    std::chrono::steady_clock::time_point lastUsed{};
  };

  static constexpr int kReplyTimeoutMs = 60000;
  static constexpr int kIdleStopMs = 600000;
  static constexpr std::size_t kMaxIdleSessions = 6;
  // The protocol's "authentication required".
  static constexpr std::int32_t kAuthRequired = -32000;
  // The most lines of an ended agent's standard error that its end tells.
  static constexpr std::size_t kToldErrorLines = 3;

  AcpProvider(std::string id, std::string kind, QObject *parent = nullptr);
  ~AcpProvider() override;

  std::string id() const override { return m_id; }
  std::string_view type() const override { return m_kind; }
  void configure(const PreferenceValues &settings) override;
  std::string displayName() const override;
  std::optional<ProviderStatus> status() const override { return m_status; }
  ImageURL icon() const override;
  std::string_view description() const override;
  void refreshModels() override;
  void prepareReasoning(const std::string &modelId) override;
  std::optional<ReasoningOptions> reasoningOptions(const std::string &modelId) const override;
  std::vector<Model> models(std::optional<std::uint32_t> capabilities = std::nullopt) const override;
  std::optional<Model> suggestModel(std::uint32_t capabilities, int purpose) const override;
  std::shared_ptr<AbstractChatCompletionStream> createChatCompletion(const std::string &modelId,
                                                                    const ChatCompletionPayload &payload) override;
  QFuture<std::expected<TranscriptionResponse, std::string>> transcribe(Audio::Recording recording,
                                                                        const TranscriptionOptions &options) override;

  // --- the connection ---

  // Sends one request; the callback, when given, gets the reply's "result" or an error. Only a
  // request with both a callback and a timeout is timed.
  void request(std::string_view method, std::string_view params, RequestCallback callback = {},
               std::optional<int> timeoutMs = std::nullopt);
  // Answers a request of the agent, by its raw id; nothing without a child.
  void sendResult(std::string_view rawId, std::string_view result);
  // Sends a notification; nothing without a child.
  void notify(std::string_view method, std::string_view params);
  // Ready at once when the handshake is done; else queued, and the child started when there is
  // none.
  void ensureReady(ReadyCallback callback);
  // Stops the child and fails everything that waits on it with `reason`.
  void shutdown(const QString &reason);
  // A new agent session in the pool; with the pool full, the least recently used idle one goes
  // first.
  void newSession(SessionCallback callback);
  void closeSession(const std::string &sessionId);
  // Runs the idle stop only while a child exists, nobody waits for it and no session is busy.
  void updateIdleTimer();
  // A stream whose consumer cannot take more holds the child's output back, and lets it go; the
  // child is read while no stream holds it (JsonLineProcess::pauseReading), this one and the next.
  void holdOutput(const QObject *stream, bool held);
  bool isOutputHeld() const { return !m_outputHolders.empty(); }
  // Brings a taken session to the model of a turn and to the turn's reasoning level; the callback
  // gets an error reply, or code 0 with the reason a level is no longer offered.
  void configureSessionForTurn(const std::string &sessionId, const std::string &modelId, std::int32_t thinking,
                               const std::optional<std::string> &reasoningEffort, SetupCallback callback);

  std::expected<acp::AgentCommand, QString> resolveCommand() const;
  QString notSignedInMessage() const;

  const std::vector<Session> &sessions() const { return m_sessions; }
  Session *findSession(const std::string &sessionId);
  bool isRunning() const { return m_process != nullptr; }
  bool isInitialized() const { return m_initialized; }
  bool acceptsImages() const { return m_imagePrompts; }
  QTimer *idleTimer() { return &m_idleTimer; }

  // The level a turn asks for: its explicit reasoning value, else its thinking level by name
  // ("none", "low", "medium", "high") when the agent offers that name; none otherwise.
  static std::optional<std::string> wantedReasoningLevel(const ReasoningOptions &options, std::int32_t thinking,
                                                         const std::optional<std::string> &reasoningEffort);
  // The reasoning levels of an option list: its thought-level option's values in order.
  static std::optional<ReasoningOptions> reasoningOf(const std::vector<acp::ConfigOption> &options);

protected:
  // Where orvanta-mcp is; none leaves sessions without the program's tools.
  virtual std::optional<QString> mcpBridgePath() const;

private:
  void launch();
  void discover();
  void handleLine(const std::string &line);
  void handleAgentRequest(const std::string &method, const std::string &rawId, const std::string &params);
  void handleSessionUpdate(const std::string &params);
  void handlePermissionRequest(const std::string &rawId, const std::string &params);
  void handleExit(const ProcessEnd &end);
  // What the child was doing for us, as "while …": the most telling of the requests it owes.
  QString currentWork() const;
  // That the agent ended, while doing what and how, then the last kToldErrorLines lines of its
  // standard error, marked as its own.
  QString endReport(const ProcessEnd &end) const;
  void rebuildModels(const std::string &configOptions);
  void applyOptions(const std::string &sessionId, const std::string &configOptions);
  void selectReasoning(const std::string &sessionId, SetupCallback callback);
  Model agentModel(std::string id, std::string name, std::optional<std::string> description) const;
  std::string newSessionParams() const;

  std::string m_id;
  std::string m_kind;
  QString m_name;
  QString m_command;
  std::optional<ProviderStatus> m_status;
  bool m_active = false;
  bool m_discovered = false;
  bool m_initialized = false;
  bool m_imagePrompts = false;
  bool m_canCloseSessions = false;
  bool m_destroying = false;
  JsonLineProcess *m_process = nullptr; // owned; handed to its own shutdown when it stops
  QString m_npmPackage; // what npx runs as the current child; empty when it is no npx run
  // What the waiters are told instead of "Could not start …" when the child's end said more.
  std::optional<QString> m_startFailure;
  // The one line that says how the child ended, for the status of a start it ended.
  std::optional<std::string> m_endSummary;
  std::int64_t m_nextRequestId = 1;
  struct PendingRequest {
    std::string method;
    RequestCallback callback;
  };
  std::unordered_map<std::int64_t, PendingRequest> m_pending;
  std::vector<ReadyCallback> m_readyWaiters;
  std::vector<Session> m_sessions;
  std::vector<Model> m_models;
  std::optional<std::string> m_modelOptionId;
  std::optional<std::string> m_currentModel;
  std::map<std::string, std::optional<ReasoningOptions>, std::less<>> m_reasoningByModel;
  std::set<std::string, std::less<>> m_reasoningInProgress;
  std::set<const QObject *> m_outputHolders;
  QTimer m_idleTimer;
};

} // namespace AI
