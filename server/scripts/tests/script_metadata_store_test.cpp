// The store of inline results over a real "script-metadata.json": creation, refusal of files it
// cannot read, and what a recorded run leaves in the file.
#include "server/scripts/script_metadata_store.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include "server/core/write_retry.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

class ScriptMetadataStoreTest : public testing::Test {
protected:
  fs::path file() const { return fs::path(m_dir.path().toStdString()) / "script-metadata.json"; }
  // Reads the file itself, not a store's memory, so it shows what was really written. A missing or
  // invalid file gives an empty object.
  QJsonObject runs() const {
    return QJsonDocument::fromJson(QByteArray::fromStdString(readFile(file()))).object()[QStringLiteral("inlineRuns")].toObject();
  }

  QTemporaryDir m_dir;
  // Set up before the test body creates a store, so warnings from the store's constructor are
  // caught too.
  testsupport::LogCapture m_log;
};

TEST_F(ScriptMetadataStoreTest, FirstStartWritesAnEmptyStore) {
  ScriptMetadataStore store(file());
  // The constructor alone creates the file; no run has to be recorded first.
  EXPECT_EQ(readFile(file()), R"({"inlineRuns":{}})");
  EXPECT_FALSE(store.inlineOutput(QStringLiteral("any")).has_value());
  EXPECT_TRUE(m_log.lines.empty());
  // No temporary file may be left beside the store after the write.
  EXPECT_FALSE(fs::exists(file().string() + ".tmp"));
}

TEST_F(ScriptMetadataStoreTest, ReadsWhatAnEarlierRunLeft) {
  // Output is kept as base64, so "YWJj" reads as "abc". In "garbled.sh" the "*", the "!" and the
  // line break are skipped, which leaves "YWJjYw==", read as "abcc". The spaces between the JSON
  // parts don't matter.
  writeFile(file(), R"( { "inlineRuns" : { "a.sh" : { "output" : "YWJj" , "last_run_at" : 5 },
      "no-output.sh": {"last_run_at": 7}, "garbled.sh": {"output": "Y*W!J\njYw=="} } } )");
  ScriptMetadataStore store(file());
  EXPECT_EQ(store.inlineOutput(QStringLiteral("a.sh")), QStringLiteral("abc"));
  // A member without output has an empty one, which is not the same as none.
  EXPECT_EQ(store.inlineOutput(QStringLiteral("no-output.sh")), QString());
  // Characters outside the alphabet are skipped.
  EXPECT_EQ(store.inlineOutput(QStringLiteral("garbled.sh")), QStringLiteral("abcc"));
  EXPECT_FALSE(store.inlineOutput(QStringLiteral("other.sh")).has_value());
  EXPECT_TRUE(m_log.lines.empty());
}

TEST_F(ScriptMetadataStoreTest, AnIdGivenTwiceTakesTheLaterFields) {
  // The second "a.sh" has no last_run_at and only a new output. Its output replaces the first
  // one's, so the result is "new".
  writeFile(file(), R"({"inlineRuns":{"a.sh":{"last_run_at":1,"output":"b2xk"},"a.sh":{"output":"bmV3"}}})");
  EXPECT_EQ(ScriptMetadataStore(file()).inlineOutput(QStringLiteral("a.sh")), QStringLiteral("new"));
}

TEST_F(ScriptMetadataStoreTest, RefusesFilesItCannotReadAndStartsEmpty) {
  // The error is a piece of text expected in the warning. Where it is empty, the search below
  // matches any warning, so those cases check just the common start of the message.
  const struct {
    const char *name;
    std::string content;
    std::string error;
  } cases[] = {
      {"ExtraTopLevelKey", R"({"inlineRuns":{},"version":2})", "unknown_key"},
      {"ExtraMemberKey", R"({"inlineRuns":{"a":{"output":"YQ==","exit":0}}})", "unknown_key"},
      {"ZeroBytes", "", "no_read_input"},
      {"FractionalTime", R"({"inlineRuns":{"a":{"last_run_at":1.5}}})", ""},
      {"TextAfterTheObject", R"({"inlineRuns":{}} {})", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The log is shared by all cases, so it is emptied to let the count below cover this case
    // alone.
    m_log.lines.clear();
    writeFile(file(), c.content);
    ScriptMetadataStore store(file());
    // One unknown key refuses the whole file: in "ExtraMemberKey" the member "a" has a readable
    // output, but it isn't taken over.
    EXPECT_FALSE(store.inlineOutput(QStringLiteral("a")).has_value());
    const auto warnings = m_log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("Scripts: Failed to load script metadata from " + file().string() + " "))
        << warnings[0];
    EXPECT_NE(warnings[0].find(c.error), std::string::npos) << warnings[0];
    // Left as it was until the next run's write, which keeps it aside first.
    EXPECT_EQ(readFile(file()), c.content);
  }
}

