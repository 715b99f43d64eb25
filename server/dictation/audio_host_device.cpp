// The server's side of the audio host (audio_host.h): a device whose captures and cues are those
// of the module in the host, told over its pipes. A host that lost the sound server (Qt's word
// that it gave up, or a capture refused or failed) is retired: what still uses it keeps it until
// done, and everything new goes to a fresh host started at once, so the next dictation meets a
// process that connects to the sound server anew. A host that ends ends its captures with an
// error; the next use starts another.
//
// GUI thread only. Nothing here waits for a host but the device's stop at the server's end.
#include "server/dictation/audio_host.h"

#include "server/core/child_process.h"
#include "server/dictation/audio_device.h"
#include "server/dictation/audio_host_frames.h"
#include "server/dictation/dictation_logging.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <vector>

namespace Audio {

namespace {

using HostFrames::Kind;

// What a retired host may take to end once told to; past it, it is killed.
constexpr int kRetireLimitMs = 5000;
// What an input may take to open or be refused in its host, also one just started on a busy
// machine; past it, the host is taken as lost and the input as refused. Once the host lost the
// sound server, what it still owes is told soon or not at all: a stream asked of a connection being
// given up, or one whose connection was cut, may never hear of it.
constexpr int kOpenLimitMs = 20000;
constexpr int kLostAnswerLimitMs = 3000;
// What the server's end waits for a host to end.
constexpr int kStopWaitMs = 3000;

class HostProcess;

// What the host logged, in the server's log under the host's category, as the server's own rules
// for that category say.
void log(QtMsgType type, const QByteArray &name, const QString &text) {
  // The categories keep their names' addresses: each is made once and kept.
  static QHash<QByteArray, std::shared_ptr<QLoggingCategory>> categories;
  std::shared_ptr<QLoggingCategory> &category = categories[name];
  if (!category) {
    auto *kept = new QByteArray(name);
    category = std::shared_ptr<QLoggingCategory>(new QLoggingCategory(kept->constData()), [kept](QLoggingCategory *made) {
      delete made;
      delete kept;
    });
  }
  if (!category->isEnabled(type))
    return;
  const QMessageLogger logger(nullptr, 0, nullptr, category->categoryName());
  switch (type) {
  case QtInfoMsg:
    logger.info(*category).noquote() << text;
    break;
  case QtWarningMsg:
    logger.warning(*category).noquote() << text;
    break;
  default:
    logger.critical(*category).noquote() << text;
    break;
  }
}

class HostedCapture final : public Capture {
public:
  HostedCapture(HostProcess *host, quint32 id, int rate);
  ~HostedCapture() override;
  void start(CaptureEvents events) override;
  QByteArray readAll() override { return std::exchange(m_unread, {}); }
  int sampleRate() const override { return m_sampleRate; }
  int channelCount() const override { return m_channelCount; }
  QString description() const override { return m_description; }
  QString failure() const override { return m_failure; }
  QString reason() const override { return m_reason; }

  // From the host's frames; each may end in the events deleting this capture.
  void opened(int sampleRate, int channelCount, const QString &description) {
    if (m_told)
      return;
    m_told = true;
    m_answerLimit.stop();
    m_sampleRate = sampleRate;
    m_channelCount = channelCount;
    m_description = description;
    if (m_events.opened)
      m_events.opened();
  }
  void refused(const QString &failure) {
    if (m_told)
      return;
    m_told = true;
    m_answerLimit.stop();
    m_failure = failure;
    if (m_events.refused)
      m_events.refused();
  }
  void samples(const QByteArray &bytes) {
    m_unread.append(bytes);
    if (m_events.readyRead)
      m_events.readyRead();
  }
  void failed(const QString &failure) {
    if (m_failed)
      return;
    m_failed = true;
    m_failure = failure;
    if (m_events.failed)
      m_events.failed();
  }
  // Its host lost the sound server: what it still owes this capture (the input opened or refused,
  // its stream's failure) comes soon or is told from here.
  void hostLost() {
    if (m_failed)
      return;
    if (!m_answerLimit.isActive() || m_answerLimit.remainingTime() > kLostAnswerLimitMs)
      m_answerLimit.start(kLostAnswerLimitMs);
  }
  // Its host ended or is given up: an input not opened yet never opens there, one open records
  // nothing more.
  void hostGone(const QString &failure, const QString &reason) {
    if (!m_told) {
      m_reason = reason;
      return refused(failure);
    }
    failed(failure);
  }

private:
  QPointer<HostProcess> m_host;
  quint32 m_id;
  int m_rate;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  CaptureEvents m_events;
  QTimer m_answerLimit;
  bool m_told = false; // opened or refused came
  bool m_failed = false;
  QByteArray m_unread;
  int m_sampleRate = 0;
  int m_channelCount = 1;
  QString m_description;
  QString m_reason;
  QString m_failure;
};

class HostedCue final : public Cue {
public:
  HostedCue(HostProcess *host, quint32 id) : m_host(host), m_id(id) {}
  ~HostedCue() override;
  void play() override;
  void stop() override;

private:
  QPointer<HostProcess> m_host;
  quint32 m_id;
};

// One host process and what uses it.
class HostProcess final : public QObject {
public:
  explicit HostProcess(const QString &program, std::function<void(HostProcess *)> onLost)
      : m_onLost(std::move(onLost)) {
    // The host's own errors (a sanitizer's report, a crash) reach the server's.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &HostProcess::read);
    connect(&m_process, &QProcess::finished, this, [this](int status, QProcess::ExitStatus how) {
      ended(how == QProcess::CrashExit ? QStringLiteral("crashed") : QStringLiteral("ended with status %1").arg(status));
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart)
        ended(QStringLiteral("did not start: ") + m_process.errorString());
    });
    core::prepareChildProcess(m_process);
    m_process.start(program, {QString::fromLatin1(kAudioHostArgument)});
  }

