// The snippet store over a file of a private folder: what a fresh store writes, which files it
// cannot read (and the copy it keeps of them), how it reads and writes records, the limits and
// uniqueness rules, that writes land in order and a failed one loses nothing, and the mark of shell
// code from outside.
#include "server/snippets/snippet_database.h"
#include "server/snippets/store_setup.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <format>

namespace fs = std::filesystem;
using namespace snippet;
using testing::ElementsAre;
using testsupport::LogCapture;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Without a keyword the expansion stays unset, which is different from an empty keyword. With one,
// it has no application list of its own and expands on whole words, as the flag's `true` sets.
SnippetPayload textPayload(const std::string &name, const std::string &text,
                           std::optional<std::string> keyword = std::nullopt,
                           std::optional<std::string> voicePhrase = std::nullopt) {
  SnippetPayload payload;
  payload.name = name;
  payload.data = TextData{text};
  if (keyword)
    payload.expansion = Expansion{*keyword, std::nullopt, true};
  payload.voicePhrase = std::move(voicePhrase);
  return payload;
}

// The snippets folder is not made here, so a test chooses what the store meets at its start:
// nothing, a seeded file, a FIFO, or a plain file where the folder should be.
class SnippetDatabaseTest : public testing::Test {
protected:
  fs::path folder() const { return fs::path(m_dir.path().toStdString()) / "snippets"; }
  fs::path file() const { return folder() / "snippets.json"; }
  fs::path invalidCopy() const { return folder() / "snippets.json.invalid"; }

  // Gives the names in list order, which tests compare with the order of the changes. It takes a
  // const reference, so a store opened just for the check can be passed as a temporary.
  std::vector<std::string> names(const SnippetDatabase &store) const {
    std::vector<std::string> result;
    for (const SerializedSnippet &record : store.records())
      result.push_back(record.name);
    return result;
  }

  // Makes every later save fail: the folder may not be written, and since root writes anyway, a
  // folder stands where the temporary file goes.
  void breakSaves() {
    // Makes the parent folder too, and has to come before the permissions are taken away.
    fs::create_directories(folder() / "snippets.json.tmp");
    writeFile(folder() / "snippets.json.tmp" / "keep", "so that the failed save cannot remove it");
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  // The temporary directory can only be emptied once its subfolder is writable again; a missing
  // folder is ignored.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder(), fs::perms::owner_all, ignored);
  }

  QTemporaryDir m_dir;
};

TEST_F(SnippetDatabaseTest, AFreshStoreWritesAnEmptyList) {
  SnippetDatabase store(file());
  EXPECT_TRUE(store.records().empty());
  // The constructor has written the file by the time it returns, so no finishWrites is needed
  // here.
  EXPECT_EQ(readFile(file()), "[]");
  EXPECT_FALSE(fs::exists(invalidCopy()));
}