TEST_F(ScriptMetadataStoreTest, AFifoIsNeitherWaitedOnNorReplaced) {
  testsupport::FifoWatchdog fifo(file());
  ASSERT_TRUE(fifo.made());
  ScriptMetadataStore store(file());
  // The constructor has already failed to read the FIFO. Recording a run makes the store try to
  // save, which must neither block nor put a regular file in the FIFO's place.
  store.recordInlineRun(QStringLiteral("a.sh"), QStringLiteral("out"));
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";
  EXPECT_TRUE(fs::is_fifo(file()));
  const auto warnings = m_log.texts(QtWarningMsg);
  // One warning comes from loading and one from saving, in that order; the indexes below depend on
  // it.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("not a regular file"), std::string::npos) << warnings[0];
  EXPECT_TRUE(warnings[1].starts_with("Scripts: Failed to save script metadata to " + file().string())) << warnings[1];
}

TEST_F(ScriptMetadataStoreTest, ARunReplacesItsMemberAndKeepsTheOthers) {
  writeFile(file(), R"({"inlineRuns":{"other.sh":{"last_run_at":3,"output":"eHl6"}}})");
  ScriptMetadataStore store(file());
  // The store writes the time in whole seconds, so the test takes the clock before and after the
  // runs and expects the value between them, both ends included.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  store.recordInlineRun(QStringLiteral("tools.w.sh"), QStringLiteral("first"));
  store.recordInlineRun(QStringLiteral("tools.w.sh"), QStringLiteral("abc"));
  const qint64 after = QDateTime::currentSecsSinceEpoch();

  const QJsonObject written = runs();
  // Two members, not three: the second run of "tools.w.sh" replaced the first, and "other.sh" was
  // carried over from the file. The dots in an id are plain characters, not levels of nesting.
  ASSERT_EQ(written.size(), 2);
  const QJsonObject run = written[QStringLiteral("tools.w.sh")].toObject();
  // QJsonObject returns its keys sorted, so this checks which keys are there, not their order in
  // the file.
  EXPECT_EQ(run.keys(), (QStringList{QStringLiteral("last_run_at"), QStringLiteral("output")}));
  EXPECT_EQ(run[QStringLiteral("output")].toString(), QStringLiteral("YWJj"));
  EXPECT_GE(run[QStringLiteral("last_run_at")].toInteger(), before);
  EXPECT_LE(run[QStringLiteral("last_run_at")].toInteger(), after);
  EXPECT_EQ(written[QStringLiteral("other.sh")].toObject()[QStringLiteral("output")].toString(), QStringLiteral("eHl6"));
  EXPECT_EQ(store.inlineOutput(QStringLiteral("tools.w.sh")), QStringLiteral("abc"));

  // A new store reads back what the last one wrote.
  EXPECT_EQ(ScriptMetadataStore(file()).inlineOutput(QStringLiteral("tools.w.sh")), QStringLiteral("abc"));
  EXPECT_TRUE(m_log.lines.empty());
}

// A save whose folder is missing is logged once however often it fails again, the run is kept in
// memory, and the newest runs are written by themselves once the folder is there.
TEST_F(ScriptMetadataStoreTest, AFailedSaveIsLoggedOnceAndWrittenOnceItCanBe) {
  // Not created until later in the test, so every save before that fails.
  const fs::path folder = fs::path(m_dir.path().toStdString()) / "gone";
  const fs::path inMissingFolder = folder / "script-metadata.json";
  ScriptMetadataStore store(inMissingFolder);
  store.recordInlineRun(QStringLiteral("a.sh"), QStringLiteral("kept"));
  store.recordInlineRun(QStringLiteral("b.sh"), QStringLiteral("too"));
  // A failed save doesn't lose the run: it can be read from memory straight away.
  EXPECT_EQ(store.inlineOutput(QStringLiteral("a.sh")), QStringLiteral("kept"));
  const auto warnings = m_log.texts(QtWarningMsg);
  // Counts only warnings about saving to this path, so other messages wouldn't disturb the check.
  // Two runs were recorded, and one warning is expected.
  EXPECT_EQ(std::ranges::count_if(warnings,
                                  [&](const std::string &line) {
                                    return line.starts_with("Scripts: Failed to save script metadata to " +
                                                            inMissingFolder.string());
                                  }),
            1)
      << testing::PrintToString(warnings);

  fs::create_directories(folder);
  // No further run is recorded after the folder is made, so the file can only come from the
  // waiting retry. It is triggered by hand on each pass instead of waiting out its delay.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    core::WriteRetry::tryWaitingNow();
    return fs::exists(inMissingFolder);
  }));
  // "b.sh" was recorded after the first failed save. Finding it in the file shows that the retry
  // writes the newest state and not the content of the save that failed first.
  EXPECT_EQ(ScriptMetadataStore(inMissingFolder).inlineOutput(QStringLiteral("b.sh")), QStringLiteral("too"));
}

} // namespace
