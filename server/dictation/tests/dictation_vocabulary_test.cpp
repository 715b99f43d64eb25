// The dictation vocabulary: words compared ignoring letter case, hints, and changes that report a
// failed save.
#include "server/dictation/dictation_vocabulary.h"

#include "server/dictation/tests/dictation_test_files.h"
#include "tests/support/test_files.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// A file as a user's might be: a case-only pair that came in by hand, and a word without a time.
constexpr const char *kListed = R"({"entries":[{"word":"Kubernetes","createdAt":10,"hint":"containers"},)"
                                R"({"word":"gRPC","createdAt":20},{"word":"Ärger","createdAt":25},)"
                                R"({"word":"GRPC","createdAt":30},{"word":"Anna"}]})";

// An entry copied out as plain values, so a snapshot stays as it was while the vocabulary changes,
// and == compares the word, the time and the hint at once.
struct Word {
  std::string word;
  std::uint64_t createdAt;
  std::optional<std::string> hint;
  bool operator==(const Word &) const = default;
};

// Keeps the order of entries(), so a comparison also catches an entry that moved.
std::vector<Word> wordsOf(const DictationVocabulary &vocabulary) {
  std::vector<Word> words;
  for (const DictationVocabulary::Entry &entry : vocabulary.entries())
    words.push_back({entry.word, entry.createdAt, entry.hint});
  return words;
}

// GoogleTest finds this through the namespace of Word and uses it in failure messages. An entry
// prints as "Kubernetes@10(containers)", or as "gRPC@20" without a hint.
void PrintTo(const Word &word, std::ostream *out) {
  *out << word.word << "@" << word.createdAt << (word.hint ? "(" + *word.hint + ")" : "");
}

// Each row starts from its own copy of kListed, makes one change, then checks the answer, the list
// in memory, the signal count and the file. A refused change must leave all of them untouched.
TEST(DictationVocabulary, ChangesFollowTheLetterCaseRules) {
  // Mirrors kListed entry by entry. The helpers below pick entries by their index here, so both
  // lists must change together.
  const std::vector<Word> listed = {{"Kubernetes", 10, "containers"}, {"gRPC", 20, {}}, {"Ärger", 25, {}},
                                    {"GRPC", 30, {}}, {"Anna", 0, {}}};
  // The list less the given positions: without({1, 3}) drops gRPC and GRPC and leaves Kubernetes,
  // Ärger and Anna in their order.
  const auto without = [&listed](std::initializer_list<std::size_t> gone) {
    std::vector<Word> rest;
    for (std::size_t i = 0; i < listed.size(); ++i)
      if (std::ranges::find(gone, i) == gone.end())
        rest.push_back(listed[i]);
    return rest;
  };
  // The list with one entry replaced where it stands, as an update must keep the position and the
  // creation time.
  const auto with = [&listed](std::size_t at, Word changed) {
    std::vector<Word> words = listed;
    words[at] = std::move(changed);
    return words;
  };
  // `result` is the expected answer and also decides which checks follow; `after` is the whole
  // list expected. An update touches only the first match, so "grpc" changes entry 1 and leaves
  // GRPC at 3, while a remove takes both. The last row passes a word taken from words() itself, so
  // the argument may refer to storage that the removal is changing.
  const struct {
    const char *name;
    std::function<bool(DictationVocabulary &)> change;
    bool result;
    std::vector<Word> after;
  } rows[] = {
      {"add of a case-only duplicate", [](auto &v) { return v.add("kubernetes"); }, false, listed},
      {"add of a case-only duplicate beyond ASCII", [](auto &v) { return v.add("äRGER"); }, false, listed},
      {"add of an empty word", [](auto &v) { return v.add(""); }, false, listed},
      {"case-only update", [](auto &v) { return v.update("kubernetes", "KUBERNETES", "containers"); }, true,
       with(0, {"KUBERNETES", 10, "containers"})},
      {"update to an empty word", [](auto &v) { return v.update("Kubernetes", ""); }, false, listed},
      {"update to another listed word", [](auto &v) { return v.update("Kubernetes", "anna"); }, false, listed},
      {"update of a word not listed", [](auto &v) { return v.update("Nobody", "Somebody"); }, false, listed},
      {"update without a hint", [](auto &v) { return v.update("Kubernetes", "Kubernetes"); }, true,
       with(0, {"Kubernetes", 10, std::nullopt})},
      {"update of the first of a case-only pair", [](auto &v) { return v.update("grpc", "gRPC", "remote calls"); },
       true, with(1, {"gRPC", 20, "remote calls"})},
      {"remove of both spellings", [](auto &v) { return v.remove("Grpc"); }, true, without({1, 3})},
      {"remove of a word not listed", [](auto &v) { return v.remove("Nobody"); }, false, listed},
      {"remove through a word of the list itself", [](auto &v) { return v.remove(v.words()[1]); }, true,
       without({1, 3})},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    dictationtest::StoreFolder folder;
    const fs::path path = folder.file("dictation-vocabulary.json");
    writeFile(path, kListed);
    DictationVocabulary vocabulary(path);
    ASSERT_EQ(wordsOf(vocabulary), listed) << "a missing time reads as 0";
    // Made after the load, so it counts only what the row's change emits.
    QSignalSpy changed(&vocabulary, &DictationVocabulary::changed);

    EXPECT_EQ(row.change(vocabulary), row.result);
    EXPECT_EQ(wordsOf(vocabulary), row.after);
    // One signal per change that succeeds, even where a single remove takes two entries.
    EXPECT_EQ(changed.count(), row.result ? 1 : 0);
    std::vector<std::string> words;
    for (const Word &word : row.after)
      words.push_back(word.word);
    // words() is read apart from entries(), so it is checked apart: both must follow the change in
    // the same order.
    EXPECT_EQ(std::vector<std::string>(vocabulary.words().begin(), vocabulary.words().end()), words);
    if (!row.result) {
      EXPECT_EQ(readFile(path), kListed) << "nothing is saved";
      continue;
    }
    // A second vocabulary reads the file afresh, so this sees what was written and not what the
    // first one holds in memory.
    EXPECT_EQ(wordsOf(DictationVocabulary(path)), row.after) << "the change is saved";
    // Among the rows that save, only "update without a hint" leaves entry 0 without one. The key
    // itself must then be gone from the file, which the reload above need not show.
    if (!row.after[0].hint) {
      EXPECT_EQ(readFile(path).find(R"("word":"Kubernetes","createdAt":10,"hint")"), std::string::npos);
    }
  }
}