// The user's file must never be lost: what cannot be read stays, and the next save keeps it beside
// the file, byte for byte, before replacing it; an empty file holds nothing to keep.
TEST_F(SnippetDatabaseTest, AnUnreadableFileIsCopiedAsItIsAndTheListStartsEmpty) {
  // A valid record that one case puts before a bad one. The list must still come out empty: one
  // bad record rejects the whole file instead of loading a part that the next save would make
  // final.
  const std::string good = R"({"id":"snp-000000000001","name":"ok","data":{"text":"x"},"createdAt":1,"apps":[]})";
  struct Case {
    const char *name;
    std::string content;
    std::string error; // how the log line ends
  };
  // The cases go wrong at different depths: the list, a record, a member, and the text after a
  // complete list. Data holds either a file or a text, so both keys at once are refused rather
  // than one being picked.
  const Case cases[] = {
      {"zero bytes", "", "no_read_input"},
      {"negative createdAt", "[" + good + R"(,{"name":"bad","createdAt":-1}])", "parse_number_failure"},
      {"fractional createdAt", R"([{"name":"bad","createdAt":1.5}])", "parse_number_failure"},
      {"a number for a record", "[1]", "expected_brace"},
      {"an object for the list", "{}", "expected_bracket"},
      {"text for the data", R"([{"name":"bad","data":"x"}])", "expected_brace"},
      {"both data keys", R"([{"name":"bad","data":{"file":"a","text":"b"}}])", "ambiguous_data"},
      {"apps as text", R"([{"name":"bad","apps":"x"}])", "expected_bracket"},
      {"text after the list", "[]x", "syntax_error"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the file and the copy of the case before, so each case starts with no copy.
    fs::remove_all(folder());
    writeFile(file(), c.content);
    LogCapture log;
    SnippetDatabase store(file());

    EXPECT_TRUE(store.records().empty());
    EXPECT_EQ(readFile(file()), c.content) << "the file stays until the next save";
    EXPECT_FALSE(fs::exists(invalidCopy()));
    const auto critical = log.texts(QtCriticalMsg);
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_THAT(critical[0], testing::StartsWith("Could not read snippets from " + file().string() + ": " + c.error));

    ASSERT_TRUE(store.addSnippet(textPayload("new", "y"), Origin::User));
    // Changes are written in the background, so the file may be read only after this wait.
    store.finishWrites();
    EXPECT_THAT(readFile(file()), testing::StartsWith(R"([{"id":"snp-)"));
    if (c.content.empty()) {
      EXPECT_FALSE(fs::exists(invalidCopy()));
    } else {
      EXPECT_EQ(readFile(invalidCopy()), c.content);
      EXPECT_EQ(fs::file_size(invalidCopy()), c.content.size());
    }
  }
}

TEST_F(SnippetDatabaseTest, AFifoInPlaceOfTheFileIsNeitherWaitedOnNorReplaced) {
  fs::create_directories(folder());
  testsupport::FifoWatchdog fifo(file());
  ASSERT_TRUE(fifo.made());
  // Opening a FIFO for reading normally blocks until something opens it for writing, so a plain
  // open of this path would hang the constructor.
  SnippetDatabase store(file());
  EXPECT_FALSE(fifo.fired());
  EXPECT_TRUE(store.records().empty());
  // A store that took the FIFO for a missing or broken file and wrote its empty list would have
  // put a regular file here.
  EXPECT_TRUE(fs::is_fifo(file()));
}

TEST_F(SnippetDatabaseTest, ReadsRecordsByTheFileRules) {
  // Unknown keys are skipped at the record level (future, expansion2) and inside the expansion
  // (other), while the saved links' file is rejected for one. A null counts as an absent member.
  writeFile(file(), R"([
    {"createdAt":5,"name":"no data","id":"snp-000000000001","future":{"a":[1,2]}},
    {"id":"snp-000000000002","name":"empty data","data":{},"createdAt":6,"updatedAt":null,"voicePhrase":null},
    {"id":"snp-000000000003","name":"file","data":{"file":"/tmp/a.txt"},"createdAt":7,"updatedAt":9,
     "expansion":{"keyword":";f","other":true},"apps":["code"],"voicePhrase":"open file"},
    {"id":"snp-000000000004","name":"plain","data":{"text":"hi"},"expansion":{"word":false,"keyword":"hi;","apps":null},
     "expansion2":null,"apps":[],"createdAt":8}
  ])");
  SnippetDatabase store(file());
  ASSERT_EQ(store.records().size(), 4u);
  const auto &records = store.records();
  // A record without data and one with an empty data object both read as a file with an empty
  // path, not as an empty text.
  EXPECT_EQ(records[0].data, SnippetData(FileData{""}));
  EXPECT_EQ(records[0].createdAt, 5u);
  EXPECT_EQ(records[1].data, SnippetData(FileData{""}));
  EXPECT_FALSE(records[1].updatedAt);
  EXPECT_FALSE(records[1].voicePhrase);
  EXPECT_EQ(records[2].data, SnippetData(FileData{"/tmp/a.txt"}));
  EXPECT_EQ(records[2].updatedAt, 9u);
  ASSERT_TRUE(records[2].expansion);
  EXPECT_TRUE(records[2].expansion->word) << "a missing word flag reads as true";
  EXPECT_THAT(records[2].apps, ElementsAre("code"));
  EXPECT_EQ(records[2].voicePhrase, "open file");
  EXPECT_EQ(records[3].data, SnippetData(TextData{"hi"}));
  ASSERT_TRUE(records[3].expansion);
  EXPECT_FALSE(records[3].expansion->word);
  // A null list is an absent one, which differs from a list that is present and empty.
  EXPECT_FALSE(records[3].expansion->apps);
  EXPECT_FALSE(records[3].shellNeedsApproval);
}

TEST_F(SnippetDatabaseTest, WritesCompactRecordsInFieldOrderWithoutAbsentMembers) {
  // Every member is set, and word is false, which a reader would not assume for a missing flag, so
  // a member lost on the way shows in the comparison below.
  SerializedSnippet full{.id = "snp-0123456789ab",
                         .name = "Full \"one\"",
                         .data = TextData{"a\nb"},
                         .createdAt = 10,
                         .updatedAt = 11,
                         .expansion = Expansion{";k", std::vector<std::string>{"x"}, false},
                         .apps = {"code", "term"},
                         .voicePhrase = "say it",
                         .shellNeedsApproval = true};
  // Only id, name and data are set; the rest keeps its defaults, to show which of them are
  // written.
  SerializedSnippet bare;
  bare.id = "snp-000000000000";
  bare.name = "Bare";
  bare.data = FileData{"/p"};
  std::string text;
  ASSERT_TRUE(writeSnippets({full, bare}, text));
  // The second record shows the rule: createdAt and apps are written even as 0 and [], while unset
  // optionals and a false shellNeedsApproval leave no key.
  EXPECT_EQ(text, R"([{"id":"snp-0123456789ab","name":"Full \"one\"","data":{"text":"a\nb"},"createdAt":10,)"
                  R"("updatedAt":11,"expansion":{"keyword":";k","apps":["x"],"word":false},"apps":["code","term"],)"
                  R"("voicePhrase":"say it","shellNeedsApproval":true},)"
                  R"({"id":"snp-000000000000","name":"Bare","data":{"file":"/p"},"createdAt":0,"apps":[]}])");
  std::vector<SerializedSnippet> back;
  // Reading the text back has to give equal records, so what the writer leaves out must be what
  // the reader fills in by default.
  ASSERT_TRUE(readSnippets(text, back));
  EXPECT_THAT(back, ElementsAre(full, bare));
}

