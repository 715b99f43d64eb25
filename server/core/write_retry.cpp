#include "server/core/write_retry.h"

#include "server/core/folder_watch.h"
#include "server/core/state_file.h"
#include "server/core/text_utils.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

// Its debug lines count the tries ("orvanta.core.writeretry.debug=true").
Q_LOGGING_CATEGORY(lcWriteRetry, "orvanta.core.writeretry", QtInfoMsg)

namespace fs = std::filesystem;

namespace core {

namespace {

constexpr std::chrono::milliseconds kOwnChanges{500};
// A folder with more names than this is not compared name by name: any change in it counts.
constexpr std::size_t kMaxListed = 4096;

qint64 steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The retries alive, for tryWaitingNow() and landedBeside(); GUI thread only, like them.
std::vector<WriteRetry *> &liveRetries() {
  static std::vector<WriteRetry *> retries;
  return retries;
}

// The names a store's write makes beside its file for a while and drops again: replaceFile's
// temporary file, SQLite's journal and its write-ahead log with its index.
bool isCompanionName(std::string_view name) {
  for (std::string_view suffix : {".tmp", "-journal", "-wal", "-shm"})
    if (name.size() > suffix.size() && name.ends_with(suffix))
      return true;
  return false;
}

// The file system a path is on, through the nearest folder above it that exists; 0 when none.
std::uintmax_t deviceOf(const fs::path &path) {
#ifndef _WIN32
  for (fs::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat info{};
    if (::stat(at.c_str(), &info) == 0)
      return std::uintmax_t(info.st_dev);
    if (at == at.parent_path())
      break;
  }
#else
  (void)path;
#endif
  return 0;
}

} // namespace

WriteRetry::WriteRetry(fs::path file, std::function<void()> tryAgain)
    : m_file(std::move(file)), m_tryAgain(std::move(tryAgain)) {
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
    retry->fire();
    ++tried;
  }
  return tried;
}

bool WriteRetry::armed() const { return m_timer && m_timer->isActive(); }

void WriteRetry::fire() {
  m_trying = m_woken ? Cause::Change : Cause::Timer;
  if (!m_woken)
    m_wakeTaken = false;
  m_woken = false;
  ++m_tries;
  qCDebug(lcWriteRetry).noquote() << "WriteRetry: trying" << pathText(m_file) << "again, brought by"
                                  << (m_trying == Cause::Change ? "a change" : "the timer");
  if (m_tryAgain)
    m_tryAgain();
}

void WriteRetry::failed(bool forRoom) {
  m_forRoom = forRoom;
  m_quietUntilMs = steadyMs() + kOwnChanges.count();
  if (!m_timer) {
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { fire(); });
  }
  const Cause cause = std::exchange(m_trying, Cause::None);
  if (cause == Cause::None && m_timer->isActive())
    return; // a write of its own failed while the next try waits: that try stays where it is
  if (m_delayMs == 0)
    m_delayMs = kFirstDelayMs;
  else if (cause != Cause::Change)
    m_delayMs = std::min(m_delayMs * 2, kLastDelayMs);
  m_timer->start(m_delayMs);
  watch();
}

void WriteRetry::watch() {
  if (m_folderWatch)
    return;
  bool complete = true;
  m_listing = list(complete);
  m_listed = complete;
  // Waits through the folder above while the file's folder is missing or no folder.
  m_folderWatch = std::make_unique<FolderWatch>();
  QObject::connect(m_folderWatch.get(), &FolderWatch::changed, m_folderWatch.get(), [this] { folderChanged(); });
  m_folderWatch->setRoots({m_file.parent_path()}, 0);
}

void WriteRetry::folderChanged() {
  if (m_delayMs != 0 && changedByOthers())
    wake();
}

int WriteRetry::nextTryInMs() const { return armed() ? m_timer->remainingTime() : -1; }

