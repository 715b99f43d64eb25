#include "tests/support/pulse_audio_server.h"

#include "tests/support/wait_until.h"

#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <csignal>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The client side's own settings: never start a daemon, so that a test without a server sees none.
QString writeClientConfig(const QString &folder) {
  const QString path = folder + QStringLiteral("/client.conf");
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write("autospawn = no\n");
  return path;
}

} // namespace

PulseAudioServer::PulseAudioServer(int sampleRate) : m_sampleRate(sampleRate) {
  if (!m_folder.isValid()) {
    m_error = QStringLiteral("no folder for the server");
    return;
  }
  if (!start()) {
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished();
    }
    return;
  }
  m_writer = std::thread([this] { writeLoop(); });
}

bool PulseAudioServer::start() {
  const QString folder = m_folder.path();
  const QString script = folder + QStringLiteral("/server.pa");
  {
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly)) {
      m_error = QStringLiteral("cannot write ") + script;
      return false;
    }
    file.write(QStringLiteral("load-module module-native-protocol-unix socket=%1/native auth-anonymous=1\n"
                              "load-module module-pipe-source source_name=microphone file=%1/microphone "
                              "format=float32le rate=%2 channels=1\n"
                              "set-default-source microphone\n"
                              // Somewhere for the cues to play: a sink that drops what it gets.
                              "load-module module-null-sink sink_name=speaker\n"
                              "set-default-sink speaker\n")
                   .arg(folder)
                   .arg(m_sampleRate)
                   .toUtf8());
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), folder);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
  environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder + QStringLiteral("/runtime"));
  environment.insert(QStringLiteral("PULSE_STATE_PATH"), folder + QStringLiteral("/state"));
  environment.remove(QStringLiteral("PULSE_SERVER"));
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  m_process.setProcessEnvironment(environment);
  m_process.setStandardOutputFile(QProcess::nullDevice());
  m_process.setStandardErrorFile(folder + QStringLiteral("/daemon.log"));
  // No default script (-n): only the modules above, nothing that looks for real hardware.
  m_process.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                   QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                   QStringLiteral("--log-target=stderr"), QStringLiteral("-F"), script});
  if (!m_process.waitForStarted()) {
    m_error = QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
    return false;
  }
  const QString socket = folder + QStringLiteral("/native");
  const QString microphone = folder + QStringLiteral("/microphone");
  if (!waitUntil([&] { return (QFile::exists(socket) && QFile::exists(microphone)) || m_process.state() == QProcess::NotRunning; },
                 std::chrono::seconds(30)) ||
      m_process.state() == QProcess::NotRunning) {
    m_error = QStringLiteral("pulseaudio made no socket") + daemonLog();
    return false;
  }
  return true;
}

QString PulseAudioServer::address() const { return QStringLiteral("unix:") + m_folder.path() + QStringLiteral("/native"); }

void PulseAudioServer::useInThisProcess() const {
  qputenv("PULSE_SERVER", address().toUtf8());
  qputenv("PULSE_CLIENTCONFIG", writeClientConfig(m_folder.path()).toUtf8());
  // No cookie is asked for (anonymous access); none is looked for in the developer's home.
  qputenv("PULSE_COOKIE", (m_folder.path() + QStringLiteral("/cookie")).toUtf8());
}

QProcessEnvironment PulseAudioServer::environment(QProcessEnvironment base) const {
  base.insert(QStringLiteral("PULSE_SERVER"), address());
  base.insert(QStringLiteral("PULSE_CLIENTCONFIG"), writeClientConfig(m_folder.path()));
  // No cookie is asked for (anonymous access); none is looked for in the developer's home.
  base.insert(QStringLiteral("PULSE_COOKIE"), m_folder.path() + QStringLiteral("/cookie"));
  return base;
}

void PulseAudioServer::feed(std::vector<float> samples) {
  {
    const std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(samples));
  }
  m_wake.notify_all();
}

bool PulseAudioServer::fedAll() const {
  const std::lock_guard lock(m_mutex);
  return m_queue.empty() && !m_writing;
}