TEST_F(SnippetDatabaseTest, TheOlderApplicationListMovesToTheRecordAtTheNextSave) {
  // The applications stand inside the expansion while the record's own list is empty, the older
  // shape.
  const std::string legacy = R"([{"id":"snp-000000000001","name":"old","data":{"text":"t"},"createdAt":1,)"
                             R"("expansion":{"keyword":";o","apps":["notepad","code"],"word":true},"apps":[]}])";
  writeFile(file(), legacy);
  SnippetDatabase store(file());
  ASSERT_EQ(store.records().size(), 1u);
  // The move happens in memory while loading, so callers only have to look at the record's list.
  EXPECT_THAT(store.records()[0].apps, ElementsAre("notepad", "code"));
  EXPECT_FALSE(store.records()[0].expansion->apps);
  EXPECT_EQ(readFile(file()), legacy) << "loading writes nothing";

  // Adds an unrelated snippet just to cause a save; every save writes the whole list, so the old
  // record is rewritten in the newer shape.
  ASSERT_TRUE(store.addSnippet(textPayload("new", "n"), Origin::User));
  store.finishWrites();
  EXPECT_THAT(readFile(file()), testing::StartsWith(R"([{"id":"snp-000000000001","name":"old","data":{"text":"t"},)"
                                                    R"("createdAt":1,"expansion":{"keyword":";o","word":true},)"
                                                    R"("apps":["notepad","code"]})"));
}

