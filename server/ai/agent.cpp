/*
 * Runs a conversation turn with a model as a loop of requests and tool calls. send() stores the
 * user's message and posts complete(), which opens a stream over the whole history; the stream's
 * signals fill m_messages and m_toolCalls. Once it ends, executeNextTool() works through the
 * requested calls one at a time, pausing for approval, until a further complete() sends the
 * results back. A step without such calls completes the turn, and finish() is the one way out of a
 * turn. m_generation ties callbacks and posted continuations to the turn that made them, since
 * slots may re-enter the agent.
 */
#include "server/ai/agent.h"

#include "server/ai/ai_json.h"
#include "server/ai/load_tools_tool.h"

#include <QException>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <utility>

namespace AI {

// The switch has no default, so compilers that check enum switches can point out a status added
// later; a value outside the enum gives an empty view.
std::string_view toolCallStatusName(ToolCallStatus status) {
  switch (status) {
  case ToolCallStatus::Queued:
    return "queued";
  case ToolCallStatus::AwaitingApproval:
    return "awaiting_approval";
  case ToolCallStatus::Running:
    return "running";
  case ToolCallStatus::Succeeded:
    return "succeeded";
  case ToolCallStatus::Failed:
    return "failed";
  case ToolCallStatus::Declined:
    return "declined";
  case ToolCallStatus::Cancelled:
    return "cancelled";
  }
  return {};
}

namespace {

// Holds a stream until the event loop deletes it. A queued functor would do the same, but one
// still queued when the application goes would let go of the stream while the posted events are
// being cleared, and the stream's own deferred deletion would then post into that list.
class StreamRelease : public QObject {
public:
  explicit StreamRelease(std::shared_ptr<AbstractChatCompletionStream> stream) : m_stream(std::move(stream)) {}

private:
  std::shared_ptr<AbstractChatCompletionStream> m_stream;
};

// Lets go of a stream on a later event-loop turn: the agent may drop it inside one of its own
// signals, and a stream shared without a deferred deletion would be destroyed under its emitter.
void releaseLater(std::shared_ptr<AbstractChatCompletionStream> stream) {
  (new StreamRelease(std::move(stream)))->deleteLater();
}

// Lets go of a stream at once when nobody else holds it: its owner's deleter may only ask for a
// deferred deletion, which deleting the stream now takes with it.
void releaseNow(std::shared_ptr<AbstractChatCompletionStream> stream) {
  if (stream.use_count() != 1)
    return releaseLater(std::move(stream));
  // The guarded pointer tells the two outcomes of reset() apart: it is null if the deleter
  // destroyed the stream at once, which makes the delete below a no-op, and still set if the
  // deletion was merely deferred.
  const QPointer<AbstractChatCompletionStream> left = stream.get();
  stream.reset();
  delete left.data();
}

// Counts a stream signal being handled for as long as it lives.
class StreamSignalScope {
public:
  explicit StreamSignalScope(std::shared_ptr<int> depth) : m_depth(std::move(depth)) { ++*m_depth; }
  ~StreamSignalScope() { --*m_depth; }
  StreamSignalScope(const StreamSignalScope &) = delete;
  StreamSignalScope &operator=(const StreamSignalScope &) = delete;

private:
  // Shared with the agent rather than reached through it: a slot may delete the agent while a
  // handler runs, and the decrement must still have a counter to act on.
  std::shared_ptr<int> m_depth;
};

ToolOutput contentOutput(std::string content) {
  ToolOutput output;
  output.content = std::move(content);
  return output;
}

} // namespace

// load_tools is kept apart from m_tools because complete() offers it by its own rule, not through
// the turn's list of allowed names.
Agent::Agent(StreamFactory streamFactory, std::function<std::string()> systemPrompt, QObject *parent)
    : QObject(parent), m_streamFactory(std::move(streamFactory)), m_systemPrompt(std::move(systemPrompt)),
      m_loadTools(std::make_unique<LoadToolsTool>(*this)) {
  m_messages.reserve(16);
  m_toolCalls.reserve(8);
  m_tools.reserve(4);
  m_stepCalls.reserve(4);
}

Agent::~Agent() {
  // Outside a stream signal the stream can be deleted right here. Inside one it is still on the
  // call stack, so it is left in m_stream for abortActive(), which defers the release.
  if (m_stream && *m_streamSignalDepth == 0) {
    // Taking the stream out of m_stream first makes the later abortActive() skip it and deal with
    // a running tool alone.
    std::shared_ptr<AbstractChatCompletionStream> stream = std::exchange(m_stream, nullptr);
    disconnect(stream.get(), nullptr, this, nullptr);
    stream->abort();
    releaseNow(std::move(stream));
  }
  abortActive();
}

// Takes ownership on success. Refused during a turn, for null, and for a name already present:
// tools are looked up by name and the first match wins, so names must stay unique.
bool Agent::addTool(std::unique_ptr<AbstractTool> tool) {
  if (m_state == State::Running || !tool)
    return false;
  const std::string name = tool->name();
  if (std::ranges::any_of(m_tools, [&name](const auto &present) { return present->name() == name; }))
    return false;
  m_tools.push_back(std::move(tool));
  return true;
}

// Replaces the conversation. Messages and tool calls draw their ids from one counter, which has to
// continue above both lists.
void Agent::setHistory(std::vector<AgentMessage> messages, std::vector<ToolCallRecord> toolCalls) {
  m_messages = std::move(messages);
  m_toolCalls = std::move(toolCalls);
  // The lookup by binary search needs the records in id order.
  std::ranges::stable_sort(m_toolCalls, {}, &ToolCallRecord::id);
  std::uint64_t largest = 0;
  for (const AgentMessage &message : m_messages)
    largest = std::max(largest, message.id);
  for (const ToolCallRecord &call : m_toolCalls)
    largest = std::max(largest, call.id);
  // Messages 1 and 4 with calls 2 and 3 give 5 as the next id; an empty history gives 1. Since new
  // ids exceed all present ones, appending a record keeps m_toolCalls sorted for record().
  m_nextId = largest + 1;
}

// Starts a turn and returns before any request is made. False means nothing was changed: a turn is
// running or still being wound up, the message is not a non-empty user message, or no step is
// allowed.
bool Agent::send(ChatMessage message, Options options) {
  if (m_state == State::Running || m_finishing || message.role != ChatRole::User || message.parts.empty() ||
      options.maxSteps < 1)
    return false;
  m_options = std::move(options);
  m_steps = 0;
  m_error.reset();
  m_model.reset();
  m_state = State::Running;
  m_activity = ResponseActivity::None;
  // From here on, whatever was posted or connected for an earlier turn is stale.
  ++m_generation;
  emit stateChanged();
  m_messages.push_back({m_nextId++, std::move(message)});
  post([this] { complete(); });
  return true;
}

// Runs the continuation from the event loop, so steps do not nest on the stack and callers can
// finish their own work first. It is dropped if the generation has moved on by then, or if the
// agent, as the timer's context object, is gone.
void Agent::post(std::function<void()> continuation) {
  const std::uint64_t generation = m_generation;
  QTimer::singleShot(0, this, [this, generation, continuation = std::move(continuation)] {
    if (current(generation))
      continuation();
  });
}

// Tools that are both enabled and named in the options of this turn, in the order they were added.
// With no names in the options the result is empty.
std::vector<AbstractTool *> Agent::availableTools() const {
  std::vector<AbstractTool *> available;
  for (const std::unique_ptr<AbstractTool> &tool : m_tools)
    if (tool->isEnabled() && std::ranges::find(m_options.toolNames, tool->name()) != m_options.toolNames.end())
      available.push_back(tool.get());
  return available;
}

// Derives the loaded tools from the successful load_tools calls on record instead of keeping a
// separate list, so loads carry over to later turns and come back with setHistory(). Arguments
// that cannot be read are skipped, and a name may appear more than once.
std::vector<std::string> Agent::loadedToolNames() const {
  std::vector<std::string> loaded;
  for (const ToolCallRecord &call : m_toolCalls) {
    if (call.name != LoadToolsTool::kName || call.status != ToolCallStatus::Succeeded)
      continue;
    if (std::expected<std::vector<std::string>, std::string> names = readToolNames(call.arguments))
      loaded.insert(loaded.end(), names->begin(), names->end());
  }
  return loaded;
}

// Makes one request to the model. Runs once per step, first for the user's message and then after
// each round of tool results.
void Agent::complete() {
  // The counter is compared before it grows: with maxSteps 2 the calls see 0 and 1 and go ahead,
  // and a third sees 2 and fails the turn.
  if (m_steps++ >= m_options.maxSteps) {
    finish(State::Failed, tr("The agent reached its step limit.").toStdString());
    return;
  }
  // Everything below belongs to a single step. Emptying m_stepCalls also lets a call id used in an
  // earlier step appear again.
  m_currentMessage.reset();
  m_stepCalls.clear();
  m_nextCall = 0;
  m_backendCalls.clear();
  setActivity(ResponseActivity::None);

  ChatCompletionPayload payload;
  payload.thinking = m_options.thinking;
  payload.reasoningEffort = m_options.reasoningEffort;
  payload.maxTokens = m_options.maxTokens;
  payload.ephemeral = m_options.ephemeral;
  // Asked for anew on each request and not stored in m_messages, so a changed prompt applies from
  // the next step on and the history stays free of it.
  if (std::string system = m_systemPrompt ? m_systemPrompt() : std::string(); !system.empty())
    payload.messages.push_back(ChatMessage::fromText(ChatRole::System, std::move(system)));
  for (const AgentMessage &entry : m_messages)
    payload.messages.push_back(entry.message);

  // Deferred tools only once loaded; load_tools itself while anything deferred is left to load.
  const std::vector<std::string> loaded = loadedToolNames();
  bool deferredLeft = false;
  for (AbstractTool *tool : availableTools()) {
    if (tool->deferred() && std::ranges::find(loaded, tool->name()) == loaded.end()) {
      deferredLeft = true;
      continue;
    }
    payload.tools.push_back(tool);
  }
  if (deferredLeft)
    payload.tools.push_back(m_loadTools.get());

  // Held here too: a stream that fails inside start() may be dropped by the agent meanwhile.
  const std::shared_ptr<AbstractChatCompletionStream> stream =
      m_streamFactory ? m_streamFactory(m_options.model, payload) : nullptr;
  if (!stream) {
    finish(State::Failed, tr("This model is not available right now.").toStdString());
    return;
  }
  // Stored and connected before start(), because the stream may emit, or even end the turn, while
  // it is starting.
  m_stream = stream;
  m_model = stream->model();
  const std::uint64_t generation = m_generation;
  connectStream(stream.get(), generation);
  // If the stream reported its error from within start(), finish() has run already and the
  // generation no longer matches, so that first reason is kept.
  if (!stream->start() && current(generation))
    finish(State::Failed, tr("Could not start the response.").toStdString());
}

// Routes the stream's signals to the handlers. The generation is captured by value, so a signal
// that arrives after the turn ended is ignored rather than written into a newer turn.
void Agent::connectStream(AbstractChatCompletionStream *stream, std::uint64_t generation) {
  using Stream = AbstractChatCompletionStream;
  // Handlers act only for the current request, and are counted while they run.
  const std::shared_ptr<int> depth = m_streamSignalDepth;
  connect(stream, &Stream::activityChanged, this, [this, generation, depth](ResponseActivity activity) {
    const StreamSignalScope inside(depth);
    if (current(generation))
      setActivity(activity);
  });
  connect(stream, &Stream::toolCallRequested, this, [this, generation, depth](const ToolCallPart &call) {
    const StreamSignalScope inside(depth);
    if (current(generation))
      onToolCallRequested(call);
  });
  connect(stream, &Stream::toolActivityChanged, this, [this, generation, depth](const ToolActivity &activity) {
    const StreamSignalScope inside(depth);
    if (current(generation))
      onToolActivity(activity);
  });
  connect(stream, &Stream::approvalRequested, this, [this, generation, depth](const std::string &callId) {
    const StreamSignalScope inside(depth);
    if (current(generation))
      onApprovalRequested(callId);
  });
  connect(stream, &Stream::dataAdded, this, [this, generation, depth](const std::string &text) {
    const StreamSignalScope inside(depth);
    if (current(generation))
      onDataAdded(text);
  });
  connect(stream, &Stream::imageAdded, this, [this, generation, depth](const ImagePart &image) {
    const StreamSignalScope inside(depth);
    if (current(generation))
      onImageAdded(image);
  });
  connect(stream, &Stream::resourceAdded, this, [this, generation, depth](const ResourcePart &resource) {
    const StreamSignalScope inside(depth);
    if (current(generation))
      onResourceAdded(resource);
  });
  connect(stream, &Stream::errorOccurred, this, [this, generation, depth](const std::string &reason) {
    const StreamSignalScope inside(depth);
    if (current(generation))
      finish(State::Failed, reason);
  });
  connect(stream, &Stream::finished, this, [this, generation, depth] {
    const StreamSignalScope inside(depth);
    if (current(generation))
      onStreamFinished();
  });
}

// Emits only on a real change, which lets handlers call it for each chunk without flooding
// listeners.
void Agent::setActivity(ResponseActivity activity) {
  if (activity == m_activity)
    return;
  m_activity = activity;
  emit activityChanged();
}

// Returns the assistant message being built and creates it on first use, so a step that yields
// nothing leaves no empty message. The search runs from the back, where the current message
// normally is. The reference is valid until m_messages next grows.
AgentMessage &Agent::assistantMessage() {
  if (m_currentMessage)
    for (auto entry = m_messages.rbegin(); entry != m_messages.rend(); ++entry)
      if (entry->id == *m_currentMessage)
        return *entry;
  ChatMessage message;
  message.role = ChatRole::Assistant;
  m_messages.push_back({m_nextId++, std::move(message)});
  m_currentMessage = m_messages.back().id;
  return m_messages.back();
}

// Binary search, relying on m_toolCalls being in id order. Returns null for an unknown id; the
// pointer does not outlast a reallocation of m_toolCalls, so look the record up again after adding
// one or emitting a signal.
ToolCallRecord *Agent::record(std::uint64_t id) {
  const auto found = std::ranges::lower_bound(m_toolCalls, id, {}, &ToolCallRecord::id);
  return found != m_toolCalls.end() && found->id == id ? &*found : nullptr;
}

const ToolCallRecord *Agent::findToolCall(std::uint64_t id) const { return const_cast<Agent *>(this)->record(id); }

void Agent::onDataAdded(const std::string &text) {
  if (text.empty())
    return;
  setActivity(ResponseActivity::Responding);
  AgentMessage &entry = assistantMessage();
  std::vector<ChatPart> &parts = entry.message.parts;
  // Consecutive chunks join one text part: "Hel" and "lo" end up as "Hello". After an image,
  // resource or tool call a new part begins, which preserves the order of the content. Listeners
  // get just the new chunk.
  if (!parts.empty() && std::holds_alternative<std::string>(parts.back()))
    std::get<std::string>(parts.back()) += text;
  else
    parts.emplace_back(text);
  emit textAdded(entry.id, text);
}

void Agent::onImageAdded(const ImagePart &image) {
  setActivity(ResponseActivity::Responding);
  AgentMessage &entry = assistantMessage();
  entry.message.parts.emplace_back(image);
  emit imageAdded(entry.id, image);
}

// Taken by value because the id is replaced before the resource is stored and announced; the
// stored part and the signal carry the same new id.
void Agent::onResourceAdded(ResourcePart resource) {
  setActivity(ResponseActivity::Responding);
  // The backend's id is not ours to trust as unique across the conversation.
  resource.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  AgentMessage &entry = assistantMessage();
  entry.message.parts.emplace_back(resource);
  emit resourceAdded(entry.id, resource);
}

// Records a call the agent is to run itself. Nothing runs yet: the id is queued in m_stepCalls,
// and executeNextTool() takes it up after the stream has finished.
void Agent::onToolCallRequested(const ToolCallPart &call) {
  const bool repeated = std::ranges::any_of(m_stepCalls, [this, &call](std::uint64_t id) {
    const ToolCallRecord *requested = record(id);
    return requested && requested->callId == call.id;
  });
  // Results are matched to calls by call id, so an empty id or one repeated within the step would
  // make the answer ambiguous. This ends the whole turn instead of failing a single call.
  if (call.id.empty() || call.name.empty() || repeated) {
    finish(State::Failed, tr("The model returned an invalid tool call.").toStdString());
    return;
  }
  setActivity(ResponseActivity::CallingTools);
  assistantMessage().message.parts.emplace_back(call);

  // The lookup serves the summary alone and therefore also finds disabled tools. Whether the call
  // may run is decided in executeNextTool(); an unknown name is still recorded, and gets a failed
  // result there.
  const AbstractTool *tool = nullptr;
  if (call.name == LoadToolsTool::kName) {
    tool = m_loadTools.get();
  } else {
    const auto named = std::ranges::find_if(m_tools, [&call](const auto &candidate) { return candidate->name() == call.name; });
    if (named != m_tools.end())
      tool = named->get();
  }
  ToolCallRecord added;
  added.id = m_nextId++;
  added.callId = call.id;
  added.name = call.name;
  added.arguments = call.arguments;
  if (tool)
    added.summary = tool->summary(call.arguments);
  m_toolCalls.push_back(std::move(added));
  const std::uint64_t id = m_toolCalls.back().id;
  m_stepCalls.push_back(id);
  emit toolAdded(id);
}

// Mirrors a call that the backend runs on its own side. The first update with a new call id
// creates the record and a later one changes or ends it; such calls never enter m_stepCalls, so
// the agent does not run them itself.
void Agent::onToolActivity(const ToolActivity &activity) {
  if (activity.callId.empty())
    return;
  auto running = std::ranges::find_if(m_backendCalls, [this, &activity](const BackendCall &call) {
    const ToolCallRecord *known = record(call.recordId);
    return known && known->callId == activity.callId;
  });
  if (running == m_backendCalls.end()) {
    // A late update of a call that has finished already.
    if (std::ranges::any_of(m_toolCalls, [&activity](const ToolCallRecord &call) { return call.callId == activity.callId; }))
      return;
    assistantMessage().message.parts.emplace_back(ToolCallPart{activity.callId, activity.name, activity.arguments});
    ToolCallRecord added;
    added.id = m_nextId++;
    added.callId = activity.callId;
    added.name = activity.name;
    added.arguments = activity.arguments;
    added.status = ToolCallStatus::Running;
    m_toolCalls.push_back(std::move(added));
    m_backendCalls.push_back({m_toolCalls.back().id, std::chrono::steady_clock::now()});
    // The new entry is the last one. A first update that already reports completion passes through
    // the code below as well, so it is created and ended in one go.
    running = std::prev(m_backendCalls.end());
    const std::uint64_t id = m_toolCalls.back().id;
    setActivity(ResponseActivity::RunningTools);
    emit toolAdded(id);
    // A slot may have ended the turn.
    if (m_state != State::Running)
      return;
    // Searched again because a slot of the signals above may have changed m_backendCalls, which
    // invalidates the iterator.
    running = std::ranges::find(m_backendCalls, id, &BackendCall::recordId);
    if (running == m_backendCalls.end())
      return;
  }

  const std::uint64_t id = running->recordId;
  ToolCallRecord *call = record(id);
  bool changed = false;
  if (activity.title && activity.title != call->summary) {
    call->summary = activity.title;
    changed = true;
  }
  if (!activity.arguments.empty() && activity.arguments != call->arguments) {
    call->arguments = activity.arguments;
    changed = true;
    // The arguments also live in the assistant message, which is sent with the next request, so
    // both copies have to change together. The newest messages are tried first, and the search
    // stops at the message that holds the call.
    bool updated = false;
    for (auto entry = m_messages.rbegin(); entry != m_messages.rend() && !updated; ++entry)
      for (ChatPart &part : entry->message.parts)
        if (auto *callPart = std::get_if<ToolCallPart>(&part); callPart && callPart->id == activity.callId) {
          callPart->arguments = activity.arguments;
          updated = true;
        }
  }
  if (activity.status == ToolActivity::Status::Running) {
    if (changed)
      emit toolChanged(id);
    return;
  }
  // Passed as an index since the entry is erased inside. A changed title or changed arguments need
  // no signal of their own here: setToolResult() emits toolChanged() anyway.
  endBackendCall(std::size_t(running - m_backendCalls.begin()),
                 activity.status == ToolActivity::Status::Completed ? ToolCallStatus::Succeeded : ToolCallStatus::Failed,
                 activity.output.value_or(std::string()));
  // Later text starts a new assistant message, after the call.
  m_currentMessage.reset();
  // The backend may end a call without waiting for the user's answer; the open question is then
  // withdrawn.
  if (m_pendingApproval == id) {
    m_pendingApproval.reset();
    emit approvalChanged();
  }
  if (m_backendCalls.empty())
    setActivity(ResponseActivity::None);
}

// Ends one backend call and stores its result. The entry is copied first, as erasing it would
// leave a reference dangling.
void Agent::endBackendCall(std::size_t index, ToolCallStatus status, std::string content) {
  const BackendCall call = m_backendCalls[index];
  m_backendCalls.erase(m_backendCalls.begin() + std::ptrdiff_t(index));
  // Backend calls may overlap, so each is timed from its own start. The duration is set before
  // setToolResult(), which would otherwise fill it in from m_toolTimer, the clock of the agent's
  // own tools.
  if (ToolCallRecord *ended = record(call.recordId))
    ended->durationMs = std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - call.startedAt).count());
  setToolResult(call.recordId, status, contentOutput(std::move(content)));
}