  bool lost() const { return m_lost; }
  void kill() { m_process.kill(); }
  bool running() const { return !m_ended; }

  void send(const QByteArray &frame) {
    if (!m_ended)
      m_process.write(frame);
  }
  void addCapture(quint32 id, HostedCapture *capture) {
    m_captures.insert(id, capture);
    ++m_users;
  }
  void removeCapture(quint32 id) {
    m_captures.remove(id);
    release();
  }
  void addCue() { ++m_users; }
  void removeCue() { release(); }

  // No new use comes; once the last one went, the host is told to end (its input closed).
  void retire() {
    m_retired = true;
    if (m_users == 0)
      end();
  }

  // The server's end: waits a moment for the host.
  void stopNow() {
    m_retired = true;
    m_ended = true;
    if (m_process.state() == QProcess::NotRunning)
      return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kStopWaitMs)) {
      qCWarning(lcRecorder, "Recorder: the audio host did not end in time; it is killed");
      m_process.kill();
      m_process.waitForFinished(kStopWaitMs);
    }
  }

private:
  void release() {
    --m_users;
    if (m_retired && m_users == 0)
      end();
  }

  void end() {
    if (m_ending || m_ended)
      return;
    m_ending = true;
    m_process.closeWriteChannel();
    QTimer::singleShot(kRetireLimitMs, this, [this] {
      if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
    });
  }

public:
  // No new use comes here. The host still answers for what it has.
  void markLost() {
    if (!std::exchange(m_lost, true))
      m_onLost(this);
    for (HostedCapture *capture : std::as_const(m_captures))
      capture->hostLost();
  }
  // The host is given up (it ended, or an input did not open in time): its captures are told why.
  void giveUp(const QString &why) {
    if (!std::exchange(m_lost, true))
      m_onLost(this);
    // Each capture's events may delete it or others; each hears of it once.
    const QList<quint32> ids = m_captures.keys();
    for (const quint32 id : ids)
      if (HostedCapture *capture = m_captures.value(id))
        capture->hostGone(why, m_unusable);
  }

private:

  void read() {
    m_frames.append(m_process.readAllStandardOutput());
    while (std::optional<QByteArray> bytes = m_frames.next())
      if (!handle(*bytes)) {
        qCWarning(lcRecorder, "Recorder: the audio host sent a frame that does not decode; it is ended");
        m_process.kill();
        return;
      }
    if (m_frames.broken()) {
      qCWarning(lcRecorder, "Recorder: the audio host sent a frame past the limit; it is ended");
      m_process.kill();
    }
  }

  bool handle(const QByteArray &bytes) {
    HostFrames::Body body(bytes);
    switch (body.kind()) {
    case Kind::Log: {
      const auto type = body.take<qint32>();
      const auto category = body.take<QByteArray>();
      const auto text = body.take<QString>();
      if (!body.ok())
        return false;
      log(QtMsgType(type), category, text);
      return true;
    }
    case Kind::Lost:
      markLost();
      return true;
    case Kind::Ready:
      return true;
    case Kind::Unusable: {
      // A module that did not load is logged by the host, which then ends: its captures are
      // refused then with the host's reason, and the next use starts another host.
      body.take<quint32>();
      const auto reason = body.take<QString>();
      if (!body.ok())
        return false;
      m_unusable = reason;
      return true;
    }
    default:
      break;
    }
    const auto id = body.take<quint32>();
    if (!body.ok())
      return false;
    switch (body.kind()) {
    case Kind::Opened: {
      const auto rate = body.take<qint32>();
      const auto channels = body.take<qint32>();
      const auto description = body.take<QString>();
      if (!body.ok())
        return false;
      if (HostedCapture *capture = m_captures.value(id))
        capture->opened(rate, channels, description);
      return true;
    }
    case Kind::Refused:
    case Kind::Failed: {
      const auto failure = body.take<QString>();
      if (!body.ok())
        return false;
      if (HostedCapture *capture = m_captures.value(id))
        body.kind() == Kind::Refused ? capture->refused(failure) : capture->failed(failure);
      // A stream that failed in this process will not start here again until it is made anew.
      markLost();
      return true;
    }
    case Kind::Samples: {
      const auto samples = body.take<QByteArray>();
      if (!body.ok())
        return false;
      if (HostedCapture *capture = m_captures.value(id))
        capture->samples(samples);
      return true;
    }
    default:
      return false;
    }
  }

  void ended(const QString &how) {
    if (m_ended)
      return;
    m_ended = true;
    if (!m_ending)
      qCWarning(lcRecorder).noquote() << "Recorder: the audio host" << how;
    giveUp(QStringLiteral("Recorder: the audio host ") + how);
    deleteLater();
  }

  QProcess m_process;
  HostFrames::Reader m_frames;
  QHash<quint32, HostedCapture *> m_captures;
  std::function<void(HostProcess *)> m_onLost;
  QString m_unusable; // the host's reason why the module did not load
  int m_users = 0;
  bool m_lost = false;
  bool m_retired = false;
  bool m_ending = false;
  bool m_ended = false;
};

