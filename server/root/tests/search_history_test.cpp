// The search history against its file: the recording rules, the bounds of entryAt, what it writes
// and what it reads back.
#include "server/root/search_history.h"

#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/state_file.h"
#include "server/core/toast_service.h"
#include "server/core/write_retry.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Fixture tests run SearchHistory over a real search-history.json in a temporary profile, with a
// clock that reads the fixture's `now`, so written times can be compared exactly. They record
// texts and then look from two sides: at the entries through entryAt and at the bytes of the file.
// A second history over the same path stands for a restart. The parameterised suite takes a table
// of file texts through one load and one record, so there the file is written before the history
// is built.
constexpr std::int64_t kHistoryNewYear = 1735689600; // 2025-01-01 00:00 UTC

class SearchHistoryTest : public ::testing::Test {
protected:
  fs::path file() const { return fs::path(profile.root().toStdString()) / "search-history.json"; }
  fs::path asideFile() const { return fs::path(file()) += ".invalid"; }
  // The clock captures the fixture and not the value, so a later change of `now` is seen by the
  // next record. The history must therefore not outlive the fixture.
  SearchHistory history() { return SearchHistory(file(), [this] { return now; }); }

  // The texts of every entry, newest first, through entryAt.
  static std::vector<std::string> texts(const SearchHistory &history) {
    std::vector<std::string> result;
    // The first nullopt ends the loop. An entry with an empty text does not, because the optional
    // is tested and not the text.
    for (std::int32_t i = 0; const std::optional<SearchHistory::Entry> entry = history.entryAt(i); ++i)
      result.push_back(entry->q);
    return result;
  }

  // `count` entries "q<count-1>" (newest) down to "q0", as a file's text.
  static std::string fileWith(int count) {
    std::string text = R"({"entries":[)";
    // fileWith(2) gives {"entries":[{"q":"q1","ts":1},{"q":"q0","ts":0}]}: the number serves as
    // text and time, and the round with i = 0 leaves out the comma, which JSON does not allow
    // there.
    for (int i = count - 1; i >= 0; --i)
      text += R"({"q":"q)" + std::to_string(i) + R"(","ts":)" + std::to_string(i) + "}" + (i ? "," : "");
    return text + "]}";
  }

  testsupport::TempProfile profile;
  std::int64_t now = kHistoryNewYear;
};

TEST_F(SearchHistoryTest, WritesTheExample) {
  SearchHistory searches = history();
  now = 1735689000;
  searches.record("calc");
  now = kHistoryNewYear;
  searches.record("notes");
  EXPECT_EQ(readFile(file()), R"({"entries":[{"q":"notes","ts":1735689600},{"q":"calc","ts":1735689000}]})");
}

TEST_F(SearchHistoryTest, RecordingAgainMovesTheTextToTheFrontWithTheNewTime) {
  SearchHistory searches = history();
  searches.record("notes");
  searches.record("calc");
  // Without this step a history that moved the entry but kept its old time would pass as well.
  now += 30;
  searches.record("notes");
  EXPECT_EQ(texts(searches), (std::vector<std::string>{"notes", "calc"}));
  EXPECT_EQ(searches.entryAt(0)->ts, std::uint64_t(kHistoryNewYear + 30));
}

TEST_F(SearchHistoryTest, TextsAreComparedByteForByteAndKeptAsTyped) {
  SearchHistory searches = history();
  // Five records leave four entries: the second "Notes" takes the place of the first, while case,
  // a trailing space and blanks alone make separate texts.
  for (const char *text : {"notes", "Notes", "notes ", "   ", "Notes"})
    searches.record(text);
  EXPECT_EQ(texts(searches), (std::vector<std::string>{"Notes", "   ", "notes ", "notes"}));
}

TEST_F(SearchHistoryTest, AnEmptyTextIsIgnoredAndNothingIsWritten) {
  {
    SearchHistory searches = history();
    searches.record("");
    EXPECT_EQ(searches.entryAt(0), std::nullopt);
    EXPECT_FALSE(fs::exists(file()));
  }
  // A rewrite would lose the comment, so the same bytes afterwards show that the empty text caused
  // no write.
  const std::string text = "// mine\n{\"entries\":[{\"q\":\"kept\",\"ts\":1}]}";
  writeFile(file(), text);
  SearchHistory searches = history();
  searches.record("");
  EXPECT_EQ(readFile(file()), text);
}

TEST_F(SearchHistoryTest, The1001stQueryDropsTheOldest) {
  SearchHistory searches = history();
  // 0 to 1000 is 1001 records, one over the 1000 that are kept: q0 goes and q1 ends up at index
  // 999.
  for (int i = 0; i <= 1000; ++i)
    searches.record("q" + std::to_string(i));
  EXPECT_EQ(searches.entryAt(0)->q, "q1000");
  EXPECT_EQ(searches.entryAt(999)->q, "q1");
  EXPECT_EQ(searches.entryAt(1000), std::nullopt);

  SearchHistory reread = history();
  EXPECT_EQ(texts(reread).size(), 1000u);
}

