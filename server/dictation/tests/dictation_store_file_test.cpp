// The file behind the dictation stores: what a missing, empty, damaged or odd file loads as, what a
// save writes, and that a failed save never costs the file that was there.
#include "server/dictation/dictation_history.h"
#include "server/dictation/dictation_styles.h"
#include "server/dictation/dictation_vocabulary.h"

#include "server/dictation/tests/dictation_test_files.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/scoped_state.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

using dictationtest::Warnings;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// The optional members stay unset, so they leave no key in the saved file, while a duration left
// at 0 is still written as "durationMs":0.
DictationHistory::Entry historyEntry(std::string text, std::uint64_t createdAt, std::uint64_t durationMs = 0) {
  return {.text = std::move(text), .createdAt = createdAt, .durationMs = durationMs};
}

// The order is the store's own, newest first: a loaded file keeps its order and add puts the new
// entry in front. The vector is a copy, so a test may drop elements from it without touching the
// store.
std::vector<std::string> historyTexts(const DictationHistory &history) {
  std::vector<std::string> texts;
  for (const DictationHistory::Entry &entry : history.entries())
    texts.push_back(entry.text);
  return texts;
}

TEST(DictationStoreFile, NoFileIsAnEmptyStoreAndTheFirstChangeMakesFolderAndFile) {
  dictationtest::StoreFolder folder;
  // Neither "nested" nor the folder above it exists yet, so the first save has to make both
  // levels.
  const fs::path path = folder.dir() / "nested" / "dictation-history.json";
  const Warnings warnings;
  DictationHistory history(path);
  EXPECT_TRUE(history.entries().empty());
  EXPECT_FALSE(fs::exists(folder.dir())) << "nothing is made before a change";
  history.add(historyEntry("hello", 5, 700));
  // The history writes in the background, so the file can be read reliably only after this call
  // returns.
  history.finishWrites();
  EXPECT_EQ(readFile(path), R"({"entries":[{"text":"hello","createdAt":5,"durationMs":700}]})");
  EXPECT_TRUE(warnings.all().empty());
}

// Each file is loaded, reported, and then replaced by a save; what it held is then in
// "<file>.invalid".
TEST(DictationStoreFile, FilesThatDoNotParseKeepWhatWasReadAndAreCopiedAsideBeforeTheNextSave) {
  const struct {
    const char *name;
    std::string content;
    std::vector<std::string> kept; // the texts the store holds after loading
    const char *error;             // a part of the warning
  } rows[] = {
      {"zero bytes", "", {}, "no_read_input"},
      {"a top-level array", R"([{"text":"a","createdAt":1,"durationMs":2}])", {}, ""},
      {"cut off", R"({"entries":[{"text":"kept","createdAt":5,"durationMs":1},{"text":"cu)", {"kept"}, ""},
      {"a negative number", R"({"entries":[{"text":"kept","createdAt":5},{"text":"b","createdAt":-3}]})", {"kept"}, ""},
      {"a fraction", R"({"entries":[{"text":"kept","createdAt":5},{"text":"b","durationMs":1.5}]})", {"kept"}, ""},
      {"more than 64 bits", R"({"entries":[{"text":"kept"},{"text":"b","createdAt":18446744073709551616}]})",
       {"kept"}, ""},
      {"null for a text", R"({"entries":[{"text":"kept"},{"text":null}]})", {"kept"}, ""},
      {"a number for a text", R"({"entries":[{"text":7}]})", {}, ""},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    dictationtest::StoreFolder folder;
    const fs::path path = folder.file("dictation-history.json");
    writeFile(path, row.content);
    const Warnings warnings;
    DictationHistory history(path);
    // A fault in the middle of an element may leave that element in the store. In the cut off row
    // the list may be "kept", "cu": it is longer than the expected one and does not end in "kept",
    // so its last text is dropped before the comparison. Either outcome of the load passes, but a
    // lost "kept" does not.
    std::vector<std::string> kept = historyTexts(history);
    // The element being read at the fault may be there, half read.
    if (kept.size() > row.kept.size() && kept.back() != "kept")
      kept.pop_back();
    EXPECT_EQ(kept, row.kept);
    // An ASSERT because the lines below index the first warning. The exact count also shows that
    // one bad file is reported once, not once for each bad element.
    ASSERT_EQ(warnings.all().size(), 1u);
    EXPECT_TRUE(warnings.any("Dictation: Failed to load " + path.string() + " ")) << warnings.all()[0];
    EXPECT_TRUE(warnings.any(row.error)) << warnings.all()[0];
    EXPECT_EQ(readFile(path), row.content) << "the file is left as it is";
    EXPECT_FALSE(fs::exists(path.string() + ".invalid"));

    // Loading leaves the damaged file alone; it is this change, through its save, that sets the
    // file aside and writes the new one.
    history.add(historyEntry("new", 9));
    history.finishWrites();
    EXPECT_EQ(readFile(path.string() + ".invalid"), row.content);
    // Only the start is compared, because what follows differs from row to row: the entries that
    // were read, perhaps with a half read one at the end.
    EXPECT_TRUE(readFile(path).starts_with(R"({"entries":[{"text":"new","createdAt":9,"durationMs":0})"));
    // Only the first save after the load keeps the file aside: the next one replaces a good file.
    writeFile(path.string() + ".invalid", "older copy");
    // The planted "older copy" is a marker: a second save that set the file aside again would
    // overwrite it with the good file and lose the user's damaged original in the same way.
    history.add(historyEntry("newer", 10));
    history.finishWrites();
    EXPECT_EQ(readFile(path.string() + ".invalid"), "older copy");
  }
}