TEST_F(SnippetDatabaseTest, AddGivesAFreshIdAndTimeAndRefusesTheLimitAndTakenKeywordsOrPhrases) {
  SnippetDatabase store(file());
  const auto first = store.addSnippet(textPayload("First", "1", ";one", "Euro symbol!"), Origin::User);
  ASSERT_TRUE(first) << first.error().toStdString();
  EXPECT_THAT(first->id, testing::MatchesRegex("snp-[0-9a-f]{12}"));
  // A lower bound is enough, since the clock's value cannot be known here; a time left at 0 fails
  // it.
  EXPECT_GT(first->createdAt, 1700000000u);
  EXPECT_FALSE(first->updatedAt);

  struct Refusal {
    SnippetPayload payload;
    std::string error;
  };
  // The error names the snippet that holds the keyword or phrase. Both "Euro symbol!" and
  // "EURO-SYMBOL" fold to eurosymbol, so they clash although the texts differ.
  const Refusal refusals[] = {
      {textPayload("Same keyword", "2", ";one"), R"(keyword already assigned to "First")"},
      {textPayload("Phrase by folding", "2", std::nullopt, "EURO-SYMBOL"), R"(voice phrase already assigned to "First")"},
  };
  for (const Refusal &r : refusals) {
    const auto refused = store.addSnippet(r.payload, Origin::User);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().toStdString(), r.error);
  }
  // Case and blanks make other keywords; a phrase without letters or digits never clashes.
  EXPECT_TRUE(store.addSnippet(textPayload("Case", "3", ";ONE"), Origin::User));
  EXPECT_TRUE(store.addSnippet(textPayload("Blank", "4", " ;one"), Origin::User));
  EXPECT_TRUE(store.addSnippet(textPayload("Punct 1", "5", std::nullopt, "!!!"), Origin::User));
  EXPECT_TRUE(store.addSnippet(textPayload("Punct 2", "6", std::nullopt, "???"), Origin::User));
  EXPECT_EQ(store.findByVoicePhrase("???"), nullptr);
  EXPECT_EQ(store.findByVoicePhrase("euro symbol")->name, "First");
  // Keywords are compared exactly, without folding: ";ONE" finds this snippet while ";one" still
  // belongs to "First".
  EXPECT_EQ(store.findByKeyword(";ONE")->name, "Case");
  // The phrases come back as they were typed, in list order, and snippets without one are passed
  // over.
  EXPECT_THAT(store.voicePhrases(), ElementsAre("Euro symbol!", "!!!", "???"));
  store.finishWrites();
  // Five names for seven attempts: the refused ones left nothing in the file.
  EXPECT_THAT(names(SnippetDatabase(file())), ElementsAre("First", "Case", "Blank", "Punct 1", "Punct 2"));
}

TEST_F(SnippetDatabaseTest, TheTenThousandthSnippetIsTheLast) {
  std::string text = "[";
  // The ids are i in hexadecimal, padded to twelve digits: 255 gives snp-0000000000ff. They are
  // unique and have the form of real ids.
  for (int i = 0; i < 10000; ++i)
    text += std::format(R"({}{{"id":"snp-{:012x}","name":"s{}","data":{{"text":"t"}},"createdAt":1,"apps":[]}})",
                        i ? "," : "", i, i);
  writeFile(file(), text + "]");
  SnippetDatabase store(file());
  ASSERT_EQ(store.records().size(), 10000u);
  // The payload has neither keyword nor phrase, so only the count can be the reason for the
  // refusal.
  const auto refused = store.addSnippet(textPayload("one more", "x"), Origin::User);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().toStdString(), "Snippet limit reached (10000)");
  // Frees one place, 9999 of 10000, and the same payload is then accepted.
  ASSERT_TRUE(store.removeSnippet("snp-000000000000"));
  EXPECT_TRUE(store.addSnippet(textPayload("one more", "x"), Origin::User));
}