TEST_F(SearchHistoryTest, ALongerFileIsTrimmedByTheNextRecord) {
  writeFile(file(), fileWith(1500));
  SearchHistory searches = history();
  EXPECT_EQ(searches.entryAt(1499), (SearchHistory::Entry{"q0", 0}));
  EXPECT_EQ(searches.entryAt(1500), std::nullopt);

  searches.record("new");
  EXPECT_EQ(searches.entryAt(0)->q, "new");
  // "new" pushes the old entries down by one, so index k holds q(1500 - k), here 1500 - 999 = 501.
  // The load kept the 1500 entries; this record cuts q500 to q0.
  EXPECT_EQ(searches.entryAt(999)->q, "q501");
  EXPECT_EQ(searches.entryAt(1000), std::nullopt);
}

TEST_F(SearchHistoryTest, ATextTwiceInTheFileStaysTwiceUntilRecordedAgain) {
  writeFile(file(), R"({"entries":[{"q":"a","ts":3},{"q":"b","ts":2},{"q":"a","ts":1}]})");
  SearchHistory searches = history();
  EXPECT_EQ(texts(searches), (std::vector<std::string>{"a", "b", "a"}));
  // Recording removes both older copies and not just the first one found, which would leave a, b,
  // a.
  searches.record("a");
  EXPECT_EQ(texts(searches), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SearchHistoryTest, EntryAtAnswersOnlyInsideTheHistory) {
  SearchHistory searches = history();
  EXPECT_EQ(searches.entryAt(0), std::nullopt);
  searches.record("one");
  EXPECT_EQ(searches.entryAt(-1), std::nullopt);
  EXPECT_EQ(searches.entryAt(0), (SearchHistory::Entry{"one", std::uint64_t(kHistoryNewYear)}));
  EXPECT_EQ(searches.entryAt(1), std::nullopt);
  EXPECT_EQ(searches.entryAt(std::numeric_limits<std::int32_t>::min()), std::nullopt);
}

TEST_F(SearchHistoryTest, WithoutAFileNothingIsLoggedAndTheFirstRecordCreatesIt) {
  testsupport::LogCapture log;
  SearchHistory searches = history();
  // The text after << is built only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
  searches.record("first");
  EXPECT_EQ(readFile(file()), R"({"entries":[{"q":"first","ts":1735689600}]})");
}

// A folder that cannot be written (a file in its place, as a read-only folder stops any other
// user): a search recorded meanwhile stays in the history, the person is told once where toasts
// show that it is not saved and why, and it is in the file once the folder is back, without a
// restart.
TEST_F(SearchHistoryTest, ASearchRecordedWhileItsFolderCannotBeWrittenIsToldAndWrittenOnceItCan) {
  // Called at both ends of the test, so that notices from other tests do not count here and these
  // do not count later.
  core::forgetStateFileNotices();
  ServiceRegistry registry;
  registry.setToastService(std::make_unique<ToastService>());
  // Declared after the registry and so destroyed before it, while the toast service it was given
  // still exists.
  const core::HookGuard shownIn = core::scopedStateFileToasts(*registry.toastService());
  const fs::path folder = core::dataDir() / "searches";
  fs::create_directories(folder);
  const fs::path path = folder / "search-history.json";
  SearchHistory searches(path, [this] { return now; });
  searches.record("before");
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(path); }));
  testsupport::BlockedFolder blocked(folder);
  QWindow window;
  // The toast is expected with a focused window that carries this property. Focus arrives through
  // the event loop, so it is waited for before the first failing record.
  window.setProperty(kShowsToastsProperty, true);
  window.resize(100, 100);
  window.show();
  window.requestActivate();
  ASSERT_TRUE(testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == &window; }));

  testsupport::LogCapture log;
  searches.record("while blocked");
  searches.record("and again");
  EXPECT_EQ(texts(searches), (std::vector<std::string>{"and again", "while blocked", "before"}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return registry.toastService()->current() != nullptr; }));
  EXPECT_EQ(registry.toastService()->current()->title(), "Failed to save the search history");
  EXPECT_EQ(registry.toastService()->current()->message(),
            "Not a directory. Saved to search-history.json as soon as it can be written");
  // Cleared so that the later wait for a toast ends with the one that reports the save, not with
  // this one.
  registry.toastService()->clear();
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  EXPECT_TRUE(std::ranges::any_of(warnings, [](const std::string &line) {
    return line.find("search-history.json") != std::string::npos && line.find("Not a directory") != std::string::npos;
  })) << testing::PrintToString(warnings);

  blocked.unblock();
  // The failed writes left the old text as it was.
  EXPECT_EQ(readFile(path), R"({"entries":[{"q":"before","ts":1735689600}]})");
  // What the retry's own delay would bring, brought now.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    core::WriteRetry::tryWaitingNow();
    return readFile(path).starts_with(R"({"entries":[{"q":"and again")");
  })) << readFile(path);
  EXPECT_NE(readFile(path).find(R"("q":"while blocked")"), std::string::npos);
  ASSERT_TRUE(testsupport::waitUntil([&] { return registry.toastService()->current() != nullptr; }));
  EXPECT_EQ(registry.toastService()->current()->title(), "Saved the search history");
  core::forgetStateFileNotices();
}

