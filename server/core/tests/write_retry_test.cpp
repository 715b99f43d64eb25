// When the tries of a write that did not land come, against real folders: which changes of the
// folder bring a try (and which are only the stores' own tries coming and going), how the delays
// grow, and how a write that lands beside a waiting store brings its try.
#include "server/core/write_retry.h"

#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using testsupport::writeFile;

namespace {

class WriteRetryTest : public testing::Test {
public:
  fs::path path(const std::string &name) const { return fs::path(m_dir.path().toStdString()) / name; }

  // A retry of `file` whose tries fail again, as a store's would while nothing changed.
  static std::unique_ptr<core::WriteRetry> failing(const fs::path &file, bool forRoom = false) {
    auto self = std::make_shared<core::WriteRetry *>(nullptr);
    auto retry = std::make_unique<core::WriteRetry>(file, [self, forRoom] { (*self)->failed(forRoom); });
    *self = retry.get();
    retry->failed(forRoom);
    return retry;
  }

protected:
  // Whether the next try was brought to a moment from now (a timer may come a little late).
  static bool woken(const core::WriteRetry &retry) {
    return retry.armed() && retry.nextTryInMs() <= 2 * core::WriteRetry::kSettleMs;
  }

private:
  QTemporaryDir m_dir;
};

// The stores' own tries make regular files under their companions' names and drop them again,
// in a full folder every try: none of that brings any store's try, while anything else that
// changes in the folder does (room made, the folder's rights, a folder in a temporary file's way).
TEST_F(WriteRetryTest, OnlyChangesOtherThanTheStoresOwnTriesBringATry) {
  const struct {
    const char *name;
    std::function<void(WriteRetryTest &)> change;
    bool brings;
  } cases[] = {
      {"a temporary file made", [](WriteRetryTest &t) { writeFile(t.path("search-history.json.tmp"), "x"); }, false},
      {"a temporary file dropped",
       [](WriteRetryTest &t) { fs::remove(t.path("kept.json.tmp")); }, false},
      {"SQLite's journal, log and index",
       [](WriteRetryTest &t) {
         writeFile(t.path("clipboard.db-journal"), "j");
         writeFile(t.path("orvanta.db-wal"), std::string(4096, 'w'));
         writeFile(t.path("orvanta.db-shm"), "s");
       },
       false},
      {"a log that grew", [](WriteRetryTest &t) { writeFile(t.path("kept.db-wal"), std::string(8192, 'w')); }, false},
      {"a file removed to make room", [](WriteRetryTest &t) { fs::remove(t.path("filler")); }, true},
      {"a file of the person's", [](WriteRetryTest &t) { writeFile(t.path("notes.txt"), "n"); }, true},
      {"a store's file replaced", [](WriteRetryTest &t) {
         writeFile(t.path("other.json.tmp"), "new");
         fs::rename(t.path("other.json.tmp"), t.path("other.json"));
       }, true},
      {"a folder in a temporary file's way removed", [](WriteRetryTest &t) { fs::remove(t.path("blocked.json.tmp")); },
       true},
      {"the folder's rights",
       [](WriteRetryTest &t) { fs::permissions(t.path(""), fs::perms::owner_all | fs::perms::group_read); }, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path(""));
    fs::create_directories(path("blocked.json.tmp"));
    writeFile(path("filler"), std::string(1024, 'f'));
    writeFile(path("kept.json.tmp"), "x");
    writeFile(path("kept.db-wal"), "w");
    writeFile(path("other.json"), "old");
    fs::permissions(path(""), fs::perms::owner_all);
    const auto retry = failing(path("state.json"));
    ASSERT_FALSE(woken(*retry));
    c.change(*this);
    retry->folderChanged();
    EXPECT_EQ(woken(*retry), c.brings) << retry->nextTryInMs();
  }
}

// Only the timer's tries lengthen the wait: a try that a change brought and that fails again
// leaves it as it was, so stores failing side by side never hasten each other's delays, and a
// change brings one try between two of the timer's.
TEST_F(WriteRetryTest, AChangeBringsOneTryBetweenTheTimersAndLeavesTheDelay) {
  fs::create_directories(path(""));
  const auto retry = failing(path("state.json"));
  EXPECT_EQ(retry->delayMs(), core::WriteRetry::kFirstDelayMs);
  ASSERT_EQ(core::WriteRetry::tryWaitingNow(), 1);
  EXPECT_EQ(retry->delayMs(), 2 * core::WriteRetry::kFirstDelayMs);

  writeFile(path("one"), "1");
  retry->folderChanged();
  ASSERT_TRUE(woken(*retry));
  ASSERT_TRUE(testsupport::waitUntil([&] { return retry->tries() == 2; }));
  EXPECT_EQ(retry->delayMs(), 2 * core::WriteRetry::kFirstDelayMs) << "a change's try keeps the delay";
  writeFile(path("two"), "2");
  retry->folderChanged();
  EXPECT_FALSE(woken(*retry)) << "one change's try until the timer's next";

  ASSERT_EQ(core::WriteRetry::tryWaitingNow(), 1);
  EXPECT_EQ(retry->delayMs(), 4 * core::WriteRetry::kFirstDelayMs);
  writeFile(path("three"), "3");
  retry->folderChanged();
  EXPECT_TRUE(woken(*retry)) << "the timer's try lets a change bring one again";

  for (int i = 0; i < 8; ++i)
    core::WriteRetry::tryWaitingNow();
  EXPECT_EQ(retry->delayMs(), core::WriteRetry::kLastDelayMs);
  retry->landed();
  EXPECT_FALSE(retry->waiting());
  EXPECT_EQ(retry->nextTryInMs(), -1);
}

// A write that lands shows that the folder takes writes: the stores waiting in it try at once. A
// store waiting for room also tries when a write lands elsewhere on its disk; one waiting for
// anything else (its folder gone) does not, so writes that land all the time elsewhere never wake
// it.
TEST_F(WriteRetryTest, AWriteThatLandsBringsTheTriesOfTheStoresBesideIt) {
  fs::create_directories(path("data/sub"));
  fs::create_directories(path("other"));
  const auto beside = failing(path("data/clipboard.db"));
  const auto forRoom = failing(path("data/sub/snippets.json"), true);
  const auto gone = failing(path("other/state.json"));
  core::WriteRetry::landedBeside(path("data/search-history.json"));
  EXPECT_TRUE(woken(*beside));
  EXPECT_TRUE(woken(*forRoom));
  EXPECT_FALSE(woken(*gone));

  // A store of its own that lands tells the others, as a store without a retry does.
  ASSERT_TRUE(testsupport::waitUntil([&] { return beside->tries() == 1 && forRoom->tries() == 1; }));
  const auto landing = failing(path("other/history.json"));
  landing->landed();
  EXPECT_TRUE(woken(*gone));
}

// A folder blocked by a regular file in its place, as the tests block one, put back: the watch
// brings the try long before the timer, which waits a minute by now.
TEST_F(WriteRetryTest, TheFolderBackBringsTheTryThroughItsWatch) {
  fs::create_directories(path("data"));
  testsupport::BlockedFolder blocked(path("data"));
  const auto retry = failing(path("data/state.json"));
  for (int i = 0; i < 8; ++i)
    core::WriteRetry::tryWaitingNow();
  ASSERT_EQ(retry->delayMs(), core::WriteRetry::kLastDelayMs);
  const int tries = retry->tries();
  blocked.unblock();
  EXPECT_TRUE(testsupport::waitUntil([&] { return retry->tries() > tries; }, std::chrono::seconds(30)));
}

} // namespace