TEST_F(SnippetDatabaseTest, UpdateKeepsIdAndCreationAndChecksOtherSnippetsOnly) {
  SnippetDatabase store(file());
  // The result is kept to compare the id and creation time with the record after the update.
  const auto own = store.addSnippet(textPayload("Own", "1", ";own", "my phrase"), Origin::User);
  ASSERT_TRUE(store.addSnippet(textPayload("Other", "2", ";other", "other phrase"), Origin::User));

  // Each refused update is followed by a check of its own message; the snippet must keep its old
  // keyword and phrase for the update further down to mean anything.
  EXPECT_EQ(store.updateSnippet(own->id, textPayload("Own", "3", ";other")).error().toStdString(),
            R"(keyword already assigned to "Other")");
  EXPECT_EQ(store.updateSnippet(own->id, textPayload("Own", "3", std::nullopt, "Other Phrase")).error().toStdString(),
            R"(voice phrase already assigned to "Other")");
  EXPECT_EQ(store.updateSnippet("snp-ffffffffffff", textPayload("X", "3")).error().toStdString(),
            "No snippet with that ID");

  // The snippet's own keyword comes back unchanged and "My Phrase" folds to the same key as "my
  // phrase". Neither may count as taken, so the check has to leave out the snippet being updated.
  ASSERT_TRUE(store.updateSnippet(own->id, textPayload("Renamed", "4", ";own", "My Phrase")));
  const SerializedSnippet *updated = store.findById(own->id);
  EXPECT_EQ(updated->name, "Renamed");
  EXPECT_EQ(updated->createdAt, own->createdAt);
  EXPECT_TRUE(updated->updatedAt);
  EXPECT_EQ(updated->voicePhrase, "My Phrase");
  EXPECT_EQ(store.removeSnippet("snp-ffffffffffff").error().toStdString(), "No such snippet");
}

// Changes made faster than they are written land in order, the file ending as the list does: a
// write never overtakes the one before it, and a text of megabytes is written whole.
TEST_F(SnippetDatabaseTest, WritesLandInTheOrderOfTheChanges) {
  SnippetDatabase store(file());
  // The size makes this write slow enough that the small changes after it are likely to come while
  // it is still running.
  const auto big = store.addSnippet(textPayload("Big", std::string(20'000'000, 'b')), Origin::User);
  ASSERT_TRUE(big);
  std::vector<std::string> expected{"Big"};
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(store.addSnippet(textPayload("s" + std::to_string(i), "t"), Origin::User));
    expected.push_back("s" + std::to_string(i));
  }
  // The id of "s0", copied as a string because removing the snippet destroys the record it comes
  // from.
  const std::string second = store.records()[1].id;
  ASSERT_TRUE(store.removeSnippet(second));
  // Index 1 is "s0" here as well, so the expected list follows the store's.
  expected.erase(expected.begin() + 1);
  // One byte longer than the first text, so the size read back tells which of the two versions
  // ended up in the file.
  ASSERT_TRUE(store.updateSnippet(big->id, textPayload("Bigger", std::string(20'000'001, 'b'))));
  expected.front() = "Bigger";
  store.finishWrites();
  EXPECT_FALSE(store.unsaved());
  const SnippetDatabase reopened(file());
  EXPECT_EQ(names(reopened), expected);
  EXPECT_EQ(std::get<TextData>(reopened.findById(big->id)->data).text.size(), 20'000'001u);
}