TEST_F(SearchHistoryTest, SpecialCharactersRoundTrip) {
  const std::vector<std::string> queries = {"say \"hi\"", "C:\\Users", "two\nlines", "naïve 東京 🙂", "tab\there"};
  {
    SearchHistory searches = history();
    for (const std::string &query : queries)
      searches.record(query);
  }
  SearchHistory reread = history();
  // entryAt counts from the newest, so the expected list is the recorded one reversed.
  EXPECT_EQ(texts(reread), std::vector<std::string>(queries.rbegin(), queries.rend()));
}

// What a file makes of the history: the entries it keeps, the warning's error name, and whether
// the next record keeps the file aside before it replaces what was not read.
struct HistoryReadCase {
  const char *name;
  std::string text;
  std::vector<SearchHistory::Entry> kept;
  const char *error; // nullptr: read without a warning
  bool setAside;
};

std::vector<HistoryReadCase> historyReadCases() {
  // A read that stops keeps what came before: in NullTime a is whole, b has its text but time 0,
  // and c is not reached. A missing key gives an empty text or time 0 and no warning. EmptyFile
  // warns but is not set aside, as it holds nothing to keep.
  return {
      {"CommentsAndKeyOrder", "/* history */ {\"entries\": [ {\"ts\": 5, \"q\": \"x\"} // last\n ] }", {{"x", 5}},
       nullptr, false},
      {"MissingKeys", R"({"entries":[{"q":"no time"},{"ts":4},{}]})", {{"no time", 0}, {"", 4}, {"", 0}}, nullptr, false},
      {"NoEntriesKey", "{}", {}, nullptr, false},
      {"LargestTime", R"({"entries":[{"q":"x","ts":18446744073709551615}]})", {{"x", 18446744073709551615ull}},
       nullptr, false},
      {"NullTime", R"({"entries":[{"q":"a","ts":1},{"q":"b","ts":null},{"q":"c","ts":3}]})", {{"a", 1}, {"b", 0}},
       "parse_number_failure", true},
      {"NegativeTime", R"({"entries":[{"q":"a","ts":-1}]})", {{"a", 0}}, "parse_number_failure", true},
      {"UnknownKeyInAnEntry", R"({"entries":[{"q":"a","ts":1},{"q":"b","pinned":true,"ts":2}]})", {{"a", 1}, {"b", 0}},
       "unknown_key", true},
      {"EntriesNotAnArray", R"({"entries":{}})", {}, "expected_bracket", true},
      {"ByteOrderMark", "\xEF\xBB\xBF{\"entries\":[]}", {}, "expected_brace", true},
      {"EmptyFile", "", {}, "no_read_input", false},
  };
}

class SearchHistoryReadTest : public SearchHistoryTest, public ::testing::WithParamInterface<HistoryReadCase> {};

TEST_P(SearchHistoryReadTest, KeepsWhatWasReadAndSetsADamagedFileAside) {
  const HistoryReadCase &c = GetParam();
  writeFile(file(), c.text);
  // Started before the history is built, so that a warning from the load is caught.
  testsupport::LogCapture log;
  SearchHistory searches = history();

  std::vector<SearchHistory::Entry> entries;
  for (std::int32_t i = 0; const std::optional<SearchHistory::Entry> entry = searches.entryAt(i); ++i)
    entries.push_back(*entry);
  EXPECT_EQ(entries, c.kept);

  const std::vector<std::string> lines = log.texts(QtWarningMsg);
  if (!c.error) {
    EXPECT_TRUE(lines.empty()) << lines.front();
  } else {
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Failed to load search history from \"" + file().string() + "\" \"" + c.error + "\"");
  }
  EXPECT_EQ(readFile(file()), c.text) << "untouched until the next record";
  EXPECT_FALSE(fs::exists(asideFile()));
  searches.record("next");
  EXPECT_EQ(fs::exists(asideFile()), c.setAside);
  if (c.setAside) {
    // The bytes are the same, so entries the read did not reach can still be found there.
    EXPECT_EQ(readFile(asideFile()), c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SearchHistoryReadTest, ::testing::ValuesIn(historyReadCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SearchHistoryCodecTest, WritesTheEmptyHistoryCompactly) {
  // Filled beforehand to show that the writer replaces the string and does not append to it.
  std::string out = "left over";
  EXPECT_EQ(writeSearchHistoryFile(SearchHistoryFile{}, out), std::nullopt);
  EXPECT_EQ(out, R"({"entries":[]})");
}

} // namespace
