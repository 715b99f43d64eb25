#include "server/app/quit_signals.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#ifndef _WIN32
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#endif

Q_DECLARE_LOGGING_CATEGORY(lcServer)

#ifndef _WIN32

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};

// The write end of the current instance's pipe; -1 when there is none.
std::atomic<int> gWriteEnd = -1;
static_assert(std::atomic<int>::is_always_lock_free, "read inside a signal handler");

struct sigaction gPrevious[std::size(kQuitSignals)];

// Only async-signal-safe calls here: write(2) and errno. The write end never blocks; a pipe that
// is full already holds a request, so a lost byte loses nothing.
void onQuitSignal(int signal) {
  const int savedErrno = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  if (const int fd = gWriteEnd.load(); fd >= 0)
    (void)!::write(fd, &number, 1);
  errno = savedErrno;
}

const char *signalName(int signal) {
  switch (signal) {
  case SIGTERM:
    return "SIGTERM";
  case SIGINT:
    return "SIGINT";
  default:
    return "a signal";
  }
}

} // namespace

QuitSignals::QuitSignals() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    qCCritical(lcServer, "Server: no pipe for quit signals (%s); SIGTERM and SIGINT end the server at once",
               std::strerror(errno));
    return;
  }
  m_readEnd = ends[0];
  m_writeEnd = ends[1];
  gWriteEnd = m_writeEnd;
  struct sigaction action{};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  // A second signal of the same kind takes the default way and ends the process at once, should
  // the teardown hang.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    ::sigaction(kQuitSignals[i], &action, &gPrevious[i]);
}

QuitSignals::~QuitSignals() {
  if (m_readEnd < 0)
    return;
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    ::sigaction(kQuitSignals[i], &gPrevious[i], nullptr);
  gWriteEnd = -1;
  m_notifier.reset();
  ::close(m_readEnd);
  ::close(m_writeEnd);
}

void QuitSignals::quitLoopOnSignal() {
  if (m_readEnd < 0 || m_notifier)
    return;
  m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readSignal(); });
}

void QuitSignals::readSignal() {
  unsigned char numbers[16];
  const ssize_t got = ::read(m_readEnd, numbers, sizeof numbers);
  if (got <= 0)
    return;
  // The rest of what came stays in the pipe; the loop is ending anyway.
  m_notifier->setEnabled(false);
  qCInfo(lcServer, "Server: quitting on %s", signalName(numbers[0]));
  QCoreApplication::quit();
}

#else

QuitSignals::QuitSignals() = default;
QuitSignals::~QuitSignals() = default;
void QuitSignals::quitLoopOnSignal() {}
void QuitSignals::readSignal() {}

#endif