// The store that goes (the server ends) finishes its writes first: the changes just made, a text
// of megabytes among them, are all in the file the next start reads.
TEST_F(SnippetDatabaseTest, WritesStillRunningWhenTheStoreGoesAreFinished) {
  // Declared outside the block because the id is needed after the store is gone.
  std::string bigId;
  {
    // There is no finishWrites in this block on purpose: the destructor alone has to bring the
    // changes to disk.
    SnippetDatabase store(file());
    bigId = store.addSnippet(textPayload("Big", std::string(5'000'000, 'b')), Origin::User)->id;
    const std::string gone = store.addSnippet(textPayload("Gone", "g"), Origin::User)->id;
    ASSERT_TRUE(store.addSnippet(textPayload("Last", "l", ";l"), Origin::User));
    // The last change undoes an earlier one, so a file ending with any write but the last would
    // have the wrong names.
    ASSERT_TRUE(store.removeSnippet(gone));
  }
  const SnippetDatabase reopened(file());
  EXPECT_THAT(names(reopened), ElementsAre("Big", "Last"));
  EXPECT_EQ(std::get<TextData>(reopened.findById(bigId)->data).text.size(), 5'000'000u);
}

// A write that fails costs nothing the person made while the program runs: the change stays in
// the list, the failure is logged (and shown as a toast where there is a window), the file keeps
// what it held, and the next write carries the change; the store writes it as it goes if nothing
// else did.
TEST_F(SnippetDatabaseTest, AFailedWriteKeepsTheChangeForTheNextWrite) {
  std::string kept;
  {
    SnippetDatabase store(file());
    ASSERT_TRUE(store.addSnippet(textPayload("Kept", "1", ";k"), Origin::User));
    store.finishWrites();
    const std::string onDisk = readFile(file());
    breakSaves();
    LogCapture log;
    const auto added = store.addSnippet(textPayload("New", "3", ";n"), Origin::User);
    ASSERT_TRUE(added);
    // Returns after a failed write too, so its return does not mean that the list was saved;
    // unsaved() tells that.
    store.finishWrites();
    EXPECT_TRUE(store.unsaved());
    // addSnippet has already reported success when the write fails, so the failure can only show
    // up in the log. The saved links work the other way round: they save at once and take the
    // change back.
    EXPECT_THAT(log.texts(QtWarningMsg),
                ElementsAre(testing::StartsWith("Snippets: Failed to save snippets on disk: file_open_failure")));
    EXPECT_NE(store.findByKeyword(";n"), nullptr) << "the change stays";
    EXPECT_EQ(readFile(file()), onDisk);

    // The permissions come first, because the blocking folder cannot be deleted from a folder that
    // is not writable.
    fs::permissions(folder(), fs::perms::owner_all);
    fs::remove_all(folder() / "snippets.json.tmp");
    // This write carries the whole list, so "New", whose own write failed, gets to disk along with
    // "Third".
    ASSERT_TRUE(store.addSnippet(textPayload("Third", "4"), Origin::User));
    store.finishWrites();
    EXPECT_FALSE(store.unsaved());
    EXPECT_THAT(names(SnippetDatabase(file())), ElementsAre("Kept", "New", "Third"));

    // Breaks saving a second time, but now no change follows the repair. Only the store's
    // destructor is left to write "Last".
    breakSaves();
    kept = store.addSnippet(textPayload("Last", "5"), Origin::User)->id;
    store.finishWrites();
    ASSERT_TRUE(store.unsaved());
    // Saving is made possible again before the block ends, so that the destructor's attempt can
    // succeed.
    fs::permissions(folder(), fs::perms::owner_all);
    fs::remove_all(folder() / "snippets.json.tmp");
  }
  EXPECT_THAT(names(SnippetDatabase(file())), ElementsAre("Kept", "New", "Third", "Last"));
}