// Marks a running backend call as waiting for the user. One approval can be pending at a time; a
// request for an unknown call, or one made while another is pending, is ignored.
void Agent::onApprovalRequested(const std::string &callId) {
  const auto running = std::ranges::find_if(m_backendCalls, [this, &callId](const BackendCall &call) {
    const ToolCallRecord *known = record(call.recordId);
    return known && known->callId == callId;
  });
  if (running == m_backendCalls.end() || m_pendingApproval)
    return;
  const std::uint64_t id = running->recordId;
  record(id)->status = ToolCallStatus::AwaitingApproval;
  m_pendingApproval = id;
  setActivity(ResponseActivity::AwaitingApproval);
  emit toolChanged(id);
  emit approvalChanged();
}

// The stream is let go first, as it has nothing more to say. Backend calls still open at a regular
// end count as succeeded with empty output, so that each has a result in the history before the
// agent's own tools start.
void Agent::onStreamFinished() {
  dropStream();
  while (!m_backendCalls.empty())
    endBackendCall(0, ToolCallStatus::Succeeded, {});
  post([this] { executeNextTool(); });
}

// For a stream that has ended by itself, hence no abort(). The release is deferred because this
// runs inside the stream's finished signal.
void Agent::dropStream() {
  if (!m_stream)
    return;
  disconnect(m_stream.get(), nullptr, this, nullptr);
  releaseLater(std::move(m_stream));
}

