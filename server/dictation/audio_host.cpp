#include "server/dictation/audio_host.h"

#include "server/dictation/audio_device.h"
#include "server/dictation/audio_host_frames.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrl>

#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

namespace Audio {

namespace {

using HostFrames::Kind;

// Qt's words when it gives up a connection to the sound server for good.
constexpr const char *kGiveUps[] = {"PulseAudioService: pa_context_connect() failed",
                                    "PulseAudioService: unable to create pulseaudio mainloop",
                                    "PulseAudioService: unable to start pulseaudio mainloop"};

// Qt's words when a stream's connection to the sound server was cut: the connection is gone with
// it, and a stream may not hear of it otherwise.
constexpr const char *kStreamError = "Stream error:";
constexpr const char *kConnectionCut = "Connection terminated";

bool lostTheSoundServer(const QString &text) {
  for (const char *giveUp : kGiveUps)
    if (text.startsWith(QLatin1String(giveUp)))
      return true;
  return text.contains(QLatin1String(kStreamError)) && text.contains(QLatin1String(kConnectionCut));
}

std::mutex gOutputMutex;

// Whether the reader may still post to the GUI thread: not once its loop has ended.
std::mutex gPostMutex;
bool gPosting = true;

template <typename Work> void postToGuiThread(QCoreApplication &application, Work work) {
  const std::lock_guard lock(gPostMutex);
  if (gPosting)
    QMetaObject::invokeMethod(&application, std::move(work), Qt::QueuedConnection);
}

// Any thread: Qt Multimedia logs on its own threads too.
void send(const QByteArray &frame) {
  const std::lock_guard lock(gOutputMutex);
  // A server that stopped reading has gone; its end of our input ends this process.
  std::fwrite(frame.constData(), 1, std::size_t(frame.size()), stdout);
  std::fflush(stdout);
}

void forwardMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  if (type == QtDebugMsg)
    return;
  send(HostFrames::frame(Kind::Log, qint32(type), QByteArray(context.category ? context.category : "default"), text));
  if (type == QtWarningMsg && lostTheSoundServer(text))
    send(HostFrames::frame(Kind::Lost));
}

qsizetype readInput(char *buffer, std::size_t size) {
  for (;;) {
#ifdef _WIN32
    const int got = _read(0, buffer, unsigned(size));
#else
    const ssize_t got = ::read(0, buffer, size);
    if (got < 0 && errno == EINTR)
      continue;
#endif
    return qsizetype(got);
  }
}

// GUI thread: the module's captures and cues by the server's ids.
class Host {
public:
  explicit Host(Device &device) : m_device(device) {}

  // False when the frame does not decode: the server is then treated as gone.
  bool handle(const QByteArray &bytes) {
    HostFrames::Body body(bytes);
    const auto id = body.take<quint32>();
    switch (body.kind()) {
    case Kind::OpenCapture: {
      const auto rate = body.take<qint32>();
      if (!body.ok() || m_captures.contains(id))
        return false;
      openCapture(id, rate);
      return true;
    }
    case Kind::CloseCapture:
      m_captures.remove(id);
      return body.ok();
    case Kind::MakeCue: {
      const auto source = body.take<QUrl>();
      const auto volume = body.take<float>();
      if (!body.ok() || m_cues.contains(id))
        return false;
      if (std::unique_ptr<Cue> cue = m_device.cue(source, volume))
        m_cues.insert(id, std::shared_ptr<Cue>(std::move(cue)));
      return true;
    }
    case Kind::PlayCue:
    case Kind::StopCue:
      if (const std::shared_ptr<Cue> cue = m_cues.value(id))
        body.kind() == Kind::PlayCue ? cue->play() : cue->stop();
      return body.ok();
    case Kind::CloseCue:
      m_cues.remove(id);
      return body.ok();
    default:
      return false;
    }
  }

  // Before the module's thread stops: what it would delete there goes first, from here.
  void clear() {
    m_captures.clear();
    m_cues.clear();
  }

private:
  void openCapture(quint32 id, int rate) {
    std::shared_ptr<Capture> capture = m_device.defaultInput(rate);
    m_captures.insert(id, capture);
    Capture *raw = capture.get();
    raw->start({.opened =
                    [raw, id] {
                      send(HostFrames::frame(Kind::Opened, id, qint32(raw->sampleRate()), qint32(raw->channelCount()),
                                             raw->description()));
                    },
                .refused = [raw, id] { send(HostFrames::frame(Kind::Refused, id, raw->failure())); },
                .readyRead =
                    [raw, id] {
                      const QByteArray samples = raw->readAll();
                      if (!samples.isEmpty())
                        send(HostFrames::frame(Kind::Samples, id, samples));
                    },
                .failed = [raw, id] { send(HostFrames::frame(Kind::Failed, id, raw->failure())); }});
  }

  Device &m_device;
  QHash<quint32, std::shared_ptr<Capture>> m_captures;
  QHash<quint32, std::shared_ptr<Cue>> m_cues;
};

} // namespace

int runAudioHost(int argc, char **argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // Our standard output carries frames only.
  qInstallMessageHandler(forwardMessage);
  QCoreApplication application(argc, argv);

  const std::expected<Device *, QString> device = loadDevice(modulePath());
  if (!device) {
    send(HostFrames::frame(Kind::Unusable, quint32(0), device.error()));
    return 1;
  }
  send(HostFrames::frame(Kind::Ready, quint32(0)));
  Host host(**device);

  // The input is read on a thread of its own (a pipe has no event of its own on every system),
  // and each whole frame is handled on the GUI thread in order.
  std::thread reader([&application, &host] {
    HostFrames::Reader frames;
    std::unique_ptr<char[]> buffer(new char[64 * 1024]);
    for (;;) {
      const qsizetype got = readInput(buffer.get(), 64 * 1024);
      if (got <= 0)
        break;
      frames.append(QByteArray(buffer.get(), got));
      while (std::optional<QByteArray> body = frames.next())
        postToGuiThread(application, [&host, body = std::move(*body)] {
          if (!host.handle(body)) {
            qWarning("Recorder: the audio host read a frame it does not know; it ends");
            QCoreApplication::exit(1);
          }
        });
      if (frames.broken()) {
        qWarning("Recorder: the audio host read a frame past its limit; it ends");
        break;
      }
    }
    postToGuiThread(application, [] { QCoreApplication::quit(); });
  });
  const int status = application.exec();
  {
    const std::lock_guard lock(gPostMutex);
    gPosting = false;
  }
  host.clear();
  (*device)->stop();
  // A reader still waiting for input posts nothing more and ends with the process.
  reader.detach();
  qInstallMessageHandler(nullptr);
  return status;
}

} // namespace Audio

#ifdef __SANITIZE_ADDRESS__
// The leak checker's own list for this program. The SRT library that FFmpeg, under Qt Multimedia,
// loads into every host leaves one block of its start-up unreachable at some hosts' exits: the
// system's, not ours.
extern "C" const char *__lsan_default_suppressions() { return "leak:libsrt-gnutls.so\n"; }
// Quiet about what it left out: a report with only that is no report.
extern "C" const char *__lsan_default_options() { return "print_suppressions=0"; }
#endif
