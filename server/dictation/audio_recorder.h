// The microphone recorder of dictation: captures the default audio input into memory as float
// mono at the device's own rate, keeps a smoothed input level for the HUD's waveform, and hands
// the capture over as a 16000 Hz recording, the form every transcription takes. The input comes
// from the audio module (audio_device.h), loaded at the first start. Used on the GUI thread: the
// module opens the input on a thread of its own, and the audio arrives through the GUI thread's
// event loop.
#pragma once

#include "server/ai/audio_recording.h"
#include "server/dictation/audio_device.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Audio {

// The input level shown on a 30 dB scale below a running peak, so that a quiet room and a loud
// speaker both fill the meter. The peak follows louder blocks at once and falls by 6 dB per
// second of audio, never below -30 dB.
class LevelMeter {
public:
  static constexpr double kFloorDb = -30;
  static constexpr double kRangeDb = 30;
  static constexpr double kFallDbPerSecond = 6;

  // Takes one block of samples (interleaved by channel); empty blocks change nothing.
  void add(std::span<const float> block, int channels, int sampleRate);
  void reset();

  float level() const { return m_level; }
  double peakDb() const { return m_peak; }

private:
  float m_level = 0;
  double m_peak = kFloorDb;
};

// Appends the whole float samples of `bytes` (native byte order, as the audio source gives them)
// to `samples`. A read may end inside a sample: its first bytes wait in `carry` for the rest, so
// that no later sample is read shifted. Returns how many samples were appended.
std::size_t appendFloatSamples(QByteArray &carry, QByteArrayView bytes, std::vector<float> &samples);

class Recorder : public QObject {
  Q_OBJECT

public:
  explicit Recorder(QObject *parent = nullptr);
  ~Recorder() override;

  // Starts recording from the default input; false (logged) when already recording or when the
  // audio module does not load. The input opens a moment later (inputOpened), or turns out to be
  // missing, to take no float mono or not to open (inputRefused, logged): the recorder is then
  // idle again.
  bool start();
  // Why the last start() failed or its input was refused, in words for the person, where the log
  // says more than "could not start recording": the audio module's reason. Empty otherwise.
  const QString &failure() const { return m_failure; }
  // Ends the capture after reading what has arrived; the samples stay for takeRecording().
  void stop();
  // Ends the capture and drops the samples, without a signal.
  void reset();
  // The capture at 16000 Hz mono, with 300 ms of silence after it unless it is empty; the buffer
  // is emptied.
  Recording takeRecording();

  // Milliseconds since the start while recording, else 0.
  std::int64_t elapsedMs() const;
  // Samples captured since the start, at the capture rate, until takeRecording() or reset().
  std::size_t capturedSampleCount() const { return m_samples.size(); }
  float level() const { return m_meter.level(); }
  bool isRecording() const { return m_state == State::Recording; }
  // The input is open: what it captures arrives from now on.
  bool inputOpen() const { return m_inputOpen; }

signals:
  void levelChanged();
  void stateChanged();
  void errorOccurred();
  void inputOpened();
  void inputRefused();

private:
  enum class State { Idle, Recording };

  void readAvailable();
  void onOpened();
  void onRefused();
  void onCaptureFailed();

  // May be let go inside one of its own events: the module keeps what is still running till later.
  std::unique_ptr<Capture> m_capture;
  QElapsedTimer m_clock;
  std::vector<float> m_samples;
  int m_captureRate = 0;
  int m_captureChannels = 1;
  LevelMeter m_meter;
  State m_state = State::Idle;
  bool m_inputOpen = false;
  // The first bytes of a sample cut in two by a read.
  QByteArray m_partial;
  QString m_failure;
};

} // namespace Audio