// A store whose folder could not be made refuses every change, so nothing stands in the list that
// could never be written.
TEST_F(SnippetDatabaseTest, AStoreWithoutItsFolderRefusesChanges) {
  // A regular file takes the folder's path, so the folder cannot be created there, not even by
  // root.
  writeFile(folder(), "a file where the folder goes");
  LogCapture log;
  SnippetDatabase store(file());
  const auto added = store.addSnippet(textPayload("New", "1"), Origin::User);
  // The refusal comes from the call itself. A write that fails later keeps its change for another
  // try, but here the start already showed that no write could succeed.
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error().toStdString(), "The file could not be checked at start: snippets not saved to snippets.json");
  EXPECT_TRUE(store.records().empty());
}

TEST_F(SnippetDatabaseTest, ShellCodeFromOutsideIsMarkedUntilApproved) {
  SnippetDatabase store(file());
  const std::string shell = R"(Today: {shell code="date" exec="bash"})";
  // The mark needs both conditions: a shell placeholder in the text and an origin outside. The
  // next two snippets each lack one of them and stay unmarked.
  const auto outside = store.addSnippet(textPayload("Outside", shell), Origin::Outside);
  const auto plainOutside = store.addSnippet(textPayload("Plain outside", "no code"), Origin::Outside);
  const auto own = store.addSnippet(textPayload("Own", shell), Origin::User);
  EXPECT_TRUE(outside->shellNeedsApproval);
  EXPECT_FALSE(plainOutside->shellNeedsApproval);
  EXPECT_FALSE(own->shellNeedsApproval);
  store.finishWrites();
  // The temporary store lives to the end of the whole expression, so the pointer from findById may
  // be followed here but not kept.
  EXPECT_TRUE(SnippetDatabase(file()).findById(outside->id)->shellNeedsApproval) << "the mark is stored";

  // A rename keeps the mark while the code is there; editing the code away drops it for good.
  ASSERT_TRUE(store.updateSnippet(outside->id, textPayload("Renamed", shell)));
  EXPECT_TRUE(store.findById(outside->id)->shellNeedsApproval);
  ASSERT_TRUE(store.updateSnippet(outside->id, textPayload("Renamed", "plain")));
  EXPECT_FALSE(store.findById(outside->id)->shellNeedsApproval);
  // The same code put back by an update is not marked, because the mark went with the plain text
  // and an update only keeps a mark that is still there.
  ASSERT_TRUE(store.updateSnippet(outside->id, textPayload("Renamed", shell)));
  EXPECT_FALSE(store.findById(outside->id)->shellNeedsApproval);

  const auto second = store.addSnippet(textPayload("Second", shell), Origin::Outside);
  // Approval clears the mark without touching the code, and the reopened store below shows that
  // this reaches the file.
  ASSERT_TRUE(store.approveShell(second->id));
  EXPECT_FALSE(store.findById(second->id)->shellNeedsApproval);
  store.finishWrites();
  EXPECT_FALSE(SnippetDatabase(file()).findById(second->id)->shellNeedsApproval);
}

TEST(NormalizeVoicePhrase, FoldsCaseAndCompatibilityFormsAndKeepsLettersAndNumbers) {
  // Letters are decomposed and their accents dropped, so é becomes e; case folding turns ß into
  // ss; compatibility forms become plain ones, so the ﬁ ligature gives two letters and １２３ gives
  // 123. "½ cup" becomes 1, a fraction slash and 2, and losing the slash and the blank leaves
  // 12cup. Text with no letter or number gives an empty key.
  const std::pair<std::string, std::string> cases[] = {
      {"Euro symbol!", "eurosymbol"},
      {"EURO-SYMBOL", "eurosymbol"},
      {"euro symbol", "eurosymbol"},
      {"café", "cafe"},
      {"CAFÉ", "cafe"},
      {"Straße", "strasse"},
      {"ﬁle", "file"},
      {"１２３", "123"},
      {"½ cup", "12cup"},
      {"Ελληνικά", "ελληνικα"},
      {"日本語 2", "日本語2"},
      {"!!! ...", ""},
      {"", ""},
  };
  for (const auto &[text, key] : cases)
    EXPECT_EQ(normalizeVoicePhrase(text), key) << text;
}

} // namespace
