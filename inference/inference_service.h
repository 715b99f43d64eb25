// The speech service behind the protocol: every request becomes a job, and one worker thread runs
// the jobs in the order they came, so replies leave in request order and a model is never used
// by two jobs at once. One model per engine stays loaded between jobs; the voice-activity model
// loads with the first transcription and strips silence before the engine runs.
#pragma once

#include "common/inference_records.h"
#include "common/result.h"
#include "inference/engine/speech_engines.h"
#include "inference/engine/voice_activity.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace inference {

// What the protocol carries back: a value or the error text of the reply.
template <typename T> using Outcome = std::expected<T, std::string>;

class InferenceService {
public:
  using LoadDone = std::function<void(Outcome<void>)>;
  using TranscribeDone = std::function<void(Outcome<inference_gen::TranscribeResponse>)>;

  // Starts the worker.
  explicit InferenceService(bool useGpu);
  // The running job finishes and replies; queued ones are dropped unanswered; then the models go.
  ~InferenceService();
  InferenceService(const InferenceService &) = delete;
  InferenceService &operator=(const InferenceService &) = delete;

  void load(inference_gen::LoadRequest request, LoadDone done);
  void transcribe(inference_gen::TranscribeRequest request, TranscribeDone done);
  // A job that only answers, queued so that it keeps its place among the replies.
  void enqueue(std::function<void()> job);

private:
  using Clock = std::chrono::steady_clock;

  void workerLoop();
  Outcome<void> ensureModel(std::optional<inference_gen::Engine> engine, const std::string &path);
  Outcome<void> ensureWhisperModel(const std::string &path);
  Outcome<void> ensureParakeetModel(const std::string &path);
  Outcome<inference_gen::TranscribeResponse> runTranscription(const inference_gen::TranscribeRequest &request,
                                                             Clock::time_point queuedAt);

  // Touched by the worker only (and by the destructor once it has ended).
  WhisperContext m_whisper;
  std::string m_whisperPath;
  std::unique_ptr<ParakeetModel> m_parakeet;
  std::string m_parakeetPath;
  VadContext m_vad;
  bool m_vadTried = false;
  const bool m_useGpu;

  std::mutex m_mutex;
  std::condition_variable m_jobAvailable;
  std::deque<std::function<void()>> m_jobs; // guarded by m_mutex
  bool m_stopping = false;                  // guarded by m_mutex
  std::thread m_worker;
};

} // namespace inference
