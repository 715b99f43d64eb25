// The agent: one conversation with a model as a sequence of turns. A turn begins with a user
// message and runs steps; each step asks the model through a fresh chat stream, collects what the
// answer carries, then runs the requested tools one after another (asking the user first where a
// tool requires it) and feeds their results to the next step, until an answer asks for no tool,
// the step limit is reached, an error occurs or the user cancels. Tools that the backend runs
// itself (agent programs) are followed in the same records through the stream's tool activity
// and approval signals.
//
// Late callbacks are made harmless by a generation counter, never by locks: every stream handler,
// tool watcher and posted continuation remembers the generation it was made in and does nothing
// once the turn has ended or moved on. Continuations are always posted, never called directly.
//
// Everything runs on the GUI thread; a tool's future may finish elsewhere and is watched here.
#pragma once

#include "server/ai/abstract_provider.h"
#include "server/ai/ai_types.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AI {

class LoadToolsTool;

enum class ToolCallStatus : std::uint8_t {
  Queued = 0,
  AwaitingApproval = 1,
  Running = 2,
  Succeeded = 3,
  Failed = 4,
  Declined = 5,
  Cancelled = 6,
};

// "queued", "awaiting_approval", "running", "succeeded", "failed", "declined", "cancelled".
std::string_view toolCallStatusName(ToolCallStatus status);

// One tool call of the conversation.
struct ToolCallRecord {
  std::uint64_t id = 0;
  std::string callId; // the provider's
  std::string name;
  std::string arguments; // JSON text
  std::optional<std::string> summary;
  ToolCallStatus status = ToolCallStatus::Queued;
  std::optional<ToolOutput> result; // once the call ended
  std::optional<std::uint64_t> durationMs;
};

struct AgentMessage {
  std::uint64_t id = 0;
  ChatMessage message;
};

// Makes the stream of one step; the chat session passes one that asks the AI service.
using StreamFactory =
    std::function<std::shared_ptr<AbstractChatCompletionStream>(const std::optional<ModelRef> &, const ChatCompletionPayload &)>;

class Agent : public QObject {
  Q_OBJECT

public:
  enum class State : std::uint8_t { Idle = 0, Running = 1, Completed = 2, Failed = 3, Cancelled = 4 };

  // Chosen per turn.
  struct Options {
    std::optional<ModelRef> model;
    std::vector<std::string> toolNames; // the tools this turn may offer and run
    std::int32_t thinking = 2;
    std::optional<std::string> reasoningEffort;
    std::int32_t maxSteps = 16; // completions allowed in one turn; below 1 the turn is refused
    std::optional<std::int32_t> maxTokens;
    bool ephemeral = false;
  };

  // `systemPrompt` is asked at every step; an empty text sends no system message.
  Agent(StreamFactory streamFactory, std::function<std::string()> systemPrompt, QObject *parent = nullptr);
  // Stops the active work without a signal. A stream the agent alone holds goes with it (no event
  // loop may run again, at the application's exit), unless the agent is destroyed inside one of
  // the stream's own signals.
  ~Agent() override;

  // Refused (and the tool destroyed) while running, for no tool, or when one of that name is there.
  bool addTool(std::unique_ptr<AbstractTool> tool);
  // Replaces the history with a stored one; the next id follows the largest id of either list.
  void setHistory(std::vector<AgentMessage> messages, std::vector<ToolCallRecord> toolCalls);
  // Starts a turn with a user message. False, changing nothing, while running or finishing, for
  // another role, a message without parts, or maxSteps below 1.
  bool send(ChatMessage message, Options options);
  // Answers the pending approval of record `id`; false unless it is the one pending in a running
  // turn. `always` is passed on only to a backend that runs the tool itself.
  bool resolveApproval(std::uint64_t id, bool approve, bool always);
  // Ends a running turn as Cancelled, without an error text.
  void cancel();

  const ToolCallRecord *findToolCall(std::uint64_t id) const;