TEST(DictationStoreFile, UnknownKeysAreSkippedNullOptionalsAreAbsentAndBothAreGoneAfterASave) {
  dictationtest::StoreFolder folder;
  const fs::path path = folder.file("dictation-history.json");
  // The unknown key "extra" holds an object with an array and another object inside, so skipping
  // it means passing over a whole nested value, not just one token. The loose spacing is accepted
  // as well.
  writeFile(path, "{ \"version\" : 3 , \"entries\" : [\n  { \"text\" : \"a\", \"extra\" : {\"x\":[1,{\"y\":null}]},"
                  " \"createdAt\" : 7, \"durationMs\" : 8, \"language\" : null, \"style\" : \"Mail\" }\n] }");
  const Warnings warnings;
  DictationHistory history(path);
  EXPECT_TRUE(warnings.all().empty());
  ASSERT_EQ(history.entries().size(), 1u);
  EXPECT_EQ(history.entries()[0].language, std::nullopt);
  EXPECT_EQ(history.entries()[0].style, "Mail");
  history.add(historyEntry("b", 9));
  history.finishWrites();
  // The save is built from the entries in memory, so "version", "extra" and the null "language"
  // are gone, while "style", which had a value, stays.
  EXPECT_EQ(readFile(path), R"({"entries":[{"text":"b","createdAt":9,"durationMs":0},)"
                            R"({"text":"a","createdAt":7,"durationMs":8,"style":"Mail"}]})");

  const fs::path stylesPath = folder.file("dictation-styles.json");
  // This style has no "instructions" and no "model". That is no fault: both load as empty and
  // appear as empty strings in the next save, unlike an optional member, whose key is left out.
  writeFile(stylesPath, R"({"styles":[{"id":"s1","name":"n","old":true,"apps":["x"]}],"defaultStyle":null})");
  DictationStyles styles(stylesPath);
  EXPECT_EQ(styles.defaultStyle(), std::nullopt);
  ASSERT_TRUE(styles.find("s1"));
  EXPECT_EQ(styles.find("s1")->apps, std::vector<std::string>{"x"});
  // The default is clear already; the call serves to force a save. No finishWrites is needed,
  // since the styles are on disk when the call returns.
  EXPECT_TRUE(styles.setDefaultStyle(std::nullopt));
  EXPECT_EQ(readFile(stylesPath), R"({"styles":[{"id":"s1","name":"n","instructions":"","model":"","apps":["x"]}]})");

  const fs::path vocabularyPath = folder.file("dictation-vocabulary.json");
  writeFile(vocabularyPath, R"({"entries":[{"word":"Kotlin","hint":null,"note":"x","createdAt":4}]})");
  DictationVocabulary vocabulary(vocabularyPath);
  // A new word goes behind the existing ones, so Kotlin stays first; the history does the opposite
  // and puts new entries in front.
  EXPECT_TRUE(vocabulary.add("Rust"));
  const std::string written = readFile(vocabularyPath);
  // The comparison stops at the second "createdAt" because the store sets that value itself when
  // the word is added.
  EXPECT_TRUE(written.starts_with(R"({"entries":[{"word":"Kotlin","createdAt":4},{"word":"Rust","createdAt":)")) << written;
  EXPECT_TRUE(warnings.all().empty());
}