void WriteRetry::landed() {
  const bool wasWaiting = m_delayMs != 0;
  m_delayMs = 0;
  m_trying = Cause::None;
  m_woken = false;
  m_wakeTaken = false;
  if (m_timer)
    m_timer->stop();
  // Its own writes would wake it from now on.
  m_folderWatch.reset();
  m_listing.clear();
  if (wasWaiting)
    landedBeside(m_file);
}

void WriteRetry::wake() {
  if (m_wakeTaken || !armed())
    return;
  m_wakeTaken = true;
  if (m_timer->remainingTime() > kSettleMs) {
    m_woken = true;
    m_timer->start(kSettleMs);
  }
}

void WriteRetry::landedBeside(const fs::path &file) {
  const fs::path folder = file.parent_path();
  std::uintmax_t device = 0;
  bool deviceKnown = false;
  for (WriteRetry *retry : std::vector<WriteRetry *>(liveRetries())) {
    if (retry->m_delayMs == 0 || retry->m_file == file)
      continue;
    bool beside = retry->m_file.parent_path() == folder;
    if (!beside && retry->m_forRoom) {
      if (!deviceKnown) {
        device = deviceOf(folder);
        deviceKnown = true;
      }
      beside = device != 0 && deviceOf(retry->m_file.parent_path()) == device;
    }
    if (beside)
      retry->wake();
  }
}

WriteRetry::Listing WriteRetry::list(bool &complete) const {
  Listing listing;
  complete = true;
  const fs::path folder = m_file.parent_path();
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  // The folder itself: whether it is one, and its rights.
  listing["."] = Entry{int(status.type()), 0, std::uintmax_t(status.permissions()), 0};
  if (!fs::is_directory(status))
    return listing;
  fs::directory_iterator entries(folder, error);
  for (auto it = entries; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (listing.size() > kMaxListed) {
      complete = false;
      break;
    }
    const fs::path path = it->path();
    Entry entry;
#ifndef _WIN32
    struct stat info{};
    if (::lstat(path.c_str(), &info) == 0) {
      entry.type = int(info.st_mode & S_IFMT);
      entry.node = std::uintmax_t(info.st_ino);
      // A folder's own times change with what happens inside it, which is not this folder's.
      if (!S_ISDIR(info.st_mode)) {
        entry.size = std::uintmax_t(info.st_size);
        entry.modified = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
      }
    }
#else
    std::error_code ignored;
    const fs::file_status each = it->symlink_status(ignored);
    entry.type = int(each.type());
    if (each.type() == fs::file_type::regular) {
      entry.size = it->file_size(ignored);
      entry.modified = it->last_write_time(ignored).time_since_epoch().count();
    }
#endif
    listing[path.filename().string()] = entry;
  }
  if (error)
    complete = false;
  return listing;
}

bool WriteRetry::changedByOthers() {
  bool complete = true;
  Listing now = list(complete);
  const bool comparable = complete && m_listed;
  Listing before = std::exchange(m_listing, now);
  m_listed = complete;
  if (!comparable)
    return true;
#ifndef _WIN32
  constexpr int kRegular = int(S_IFREG);
#else
  constexpr int kRegular = int(fs::file_type::regular);
#endif
  const std::string own = m_file.filename().string();
  const bool quiet = steadyMs() < m_quietUntilMs;
  // A name whose entry came, changed or went; the stores' own tries only ever make regular files
  // under a companion's name.
  const auto counts = [&](const std::string &name, const Entry *was, const Entry *is) {
    if (isCompanionName(name) && (!was || was->type == kRegular) && (!is || is->type == kRegular))
      return false;
    return !(quiet && name == own);
  };
  for (const auto &[name, entry] : now) {
    const auto found = before.find(name);
    const Entry *was = found == before.end() ? nullptr : &found->second;
    if ((!was || !(*was == entry)) && counts(name, was, &entry))
      return true;
  }
  for (const auto &[name, entry] : before)
    if (!now.contains(name) && counts(name, &entry, nullptr))
      return true;
  return false;
}

} // namespace core
