// The visit store against its file: what it writes, what it reads back, and what a damaged or
// missing file leaves behind.
#include "server/root/visit_store.h"

#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Tests build a VisitStore over metadata.json in a temporary profile, or over a path of their own,
// with a clock that returns `now`. Lookups show what the store holds in memory, the file's bytes
// what it saved, and the captured warnings what it said. The store loads in its constructor and
// saves after each registerVisit and remove, so a file under test must be written, and the log
// capture started, before the store is built.
constexpr std::int64_t kNewYear = 1735689600; // 2025-01-01 00:00 UTC
// toString() joins it to "clipboard:history", the key in the expected files.
const EntrypointId kHistory{"clipboard", "history"};

class VisitStoreTest : public ::testing::Test {
protected:
  fs::path file() const { return fs::path(profile.root().toStdString()) / "metadata.json"; }
  fs::path asideFile() const { return fs::path(file()) += ".invalid"; }
  // The lambda reads `now` at the visit, not when the store is built, so one store can be taken
  // through several times.
  VisitStore store() { return VisitStore(file(), [this] { return now; }); }

  // The warnings the load logged, in order.
  static std::vector<std::string> warnings(const testsupport::LogCapture &log) { return log.texts(QtWarningMsg); }

  testsupport::TempProfile profile;
  std::int64_t now = kNewYear;
};

TEST_F(VisitStoreTest, FirstStartWithoutTheFileIsEmptyAndTheFirstLaunchCreatesIt) {
  testsupport::LogCapture log;
  VisitStore visits = store();
  EXPECT_EQ(visits.lookup(kHistory), VisitStats{});
  EXPECT_TRUE(log.lines.empty()) << "a fresh profile has nothing to report";
  EXPECT_FALSE(fs::exists(asideFile()));

  visits.registerVisit(kHistory);
  EXPECT_EQ(readFile(file()), R"({"visited":{"clipboard:history":{"last_visited_at":1735689600,"visit_count":1}}})");
}

TEST_F(VisitStoreTest, ThreeLaunchesAreWrittenAsTheExample) {
  VisitStore visits = store();
  // An hour before, a minute before, then the new year itself: the file keeps just the last time,
  // and a count of three.
  now = kNewYear - 3600;
  visits.registerVisit(kHistory);
  now = kNewYear - 60;
  visits.registerVisit(kHistory);
  now = kNewYear;
  visits.registerVisit(kHistory);

  EXPECT_EQ(visits.lookup(kHistory), (VisitStats{kNewYear, 3}));
  EXPECT_EQ(readFile(file()), R"({"visited":{"clipboard:history":{"last_visited_at":1735689600,"visit_count":3}}})");
}

TEST_F(VisitStoreTest, RemovingWritesTheFileEvenWhenNothingWasThere) {
  VisitStore visits = store();
  visits.remove(kHistory);
  EXPECT_EQ(readFile(file()), R"({"visited":{}})");

  // A launch after a removal starts again at one.
  visits.registerVisit(kHistory);
  // Two visits before the removal, so that a store which went on counting would show 3 after the
  // next one and not 1.
  visits.registerVisit(kHistory);
  visits.remove(kHistory);
  EXPECT_EQ(visits.lookup(kHistory), VisitStats{});
  visits.registerVisit(kHistory);
  EXPECT_EQ(visits.lookup(kHistory).visit_count, 1);
}

TEST_F(VisitStoreTest, ASaveDropsTheCommentsAndKeepsACountWithoutLastVisit) {
  writeFile(file(), "// mine\n{ \"visited\": { /* only a count */ \"files:search\": { \"visit_count\": 4 } } }\n");
  VisitStore visits = store();
  EXPECT_EQ(visits.lookup({"files", "search"}), (VisitStats{std::nullopt, 4}));

  // Removing an item that was never launched rewrites the file all the same.
  visits.remove({"never", "launched"});
  // The missing time is left out of the file; it is not written as null or 0.
  EXPECT_EQ(readFile(file()), R"({"visited":{"files:search":{"visit_count":4}}})");
}

TEST_F(VisitStoreTest, KeysWithQuotesBackslashesAndOtherScriptsRoundTrip) {
  // The second id has a colon of its own. It is still found because lookup joins the id to a key
  // again and does not split the stored one.
  const std::vector<EntrypointId> ids = {
      {"ext\"quoted", "back\\slash"}, {"名前", "ключ:с двоеточием"}, {"tab", "line\nbreak"}};
  {
    VisitStore visits = store();
    for (const EntrypointId &id : ids)
      visits.registerVisit(id);
  }
  VisitStore reread = store();
  for (const EntrypointId &id : ids)
    EXPECT_EQ(reread.lookup(id), (VisitStats{kNewYear, 1})) << id.toString();
}