// Every member of each format, in the order it is written, compactly, with JSON's escapes.
TEST(DictationStoreFile, EachStoreWritesItsMembersCompactlyInItsOwnOrder) {
  dictationtest::StoreFolder folder;
  DictationHistory history(folder.file("dictation-history.json"));
  history.add({.text = "Say \"hi\"\nthen é",
               .createdAt = 1700000000,
               .durationMs = 4200,
               .language = "de",
               .original = "say hi",
               .style = "Mail",
               .snippet = "greeting"});
  history.finishWrites();
  EXPECT_EQ(readFile(folder.file("dictation-history.json")),
            R"({"entries":[{"text":"Say \"hi\"\nthen é","createdAt":1700000000,"durationMs":4200,)"
            R"("language":"de","original":"say hi","style":"Mail","snippet":"greeting"}]})");

  DictationVocabulary vocabulary(folder.file("dictation-vocabulary.json"));
  ASSERT_TRUE(vocabulary.add("Anna", "my sister"));
  // The creation time is read back from the store, since the test cannot know it beforehand. In
  // this format "createdAt" comes before "hint".
  EXPECT_EQ(readFile(folder.file("dictation-vocabulary.json")),
            R"({"entries":[{"word":"Anna","createdAt":)" + std::to_string(vocabulary.entries()[0].createdAt) +
                R"(,"hint":"my sister"}]})");

  DictationStyles styles(folder.file("dictation-styles.json"));
  // The store chooses the id, so the expected text below is put together around the returned
  // value, once for the style and once for the default.
  const std::string id = styles.add({.name = "Mail", .instructions = "Be brief.", .model = "openai:gpt-4o",
                                     .apps = {"outlook.exe", "thunderbird.exe"}});
  ASSERT_TRUE(styles.setDefaultStyle(id));
  EXPECT_EQ(readFile(folder.file("dictation-styles.json")),
            R"({"styles":[{"id":")" + id +
                R"(","name":"Mail","instructions":"Be brief.","model":"openai:gpt-4o","apps":["outlook.exe","thunderbird.exe"]}],)"
                R"("defaultStyle":")" + id + R"("})");
}

TEST(DictationStoreFile, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  dictationtest::StoreFolder folder;
  const fs::path path = folder.file("dictation-history.json");
  const std::string old = R"({"entries":[{"text":"old","createdAt":1,"durationMs":2}]})";
  writeFile(path, old);
  // The store is loaded before saves are blocked, so "old" is in memory and has to turn up again
  // in the save that finally works.
  DictationHistory history(path);

  {
    const Warnings warnings;
    const dictationtest::BlockedSaves blocked(path);
    history.add(historyEntry("lost", 3));
    history.finishWrites();
    EXPECT_TRUE(warnings.any("Dictation: Failed to write " + path.string())) << ::testing::PrintToString(warnings.all());
  }
  EXPECT_EQ(readFile(path), old);
  // The full listing rules out a leftover ".tmp" and also an ".invalid" copy: the file loaded
  // well, so there was nothing to set aside.
  EXPECT_EQ(dictationtest::namesIn(folder.dir()), std::vector<std::string>{"dictation-history.json"});

  // A full disk: the cut temporary file never takes the old one's place.
  {
    const Warnings warnings;
    // Here the write can begin but not finish: 20 bytes reach only as far as {"entries":[{"text":
    // and so a file cut there would not parse.
    const testsupport::FileSizeLimit fullDisk(20);
    history.add(historyEntry("also lost", 4));
    history.finishWrites();
    EXPECT_TRUE(warnings.any("Dictation: Failed to write " + path.string())) << ::testing::PrintToString(warnings.all());
  }
  EXPECT_EQ(readFile(path), old);
  EXPECT_EQ(dictationtest::namesIn(folder.dir()), std::vector<std::string>{"dictation-history.json"});

  // The history keeps what it could not write; the next save that works writes it all.
  writeFile(path.string() + ".tmp", "left from a crash, longer than what replaces it .............................");
  // The temporary name is already taken at this point. The save has to cope with that, and the
  // listing at the end shows that the stale file is gone too.
  history.add(historyEntry("kept", 5));
  history.finishWrites();
  // Both entries whose saves failed are present and in their right places, newest first, so a
  // single working save makes up for all the failed ones.
  EXPECT_EQ(readFile(path), R"({"entries":[{"text":"kept","createdAt":5,"durationMs":0},)"
                            R"({"text":"also lost","createdAt":4,"durationMs":0},)"
                            R"({"text":"lost","createdAt":3,"durationMs":0},{"text":"old","createdAt":1,"durationMs":2}]})");
  EXPECT_EQ(dictationtest::namesIn(folder.dir()), std::vector<std::string>{"dictation-history.json"});
}