// Decides anew, when a call is about to run, whether the tool may be used: it can have been
// disabled since the request was sent, and the model can name a tool it was not offered.
// load_tools is exempt from the list of allowed names.
AbstractTool *Agent::runnableTool(const std::string &name) const {
  if (name == LoadToolsTool::kName)
    return m_loadTools.get();
  for (const std::unique_ptr<AbstractTool> &tool : m_tools)
    if (tool->name() == name)
      return tool->isEnabled() && std::ranges::find(m_options.toolNames, name) != m_options.toolNames.end()
                 ? tool.get()
                 : nullptr;
  return nullptr;
}

// Reads the current records, so a load takes effect within the same step: if the model requests
// load_tools for a tool and then that tool, the first call has succeeded by the time the second is
// checked.
bool Agent::awaitsLoading(const AbstractTool &tool) const {
  if (!tool.deferred())
    return false;
  const std::vector<std::string> loaded = loadedToolNames();
  return std::ranges::find(loaded, tool.name()) == loaded.end();
}

// Handles one requested call and arranges for the next. With two calls m_nextCall goes from 0 to 1
// to 2, and the visit that finds 2 posts complete() to send the results to the model. A step
// without calls means the model has given its final answer.
void Agent::executeNextTool() {
  if (m_nextCall == m_stepCalls.size()) {
    if (m_stepCalls.empty())
      finish(State::Completed, std::nullopt);
    else
      post([this] { complete(); });
    return;
  }
  const std::uint64_t id = m_stepCalls[m_nextCall++];
  const ToolCallRecord *call = record(id);
  AbstractTool *tool = call ? runnableTool(call->name) : nullptr;
  if (!tool) {
    // A call that cannot run still gets a result, which tells the model why, and the turn goes on.
    setToolResult(id, ToolCallStatus::Failed, contentOutput(tr("This tool is not enabled.").toStdString()));
    post([this] { executeNextTool(); });
    return;
  }
  // Allowed this turn is not enough for a deferred tool: the model must have loaded it, as it was
  // never offered before.
  if (awaitsLoading(*tool)) {
    setToolResult(id, ToolCallStatus::Failed,
                  contentOutput(tr("This tool is not loaded. Load it with load_tools first.").toStdString()));
    post([this] { executeNextTool(); });
    return;
  }
  // The loop stops here with nothing posted. resolveApproval() picks it up again, or finish() ends
  // the turn.
  if (tool->needsApproval(call->arguments)) {
    record(id)->status = ToolCallStatus::AwaitingApproval;
    m_pendingApproval = id;
    setActivity(ResponseActivity::AwaitingApproval);
    emit toolChanged(id);
    emit approvalChanged();
    return;
  }
  runTool(id, *tool);
}

