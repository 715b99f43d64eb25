// The speech service's client; see the header.
#include "server/ai/local/inference_runtime.h"

#include "common/paths.h"
#include "server/core/child_process.h"
#include "server/core/text_utils.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcessEnvironment>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcLocalInference, "orvanta.ai.local")

namespace AI {

namespace {

constexpr auto kHelperName = "orvanta-inference";
constexpr auto kStoppedUnexpectedly = "Local inference stopped unexpectedly";
// Spins of a waiting OpenMP thread before it sleeps: libgomp's default of 300,000 held a loaded
// machine's cores for seconds in all; this many keeps an idle machine's speed.
constexpr int kOpenMpSpinCount = 10000;

// The switch has no default, so a value outside the enumeration ends as none: preload() then does
// nothing and transcribe() answers with an error.
std::optional<inference_gen::Engine> wireEngine(LocalEngine engine) {
  switch (engine) {
  case LocalEngine::Whisper:
    return inference_gen::Engine::Whisper;
  case LocalEngine::Parakeet:
    return inference_gen::Engine::Parakeet;
  }
  return std::nullopt;
}

TranscriptionResult failed(std::string error) { return std::unexpected(std::move(error)); }

// The future already holds its result when it is returned, so a caller handles an early refusal
// the same way as a late answer.
QFuture<TranscriptionResult> finishedWith(TranscriptionResult result) {
  QPromise<TranscriptionResult> promise;
  promise.start();
  promise.addResult(std::move(result));
  promise.finish();
  return promise.future();
}

} // namespace

// ---- the bus ----

InferenceBus::InferenceBus(QIODevice *device, QObject *parent) : QObject(parent), m_device(device) {}

// When no header can be made for the size, nothing is written and the stream stays at a frame
// boundary. True means the device took both parts whole, not that the child has read them.
bool InferenceBus::send(std::string_view message) {
  const auto header = ipc::frameHeaderFor(message.size(), ipc::ByteOrder::LittleEndian, kRequestLimit);
  if (!header)
    return false;
  // Two writes, not one copy of a recording's worth of JSON.
  return m_device->write(header->data(), qint64(header->size())) == qint64(header->size()) &&
         m_device->write(message.data(), qint64(message.size())) == qint64(message.size());
}

// One wake-up may bring several frames or only a piece of one. The loop hands on each complete
// frame, and an unfinished one stays in m_reader until more bytes come.
void InferenceBus::readAvailable() {
  const QByteArray bytes = m_device->readAll();
  m_reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  for (;;) {
    auto next = m_reader.next();
    if (!next) {
      emit refused(QString::fromStdString(next.error()));
      return;
    }
    if (!*next)
      return;
    emit messageReceived(QByteArray((*next)->data(), qsizetype((*next)->size())));
  }
}

// ---- the runtime ----

InferenceRuntime::InferenceRuntime(QObject *parent, HelperLocator locator)
    : QObject(parent), m_locator(std::move(locator)) {
  if (!m_locator)
    m_locator = [] { return core::findHelperBinary(kHelperName); };
  m_rpc.setSendLimit(InferenceBus::kRequestLimit);
  m_idleTimer.setSingleShot(true);
  // Standard output carries the framed replies and standard error plain log text; merged, the log
  // text would land inside the frames.
  m_process.setProcessChannelMode(QProcess::SeparateChannels);
  core::prepareChildProcess(m_process);
  connect(&m_process, &QProcess::readyReadStandardOutput, &m_bus, &InferenceBus::readAvailable);
  connect(&m_idleTimer, &QTimer::timeout, this, &InferenceRuntime::releaseService);
  connect(&m_process, &QProcess::finished, this, &InferenceRuntime::onServiceFinished);
  connect(&m_process, &QProcess::readyReadStandardError, this, &InferenceRuntime::onServiceStderr);
  // A frame that arrived whole but cannot be handled is only logged: the next one still starts
  // where the reader expects it, so the child may go on.
  connect(&m_bus, &InferenceBus::messageReceived, this, [this](const QByteArray &message) {
    if (const auto handled = m_rpc.handleMessage(std::string_view(message.constData(), std::size_t(message.size())));
        !handled)
      qCWarning(lcLocalInference).noquote() << "InferenceRuntime: unreadable reply:" << QString::fromStdString(handled.error());
  });
  // Once the reader refuses the stream, the child is given up. Its end then runs
  // onServiceFinished(), which fails whatever still waits.
  connect(&m_bus, &InferenceBus::refused, this, [this](const QString &error) {
    qCWarning(lcLocalInference).noquote() << "InferenceRuntime: releasing" << kHelperName << "after a reply it cannot take:" << error;
    releaseService();
  });
}

InferenceRuntime::~InferenceRuntime() {
  // Both receivers are cut off before the kill, because waitForFinished() delivers the process's
  // signals and onServiceFinished() must not run during destruction.
  m_process.disconnect(this);
  m_process.disconnect(&m_bus);
  if (m_process.state() != QProcess::NotRunning) {
    m_process.kill();
    m_process.waitForFinished(3000);
  }
  // Whoever still waits learns that no answer comes.
  for (InFlight &entry : std::exchange(m_inFlight, {})) {
    entry.promise->addResult(failed(kStoppedUnexpectedly));
    entry.promise->finish();
  }
  // The flag makes the preload callbacks that failPending() runs return before afterRequest(). The
  // transcription callbacks find m_inFlight empty and return too, so no promise is finished twice.
  m_failingPending = true;
  m_rpc.failPending(kStoppedUnexpectedly);
}

// The division drops the remainder: 160000 samples give 2 * (10 + 15) = 50 seconds, and anything
// below 16000 gives the minimum of 30.
std::chrono::seconds InferenceRuntime::transcriptionTimeout(std::size_t samples) {
  return std::chrono::seconds(2 * (std::int64_t(samples / 16000) + 15));
}

std::vector<QTimer *> InferenceRuntime::transcriptionTimers() const {
  std::vector<QTimer *> timers;
  for (const InFlight &entry : m_inFlight)
    timers.push_back(entry.timeout);
  return timers;
}

// Blocks the calling thread for up to kStartTimeoutMs while a new child starts. A child that is
// already there is used as it is, with the arguments and environment it was started with.
bool InferenceRuntime::ensureStarted() {
  if (m_process.state() != QProcess::NotRunning)
    return true;
  const std::optional<std::filesystem::path> helper = m_locator();
  if (!helper) {
    qCWarning(lcLocalInference).noquote() << "InferenceRuntime: Could not find the" << kHelperName
                                          << "helper, local transcription is unavailable";
    return false;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Overlays and implicit Vulkan layers have crashed speech runs on some machines; a value the
  // user set is theirs.
  if (!environment.contains(QStringLiteral("VK_LOADER_LAYERS_DISABLE")))
    environment.insert(QStringLiteral("VK_LOADER_LAYERS_DISABLE"), QStringLiteral("~implicit~"));
  if (!environment.contains(QStringLiteral("DISABLE_MANGOHUD")))
    environment.insert(QStringLiteral("DISABLE_MANGOHUD"), QStringLiteral("1"));
  // The speech engines' OpenMP threads spin at every step while they wait for each other; on a
  // busy machine a waiter spins on the core its laggard needs, and a transcription of seconds took
  // minutes. A short spin before sleeping keeps an idle machine's speed (sleeping at once cost a
  // third of it) and a loaded one usable. A wait policy the user chose is theirs.
  if (!environment.contains(QStringLiteral("OMP_WAIT_POLICY")) && !environment.contains(QStringLiteral("GOMP_SPINCOUNT")))
    environment.insert(QStringLiteral("GOMP_SPINCOUNT"), QString::number(kOpenMpSpinCount));
  m_process.setProcessEnvironment(environment);
  // A new child starts with the current GPU choice, so a release asked for because of the old one
  // no longer applies.
  m_releaseWhenIdle = false;
  m_bus.reset();
  m_stderrBuffer.clear();
  m_process.start(core::pathText(*helper), m_useGpu ? QStringList() : QStringList{QStringLiteral("--cpu")},
                  QIODevice::ReadWrite);
  if (!m_process.waitForStarted(kStartTimeoutMs)) {
    qCCritical(lcLocalInference).noquote() << "InferenceRuntime: Failed to start" << kHelperName << m_process.errorString();
    return false;
  }
  return true;
}

// Two counts keep the child alive here. m_activeRequests falls when the load is answered;
// m_pendingPreloads falls only when a transcription or cancelPreload() takes it. After the answer
// they stand at 0 and 1, so the loaded model is kept with no idle timer running until it is used
// or given up.
void InferenceRuntime::preload(LocalEngine engine, const std::filesystem::path &modelPath) {
  const auto wire = wireEngine(engine);
  if (!wire || !ensureStarted())
    return;
  ++m_pendingPreloads;
  m_idleTimer.stop();
  ++m_activeRequests;
  m_rpc.request<void>(inference_gen::method::load,
                      inference_gen::Inference_load_Params{{.engine = *wire, .path = core::pathText(modelPath).toStdString()}},
                      [this](ipc::Result<void> outcome) {
                        // The end of a child fails its preloads; they just end.
                        if (m_failingPending)
                          return;
                        if (!outcome)
                          qCWarning(lcLocalInference).noquote()
                              << "InferenceRuntime: Failed to preload model:" << QString::fromStdString(outcome.error());
                        afterRequest();
                      });
}

// The future gets one result, from whichever comes first: the answer, the timeout or the end of
// the child. Early refusals return a finished future and touch none of the counts.
QFuture<TranscriptionResult> InferenceRuntime::transcribe(const Audio::Recording &recording,
                                                          const LocalTranscriptionRequest &request) {
  const auto wire = wireEngine(request.engine);
  if (!wire)
    return finishedWith(failed("Cannot run inference for this engine"));
  if (!ensureStarted())
    return finishedWith(failed("Local inference is unavailable"));
  QElapsedTimer stopwatch;
  stopwatch.start();

  inference_gen::Inference_transcribe_Params params;
  params.req.engine = *wire;
  params.req.path = core::pathText(request.modelPath).toStdString();
  // The samples are copied, so the recording need not outlive this call.
  params.req.samples.assign(recording.samples.begin(), recording.samples.end());
  params.req.language = request.language;
  params.req.initial_prompt = request.initialPrompt;
  const std::size_t sampleCount = recording.samples.size();

  auto promise = std::make_shared<QPromise<TranscriptionResult>>();
  promise->start();
  QFuture<TranscriptionResult> future = promise->future();
  auto *timeout = new QTimer(this);
  timeout->setSingleShot(true);
  timeout->setInterval(transcriptionTimeout(sampleCount));
  // Entered before the request goes out, so that the completion finds its entry however early it
  // runs.
  m_inFlight.push_back({promise, timeout});

  // The transcription takes over the hold of one preload, if there is one. With the idle timer
  // stopped and m_activeRequests raised, no idle release can kill the child in the middle of the
  // work.
  if (m_pendingPreloads > 0)
    --m_pendingPreloads;
  m_idleTimer.stop();
  ++m_activeRequests;
  connect(timeout, &QTimer::timeout, this, [this, promise] { onTranscriptionTimeout(promise); });
  timeout->start();

  // Serialising a long recording takes a while: the log tells it from the service's time.
  auto sendMs = std::make_shared<qint64>(0);
  auto completion = [this, promise, sampleCount, stopwatch, sendMs](ipc::Result<inference_gen::TranscribeResponse> outcome) mutable {
    // No entry means that the timeout or the child's end has already given the result and dealt
    // with the counts.
    const auto entry = takeInFlight(promise.get());
    if (!entry)
      return;
    qCInfo(lcLocalInference).noquote() << "InferenceRuntime: Local inference:" << sampleCount << "samples sent in"
                                       << *sendMs << "ms, answered after" << stopwatch.elapsed() << "ms";
    if (outcome)
      promise->addResult(TranscriptionResponse{std::move(outcome->text), std::move(outcome->language)});
    else
      promise->addResult(failed(std::move(outcome.error())));
    promise->finish();
    afterRequest();
  };
  m_rpc.request<inference_gen::TranscribeResponse>(inference_gen::method::transcribe, params, std::move(completion));
  *sendMs = stopwatch.elapsed();
  return future;
}

// Decides who may finish a promise: the caller that gets the entry owes the result, and a later
// one gets none and must leave the promise alone.
std::optional<InferenceRuntime::InFlight> InferenceRuntime::takeInFlight(const QPromise<TranscriptionResult> *promise) {
  const auto it = std::ranges::find_if(m_inFlight, [promise](const InFlight &entry) { return entry.promise.get() == promise; });
  if (it == m_inFlight.end())
    return std::nullopt;
  InFlight entry = std::move(*it);
  m_inFlight.erase(it);
  entry.timeout->stop();
  // Not deleted directly, because onTranscriptionTimeout() comes here from this very timer's
  // signal.
  entry.timeout->deleteLater();
  return entry;
}

// The whole child is killed, so other transcriptions in flight fail with it. afterRequest() is not
// called: onServiceFinished() sets the counts to zero when the child is gone.
void InferenceRuntime::onTranscriptionTimeout(const std::shared_ptr<QPromise<TranscriptionResult>> &promise) {
  if (!takeInFlight(promise.get()))
    return;
  qCWarning(lcLocalInference).noquote() << "InferenceRuntime:" << kHelperName << "did not answer in time, releasing it";
  promise->addResult(failed("Transcription timed out"));
  promise->finish();
  releaseService();
}

// Called once for each answered request. Only when no request is active and no preload waits for
// its transcription is the child released, at once if the GPU choice changed meanwhile, else by
// the keep-loaded rule.
void InferenceRuntime::afterRequest() {
  if (m_activeRequests > 0)
    --m_activeRequests;
  if (m_activeRequests == 0 && m_pendingPreloads == 0) {
    if (m_releaseWhenIdle)
      releaseService();
    else
      scheduleIdleRelease();
  }
}

// No value in m_keepLoaded keeps the child for good, zero releases it at once, and 300 seconds
// start a timer of 300000 ms. Each call starts the wait anew.
void InferenceRuntime::scheduleIdleRelease() {
  m_idleTimer.stop();
  if (m_process.state() == QProcess::NotRunning || !m_keepLoaded)
    return;
  if (m_keepLoaded->count() == 0) {
    releaseService();
    return;
  }
  m_idleTimer.start(std::chrono::milliseconds(*m_keepLoaded));
}

void InferenceRuntime::releaseService() {
  m_idleTimer.stop();
  if (m_process.state() == QProcess::NotRunning)
    return;
  qCInfo(lcLocalInference) << "InferenceRuntime: Releasing local inference";
  // Set only when there is a child to kill, so the flag cannot linger and hide the crash of a
  // later one. The kill does not wait: the cleaning up is done in onServiceFinished().
  m_expectedExit = true;
  m_process.kill();
}

// An idle child follows the new value at once, its wait starting over; a busy one meets it when
// afterRequest() finds nothing left to do.
void InferenceRuntime::setKeepLoaded(std::optional<std::chrono::seconds> keepLoaded) {
  m_keepLoaded = keepLoaded;
  if (m_activeRequests == 0 && m_pendingPreloads == 0)
    scheduleIdleRelease();
}

// The choice is an argument of the child's start, so a running child cannot take it up and has to
// be replaced. The next request starts the new one.
void InferenceRuntime::setUseGpu(bool useGpu) {
  if (useGpu == m_useGpu)
    return;
  m_useGpu = useGpu;
  if (m_process.state() == QProcess::NotRunning)
    return;
  if (m_activeRequests != 0 || m_pendingPreloads != 0)
    m_releaseWhenIdle = true;
  else
    releaseService();
}

// Gives back the hold of one preload without stopping the load itself. If that is still
// unanswered, m_activeRequests is not zero and its afterRequest() starts the idle wait instead.
void InferenceRuntime::cancelPreload() {
  if (m_pendingPreloads > 0)
    --m_pendingPreloads;
  if (m_activeRequests == 0 && m_pendingPreloads == 0)
    scheduleIdleRelease();
}

// Every end of a started child comes here, wanted or not, except during destruction. An exit with
// code 0 is not logged as unexpected, yet transcriptions still waiting fail all the same.
void InferenceRuntime::onServiceFinished(int exitCode, QProcess::ExitStatus status) {
  const bool expected = std::exchange(m_expectedExit, false);
  if (!expected && (status == QProcess::CrashExit || exitCode != 0))
    qCWarning(lcLocalInference).noquote() << "InferenceRuntime:" << kHelperName << "exited unexpectedly with code" << exitCode;
  m_idleTimer.stop();
  m_activeRequests = 0;
  m_pendingPreloads = 0;
  // The list is emptied before failPending() below runs the completions of these same calls; they
  // find no entry and return, so each promise is finished once and the zeroed counts stay
  // untouched.
  for (InFlight &entry : std::exchange(m_inFlight, {})) {
    entry.timeout->stop();
    entry.timeout->deleteLater();
    entry.promise->addResult(failed(kStoppedUnexpectedly));
    entry.promise->finish();
  }
  // A frame cut short by the end must not shift the answers of the next child, and nothing the
  // last one owed will come.
  m_bus.reset();
  m_stderrBuffer.clear();
  m_failingPending = true;
  m_rpc.failPending(kStoppedUnexpectedly);
  m_failingPending = false;
}

// Output comes in arbitrary pieces, so only whole lines are logged. From "ab\ncd" the line "ab" is
// logged and "cd" waits for its newline; what is still unfinished when the child ends is dropped.
void InferenceRuntime::onServiceStderr() {
  m_stderrBuffer += m_process.readAllStandardError();
  qsizetype newline = 0;
  while ((newline = m_stderrBuffer.indexOf('\n')) >= 0) {
    const QByteArray line = m_stderrBuffer.left(newline);
    m_stderrBuffer.remove(0, newline + 1);
    if (!line.trimmed().isEmpty())
      qCInfo(lcLocalInference).noquote() << "InferenceRuntime: [inference]" << QString::fromUtf8(line);
  }
}

} // namespace AI