// A launch whose save fails is kept, said once (to the person and in the log), and written by
// itself once its folder is there, with no further launch; the next change is saved as ever.
TEST_F(VisitStoreTest, AFailedSaveIsKeptAndWrittenOnceItsFolderIsThere) {
  const fs::path folder = fs::path(profile.root().toStdString()) / "not-yet";
  testsupport::LogCapture log;
  VisitStore visits(folder / "metadata.json", [this] { return now; });
  visits.registerVisit(kHistory);
  // Both come from the save: the state file logs its notice inside write(), and save() adds its
  // own line after write() has returned, hence their order. The load found no file and said
  // nothing.
  ASSERT_EQ(warnings(log).size(), 2u) << "a missing file is no load failure";
  EXPECT_TRUE(warnings(log)[1].starts_with("Failed to save visit to \"" + (folder / "metadata.json").string() +
                                           "\" \"file_open_failure "))
      << warnings(log)[1];
  EXPECT_EQ(warnings(log)[0], "RootSearch: could not save the launch history to " + (folder / "metadata.json").string() +
                                  ": No such file or directory. Saved to metadata.json as soon as it can be written");
  EXPECT_FALSE(fs::exists(folder)) << "the store makes no folders";
  // save() asks unsaved() before it writes. It is true here, so the second failure adds no line.
  visits.registerVisit(kHistory);
  EXPECT_EQ(warnings(log).size(), 2u) << "the person was told once, and the log said it once";

  fs::create_directories(folder);
  // No call on the store happens here: the state file writes the kept text by itself after a
  // delay, which the long limit allows for.
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(folder / "metadata.json"); }, std::chrono::seconds(30)));
  EXPECT_EQ(readFile(folder / "metadata.json"),
            R"({"visited":{"clipboard:history":{"last_visited_at":1735689600,"visit_count":2}}})");
  visits.registerVisit(kHistory);
  EXPECT_EQ(readFile(folder / "metadata.json"),
            R"({"visited":{"clipboard:history":{"last_visited_at":1735689600,"visit_count":3}}})");
}

TEST_F(VisitStoreTest, ACountAtTheTopOfItsRangeStaysThere) {
  writeFile(file(), R"({"visited":{"clipboard:history":{"visit_count":2147483647}}})");
  VisitStore visits = store();
  // 2147483647 is the largest std::int32_t. registerVisit compares with it before adding, since
  // one more would be a signed overflow, which C++ leaves undefined.
  visits.registerVisit(kHistory);
  EXPECT_EQ(visits.lookup(kHistory).visit_count, std::numeric_limits<std::int32_t>::max());
}

TEST_F(VisitStoreTest, AFileTooLargeToReadIsSetAsideToo) {
  // Valid JSON followed by 5 MiB of blanks, so its size alone makes the read fail.
  const std::string huge = R"({"visited":{"a:1":{"visit_count":1}}})" + std::string(5 * 1024 * 1024, ' ');
  writeFile(file(), huge);
  testsupport::LogCapture log;
  VisitStore visits = store();
  EXPECT_EQ(visits.lookup({"a", "1"}), VisitStats{});
  ASSERT_FALSE(warnings(log).empty());
  EXPECT_EQ(warnings(log)[0],
            "Failed to load visits file from \"" + file().string() + "\" \"file_open_failure larger than 4 MiB\"");
  EXPECT_EQ(fs::file_size(file()), huge.size()) << "untouched until the next save";
  visits.registerVisit(kHistory);
  EXPECT_EQ(fs::file_size(asideFile()), huge.size());
  EXPECT_EQ(readFile(file()), R"({"visited":{"clipboard:history":{"last_visited_at":1735689600,"visit_count":1}}})");
}

// What a file makes of the store: the entries it keeps, the warning's error name, and whether
// the next save keeps the file aside before it replaces what was not read.
struct ReadCase {
  const char *name;
  std::string text;
  std::vector<std::pair<EntrypointId, VisitStats>> kept;
  // lookup must answer VisitStats{} for these. The test asks just for the ids a row lists, so an
  // entry that must be gone has to be named here.
  std::vector<EntrypointId> absent;
  const char *error; // nullptr: read without a warning
  bool setAside;
};