// Starts one tool and returns while it works; the watcher's handler stores the outcome and moves
// on to the next call.
void Agent::runTool(std::uint64_t recordId, AbstractTool &tool) {
  m_toolTimer.restart();
  ToolCallRecord *call = record(recordId);
  call->status = ToolCallStatus::Running;
  // Copied because slots and the tool itself run below, and the record may have moved by the time
  // the arguments are used.
  const std::string arguments = call->arguments;
  setActivity(ResponseActivity::RunningTools);
  emit toolChanged(recordId);

  const std::uint64_t generation = m_generation;
  ToolTask<ToolOutput> task;
  try {
    task = tool.runRaw(arguments);
  } catch (const std::exception &thrown) {
    setToolResult(recordId, ToolCallStatus::Failed, contentOutput(thrown.what()));
    post([this] { executeNextTool(); });
    return;
  } catch (...) {
    setToolResult(recordId, ToolCallStatus::Failed,
                  contentOutput(tr("The tool did not return a result.").toStdString()));
    post([this] { executeNextTool(); });
    return;
  }
  // The turn ended while the tool was starting. Its cancel function was not yet in m_toolCancel,
  // so abortActive() could not reach it and it has to be called here.
  if (!current(generation)) {
    if (task.cancel)
      task.cancel();
    return;
  }

  m_toolCancel = std::move(task.cancel);
  auto *watcher = new QFutureWatcher<ToolResult>(this);
  m_toolWatcher = watcher;
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation, recordId] {
    if (!current(generation))
      return;
    // Cleared before the result is stored: a slot that ends the turn from there must not cancel a
    // tool that is already done.
    m_toolWatcher = nullptr;
    m_toolCancel = {};
    watcher->deleteLater();
    QFuture<ToolResult> future = watcher->future();
    // The fallback that remains if the future was cancelled, holds no result, or threw something
    // that carries no message.
    ToolResult outcome = std::unexpected(tr("The tool did not return a result.").toStdString());
    try {
      if (!future.isCanceled() && future.resultCount() > 0)
        outcome = future.result();
      else
        future.waitForFinished(); // finished already: only rethrows what the work threw
    } catch (const QUnhandledException &wrapped) {
      // What the work threw, as the thread pool keeps it.
      try {
        if (wrapped.exception())
          std::rethrow_exception(wrapped.exception());
      } catch (const std::exception &thrown) {
        outcome = std::unexpected(std::string(thrown.what()));
      } catch (...) {
      }
    } catch (const std::exception &thrown) {
      outcome = std::unexpected(std::string(thrown.what()));
    } catch (...) {
    }
    // A tool can fail in two ways. Output marked as failed keeps what the tool returned, while an
    // error or exception is reduced to its text.
    if (outcome && !outcome->failed)
      setToolResult(recordId, ToolCallStatus::Succeeded, std::move(*outcome));
    else if (outcome)
      setToolResult(recordId, ToolCallStatus::Failed, std::move(*outcome));
    else
      setToolResult(recordId, ToolCallStatus::Failed, contentOutput(std::move(outcome.error())));
    post([this] { executeNextTool(); });
  });
  // Set after connecting, so that the signal is not missed when the future has finished already.
  watcher->setFuture(task.future);
}