// A FIFO, a folder or a huge file in the file's place is refused at once; a FIFO or a folder holds
// nothing to keep aside, a file too large to load does.
TEST(DictationStoreFile, FilesThatAreNoRegularFilesOrTooLargeAreRefusedAtOnce) {
  {
    dictationtest::StoreFolder folder;
    // StoreFolder does not make its directory by itself, and the FIFO needs one to be created in.
    fs::create_directories(folder.dir());
    const fs::path path = folder.file("dictation-vocabulary.json");
    // Opening a FIFO for reading normally waits until some writer opens it, so a load that did not
    // check the file type could hang the whole test run. The watchdog turns such a wait into a
    // failed check.
    testsupport::FifoWatchdog fifo(path);
    ASSERT_TRUE(fifo.made());
    const Warnings warnings;
    DictationVocabulary vocabulary(path);
    EXPECT_FALSE(fifo.fired()) << "the load waited on the FIFO";
    EXPECT_TRUE(vocabulary.entries().empty());
    EXPECT_TRUE(warnings.any("Dictation: Failed to load " + path.string() + " file_open_failure not a regular file"))
        << ::testing::PrintToString(warnings.all());
  }
  {
    dictationtest::StoreFolder folder;
    const fs::path path = folder.file("dictation-styles.json");
    // This makes a directory that bears the store file's own name, along with its parents.
    fs::create_directories(path);
    const Warnings warnings;
    DictationStyles styles(path);
    EXPECT_TRUE(warnings.any("Dictation: Failed to load " + path.string() + " file_open_failure not a regular file"));
    EXPECT_TRUE(styles.add({.name = "n"}).empty()) << "a folder is not replaced";
    // The warning says "replace" and not "write": the new content was written beside the target
    // and only the last step, putting it in place, failed. The ".tmp" file must then be cleaned
    // up.
    EXPECT_TRUE(warnings.any("Dictation: Failed to replace " + path.string()));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
  }
  {
    // The history writes in the background and says so all the same.
    dictationtest::StoreFolder folder;
    const fs::path path = folder.file("dictation-history.json");
    fs::create_directories(path);
    const Warnings warnings;
    DictationHistory history(path);
    history.add(historyEntry("kept in memory", 1));
    // Adding to the history does not wait for the save, so the warning is certain to be there only
    // after the writes are finished.
    history.finishWrites();
    EXPECT_TRUE(warnings.any("Dictation: Failed to replace " + path.string())) << ::testing::PrintToString(warnings.all());
    EXPECT_TRUE(fs::is_directory(path));
    // Unlike the styles, the history keeps an entry that could not be saved.
    EXPECT_EQ(history.entries().size(), 1u);
  }
  {
    dictationtest::StoreFolder folder;
    const fs::path path = folder.file("dictation-history.json");
    writeFile(path, "{}");
    // One byte over the limit is the smallest size that is refused. Growing the file this way
    // avoids building 64 MiB of text in the test.
    fs::resize_file(path, dictation::kMaxStoreFileSize + 1);
    const Warnings warnings;
    DictationHistory history(path);
    EXPECT_TRUE(warnings.any("Dictation: Failed to load " + path.string() + " file_open_failure larger than 64 MiB"))
        << ::testing::PrintToString(warnings.all());
    history.add(historyEntry("new", 1));
    history.finishWrites();
    // The size alone shows that the whole file was set aside, although none of it was loaded.
    EXPECT_EQ(fs::file_size(path.string() + ".invalid"), dictation::kMaxStoreFileSize + 1);
  }
}

} // namespace
