// The speech service orvanta-inference as a child of the server, and the server's only client of
// it. Nothing starts it but work: a preload when a dictation begins, a transcription when it
// ends. Requests travel as little-endian frames of JSON-RPC on the child's stdin and stdout; each
// transcription has a time-out that grows with its audio; an idle child is released after the
// keep-loaded time. A child that ends fails everything it still owed, and the next piece of work
// starts a new one (request ids keep counting up).
//
// GUI thread only.
#pragma once

#include "common/inference_records.h"
#include "common/ipc_framing.h"
#include "common/ipc_rpc_transport.h"
#include "server/ai/ai_types.h"
#include "server/ai/audio_recording.h"
#include "server/ai/local_model_registry.h"

#include <QFuture>
#include <QObject>
#include <QProcess>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace AI {

using TranscriptionResult = std::expected<TranscriptionResponse, std::string>;

// What a transcription needs besides its audio.
struct LocalTranscriptionRequest {
  LocalEngine engine = LocalEngine::Whisper;
  std::filesystem::path modelPath;
  std::optional<std::string> language{};
  std::optional<std::string> initialPrompt{};
};

// Frames over the child's stdin and stdout. Replies above the channel's limit are refused: the
// stream cannot be cut any more, and `refused` tells the runtime to let the child go.
class InferenceBus : public QObject, public ipc::AbstractTransport {
  Q_OBJECT

public:
  // The service takes requests up to this size: a 12-minute recording is well below it.
  static constexpr std::uint32_t kRequestLimit = 320u * 1024u * 1024u;

  explicit InferenceBus(QIODevice *device, QObject *parent = nullptr);

  bool send(std::string_view message) override;
  // Cuts what stdout holds into messages.
  void readAvailable();
  // Drops a message cut short by the end of a child.
  void reset() { m_reader.reset(); }

signals:
  void messageReceived(const QByteArray &message);
  void refused(const QString &error);

private:
  QIODevice *m_device;
  ipc::FrameReader m_reader{ipc::ByteOrder::LittleEndian, ipc::kMaxFrameSize};
};

class InferenceRuntime : public QObject {
  Q_OBJECT

public:
  using HelperLocator = std::function<std::optional<std::filesystem::path>()>;
  static constexpr int kStartTimeoutMs = 30000;
  static constexpr std::int64_t kDefaultKeepLoadedSeconds = 60;

  // `locator` finds the helper program; by default the one beside the server.
  explicit InferenceRuntime(QObject *parent = nullptr, HelperLocator locator = {});
  // Kills a running child.
  ~InferenceRuntime() override;

  void preload(LocalEngine engine, const std::filesystem::path &modelPath);
  QFuture<TranscriptionResult> transcribe(const Audio::Recording &recording, const LocalTranscriptionRequest &request);
  // Empty: never released for idleness.
  void setKeepLoaded(std::optional<std::chrono::seconds> keepLoaded);
  void setUseGpu(bool useGpu);
  // A dictation that made a preload was abandoned.
  void cancelPreload();

  // 30 s, and 2 s for every whole second of audio.
  static std::chrono::seconds transcriptionTimeout(std::size_t samples);

  // For tests: the child, the idle timer, and the time-outs of the transcriptions in flight.
  bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
  QTimer &idleTimer() { return m_idleTimer; }
  std::vector<QTimer *> transcriptionTimers() const;
  std::optional<std::chrono::seconds> keepLoaded() const { return m_keepLoaded; }
  bool useGpu() const { return m_useGpu; }

private:
  struct InFlight {
    std::shared_ptr<QPromise<TranscriptionResult>> promise;
    QTimer *timeout = nullptr; // owned by the runtime
  };

  bool ensureStarted();
  void scheduleIdleRelease();
  void releaseService();
  void afterRequest();
  void onServiceFinished(int exitCode, QProcess::ExitStatus status);
  void onServiceStderr();
  void onTranscriptionTimeout(const std::shared_ptr<QPromise<TranscriptionResult>> &promise);
  // The entry of a promise, removed from the list; nothing when it is no longer there.
  std::optional<InFlight> takeInFlight(const QPromise<TranscriptionResult> *promise);

  HelperLocator m_locator;
  QProcess m_process;
  InferenceBus m_bus{&m_process};
  ipc::RpcTransport m_rpc{&m_bus};
  QTimer m_idleTimer;
  std::optional<std::chrono::seconds> m_keepLoaded = std::chrono::seconds(kDefaultKeepLoadedSeconds);
  bool m_useGpu = true;
  bool m_releaseWhenIdle = false;
  int m_activeRequests = 0;
  int m_pendingPreloads = 0;
  bool m_expectedExit = false;
  // While the end of a child fails what it owed: preloads then end without a word.
  bool m_failingPending = false;
  std::list<InFlight> m_inFlight;
  QByteArray m_stderrBuffer;
};

} // namespace AI