  State state() const { return m_state; }
  ResponseActivity activity() const { return m_activity; }
  const std::optional<std::string> &error() const { return m_error; }
  std::optional<std::uint64_t> pendingApproval() const { return m_pendingApproval; }
  const std::vector<AgentMessage> &messages() const { return m_messages; }
  const std::vector<ToolCallRecord> &toolCalls() const { return m_toolCalls; }
  const std::optional<Model> &model() const { return m_model; }
  const Options &options() const { return m_options; }

  // The tools this turn may use: the agent's own that are enabled and named in toolNames, in the
  // order added.
  std::vector<AbstractTool *> availableTools() const;
  // The names in the arguments of every load_tools call that succeeded.
  std::vector<std::string> loadedToolNames() const;

signals:
  void textAdded(quint64 messageId, const std::string &text);
  void imageAdded(quint64 messageId, const AI::ImagePart &image);
  void resourceAdded(quint64 messageId, const AI::ResourcePart &resource);
  void toolAdded(quint64 recordId);
  void toolChanged(quint64 recordId);
  void activityChanged();
  void approvalChanged();
  void stateChanged();
  // Once per turn, after the state became Completed, Failed or Cancelled.
  void finished();

private:
  struct BackendCall {
    std::uint64_t recordId;
    std::chrono::steady_clock::time_point startedAt;
  };

  using ToolResult = std::expected<ToolOutput, std::string>;

  void post(std::function<void()> continuation);
  bool current(std::uint64_t generation) const { return m_state == State::Running && m_generation == generation; }

  void complete();
  void connectStream(AbstractChatCompletionStream *stream, std::uint64_t generation);
  void executeNextTool();
  void runTool(std::uint64_t recordId, AbstractTool &tool);
  // The tool a call of `name` runs: load_tools, else the first enabled tool of that name allowed
  // this turn; null when there is none.
  AbstractTool *runnableTool(const std::string &name) const;
  // A deferred tool that no successful load_tools call has loaded yet.
  bool awaitsLoading(const AbstractTool &tool) const;
  void setToolResult(std::uint64_t recordId, ToolCallStatus status, ToolOutput output);
  void finish(State state, std::optional<std::string> error);
  void abortActive();
  void dropStream();
  void setActivity(ResponseActivity activity);
  // The current assistant message, made when there is none.
  AgentMessage &assistantMessage();
  ToolCallRecord *record(std::uint64_t id);
  void endBackendCall(std::size_t index, ToolCallStatus status, std::string content);

  // Stream handlers.
  void onDataAdded(const std::string &text);
  void onImageAdded(const ImagePart &image);
  void onResourceAdded(ResourcePart resource);
  void onToolCallRequested(const ToolCallPart &call);
  void onToolActivity(const ToolActivity &activity);
  void onApprovalRequested(const std::string &callId);
  void onStreamFinished();

  StreamFactory m_streamFactory;
  std::function<std::string()> m_systemPrompt;
  std::vector<AgentMessage> m_messages;
  std::vector<ToolCallRecord> m_toolCalls; // ids increase: found by binary search
  std::vector<std::unique_ptr<AbstractTool>> m_tools;
  std::unique_ptr<LoadToolsTool> m_loadTools;
  std::shared_ptr<AbstractChatCompletionStream> m_stream;
  // How many of the stream's signals are being handled now; shared, as a handler may outlive the
  // agent it destroyed.
  std::shared_ptr<int> m_streamSignalDepth = std::make_shared<int>(0);
  QFutureWatcher<ToolResult> *m_toolWatcher = nullptr;
  std::function<void()> m_toolCancel;
  QElapsedTimer m_toolTimer;
  std::vector<std::uint64_t> m_stepCalls;
  std::size_t m_nextCall = 0;
  std::vector<BackendCall> m_backendCalls;
  std::optional<std::uint64_t> m_pendingApproval;
  std::optional<std::uint64_t> m_currentMessage;
  Options m_options;
  State m_state = State::Idle;
  ResponseActivity m_activity = ResponseActivity::None;
  std::optional<std::string> m_error;
  std::optional<Model> m_model;
  std::uint64_t m_nextId = 1;
  std::uint64_t m_generation = 0;
  std::int32_t m_steps = 0;
  bool m_finishing = false;
};

} // namespace AI
