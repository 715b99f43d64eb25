#include "server/core/write_retry.h"

#include "server/core/folder_watch.h"
#include "server/core/state_file.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace core {

namespace {

constexpr std::chrono::milliseconds kOwnChanges{500};

qint64 steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The retries alive, for tryWaitingNow(); GUI thread only, like them.
std::vector<WriteRetry *> &liveRetries() {
  static std::vector<WriteRetry *> retries;
  return retries;
}

} // namespace

WriteRetry::WriteRetry(fs::path file, fs::path probe, std::function<void()> tryAgain)
    : m_file(std::move(file)), m_probe(std::move(probe)), m_tryAgain(std::move(tryAgain)) {
  liveRetries().push_back(this);
}

WriteRetry::~WriteRetry() {
  std::erase(liveRetries(), this);
  // Its store goes with it, and what the store kept unsaved: a notice not shown yet would speak
  // of what is no longer kept, to whoever looks next.
  unsavedGone(m_file);
}

int WriteRetry::tryWaitingNow() {
  // A try may make or drop retries: those waiting now are taken first, and each is looked up again.
  std::vector<WriteRetry *> waiting;
  for (WriteRetry *retry : liveRetries())
    if (retry->armed())
      waiting.push_back(retry);
  int tried = 0;
  for (WriteRetry *retry : waiting) {
    if (std::ranges::find(liveRetries(), retry) == liveRetries().end() || !retry->m_timer->isActive())
      continue;
    retry->m_timer->stop();
    retry->tryAgain();
    ++tried;
  }
  return tried;
}

bool WriteRetry::armed() const { return m_timer && m_timer->isActive(); }

void WriteRetry::tryAgain() {
  if (m_tryAgain)
    m_tryAgain();
}

void WriteRetry::failed() {
  m_quietUntilMs = steadyMs() + kOwnChanges.count();
  m_blockedAs = blockage();
  if (!m_timer) {
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { tryAgain(); });
  }
  m_delayMs = m_delayMs == 0 ? kFirstDelayMs : std::min(m_delayMs * 2, kLastDelayMs);
  m_timer->start(m_delayMs);
  if (!m_folderWatch) {
    // Waits through the folder above while the file's folder is missing or no folder.
    m_folderWatch = std::make_unique<FolderWatch>();
    QObject::connect(m_folderWatch.get(), &FolderWatch::changed, m_folderWatch.get(), [this] {
      // A folder that came back, or the probe's place freed, is nothing a failed write did.
      if (m_delayMs != 0 && (blockage() != m_blockedAs || steadyMs() >= m_quietUntilMs))
        m_timer->start(kSettleMs);
    });
    m_folderWatch->setRoots({m_file.parent_path()}, 0);
  }
}

void WriteRetry::landed() {
  m_delayMs = 0;
  if (m_timer)
    m_timer->stop();
  // Its own writes would wake it from now on.
  m_folderWatch.reset();
}

std::pair<bool, fs::file_type> WriteRetry::blockage() const {
  std::error_code ignored;
  return {fs::is_directory(m_file.parent_path(), ignored), fs::symlink_status(m_probe, ignored).type()};
}

} // namespace core
