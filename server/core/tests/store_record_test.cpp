// The record the JSON stores share, over a codec of lines: what a read gives for each kind of
// file, which step a failed write names, in the foreground and the background; and the removal
// by id that a failed save takes back.
#include "server/core/store_record.h"

#include "tests/support/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace storetest {

// One word a line; "bad" reads as no record, an empty word is not written.
struct Words {
  std::vector<std::string> items;
};

// Clears the value first and then appends word by word, so a refusal leaves the words read so far.
// From "three\nbad\n" the caller gets an error and a value holding only "three".
std::expected<void, std::string> readStoreJson(const std::string &text, Words &value) {
  value.items.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a closing newline find gives npos, and the min turns that into the end of the text,
    // so a last unended word still counts. For "one\ntwo\n" the ends are 3 and 7; start then
    // becomes 8, the size of the text, and the loop stops without adding an empty word.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string word = text.substr(start, end - start);
    if (word == "bad")
      return std::unexpected(std::string("bad word"));
    value.items.push_back(std::move(word));
    start = end + 1;
  }
  return {};
}

// The words before an empty one are already in out when this fails, so out is only whole on
// success.
std::expected<void, std::string> writeStoreJson(const Words &value, std::string &out) {
  out.clear();
  for (const std::string &word : value.items) {
    if (word.empty())
      return std::unexpected(std::string("empty word"));
    out += word + '\n';
  }
  return {};
}

struct Named {
  std::string id;
  std::string name;
};

} // namespace storetest

namespace {

using storetest::Named;
using storetest::Words;

class StoreRecordTest : public testing::Test {
protected:
  // The fixture does not create "store", so the first write of a test also has to make the folder.
  fs::path file() const { return fs::path(m_folder.path().toStdString()) / "store" / "words.txt"; }

  // Each test runs on its own fixture object and so gets a fresh folder, removed again when the
  // fixture is destroyed.
  QTemporaryDir m_folder;
};

TEST_F(StoreRecordTest, ReadsWhatItWroteAndTellsAMissingFileFromABadOne) {
  core::StoreRecord<Words> record(file(), {.maxSize = 1024}, core::StoreFolder::MadeOnWrite);
  // The result has two layers: the outer one says whether the read failed, the inner bool whether
  // there was a file to read. A missing file is therefore a success holding false.
  const auto missing = record.read(record.value);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);

  // save() writes the record's own value, while write() further down takes the value it is given.
  record.value.items = {"one", "two"};
  ASSERT_TRUE(record.save());
  EXPECT_EQ(readFile(file()), "one\ntwo\n");
  Words back;
  const auto read = record.read(back);
  ASSERT_TRUE(read);
  EXPECT_TRUE(*read);
  EXPECT_EQ(back.items, (std::vector<std::string>{"one", "two"}));

  // A text the reader refuses keeps what was read before the fault, and is kept aside before
  // the next write replaces it.
  writeFile(file(), "three\nbad\n");
  const auto refused = record.read(back);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, core::ReadFailure::Step::Decode);
  EXPECT_EQ(refused.error().path, file());
  EXPECT_EQ(core::failureLogText(refused.error()), "bad word");
  EXPECT_EQ(back.items, (std::vector<std::string>{"three"}));
  // The failed read marks the file as unusable, and the next write goes by that: "four" lands in
  // words.txt and the refused text in words.txt.invalid.
  EXPECT_TRUE(record.file().unusable());
  ASSERT_TRUE(record.write(Words{{"four"}}));
  EXPECT_EQ(readFile(fs::path(file()).concat(".invalid")), "three\nbad\n");
}