// Closes a call: updates its record and appends the Tool message that answers it, matched by call
// id. Own and backend calls, and rejected, declined and cancelled ones, all pass through here,
// which keeps records and history in step.
void Agent::setToolResult(std::uint64_t recordId, ToolCallStatus status, ToolOutput output) {
  ToolCallRecord *call = record(recordId);
  if (!call)
    return;
  // Only a call that was running gets a time from the timer. One rejected or declined before it
  // started would otherwise show the time of an earlier tool.
  if (call->status == ToolCallStatus::Running && !call->durationMs && m_toolTimer.isValid())
    call->durationMs = std::uint64_t(m_toolTimer.elapsed());
  call->status = status;
  // Declined and cancelled calls are not failures of the tool.
  output.failed = status == ToolCallStatus::Failed;
  ChatMessage message;
  message.role = ChatRole::Tool;
  // The content is copied here, before the output is moved into the record on the next line.
  message.parts.emplace_back(ToolResultPart{call->callId, output.content});
  call->result = std::move(output);
  m_messages.push_back({m_nextId++, std::move(message)});
  emit toolChanged(recordId);
}

// Answers the pending approval. False means that this id is not waiting for one; true means the
// answer was taken, even if a slot ended the turn meanwhile.
bool Agent::resolveApproval(std::uint64_t id, bool approve, bool always) {
  if (m_state != State::Running || !m_pendingApproval || *m_pendingApproval != id)
    return false;
  const std::uint64_t generation = m_generation;
  // Cleared before the signal, so a slot that answers the same id again is turned away.
  m_pendingApproval.reset();
  emit approvalChanged();
  if (!current(generation))
    return true;

  const ToolCallRecord *call = record(id);
  const std::string callId = call ? call->callId : std::string();
  // A backend call is answered through the stream, which is still open. One of the agent's own was
  // parked by executeNextTool() and has to be resumed here.
  const auto backend = std::ranges::find(m_backendCalls, id, &BackendCall::recordId);
  if (backend != m_backendCalls.end()) {
    if (approve) {
      record(id)->status = ToolCallStatus::Running;
      setActivity(ResponseActivity::RunningTools);
      emit toolChanged(id);
    } else {
      m_backendCalls.erase(backend);
      setToolResult(id, ToolCallStatus::Declined, contentOutput(tr("The user declined to run this tool.").toStdString()));
      m_currentMessage.reset();
      setActivity(ResponseActivity::None);
    }
    // The records are updated before the backend hears the answer, as it may react at once. The
    // check is repeated because the signals above may have ended the turn.
    if (m_stream && current(generation))
      m_stream->respondToApproval(callId, approve, always);
    return true;
  }

  if (approve) {
    // Checked again, since the tool may have been disabled while the user was deciding.
    if (AbstractTool *tool = call ? runnableTool(call->name) : nullptr; tool && !awaitsLoading(*tool)) {
      runTool(id, *tool);
      return true;
    }
    setToolResult(id, ToolCallStatus::Failed, contentOutput(tr("This tool is not enabled.").toStdString()));
  } else {
    setToolResult(id, ToolCallStatus::Declined, contentOutput(tr("The user declined to run this tool.").toStdString()));
  }
  post([this] { executeNextTool(); });
  return true;
}

