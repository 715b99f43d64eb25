// The standard library's time-zone database, loaded once per process. Reading it takes several
// milliseconds, more than a whole evaluation, and any zone word, date or unknown word needs it;
// so the server starts the load on a thread of its own at start-up, and an evaluation that needs
// the database before then waits for that load instead of starting a second one.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace tallix {

class ZoneDatabaseLoad {
public:
  // Reads the database; may throw, and a failure leaves the database null. Runs once.
  using Loader = std::function<const std::chrono::tzdb *()>;

  explicit ZoneDatabaseLoad(Loader loader);
  // Waits for a background load still running.
  ~ZoneDatabaseLoad();
  ZoneDatabaseLoad(const ZoneDatabaseLoad &) = delete;
  ZoneDatabaseLoad &operator=(const ZoneDatabaseLoad &) = delete;

  // Starts the load on a thread of its own unless a load has begun; returns at once.
  void startInBackground();
  // The database: loaded on the calling thread when no load has begun, else the result of the
  // load that has, waited for. Null when it could not be loaded. Any thread.
  const std::chrono::tzdb *get();
  // Callers of get() now waiting for a load on another thread.
  std::size_t waitingCallers() const;

private:
  enum class State { Idle, Loading, Loaded };

  // Claims the load for the caller; false when it has begun elsewhere.
  bool claim();
  void load();

  Loader m_loader;
  mutable std::mutex m_mutex;
  std::condition_variable m_loadedSignal;
  State m_state = State::Idle;          // guarded by m_mutex
  std::size_t m_waiting = 0;            // guarded by m_mutex
  const std::chrono::tzdb *m_database = nullptr; // written once, before m_loaded is set
  std::atomic<bool> m_loaded{false};    // lets get() skip the lock once the load is over
  std::jthread m_thread;                // last: joined before the rest goes
};

// The process's database (std::chrono::get_tzdb), which every zone lookup of the engine reads.
ZoneDatabaseLoad &zoneDatabase();

} // namespace tallix
