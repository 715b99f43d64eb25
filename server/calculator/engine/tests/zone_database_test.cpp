// The time-zone database is loaded once, off the GUI thread when start-up asks for it: a query
// that needs it meanwhile waits for that load and starts none of its own. A loader that the test
// holds stands in for the slow read.
#include "server/calculator/engine/zone_database.h"

#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace {

using tallix::ZoneDatabaseLoad;

const std::chrono::tzdb *realDatabase() { return &std::chrono::get_tzdb(); }

TEST(ZoneDatabaseLoadTest, AQueryDuringTheBackgroundLoadWaitsForIt) {
  std::binary_semaphore release(0);
  std::atomic<int> loads = 0;
  std::atomic<std::thread::id> loadedOn;
  ZoneDatabaseLoad load([&] {
    ++loads;
    loadedOn = std::this_thread::get_id();
    release.acquire();
    return realDatabase();
  });
  load.startInBackground();
  const std::chrono::tzdb *seen = nullptr;
  std::thread query([&] { seen = load.get(); });
  const bool waiting = testsupport::waitUntil([&] { return load.waitingCallers() == 1; });
  load.startInBackground(); // begins nothing more
  release.release();
  query.join();
  EXPECT_TRUE(waiting);
  EXPECT_EQ(seen, realDatabase());
  EXPECT_EQ(load.get(), realDatabase());
  EXPECT_EQ(loads, 1);
  EXPECT_NE(loadedOn.load(), std::this_thread::get_id());
  EXPECT_NE(loadedOn.load(), query.get_id());
  EXPECT_EQ(load.waitingCallers(), 0u);
}

TEST(ZoneDatabaseLoadTest, AQueryBeforeAnyStartLoadsOnItsOwnThreadOnce) {
  std::atomic<int> loads = 0;
  std::thread::id loadedOn;
  ZoneDatabaseLoad load([&] {
    ++loads;
    loadedOn = std::this_thread::get_id();
    return realDatabase();
  });
  EXPECT_EQ(load.get(), realDatabase());
  EXPECT_EQ(loadedOn, std::this_thread::get_id());
  load.startInBackground();
  EXPECT_EQ(load.get(), realDatabase());
  EXPECT_EQ(loads, 1);
}

TEST(ZoneDatabaseLoadTest, AFailedLoadGivesNoDatabaseAndIsNotRepeated) {
  std::atomic<int> loads = 0;
  ZoneDatabaseLoad load([&]() -> const std::chrono::tzdb * {
    ++loads;
    throw std::runtime_error("no tzdata");
  });
  load.startInBackground();
  EXPECT_EQ(load.get(), nullptr);
  EXPECT_EQ(load.get(), nullptr);
  EXPECT_EQ(loads, 1);
}

} // namespace