void PulseAudioServer::writeLoop() {
  // A write into the pipe of a daemon that is gone fails with EPIPE instead of ending the test.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  // The daemon holds the pipe open for reading, so this open does not wait. The end stays open
  // while the server lives: the source then never sees the stream of samples end.
  const QByteArray path = QFile::encodeName(m_folder.path() + QStringLiteral("/microphone"));
  const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    if (m_stopping)
      break;
    std::vector<float> samples = std::move(m_queue.front());
    m_queue.pop_front();
    m_writing = true;
    lock.unlock();
    // Paced, 40 ms of sound every 10 ms, as a microphone plays: a daemon that reads the pipe as
    // fast as it fills would otherwise hand a whole second on in a moment, before the recording's
    // next read, and a stop right after the feed would find nothing.
    const std::size_t chunk = std::size_t(std::max(1, m_sampleRate / 25)) * sizeof(float);
    auto due = std::chrono::steady_clock::now();
    const char *data = reinterpret_cast<const char *>(samples.data());
    std::size_t left = samples.size() * sizeof(float);
    while (fd >= 0 && left > 0) {
      std::this_thread::sleep_until(due);
      due += std::chrono::milliseconds(10);
      const ssize_t written = ::write(fd, data, std::min(left, chunk));
      if (written < 0 && errno == EINTR)
        continue;
      if (written <= 0)
        break;
      data += written;
      left -= std::size_t(written);
    }
    lock.lock();
    m_writing = false;
  }
  if (fd >= 0)
    ::close(fd);
}

std::optional<std::vector<int>> PulseAudioServer::playingStreams() const { return streams("sink-inputs"); }

std::optional<std::vector<int>> PulseAudioServer::recordingStreams() const { return streams("source-outputs"); }

std::optional<std::vector<int>> PulseAudioServer::streams(const char *kind) const {
  QProcess pactl;
  const QProcessEnvironment environment = this->environment(QProcessEnvironment::systemEnvironment());
  pactl.setProcessEnvironment(environment);
  pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QString::fromLatin1(kind)});
  if (!pactl.waitForFinished(30000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
    return std::nullopt;
  // "index<TAB>sink<TAB>client<TAB>driver<TAB>format" a line.
  std::vector<int> streams;
  for (const QByteArray &line : pactl.readAllStandardOutput().split('\n'))
    if (!line.isEmpty())
      streams.push_back(line.left(line.indexOf('\t')).toInt());
  return streams;
}

void PulseAudioServer::kill() {
  if (m_process.state() == QProcess::NotRunning)
    return;
  m_process.kill();
  m_process.waitForFinished();
}

void PulseAudioServer::stopWriter() {
  if (!m_writer.joinable())
    return;
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  // A write blocked on a full pipe returns once the daemon, which reads it, is gone.
  kill();
  m_writer.join();
  const std::lock_guard lock(m_mutex);
  m_stopping = false;
  m_queue.clear();
}

bool PulseAudioServer::restart() {
  stopWriter();
  // What the killed daemon left: the new one makes them anew.
  QFile::remove(m_folder.path() + QStringLiteral("/native"));
  QFile::remove(m_folder.path() + QStringLiteral("/microphone"));
  m_error.clear();
  if (!start())
    return false;
  m_writer = std::thread([this] { writeLoop(); });
  return true;
}

QString PulseAudioServer::daemonLog() const {
  QFile log(m_folder.path() + QStringLiteral("/daemon.log"));
  return log.open(QIODevice::ReadOnly) ? QStringLiteral("\n") + QString::fromLocal8Bit(log.readAll()) : QString();
}

PulseAudioServer::~PulseAudioServer() {
  stopWriter();
  kill();
}

QProcessEnvironment noPulseAudioServerEnvironment(QProcessEnvironment base) {
  static QTemporaryDir folder;
  base.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + folder.path() + QStringLiteral("/no-server"));
  base.insert(QStringLiteral("PULSE_CLIENTCONFIG"), writeClientConfig(folder.path()));
  base.insert(QStringLiteral("PULSE_COOKIE"), folder.path() + QStringLiteral("/cookie"));
  return base;
}

void useNoPulseAudioServer() {
  const QProcessEnvironment none = noPulseAudioServerEnvironment({});
  for (const char *name : {"PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_COOKIE"})
    qputenv(name, none.value(QString::fromLatin1(name)).toUtf8());
}

} // namespace testsupport