void Agent::cancel() { finish(State::Cancelled, std::nullopt); }

// Stops the stream and the running tool without touching records or state. The generation moves
// first, so anything the aborts below trigger is already stale.
void Agent::abortActive() {
  ++m_generation;
  if (m_stream) {
    // Disconnected first: an aborted stream may still report its end.
    const std::shared_ptr<AbstractChatCompletionStream> stream = std::move(m_stream);
    disconnect(stream.get(), nullptr, this, nullptr);
    stream->abort();
    releaseLater(stream);
  }
  if (m_toolWatcher) {
    m_toolWatcher->disconnect(this);
    m_toolWatcher->deleteLater();
    m_toolWatcher = nullptr;
  }
  // Emptied before the call, so a nested abort cannot cancel the same tool twice.
  if (std::function<void()> cancelTool = std::exchange(m_toolCancel, {}))
    cancelTool();
}

// Ends the turn once. A second call is ignored, including one from a slot while the results below
// are being stored, so the first state and error stand.
void Agent::finish(State state, std::optional<std::string> error) {
  if (m_state != State::Running || m_finishing)
    return;
  m_finishing = true;
  abortActive();
  const std::string cancelled = tr("Tool execution was cancelled.").toStdString();
  while (!m_backendCalls.empty())
    endBackendCall(0, ToolCallStatus::Cancelled, cancelled);
  // Each requested call that has no result yet gets a cancelled one, because a later turn sends
  // this history again and a call should not stand there unanswered. Calls that have finished keep
  // their results.
  for (const std::uint64_t id : std::exchange(m_stepCalls, {}))
    if (const ToolCallRecord *call = record(id); call && !call->result)
      setToolResult(id, ToolCallStatus::Cancelled, contentOutput(cancelled));
  m_nextCall = 0;
  // Remembered before the reset, as the signals wait until state, error and activity all have
  // their final values. Slots then never see a half-ended turn.
  const bool approvalWasPending = m_pendingApproval.has_value();
  m_pendingApproval.reset();
  m_state = state;
  m_error = std::move(error);
  // An ended turn is doing nothing, whatever its last step was doing.
  const bool activityWasSet = m_activity != ResponseActivity::None;
  m_activity = ResponseActivity::None;
  if (approvalWasPending)
    emit approvalChanged();
  if (activityWasSet)
    emit activityChanged();
  emit stateChanged();
  // Lifted just before the last signal: send() is refused in slots of stateChanged() but works in
  // slots of finished(). No member is touched after that emit.
  m_finishing = false;
  emit finished();
}

} // namespace AI
