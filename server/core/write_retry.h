// When a write that did not land is tried again, for every store that keeps what it could not
// write: a JSON state file, a database, the payload files beside one. The first try comes 2 s
// after the failure, each later one twice as long after the one before, never more than a minute
// apart. Two things bring the next try to a moment after them, once between two of those tries:
//
// - a change in the folder the store writes in (a file removed to make room, the folder back, its
//   rights given), but not what the stores' own tries make there and drop again: a regular file
//   under the name of a write's companion ("<file>.tmp", "-journal", "-wal", "-shm") coming,
//   changing or going is no reason for any store to try, its own or another's;
// - a write of another store that lands in the same folder, or, for a store that waits for room
//   (a full disk), anywhere on the same file system (landedBeside).
//
// A try that such a change brought and that fails again keeps the delay as it was; only the
// timer's tries double it, so stores that fail together never hasten each other's tries. The
// owner says when a write failed and when one landed; the tries come back to it on the GUI
// thread. Tests bring the tries that wait to now (tryWaitingNow) rather than sit out their delays,
// and read the delays instead.
//
// GUI thread only.
#pragma once

#include <QtGlobal>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

class QTimer;

namespace core {

class FolderWatch;

class WriteRetry {
public:
  // `file` is what the store writes (its folder is watched); `tryAgain` is called for each try.
  WriteRetry(std::filesystem::path file, std::function<void()> tryAgain);
  // Takes the store's notices not shown yet with it (core::unsavedGone).
  ~WriteRetry();
  WriteRetry(const WriteRetry &) = delete;
  WriteRetry &operator=(const WriteRetry &) = delete;

  // A write failed; `forRoom` when for want of room (a full disk or quota), which a write landing
  // anywhere on the same file system may mend. After a try of this retry the next one is armed:
  // later than the one before when the timer brought it, as late as before when a change did. A
  // write of the store's own failing while a try is armed changes nothing of it.
  void failed(bool forRoom = false);
  // A write landed, or nothing is owed any more: no more tries, the delays start anew, and the
  // stores waiting beside it try soon (landedBeside).
  void landed();
  bool waiting() const { return m_delayMs != 0; }
  // Whether the next try is set to come: not while one runs, nor after the last landed.
  bool armed() const;
  // The delay the next try waits, in milliseconds; 0 while nothing is owed.
  int delayMs() const { return m_delayMs; }
  // How many tries this retry has made since it was made.
  int tries() const { return m_tries; }
  // How long until the armed try comes, in milliseconds; -1 when none is armed.
  int nextTryInMs() const;
  // What the folder's watch calls on each change it sees; tests call it as the watch would.
  void folderChanged();

  // A write of a store landed at `file`: every store waiting in its folder, and every one waiting
  // for room on the same file system, tries within kSettleMs (once between two timer tries). For
  // the stores whose write lands without a retry of their own; landed() says it by itself.
  static void landedBeside(const std::filesystem::path &file);

  // For tests: every try that waits comes now, on this turn of the event loop, as its delay
  // would have brought it; how many came. A try that fails again arms the next, longer delay.
  static int tryWaitingNow();

  static constexpr int kFirstDelayMs = 2000;
  static constexpr int kLastDelayMs = 60000;
  // A change, or a write landing beside it, brings the try this soon after it: the folder settles
  // first.
  static constexpr int kSettleMs = 100;

private:
  // What a name in the folder is, as far as a change of it matters.
  struct Entry {
    int type = 0;
    std::uintmax_t node = 0;
    std::uintmax_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const Entry &) const = default;
  };
  using Listing = std::map<std::string, Entry>;
  enum class Cause { None, Timer, Change };

  // The folder's names as they are; `complete` false when it could not be listed whole.
  Listing list(bool &complete) const;
  // Whether the folder changed since the last look other than by the stores' own tries.
  bool changedByOthers();
  void wake();
  void fire();
  void watch();

  std::filesystem::path m_file;
  std::function<void()> m_tryAgain;
  std::unique_ptr<QTimer> m_timer;
  std::unique_ptr<FolderWatch> m_folderWatch;
  int m_delayMs = 0;
  int m_tries = 0;
  bool m_forRoom = false;
  // A change or a landing brought the try armed now; one did since the timer's last try.
  bool m_woken = false;
  bool m_wakeTaken = false;
  // What brought the try that runs, until it fails or lands.
  Cause m_trying = Cause::None;
  // Changes of the store's own file seen before this are its failed write's own.
  qint64 m_quietUntilMs = 0;
  // The folder as last seen: itself and its names, and whether they were listed whole.
  bool m_listed = false;
  Listing m_listing;
};

} // namespace core