const EntrypointId kA{"a", "1"};
const EntrypointId kB{"b", "2"};
const EntrypointId kC{"c", "3"};

std::vector<ReadCase> readCases() {
  // A field is assigned after its value was read whole, and the read stops at the first error. So
  // FractionalCount keeps b's time 9 and leaves its count at 0, not 1.
  // UnknownKeyInTheSecondOfThree keeps a and b's count 2, but neither the time after the unknown
  // key nor c. The count 2147483648 is one past its range.
  return {
      {"CommentsAndKeyOrder",
       "// visits\n{/* all */\"visited\":{\"a:1\":{\"visit_count\":2,\"last_visited_at\":7}} // end\n}",
       {{kA, {7, 2}}},
       {},
       nullptr,
       false},
      {"NullLastVisit", R"({"visited":{"a:1":{"last_visited_at":null,"visit_count":3}}})", {{kA, {std::nullopt, 3}}}, {},
       nullptr, false},
      {"NoVisitedKey", "{}", {}, {kA}, nullptr, false},
      {"TextAfterTheObject", R"({"visited":{"a:1":{"visit_count":1}}} and more)", {{kA, {std::nullopt, 1}}}, {},
       nullptr, false},
      {"ByteOrderMark", "\xEF\xBB\xBF{\"visited\":{\"a:1\":{\"visit_count\":1}}}", {}, {kA}, "expected_brace", true},
      {"FractionalCount", R"({"visited":{"a:1":{"visit_count":5},"b:2":{"last_visited_at":9,"visit_count":1.5}}})",
       {{kA, {std::nullopt, 5}}, {kB, {9, 0}}},
       {},
       "parse_number_failure",
       true},
      {"NegativeLastVisit", R"({"visited":{"a:1":{"visit_count":2,"last_visited_at":-1}}})",
       {{kA, {std::nullopt, 2}}}, {}, "parse_number_failure", true},
      {"CountOutOfRange", R"({"visited":{"a:1":{"visit_count":2147483648}}})", {{kA, {}}}, {},
       "parse_number_failure", true},
      {"UnknownKeyInTheSecondOfThree",
       R"({"visited":{"a:1":{"last_visited_at":1,"visit_count":1},"b:2":{"visit_count":2,"extra":true,"last_visited_at":3},"c:3":{"visit_count":3}}})",
       {{kA, {1, 1}}, {kB, {std::nullopt, 2}}},
       {kC},
       "unknown_key",
       true},
      {"UnknownTopLevelKey", R"({"visits":{}})", {}, {kA}, "unknown_key", true},
      {"EmptyFile", "", {}, {kA}, "no_read_input", false},
  };
}

class VisitStoreReadTest : public VisitStoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(VisitStoreReadTest, KeepsWhatWasReadAndSetsADamagedFileAside) {
  const ReadCase &c = GetParam();
  writeFile(file(), c.text);
  testsupport::LogCapture log;
  VisitStore visits = store();

  for (const auto &[id, stats] : c.kept)
    EXPECT_EQ(visits.lookup(id), stats) << id.toString();
  for (const EntrypointId &id : c.absent)
    EXPECT_EQ(visits.lookup(id), VisitStats{}) << id.toString();

  const std::vector<std::string> lines = warnings(log);
  if (!c.error) {
    EXPECT_TRUE(lines.empty()) << lines.front();
  } else {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Failed to load visits file from \"" + file().string() + "\" \"" + c.error + "\"");
  }
  // A failed load leaves the file in place; setting it aside waits for the save below.
  EXPECT_EQ(readFile(file()), c.text) << "untouched until the next save";
  EXPECT_FALSE(fs::exists(asideFile()));
  visits.registerVisit(kC);
  EXPECT_EQ(fs::exists(asideFile()), c.setAside);
  if (c.setAside) {
    EXPECT_EQ(readFile(asideFile()), c.text);
  }
  // 1 also in the row whose file gives c:3 a count of 3, because the read stopped before it.
  EXPECT_EQ(visits.lookup(kC).visit_count, 1);
}

// The row's name ends the test's name, so it must be unique and hold just letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, VisitStoreReadTest, ::testing::ValuesIn(readCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VisitFileCodecTest, WritesTheEmptyStoreCompactly) {
  // Not empty, to show that writeVisitFile clears the string before it writes.
  std::string out = "left over";
  EXPECT_EQ(writeVisitFile(VisitFile{}, out), std::nullopt);
  EXPECT_EQ(out, R"({"visited":{}})");
}

} // namespace
