// The job worker; see the header.
#include "inference/inference_service.h"

#include "inference/engine/speech_segments.h"
#include "inference/service_log.h"

#include <ggml-backend.h>

#include <algorithm>
#include <vector>

namespace inference {

namespace {

// Cut to whole milliseconds: 1.9 ms logs as 1. The steady clock keeps the figure from going
// backwards when the system time is changed.
std::int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// The thread starts inside the initialiser list, so m_worker has to stay the last member declared:
// members are built in declaration order, and workerLoop uses the mutex, the condition and the
// queue at once.
InferenceService::InferenceService(bool useGpu) : m_useGpu(useGpu), m_worker([this] { workerLoop(); }) {}

InferenceService::~InferenceService() {
  {
    const std::lock_guard lock(m_mutex);
    // Set under the mutex, so the worker cannot check its wait condition, miss the flag and then
    // sleep through the notification.
    m_stopping = true;
  }
  m_jobAvailable.notify_all();
  // The join comes before anything is released, because the worker uses the models without holding
  // a lock.
  m_worker.join();
  m_jobs.clear();
  m_vad.reset();
  m_parakeet.reset();
  m_whisper.reset();
}

void InferenceService::enqueue(std::function<void()> job) {
  {
    const std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  // Notified after the lock is gone, so the woken worker does not at once block on it.
  m_jobAvailable.notify_one();
}

void InferenceService::load(inference_gen::LoadRequest request, LoadDone done) {
  // Both the load and the call to done happen on the worker thread, not on the caller's.
  enqueue([this, request = std::move(request), done = std::move(done)] { done(ensureModel(request.engine, request.path)); });
}

void InferenceService::transcribe(inference_gen::TranscribeRequest request, TranscribeDone done) {
  // Taken on the calling thread, before the job is queued, so that the log can tell waiting time
  // from work.
  const Clock::time_point queuedAt = Clock::now();
  enqueue([this, request = std::move(request), done = std::move(done), queuedAt] {
    done(runTranscription(request, queuedAt));
  });
}

void InferenceService::workerLoop() {
  // Backends built as loadable libraries, and one named by GGML_BACKEND_PATH; the CPU backend
  // is built in.
  ggml_backend_load_all();
  std::unique_lock lock(m_mutex);
  for (;;) {
    // The wait gives the mutex up while sleeping and holds it again on return, so the queue is
    // read under the lock.
    m_jobAvailable.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
    // Tested before the queue is looked at: once stopping, jobs still waiting are not started.
    if (m_stopping)
      return;
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    // The lock is released for the length of the job, so enqueue does not wait behind a long
    // transcription.
    lock.unlock();
    job();
    // Destroys the job's captures, possibly a whole recording, while the mutex is still free.
    job = nullptr;
    lock.lock();
  }
}

Outcome<void> InferenceService::ensureModel(std::optional<inference_gen::Engine> engine, const std::string &path) {
  // An empty optional compares unequal to both engines, so a missing engine ends in the
  // unknown-engine error below.
  if (engine == inference_gen::Engine::Whisper)
    return ensureWhisperModel(path);
  if (engine == inference_gen::Engine::Parakeet)
    return ensureParakeetModel(path);
  return std::unexpected(std::string(inference_gen::kUnknownEngine));
}

Outcome<void> InferenceService::ensureWhisperModel(const std::string &path) {
  if (m_whisper && m_whisperPath == path)
    return {};
  // The old model goes before the new one is read, so the two never take up memory together. After
  // a failed load no model and no path remain, and the next request for either path loads afresh.
  m_whisper.reset();
  m_whisperPath.clear();
  logLine("loading whisper model {}", path);
  const Clock::time_point start = Clock::now();
  WhisperContext context = loadWhisperModel(path, m_useGpu);
  if (!context)
    return std::unexpected("Failed to load whisper model " + path);
  logLine("loaded whisper model in {} ms", millisecondsSince(start));
  m_whisper = std::move(context);
  // Recorded only once the load has succeeded; the early return above relies on the path
  // describing the model held.
  m_whisperPath = path;
  return {};
}

Outcome<void> InferenceService::ensureParakeetModel(const std::string &path) {
  if (m_parakeet && m_parakeetPath == path)
    return {};
  // Only this engine's model is replaced; a loaded whisper model stays, so alternating between
  // engines does not reload either.
  m_parakeet.reset();
  m_parakeetPath.clear();
  logLine("loading parakeet model {}", path);
  const Clock::time_point start = Clock::now();
  std::unique_ptr<ParakeetModel> model = loadParakeetModel(path, m_useGpu);
  if (!model)
    return std::unexpected("Failed to load parakeet model " + path);
  logLine("loaded parakeet model in {} ms", millisecondsSince(start));
  m_parakeet = std::move(model);
  m_parakeetPath = path;
  return {};
}

Outcome<inference_gen::TranscribeResponse> InferenceService::runTranscription(const inference_gen::TranscribeRequest &request,
                                                                             Clock::time_point queuedAt) {
  const Clock::time_point t0 = Clock::now();
  const std::int64_t queued = std::chrono::duration_cast<std::chrono::milliseconds>(t0 - queuedAt).count();
  std::vector<float> samples(request.samples.begin(), request.samples.end());
  const std::size_t received = samples.size();

  if (!m_vadTried) {
    // Set before the attempt, so a failed load is not repeated for each job; m_vad then stays
    // empty and later audio goes to the engine uncut.
    m_vadTried = true;
    m_vad = loadVadModelFromMemory();
  }
  std::string summary;
  if (m_vad) {
    const std::vector<float> probabilities = computeSpeechProbabilities(m_vad.get(), samples);
    // The 0.5 here only feeds the log summary; extractSpeech does its own selection from the
    // probabilities.
    const auto speech = std::ranges::count_if(probabilities, [](float p) { return p >= 0.5f; });
    // For an empty range max_element returns the end, which may not be dereferenced. Audio shorter
    // than one window takes this path.
    const float most = probabilities.empty() ? 0.0f : *std::ranges::max_element(probabilities);
    summary = std::format("vad {}/{} speech frames, max prob {:.3f}", speech, probabilities.size(), most);
    samples = extractSpeech(samples, probabilities, SpeechSegmentParams{});
  }
  const std::int64_t vad = millisecondsSince(t0);
  const Clock::time_point t1 = Clock::now();

  // Checked before the model is loaded, so silence costs no load and gets an empty text even when
  // the path does not exist.
  if (samples.empty()) {
    logLine("transcribe: no speech detected ({})", summary);
    return inference_gen::TranscribeResponse{};
  }
  if (Outcome<void> loaded = ensureModel(request.engine, request.path); !loaded)
    return std::unexpected(std::move(loaded.error()));
  const Clock::time_point t2 = Clock::now();
  const std::int64_t load = std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count();

  // ensureModel has already turned away other engines and left the requested model loaded, so the
  // second branch can only mean Parakeet and its pointer is set.
  Result<Transcript> transcript =
      request.engine == inference_gen::Engine::Whisper
          ? runWhisper(m_whisper.get(), WhisperOptions{request.language, request.initial_prompt}, samples)
          : runParakeet(*m_parakeet, samples);
  const std::int64_t inference = millisecondsSince(t2);
  // Lengths assume 16000 samples a second: 48000 received samples print as 3.00 s. The line comes
  // before the error check, so failed runs are timed too.
  logLine("transcribe: {:.2f} s -> {:.2f} s, queued {} ms, vad {} ms, load {} ms, inference {} ms, {}",
          double(received) / 16000.0, double(samples.size()) / 16000.0, queued, vad, load, inference, summary);
  if (!transcript)
    return std::unexpected(transcript.error().toStdString());
  return inference_gen::TranscribeResponse{std::move(transcript->text), std::move(transcript->language)};
}

} // namespace inference