TEST_F(StoreRecordTest, AFailedWriteNamesItsStepAndLeavesTheFile) {
  core::StoreRecord<Words> record(file(), {.maxSize = 1024}, core::StoreFolder::MadeOnWrite);
  ASSERT_TRUE(record.write(Words{{"kept"}}));

  // The codec refuses the empty word before there is any text to store, so the step is Make and
  // the detail is the codec's own message.
  const core::StoreWriteResult refused = record.write(Words{{""}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, core::WriteFailure::Step::Make);
  EXPECT_EQ(refused.error().detail, "empty word");

  // The folder kept as it was: the temporary file cannot be made in a folder that is a file.
  core::StoreRecord<Words> unplaced(file() / "below-a-file", {.maxSize = 1024});
  // The parent of this path is words.txt, a regular file, so opening the temporary file beside the
  // target fails. The error names that temporary path, not the target.
  const core::StoreWriteResult unwritten = unplaced.write(Words{{"lost"}});
  ASSERT_FALSE(unwritten);
  EXPECT_EQ(unwritten.error().step, core::WriteFailure::Step::Open);
  EXPECT_EQ(unwritten.error().path, file() / "below-a-file.tmp");
  EXPECT_EQ(core::failureReason(unwritten.error()), "Not a directory");
  EXPECT_EQ(readFile(file()), "kept\n");
}

TEST_F(StoreRecordTest, BackgroundWritesReachTheHandlerWithTheirStep) {
  core::StoreRecord<Words> record(file(), {.maxSize = 1024}, core::StoreFolder::MadeOnWrite);
  std::vector<core::StoreWriteResult> told;
  record.setWrittenHandler([&told](const core::StoreWriteResult &result) { told.push_back(result); });

  record.writeInBackground(Words{{"one"}});
  // Waiting here ends the first write before the second is queued, so told[0] belongs to "one" and
  // told[1] to the empty word, and told is read only after both have been reported.
  record.finishWrites();
  record.writeInBackground(Words{{""}});
  record.finishWrites();

  ASSERT_EQ(told.size(), 2u);
  EXPECT_TRUE(told[0]);
  ASSERT_FALSE(told[1]);
  EXPECT_EQ(told[1].error().step, core::WriteFailure::Step::Make);
  EXPECT_EQ(told[1].error().detail, "empty word");
  EXPECT_EQ(readFile(file()), "one\n");
}

std::vector<std::string> ids(const std::vector<Named> &records) {
  std::vector<std::string> out;
  for (const Named &record : records)
    out.push_back(record.id);
  return out;
}

// removeRecord can end in three ways: an empty result when no record has the id, an error inside
// the result when saving fails, and otherwise the removed record.
TEST(StoreRecords, ARemovalThatCannotBeSavedPutsTheRecordBackInItsPlace) {
  std::vector<Named> records{{"a", "first"}, {"b", "second"}, {"c", "third"}};
  std::vector<std::string> seen;
  // Notes the list handed to the save, which shows that "b" is already gone from it at that point
  // and is put back only after the failure.
  const auto failing = [&seen](const std::vector<Named> &left) -> std::expected<void, std::string> {
    seen = ids(left);
    return std::unexpected(std::string("disk full"));
  };

  const auto refused = core::removeRecord(records, "b", failing);
  ASSERT_TRUE(refused);
  ASSERT_FALSE(*refused);
  EXPECT_EQ(refused->error(), "disk full");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(ids(records), (std::vector<std::string>{"a", "b", "c"}));
  // Matching ids alone would not show that the rest of the record came back too.
  EXPECT_EQ(records[1].name, "second");

  const auto saving = [](const std::vector<Named> &) -> std::expected<void, std::string> { return {}; };
  const auto removed = core::removeRecord(records, "b", saving);
  ASSERT_TRUE(removed && *removed);
  EXPECT_EQ((*removed)->name, "second");
  EXPECT_EQ(ids(records), (std::vector<std::string>{"a", "c"}));

  EXPECT_FALSE(core::removeRecord(records, "b", saving));
}

TEST(StoreRecords, FindsTheFirstRecordOfTheIdByValueOrByPointer) {
  // Two records share the id "b", so the name tells which of them was found.
  const std::vector<Named> records{{"a", "first"}, {"b", "second"}, {"b", "again"}};
  EXPECT_EQ(core::findRecord(records, "b")->name, "second");
  EXPECT_EQ(core::findRecord(records, "z"), records.end());

  const std::vector<std::shared_ptr<const Named>> shared{std::make_shared<const Named>(Named{"x", "shared"})};
  EXPECT_EQ((*core::findRecord(shared, "x"))->name, "shared");
  EXPECT_EQ(core::findRecord(shared, "a"), shared.end());
}

} // namespace