HostedCapture::HostedCapture(HostProcess *host, quint32 id, int rate) : m_host(host), m_id(id), m_rate(rate) {
  m_answerLimit.setSingleShot(true);
  m_answerLimit.callOnTimeout([this] {
    if (m_told) {
      failed(QStringLiteral("Recorder: capture stopped: the audio host lost the sound server"));
      return;
    }
    qCWarning(lcRecorder, "Recorder: the input did not open in time; its audio host is replaced");
    // Telling this capture may delete it.
    if (const QPointer<HostProcess> host = m_host) {
      host->giveUp(QStringLiteral("Recorder: the input did not open in time"));
      if (host)
        host->kill();
    } else
      refused(QStringLiteral("Recorder: the input did not open in time"));
  });
}

HostedCapture::~HostedCapture() {
  if (!m_host)
    return;
  m_host->send(HostFrames::frame(Kind::CloseCapture, m_id));
  m_host->removeCapture(m_id);
}

void HostedCapture::start(CaptureEvents events) {
  m_events = std::move(events);
  // None once the device stopped.
  if (!m_host)
    return;
  if (!m_host->running()) {
    // Told through the event loop, as an input that did not open is.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [this, alive = std::weak_ptr<bool>(m_alive)] {
                         if (alive.lock())
                           refused(QStringLiteral("Recorder: the audio host is not running"));
                       });
    return;
  }
  m_host->send(HostFrames::frame(Kind::OpenCapture, m_id, qint32(m_rate)));
  m_answerLimit.start(kOpenLimitMs);
}

HostedCue::~HostedCue() {
  if (!m_host)
    return;
  m_host->send(HostFrames::frame(Kind::CloseCue, m_id));
  m_host->removeCue();
}

void HostedCue::play() {
  if (m_host)
    m_host->send(HostFrames::frame(Kind::PlayCue, m_id));
}

void HostedCue::stop() {
  if (m_host)
    m_host->send(HostFrames::frame(Kind::StopCue, m_id));
}

class HostedDevice final : public Device {
public:
  explicit HostedDevice(QString program) : m_program(std::move(program)) { current(); }

  void stop() override {
    m_stopped = true;
    for (const QPointer<HostProcess> &host : std::exchange(m_hosts, {}))
      if (host) {
        host->stopNow();
        delete host;
      }
  }

  std::unique_ptr<Capture> defaultInput(int rate) override {
    HostProcess *host = current();
    auto capture = std::make_unique<HostedCapture>(host, ++m_lastId, rate);
    if (host)
      host->addCapture(m_lastId, capture.get());
    return capture;
  }

  std::unique_ptr<Cue> cue(const QUrl &source, float volume) override {
    HostProcess *host = current();
    auto cue = std::make_unique<HostedCue>(host, ++m_lastId);
    if (host) {
      host->addCue();
      host->send(HostFrames::frame(Kind::MakeCue, m_lastId, source, volume));
    }
    return cue;
  }

private:
  // The host new uses go to: the running one that has not lost the sound server, else a new one.
  HostProcess *current() {
    if (m_stopped)
      return nullptr;
    if (m_current && m_current->running() && !m_current->lost())
      return m_current;
    std::erase_if(m_hosts, [](const QPointer<HostProcess> &host) { return host.isNull(); });
    auto *host = new HostProcess(m_program, [this](HostProcess *lost) { onLost(lost); });
    m_hosts.push_back(host);
    m_current = host;
    return host;
  }

  void onLost(HostProcess *host) {
    host->retire();
    if (host != m_current || m_stopped)
      return;
    if (host->running())
      qCInfo(lcRecorder, "Recorder: the audio host lost the sound server; a new one is started");
    // At once, so that the next dictation does not wait for it; it meets the sound server at its
    // first capture or cue.
    m_current = nullptr;
    if (host->running())
      current();
  }

  QString m_program;
  QPointer<HostProcess> m_current;
  std::vector<QPointer<HostProcess>> m_hosts;
  quint32 m_lastId = 0;
  bool m_stopped = false;
};

} // namespace

Device *makeHostedDevice(const QString &program) { return new HostedDevice(program); }

} // namespace Audio
