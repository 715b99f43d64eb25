// A PulseAudio daemon of a test's own, for code that records through Qt Multimedia: its runtime,
// state and socket live in a temporary folder, and its only source, made the default, is a
// microphone that plays exactly the float mono samples the test feeds it (a pipe source). Its
// default sink, "speaker", takes what is played and drops it.
//
// Qt Multimedia connects once, on its first use, to the server named by PULSE_SERVER: call
// useInThisProcess() (or useNoPulseAudioServer()) before anything touches audio devices. A
// sample fed while nothing records is lost, so feed only once the recording runs.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace testsupport {

class PulseAudioServer {
public:
  explicit PulseAudioServer(int sampleRate = 48000);
  ~PulseAudioServer();
  PulseAudioServer(const PulseAudioServer &) = delete;
  PulseAudioServer &operator=(const PulseAudioServer &) = delete;

  // True once the daemon takes clients; the reason otherwise.
  bool started() const { return m_error.isEmpty(); }
  QString error() const { return m_error; }
  int sampleRate() const { return m_sampleRate; }
  QString address() const; // "unix:<socket>"

  // Points this process's PulseAudio clients at this server, with no daemon of their own.
  void useInThisProcess() const;
  // `base` with a program's PulseAudio clients pointed at this server the same way.
  QProcessEnvironment environment(QProcessEnvironment base) const;

  // Queues samples for the microphone; a thread of the server's writes them into the pipe, so the
  // test's event loop keeps running while they go out. fedAll() tells when all queued are written.
  void feed(std::vector<float> samples);
  bool fedAll() const;

  // The streams that play into the speaker now, by the daemon's index of each, as it lists them
  // (pactl); none when it does not answer.
  std::optional<std::vector<int>> playingStreams() const;
  // The streams that record from the microphone now, the same way.
  std::optional<std::vector<int>> recordingStreams() const;

  // Ends the daemon at once, as a crash would.
  void kill();
  // After kill(): starts a daemon again at the same address, as a desktop's sound server comes
  // back; true once it takes clients.
  bool restart();

private:
  bool start();
  void stopWriter();
  std::optional<std::vector<int>> streams(const char *kind) const;
  void writeLoop();
  QString daemonLog() const;

  int m_sampleRate;
  QTemporaryDir m_folder;
  QProcess m_process;
  QString m_error;

  std::thread m_writer;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::vector<float>> m_queue;
  bool m_writing = false;
  bool m_stopping = false;
};

// Points this process's PulseAudio clients at a server that does not exist: Qt Multimedia then
// finds no audio device. Before the first use of audio, like PulseAudioServer::useInThisProcess().
void useNoPulseAudioServer();
// `base` with a program's PulseAudio clients pointed at that server that does not exist.
QProcessEnvironment noPulseAudioServerEnvironment(QProcessEnvironment base);

} // namespace testsupport