TEST(DictationVocabulary, NewWordsAreAppendedWithTheirTimeAndContainsIgnoresCase) {
  dictationtest::StoreFolder folder;
  // Neither the file nor its folder exists yet, so the first add also covers saving into a new
  // place.
  DictationVocabulary vocabulary(folder.file("dictation-vocabulary.json"));
  // Times are whole seconds, so the two readings around the adds bound createdAt inclusively.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  ASSERT_TRUE(vocabulary.add("Zed", "the editor"));
  ASSERT_TRUE(vocabulary.add(" spaced ")); // stored as given: trimming is the form's
  const qint64 after = QDateTime::currentSecsSinceEpoch();
  ASSERT_EQ(vocabulary.entries().size(), 2u);
  EXPECT_EQ(vocabulary.entries()[0].word, "Zed");
  EXPECT_EQ(vocabulary.entries()[0].hint, "the editor");
  EXPECT_EQ(vocabulary.entries()[1].word, " spaced ");
  EXPECT_GE(vocabulary.entries()[1].createdAt, std::uint64_t(before));
  EXPECT_LE(vocabulary.entries()[1].createdAt, std::uint64_t(after));
  EXPECT_TRUE(vocabulary.contains("zED"));
  // Only letter case is ignored: the blanks in " spaced " still count.
  EXPECT_FALSE(vocabulary.contains("spaced"));
}

TEST(DictationVocabulary, ClearWritesAnEmptyListEvenWhenThereWasNothing) {
  dictationtest::StoreFolder folder;
  DictationVocabulary vocabulary(folder.file("dictation-vocabulary.json"));
  QSignalSpy changed(&vocabulary, &DictationVocabulary::changed);
  // Clearing an empty vocabulary is a change like any other: it answers true, signals once and
  // creates the file.
  EXPECT_TRUE(vocabulary.clear());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(readFile(folder.file("dictation-vocabulary.json")), R"({"entries":[]})");
}

// The form shows its failure toast only when told: a change that did not reach the file reports
// false and is not kept, so what the list shows is what the file holds.
TEST(DictationVocabulary, AChangeThatIsNotSavedIsUndoneAndReportsFalse) {
  dictationtest::StoreFolder folder;
  const fs::path path = folder.file("dictation-vocabulary.json");
  writeFile(path, kListed);
  DictationVocabulary vocabulary(path);
  // Taken from the loaded store before the folder closes, as the state each failed change must
  // return to.
  const std::vector<Word> listed = wordsOf(vocabulary);
  QSignalSpy changed(&vocabulary, &DictationVocabulary::changed);
  const dictationtest::Warnings warnings;
  // Declared last so that it is destroyed first: the folder is writable again before the profile
  // that holds it goes away.
  const dictationtest::ClosedFolder closed(folder.dir());

  // The four kinds of change run one after another on the same store, so one that was not undone
  // would also show in the checks below.
  EXPECT_FALSE(vocabulary.add("Zed"));
  EXPECT_FALSE(vocabulary.update("Kubernetes", "K8s"));
  EXPECT_FALSE(vocabulary.remove("Anna"));
  EXPECT_FALSE(vocabulary.clear());
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(wordsOf(vocabulary), listed);
  // The word list and the lookup are checked besides the entries, since undoing a change must
  // restore all three.
  EXPECT_EQ(vocabulary.words().size(), listed.size());
  EXPECT_TRUE(vocabulary.contains("Anna"));
  EXPECT_FALSE(vocabulary.contains("Zed"));
  EXPECT_TRUE(warnings.any("Dictation: Failed to write " + path.string()));
  // The closed folder can still be read and entered, so the file can be compared while saves are
  // blocked.
  EXPECT_EQ(readFile(path), kListed);
}

} // namespace
