/*
 * Runs the loader at most once per object, on a background thread or on the first caller that
 * needs the result. claim() moves the state from Idle to Loading under the mutex, so one thread
 * wins and runs load(), while other callers of get() sleep until the state is Loaded.
 */
#include "server/calculator/engine/zone_database.h"

#include <exception>
#include <utility>

namespace tallix {

ZoneDatabaseLoad::ZoneDatabaseLoad(Loader loader) : m_loader(std::move(loader)) {}

ZoneDatabaseLoad::~ZoneDatabaseLoad() = default;

bool ZoneDatabaseLoad::claim() {
  const std::lock_guard lock(m_mutex);
  if (m_state != State::Idle)
    return false;
  m_state = State::Loading;
  return true;
}

void ZoneDatabaseLoad::load() {
  const std::chrono::tzdb *database = nullptr;
  try {
    database = m_loader();
  } catch (const std::exception &) {
    // No database: zone words find nothing and dates fall back to UTC.
  }
  {
    const std::lock_guard lock(m_mutex);
    m_database = database;
    // Set after a failed load too; otherwise the waiting callers would never wake.
    m_state = State::Loaded;
    // The release store pairs with the acquire load in get(): a reader that sees true also sees
    // the pointer written above.
    m_loaded.store(true, std::memory_order_release);
  }
  m_loadedSignal.notify_all();
}

void ZoneDatabaseLoad::startInBackground() {
  if (claim())
    m_thread = std::jthread([this] { load(); });
}

const std::chrono::tzdb *ZoneDatabaseLoad::get() {
  if (m_loaded.load(std::memory_order_acquire))
    return m_database;
  if (claim()) {
    load();
    return m_database;
  }
  std::unique_lock lock(m_mutex);
  ++m_waiting;
  // The predicate covers a load that ended before this lock was taken, as well as spurious
  // wake-ups.
  m_loadedSignal.wait(lock, [this] { return m_state == State::Loaded; });
  --m_waiting;
  return m_database;
}

std::size_t ZoneDatabaseLoad::waitingCallers() const {
  const std::lock_guard lock(m_mutex);
  return m_waiting;
}

ZoneDatabaseLoad &zoneDatabase() {
  static ZoneDatabaseLoad load([] { return &std::chrono::get_tzdb(); });
  return load;
}

} // namespace tallix
