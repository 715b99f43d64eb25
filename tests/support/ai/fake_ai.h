// Fakes of the AI core for tests.
//
// FakeChatStream is a stream that a test drives: it counts starts and aborts and records approval
// answers; the test emits its signals. ScriptedModel is a stream factory with one script per
// step, run on the event loop once the step's stream has started, and records what each step was
// asked. FakeTool finishes at once, on a worker thread, by throwing, when cancelled or never.
// RecordingProvider records what the AI service does to it.
//
// GUI thread only, except the work of a worker-thread tool.
#pragma once

#include "server/ai/abstract_provider.h"
#include "server/ai/agent.h"

#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class FakeChatStream : public AI::AbstractChatCompletionStream {
public:
  struct Approval {
    std::string callId;
    bool approve = false;
    bool always = false;
    bool operator==(const Approval &) const = default;
  };

  explicit FakeChatStream(AI::Model model = {.id = "m1", .name = "Model one"});

  bool start() override;
  void abort() override;
  void respondToApproval(const std::string &callId, bool approve, bool always) override;

  // The whole answer: the text as pieces, then finished.
  void answer(const std::vector<std::string> &pieces);

  bool startResult = true;
  // Runs inside start(), before it returns.
  std::function<void(FakeChatStream &)> onStart;
  // An aborted request still reports its end, as real streams may.
  bool reportEndOnAbort = false;
  int starts = 0;
  int aborts = 0;
  std::vector<Approval> approvals;
};

// What one step of a scripted conversation does once its stream has started; it emits on the
// stream. A step without a script gets no stream at all.
using StepScript = std::function<void(FakeChatStream &)>;

class ScriptedModel {
public:
  std::vector<std::optional<StepScript>> steps;
  // Called on each new stream before the agent starts it (to make start() fail, say).
  std::function<void(std::size_t step, FakeChatStream &)> prepare;

  // The factory the agent asks; it records every request and makes the step's stream. Beyond the
  // scripted steps it makes no stream.
  AI::StreamFactory factory();

  // Per request: the model reference, the payload, and the names of the tools offered.
  std::vector<std::optional<AI::ModelRef>> models;
  std::vector<AI::ChatCompletionPayload> payloads;
  std::vector<std::vector<std::string>> offeredTools;
  std::vector<std::shared_ptr<FakeChatStream>> streams;
};

// Common step scripts.
StepScript answerWith(std::vector<std::string> pieces);
StepScript callTools(std::vector<AI::ToolCallPart> calls);

class FakeTool : public AI::AbstractTool {
public:
  enum class Mode {
    Sync, // an already finished future
    WorkerThread, // finished by a thread of the global pool
    Throwing, // runRaw throws std::runtime_error with the result's content
    ThrowingWork, // the future holds an exception
    Cancellable, // runs until its cancel function is called, then ends cancelled
    Unanswered, // the future is cancelled without a result
    NeverEnding, // the future never finishes, and there is no cancel function
  };

  explicit FakeTool(std::string name, Mode mode = Mode::Sync);

  std::string name() const override { return m_name; }
  std::string description() const override { return descriptionText; }
  AI::ToolTask<AI::ToolOutput> runRaw(const std::string &arguments) override;
  bool isEnabled() const override { return enabled; }
  bool needsApproval(const std::string &arguments) const override {
    return approvalFor ? approvalFor(arguments) : false;
  }
  bool needsApprovalUnattended(const std::string &arguments) const override {
    return !onlyConfirms && needsApproval(arguments);
  }
  bool deferred() const override { return isDeferred; }
  std::optional<std::string> summary(const std::string &arguments) const override { return "summary of " + arguments; }
  std::string schema() const override { return R"({"type":"object"})"; }

  Mode mode;
  std::string descriptionText = "A test tool.";
  bool enabled = true;
  bool isDeferred = false;
  std::function<bool(const std::string &)> approvalFor;
  // Its approval only confirms: a call from another program runs without it.
  bool onlyConfirms = false;
  // What a run gives: its value or error text (Throwing uses the content as the message).
  std::expected<AI::ToolOutput, std::string> result = AI::ToolOutput{.content = "done"};

