// When a write that did not land is tried again, for every store that keeps what it could not
// write: a JSON state file, a database, the payload files beside one. The first try comes 2 s
// after the failure, each later one twice as long after the one before, never more than a minute
// apart; a change in the folder the store writes in (a file removed to make room, the folder
// back, its rights given) brings the next try to a moment after it, but not the changes the failed
// write made itself (its temporary or journal file come and go). The owner says when a write
// failed and when one landed; the tries come back to it on the GUI thread. Tests bring the tries
// that wait to now (tryWaitingNow) rather than sit out their delays, and read the delays instead.
//
// GUI thread only.
#pragma once

#include <QtGlobal>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

class QTimer;

namespace core {

class FolderWatch;

class WriteRetry {
public:
  // `file` is what the store writes (its folder is watched); `probe` the name its writes put
  // beside it for a while ("<file>.tmp", "<file>-journal"), whose kind changing is no change of
  // the failed write's own. `tryAgain` is called for each try.
  WriteRetry(std::filesystem::path file, std::filesystem::path probe, std::function<void()> tryAgain);
  // Takes the store's notices not shown yet with it (core::unsavedGone).
  ~WriteRetry();
  WriteRetry(const WriteRetry &) = delete;
  WriteRetry &operator=(const WriteRetry &) = delete;

  // A write failed: the next try is armed, later than the one before.
  void failed();
  // A write landed, or nothing is owed any more: no more tries, and the delays start anew.
  void landed();
  bool waiting() const { return m_delayMs != 0; }
  // Whether the next try is set to come: not while one runs, nor after the last landed.
  bool armed() const;
  // The delay the next try waits, in milliseconds; 0 while nothing is owed.
  int delayMs() const { return m_delayMs; }

  // For tests: every try that waits comes now, on this turn of the event loop, as its delay
  // would have brought it; how many came. A try that fails again arms the next, longer delay.
  static int tryWaitingNow();

  static constexpr int kFirstDelayMs = 2000;
  static constexpr int kLastDelayMs = 60000;
  // A change in the folder brings the try this soon after it: the folder settles first.
  static constexpr int kSettleMs = 100;

private:
  std::pair<bool, std::filesystem::file_type> blockage() const;
  void tryAgain();

  std::filesystem::path m_file;
  std::filesystem::path m_probe;
  std::function<void()> m_tryAgain;
  std::unique_ptr<QTimer> m_timer;
  std::unique_ptr<FolderWatch> m_folderWatch;
  int m_delayMs = 0;
  // Changes of the folder seen before this are the failed write's own.
  qint64 m_quietUntilMs = 0;
  // What may have stopped the last write, as found after it: whether the folder is one, and what
  // stands at the probe's name. A change of it is no change the write made itself.
  std::pair<bool, std::filesystem::file_type> m_blockedAs;
};

} // namespace core
