/*
 * Stands in for the model, the tools and the providers, and writes down what they are asked before
 * answering. A ScriptedModel's factory turns each request into a numbered step, and the stream it
 * makes plays that step's script from the event loop after start(). FakeTool's mode picks the kind
 * of future a run returns; promises left open are kept in its shared log, where a test can reach
 * them. The providers look models up in their own list, and FakeSpeechProvider holds each
 * transcription as a promise until answer() is called with its index.
 */
#include "tests/support/ai/fake_ai.h"

#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <stdexcept>

namespace testsupport {

using ToolResult = std::expected<AI::ToolOutput, std::string>;

FakeChatStream::FakeChatStream(AI::Model model) : AI::AbstractChatCompletionStream(std::move(model)) {}

bool FakeChatStream::start() {
  ++starts;
  if (onStart)
    onStart(*this);
  // Read after the hook has run, so onStart can still decide what start() returns.
  return startResult;
}

void FakeChatStream::abort() {
  ++aborts;
  if (reportEndOnAbort) {
    emit errorOccurred("aborted");
    emit finished();
  }
}

void FakeChatStream::respondToApproval(const std::string &callId, bool approve, bool always) {
  approvals.push_back({callId, approve, always});
}

void FakeChatStream::answer(const std::vector<std::string> &pieces) {
  for (const std::string &piece : pieces)
    emit dataAdded(piece);
  emit finished();
}

AI::StreamFactory ScriptedModel::factory() {
  return [this](const std::optional<AI::ModelRef> &model,
                const AI::ChatCompletionPayload &payload) -> std::shared_ptr<AI::AbstractChatCompletionStream> {
    // Taken before the push below, so the first request is step 0. Requests without a script are
    // recorded too and advance the count.
    const std::size_t step = payloads.size();
    models.push_back(model);
    payloads.push_back(payload);
    std::vector<std::string> names;
    // The payload holds plain pointers to the tools; the names are copied so that they stay
    // readable whatever happens to the tools.
    for (const AI::AbstractTool *tool : payload.tools)
      names.push_back(tool->name());
    offeredTools.push_back(std::move(names));
    // A step without a stream adds nothing to `streams`, so its indexes can fall behind those of
    // `payloads`: with steps {A, none, B}, B is payloads[2] but streams[1].
    if (step >= steps.size() || !steps[step])
      return nullptr;
    std::shared_ptr<FakeChatStream> stream = AI::shareStream(new FakeChatStream());
    streams.push_back(stream);
    if (prepare)
      prepare(step, *stream);
    StepScript script = *steps[step];
    // After start() returned, as a real answer arrives.
    std::weak_ptr<FakeChatStream> weak = stream;
    // Replaces an onStart that `prepare` may have set. The stream owns this function, so capturing
    // a shared pointer would make the stream keep itself alive. The script is queued even when
    // start() then returns false.
    stream->onStart = [weak, script](FakeChatStream &started) {
      QTimer::singleShot(0, &started, [weak, script] {
        if (std::shared_ptr<FakeChatStream> alive = weak.lock())
          script(*alive);
      });
    };
    return stream;
  };
}

StepScript answerWith(std::vector<std::string> pieces) {
  return [pieces = std::move(pieces)](FakeChatStream &stream) { stream.answer(pieces); };
}

StepScript callTools(std::vector<AI::ToolCallPart> calls) {
  // The stream finishes right after the last call, without waiting for a tool's result.
  return [calls = std::move(calls)](FakeChatStream &stream) {
    emit stream.activityChanged(AI::ResponseActivity::CallingTools);
    for (const AI::ToolCallPart &call : calls)
      emit stream.toolCallRequested(call);
    emit stream.finished();
  };
}

FakeTool::FakeTool(std::string name, Mode mode) : mode(mode), m_name(std::move(name)) {}

AI::ToolTask<AI::ToolOutput> FakeTool::runRaw(const std::string &arguments) {
  // Recorded before the mode is looked at, so runs that throw count as well.
  log->runs.push_back(arguments);
  switch (mode) {
  case Mode::Sync:
    return AI::finishedToolTask(result);
  case Mode::WorkerThread:
    // The worker gets its own copy of the result and does not touch the tool, which may be gone by
    // then.
    return {QtConcurrent::run(QThreadPool::globalInstance(), [result = result] { return result; }), {}};
  case Mode::Throwing:
    // Leaves runRaw itself, before there is a task; with the default result the message is "done".
    throw std::runtime_error(result ? result->content : result.error());
  case Mode::ThrowingWork: {
    const std::string message = result ? result->content : result.error();
    return {QtConcurrent::run(QThreadPool::globalInstance(),
                              [message]() -> ToolResult { throw std::runtime_error(message); }),
            {}};
  }
  case Mode::Cancellable: {
    auto promise = std::make_shared<QPromise<ToolResult>>();
    promise->start();
    log->pending.push_back(promise);
    // The cancel function may outlive the log; it then skips the count but still ends the future.
    std::weak_ptr<Log> weakLog = log;
    return {promise->future(), [promise, weakLog] {
              if (std::shared_ptr<Log> alive = weakLog.lock())
                ++alive->cancels;
              promise->future().cancel();
              promise->finish();
            }};
  }
  case Mode::Unanswered: {
    // The future is already over when the caller gets it: cancelled, finished and holding no
    // result.
    QPromise<ToolResult> promise;
    promise.start();
    promise.future().cancel();
    promise.finish();
    return {promise.future(), {}};
  }
  case Mode::NeverEnding: {
    auto promise = std::make_shared<QPromise<ToolResult>>();
    promise->start();
    // Destroying an unfinished QPromise cancels and finishes its future, so the run stays open
    // only as long as the log keeps this promise.
    log->pending.push_back(promise);
    return {promise->future(), {}};
  }
  }
  return AI::finishedToolTask(result);
}

RecordingProvider::RecordingProvider(std::string id, std::string type, std::shared_ptr<Log> log)
    : m_id(std::move(id)), m_type(std::move(type)), m_log(std::move(log)) {}

RecordingProvider::~RecordingProvider() { m_log->events.push_back("destroy " + m_id); }

void RecordingProvider::configure(const PreferenceValues &settings) {
  m_log->events.push_back("configure " + m_id);
  m_log->configured.emplace_back(m_id, settings);
}

// Without a mask all models are given; otherwise one shared bit is enough: mask 0b011 takes a
// model with 0b010. A mask of 0 takes none.
std::vector<AI::Model> RecordingProvider::models(std::optional<std::uint32_t> capabilities) const {
  std::vector<AI::Model> result;
  for (const AI::Model &model : m_models)
    if (!capabilities || (model.capabilities & *capabilities))
      result.push_back(model);
  return result;
}

std::shared_ptr<AI::AbstractChatCompletionStream>
RecordingProvider::createChatCompletion(const std::string &modelId, const AI::ChatCompletionPayload &payload) {
  // Unknown model ids are recorded too, before the lookup gives null. The streams are kept as weak
  // pointers, so recording one does not prolong its life.
  requestedModels.push_back(modelId);
  payloads.push_back(payload);
  for (const AI::Model &model : m_models)
    if (model.id == modelId) {
      std::shared_ptr<FakeChatStream> stream = AI::shareStream(new FakeChatStream(model));
      streams.push_back(stream);
      return stream;
    }
  return nullptr;
}

QFuture<std::expected<AI::TranscriptionResponse, std::string>> RecordingProvider::transcribe(Audio::Recording,
                                                                                           const AI::TranscriptionOptions &) {
  return QtFuture::makeReadyValueFuture(
      std::expected<AI::TranscriptionResponse, std::string>(std::unexpected(std::string("no transcription"))));
}

void RecordingProvider::setModels(std::vector<AI::Model> models) {
  m_models = std::move(models);
  // Emitted after the list is replaced, so a slot that calls models() sees the new one.
  emit modelsUpdated();
}

FakeSpeechProvider::FakeSpeechProvider(std::string id, std::vector<AI::Model> models)
    : RecordingProvider(std::move(id), "fake-speech") {
  setModels(std::move(models));
}

std::shared_ptr<AI::AbstractChatCompletionStream>
FakeSpeechProvider::createChatCompletion(const std::string &modelId, const AI::ChatCompletionPayload &payload) {
  std::shared_ptr<AI::AbstractChatCompletionStream> stream = RecordingProvider::createChatCompletion(modelId, payload);
  // The cast holds because the recording provider makes no other kind of stream. The hook runs
  // before the caller has the stream.
  if (stream && onStream)
    onStream(static_cast<FakeChatStream &>(*stream));
  return stream;
}

QFuture<FakeSpeechProvider::Answer> FakeSpeechProvider::transcribe(Audio::Recording recording,
                                                                   const AI::TranscriptionOptions &options) {
  Request request{.recording = std::move(recording), .model = options.model, .language = options.language,
                  .vocabulary = {}};
  for (std::string_view word : options.vocabulary)
    request.vocabulary.emplace_back(word);
  requests.push_back(std::move(request));
  auto promise = std::make_shared<QPromise<Answer>>();
  QFuture<Answer> future = promise->future();
  promise->start();
  // One entry per request, so an index into `requests` also names its promise here.
  m_pending.push_back(promise);
  if (autoAnswer)
    answer(m_pending.size() - 1, *autoAnswer);
  return future;
}

bool FakeSpeechProvider::answer(std::size_t index, Answer answer) {
  if (index >= m_pending.size() || !m_pending[index])
    return false;
  // The slot is emptied, not erased, so later indexes stay valid. It is emptied before finishing,
  // so code run by the finished future cannot answer it twice.
  std::shared_ptr<QPromise<Answer>> promise = std::exchange(m_pending[index], nullptr);
  promise->addResult(std::move(answer));
  promise->finish();
  return true;
}

} // namespace testsupport