  // Shared with the test, so they stay readable after the agent destroyed the tool.
  struct Log {
    std::vector<std::string> runs; // arguments, in order
    int cancels = 0;
    std::vector<std::shared_ptr<QPromise<std::expected<AI::ToolOutput, std::string>>>> pending;
  };
  std::shared_ptr<Log> log = std::make_shared<Log>();

private:
  std::string m_name;
};

// A provider of type `type` that keeps its models as given and records every call of the service
// in a log that several providers may share.
class RecordingProvider : public AI::AbstractProvider {
public:
  struct Log {
    // "configure <id>", "refresh <id>", "destroy <id>" in call order.
    std::vector<std::string> events;
    // The settings each configure call received, with the provider's id.
    std::vector<std::pair<std::string, PreferenceValues>> configured;
  };

  RecordingProvider(std::string id, std::string type, std::shared_ptr<Log> log = std::make_shared<Log>());
  ~RecordingProvider() override;

  std::string id() const override { return m_id; }
  std::string_view type() const override { return m_type; }
  void configure(const PreferenceValues &settings) override;
  std::string displayName() const override { return "Recording " + m_id; }
  std::optional<AI::ProviderStatus> status() const override { return std::nullopt; }
  ImageURL icon() const override { return {}; }
  std::string_view description() const override { return {}; }
  void refreshModels() override { m_log->events.push_back("refresh " + m_id); }
  std::optional<AI::ReasoningOptions> reasoningOptions(const std::string &) const override { return std::nullopt; }
  std::vector<AI::Model> models(std::optional<std::uint32_t> capabilities) const override;
  std::optional<AI::Model> suggestModel(std::uint32_t, int) const override { return std::nullopt; }
  std::shared_ptr<AI::AbstractChatCompletionStream> createChatCompletion(const std::string &modelId,
                                                                        const AI::ChatCompletionPayload &payload) override;
  QFuture<std::expected<AI::TranscriptionResponse, std::string>> transcribe(Audio::Recording recording,
                                                                           const AI::TranscriptionOptions &options) override;

  // Replaces the list and emits modelsUpdated.
  void setModels(std::vector<AI::Model> models);

  std::shared_ptr<Log> log() const { return m_log; }
  // What createChatCompletion was asked.
  std::vector<std::string> requestedModels;
  std::vector<AI::ChatCompletionPayload> payloads;
  std::vector<std::weak_ptr<FakeChatStream>> streams;

private:
  std::string m_id;
  std::string m_type;
  std::shared_ptr<Log> m_log;
  std::vector<AI::Model> m_models;
};

// A recording provider that also transcribes: it counts preloads and releases, keeps what each
// transcription was sent, and answers it when the test says so (or at once, with `autoAnswer`).
// Chat streams are those of the recording provider; `onStream` scripts each new one.
class FakeSpeechProvider : public RecordingProvider {
public:
  using Answer = std::expected<AI::TranscriptionResponse, std::string>;
  struct Request {
    Audio::Recording recording;
    std::optional<std::string> model;
    std::optional<std::string> language;
    std::vector<std::string> vocabulary;
  };

  explicit FakeSpeechProvider(std::string id = "p", std::vector<AI::Model> models = {});

  void preload(const std::string &modelId) override { preloads.push_back(modelId); }
  void release() override { ++releases; }
  std::shared_ptr<AI::AbstractChatCompletionStream> createChatCompletion(const std::string &modelId,
                                                                        const AI::ChatCompletionPayload &payload) override;
  QFuture<Answer> transcribe(Audio::Recording recording, const AI::TranscriptionOptions &options) override;

  // Finishes the transcription with this index; false when there is none or it was answered.
  bool answer(std::size_t index, Answer answer);

  std::optional<Answer> autoAnswer;
  std::function<void(FakeChatStream &)> onStream;
  std::vector<std::string> preloads;
  int releases = 0;
  std::vector<Request> requests;

private:
  std::vector<std::shared_ptr<QPromise<Answer>>> m_pending;
};

} // namespace testsupport
