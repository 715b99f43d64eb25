// The dictation history: newest first, at most 1000 entries, removal by text and time.
#include "server/dictation/dictation_history.h"

#include "server/dictation/tests/dictation_test_files.h"
#include "tests/support/test_files.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so path() names a file in a folder object made
// for that test alone. Histories built from path() within one test share that file, which is how a
// test reads back what another object saved.
class DictationHistoryTest : public ::testing::Test {
protected:
  fs::path path() const { return m_folder.file("dictation-history.json"); }
  // The default time of 0 is what add() takes as missing and replaces with the current second.
  // Tests that care about the time pass their own.
  static DictationHistory::Entry entry(std::string text, std::uint64_t createdAt = 0) {
    return {.text = std::move(text), .createdAt = createdAt, .durationMs = 1200};
  }
  static std::vector<std::string> texts(const DictationHistory &history) {
    std::vector<std::string> result;
    for (const DictationHistory::Entry &stored : history.entries())
      result.push_back(stored.text);
    return result;
  }

  dictationtest::StoreFolder m_folder;
};

TEST_F(DictationHistoryTest, AddPutsTheEntryFirstAndFillsInOnlyAMissingTime) {
  DictationHistory history(path());
  QSignalSpy changed(&history, &DictationHistory::changed);

  history.add(entry(""));
  // Saving runs in the background, so the check of the file has to wait for it. Without this the
  // file could be absent just because the write had not happened yet.
  history.finishWrites();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(fs::exists(path())) << "an empty text is never saved";

  history.add(entry("first", 1234));
  // The clock may move to the next second around the add, so the filled-in time is checked against
  // a range and not against one value.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  history.add(entry("second"));
  const qint64 after = QDateTime::currentSecsSinceEpoch();
  history.add(entry("third", 5)); // older than the one before, still first
  EXPECT_EQ(changed.count(), 3);
  history.finishWrites();
  EXPECT_EQ(texts(history), (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(history.entries()[2].createdAt, 1234u);
  EXPECT_GE(history.entries()[1].createdAt, std::uint64_t(before));
  EXPECT_LE(history.entries()[1].createdAt, std::uint64_t(after));
  // A second history loads the file from the start, so this compares what is on disk with what is
  // in memory, order included.
  EXPECT_EQ(texts(DictationHistory(path())), texts(history)) << "every add is saved";
}

TEST_F(DictationHistoryTest, KeepsTheNewestThousandAfterEachAdd) {
  // A file with more than the limit loads whole; the next add trims it.
  std::string file = R"({"entries":[)";
  // The loop counts down because the file lists the newest entry first: entry 1005 is at the front
  // and entry 1 at the back.
  for (int i = 1005; i >= 1; --i)
    file += R"({"text":"entry )" + std::to_string(i) + R"(","createdAt":)" + std::to_string(i) + "},";
  // The last element left a comma behind, which JSON does not allow before a closing bracket, so
  // the bracket overwrites it.
  file.back() = ']';
  file += '}';
  writeFile(path(), file);
  DictationHistory history(path());
  EXPECT_EQ(history.entries().size(), 1005u);

  // 1005 loaded entries and this one make 1006. Trimming to 1000 drops the six at the back,
  // entries 1 to 6, so entry 7 becomes the last.
  history.add(entry("newest", 2000));
  ASSERT_EQ(history.entries().size(), 1000u);
  EXPECT_EQ(history.entries().front().text, "newest");
  EXPECT_EQ(history.entries().back().text, "entry 7");
  history.finishWrites();
  const DictationHistory reread(path());
  ASSERT_EQ(reread.entries().size(), 1000u);
  EXPECT_EQ(reread.entries().front().text, "newest");
  EXPECT_EQ(reread.entries().back().text, "entry 7");
}

TEST_F(DictationHistoryTest, RemoveTakesEveryEntryOfTheSameTextAndSecond) {
  // Two entries share the text and the second 9 but differ in duration and style. The same text at
  // second 8 and another text at second 9 must both survive the removal.
  writeFile(path(), R"({"entries":[{"text":"twice","createdAt":9,"durationMs":1,"style":"Mail"},)"
                    R"({"text":"other","createdAt":9},{"text":"twice","createdAt":9,"durationMs":2},)"
                    R"({"text":"twice","createdAt":8}]})");
  DictationHistory history(path());
  QSignalSpy changed(&history, &DictationHistory::changed);

  EXPECT_FALSE(history.remove(entry("twice", 7))) << "the text matches, the time does not";
  EXPECT_FALSE(history.remove(entry("Twice", 9))) << "texts are compared byte for byte";
  EXPECT_EQ(changed.count(), 0);
  // Only text and time count, not the other members.
  EXPECT_TRUE(history.remove({.text = "twice", .createdAt = 9, .durationMs = 99}));
  history.finishWrites();
  // Two entries went in one call, yet the change is announced once.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(texts(history), (std::vector<std::string>{"other", "twice"}));
  // A duration the file lacked is read as 0 and written out as such, while a missing style stays
  // out of the file.
  EXPECT_EQ(readFile(path()), R"({"entries":[{"text":"other","createdAt":9,"durationMs":0},)"
                              R"({"text":"twice","createdAt":8,"durationMs":0}]})");
}

TEST_F(DictationHistoryTest, ClearWritesAnEmptyListEvenWhenThereWasNothing) {
  DictationHistory history(path());
  QSignalSpy changed(&history, &DictationHistory::changed);
  history.clear();
  history.finishWrites();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(readFile(path()), R"({"entries":[]})");
}

// A failed save is only logged: the entry is still shown, and the next save writes it.
TEST_F(DictationHistoryTest, AnEntryWhoseSaveFailedStaysAndIsAnnounced) {
  DictationHistory history(path());
  // Clearing first puts a known empty list on disk, so the last check can tell that the failed
  // save left the old content in place.
  history.clear();
  history.finishWrites();
  QSignalSpy changed(&history, &DictationHistory::changed);
  {
    const dictationtest::Warnings warnings;
    const dictationtest::BlockedSaves blocked(path());
    history.add(entry("unsaved", 3));
    // The write has to be finished while saving is still blocked. Were it left to run after this
    // block, it could succeed and no warning would come.
    history.finishWrites();
    EXPECT_TRUE(warnings.any("Dictation: Failed to write"));
  }
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(texts(history), std::vector<std::string>{"unsaved"});
  EXPECT_EQ(readFile(path()), R"({"entries":[]})");
}

} // namespace
