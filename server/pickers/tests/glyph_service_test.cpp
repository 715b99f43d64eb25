// GlyphService's records and their file: setting up the file, loading it, what each operation does
// to a record, what it writes and announces, failed saves, and the joined views of the records.
// The service's clock is the fixture's, so every time in a record is known.
#include "server/pickers/glyph_service.h"

#include "server/core/write_retry.h"
#include "tests/support/full_disk.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::LogCapture;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

constexpr std::uint64_t kGlyphNow = 1'700'000'000;

// Every signal of one service, as "signal emoji".
class Signals {
public:
  explicit Signals(GlyphService &service) {
    record(service, &GlyphService::pinned, "pinned");
    record(service, &GlyphService::unpinned, "unpinned");
    record(service, &GlyphService::visited, "visited");
    record(service, &GlyphService::rankingReset, "rankingReset");
    record(service, &GlyphService::skintoneChanged, "skintoneChanged");
    record(service, &GlyphService::keywordsChanged, "keywordsChanged");
  }
  std::vector<std::string> take() { return std::exchange(m_seen, {}); }

private:
  void record(GlyphService &service, void (GlyphService::*signal)(std::string_view), std::string name) {
    QObject::connect(&service, signal, &service,
                     [this, name](std::string_view emoji) { m_seen.push_back(name + " " + std::string(emoji)); });
  }
  std::vector<std::string> m_seen;
};

class GlyphServiceTest : public testing::Test {
protected:
  fs::path folder() const { return fs::path(m_dir.path().toStdString()) / "emojis"; }
  fs::path file() const { return folder() / "emojis.json"; }

  std::unique_ptr<GlyphService> open() {
    return std::make_unique<GlyphService>(file(), nullptr, [this] { return now; });
  }
  std::unique_ptr<GlyphService> openWith(const std::string &text) {
    writeFile(file(), text);
    return open();
  }

  std::uint64_t now = kGlyphNow;

private:
  QTemporaryDir m_dir;
};

TEST_F(GlyphServiceTest, FirstStartMakesTheFolderAndAnEmptyList) {
  ASSERT_FALSE(fs::exists(folder()));
  LogCapture log;
  const auto service = open();
  EXPECT_EQ(readFile(file()), "[]");
  EXPECT_TRUE(service->pinnedAndVisitedEmojis().empty());
  EXPECT_TRUE(log.lines.empty());
  // Only the file itself: the temporary one was renamed over it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

struct OperationCase {
  const char *name;
  std::string before; // the file at start-up
  std::function<bool(GlyphService &)> operation;
  std::string after; // the file afterwards; the same text when nothing was written
  std::string signal;
};

class GlyphOperation : public GlyphServiceTest, public testing::WithParamInterface<OperationCase> {};

// The files before are written with blanks, which a save never writes: an unchanged text means
// that nothing was written.
TEST_P(GlyphOperation, ChangesTheRecordSavesAndAnnounces) {
  const auto service = openWith(GetParam().before);
  Signals seen(*service);
  EXPECT_TRUE(GetParam().operation(*service));
  EXPECT_EQ(readFile(file()), GetParam().after);
  EXPECT_THAT(seen.take(), ElementsAre(GetParam().signal));
}

const std::string kFull =
    R"([ {"emoji":"😀","visitCount":4,"pinnedAt":100,"lastVisitedAt":200,"skinTone":"dark","keyword":"grin"} ])";
const std::string kOther = R"([ {"emoji":"🎉","visitCount":1} ])";

INSTANTIATE_TEST_SUITE_P(
    Cases, GlyphOperation,
    testing::Values(
        OperationCase{"PinMakesTheRecord", "[ ]", [](GlyphService &s) { return s.pin("😀"); },
                      R"([{"emoji":"😀","visitCount":0,"pinnedAt":1700000000}])", "pinned 😀"},
        OperationCase{"PinAgainTakesTheNewTime", kFull, [](GlyphService &s) { return s.pin("😀"); },
                      R"([{"emoji":"😀","visitCount":4,"pinnedAt":1700000000,"lastVisitedAt":200,"skinTone":"dark",)"
                      R"("keyword":"grin"}])",
                      "pinned 😀"},
        OperationCase{"PinAnyText", kOther, [](GlyphService &s) { return s.pin("not an emoji"); },
                      R"([{"emoji":"🎉","visitCount":1},{"emoji":"not an emoji","visitCount":0,"pinnedAt":1700000000}])",
                      "pinned not an emoji"},
        OperationCase{"UnpinKeepsTheRest", kFull, [](GlyphService &s) { return s.unpin("😀"); },
                      R"([{"emoji":"😀","visitCount":4,"lastVisitedAt":200,"skinTone":"dark","keyword":"grin"}])",
                      "unpinned 😀"},
        OperationCase{"UnpinWithoutRecord", kOther, [](GlyphService &s) { return s.unpin("😀"); }, kOther,
                      "unpinned 😀"},
        OperationCase{"VisitMakesTheRecord", kOther, [](GlyphService &s) { return s.registerVisit("😀"); },
                      R"([{"emoji":"🎉","visitCount":1},{"emoji":"😀","visitCount":1,"lastVisitedAt":1700000000}])",
                      "visited 😀"},
        OperationCase{"VisitCounts", kFull, [](GlyphService &s) { return s.registerVisit("😀"); },
                      R"([{"emoji":"😀","visitCount":5,"pinnedAt":100,"lastVisitedAt":1700000000,"skinTone":"dark",)"
                      R"("keyword":"grin"}])",
                      "visited 😀"},
        OperationCase{"ResetRankingKeepsPinToneAndKeywords", kFull, [](GlyphService &s) { return s.resetRanking("😀"); },
                      R"([{"emoji":"😀","visitCount":0,"pinnedAt":100,"skinTone":"dark","keyword":"grin"}])",
                      "rankingReset 😀"},
        OperationCase{"ResetRankingWithoutRecord", kOther, [](GlyphService &s) { return s.resetRanking("😀"); },
                      kOther, "rankingReset 😀"},
        OperationCase{"DefaultToneIsStored", kOther,
                      [](GlyphService &s) { return s.setSkinTone("👍", emoji::SkinTone::Default); },
                      R"([{"emoji":"🎉","visitCount":1},{"emoji":"👍","visitCount":0,"skinTone":"default"}])",
                      "skintoneChanged 👍"},
        OperationCase{"ToneReplaced", kFull,
                      [](GlyphService &s) { return s.setSkinTone("😀", emoji::SkinTone::MediumLight); },
                      R"([{"emoji":"😀","visitCount":4,"pinnedAt":100,"lastVisitedAt":200,"skinTone":"medium-light",)"
                      R"("keyword":"grin"}])",
                      "skintoneChanged 😀"},
        OperationCase{"ResetTone", kFull, [](GlyphService &s) { return s.resetSkinTone("😀"); },
                      R"([{"emoji":"😀","visitCount":4,"pinnedAt":100,"lastVisitedAt":200,"keyword":"grin"}])",
                      "skintoneChanged 😀"},
        OperationCase{"ResetToneOfARecordWithoutTone", kOther, [](GlyphService &s) { return s.resetSkinTone("🎉"); },
                      R"([{"emoji":"🎉","visitCount":1}])", "skintoneChanged 🎉"},
        OperationCase{"ResetToneWithoutRecord", kOther, [](GlyphService &s) { return s.resetSkinTone("😀"); }, kOther,
                      "skintoneChanged 😀"},
        OperationCase{"KeywordsMakeTheRecord", kOther,
                      [](GlyphService &s) { return s.setKeywords("🪨", "party celebrate"); },
                      R"([{"emoji":"🎉","visitCount":1},{"emoji":"🪨","visitCount":0,"keyword":"party celebrate"}])",
                      "keywordsChanged 🪨"},
        OperationCase{"EmptyKeywordsRemoveTheKey", kFull, [](GlyphService &s) { return s.setKeywords("😀", ""); },
                      R"([{"emoji":"😀","visitCount":4,"pinnedAt":100,"lastVisitedAt":200,"skinTone":"dark"}])",
                      "keywordsChanged 😀"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GlyphServiceTest, RecordsSurviveARestartUnchanged) {
  {
    const auto service = open();
    ASSERT_TRUE(service->pin("😀"));
    ASSERT_TRUE(service->setKeywords("not an emoji", "kept anyway"));
  }
  const std::string written = readFile(file());
  const auto service = open();
  EXPECT_EQ(service->findMetadata("😀").pinnedAt, QDateTime::fromSecsSinceEpoch(qint64(kGlyphNow)));
  ASSERT_TRUE(service->pin("👍"));
  EXPECT_EQ(readFile(file()), written.substr(0, written.size() - 1) +
                                  R"(,{"emoji":"👍","visitCount":0,"pinnedAt":1700000000}])");
}

// A directory in the file's place makes every save fail: the change is kept by the file's rule,
// so it counts and is announced, the service says why it is not saved, and the next save that
// works writes it.
TEST_F(GlyphServiceTest, AFailedSaveKeepsTheChangeWhichCountsUntilItIsWritten) {
  const auto service = open();
  Signals seen(*service);
  fs::remove(file());
  fs::create_directory(file());

  LogCapture log;
  EXPECT_TRUE(service->pin("😀"));
  EXPECT_TRUE(service->setKeywords("😀", "grin"));
  EXPECT_THAT(seen.take(), ElementsAre("pinned 😀", "keywordsChanged 😀"));
  ASSERT_TRUE(service->unsavedFailure());
  EXPECT_EQ(core::failureReason(*service->unsavedFailure()), "Not a regular file");
  const auto critical = log.texts(QtCriticalMsg);
  ASSERT_EQ(critical.size(), 2u);
  EXPECT_EQ(critical[0], "Failed to save emoji metadata: " + file().string() + ": not a regular file");
  // The state is kept and the person told once, for both changes.
  EXPECT_THAT(log.texts(QtWarningMsg),
              ElementsAre("Emoji metadata: could not save your pinned and recent emoji to " + file().string() +
                          ": Not a regular file. Saved to emojis.json as soon as it can be written"));
  EXPECT_TRUE(service->findMetadata("😀").pinnedAt);

  fs::remove(file());
  EXPECT_TRUE(service->registerVisit("😀"));
  EXPECT_EQ(readFile(file()),
            R"([{"emoji":"😀","visitCount":1,"pinnedAt":1700000000,"lastVisitedAt":1700000000,"keyword":"grin"}])");
  EXPECT_THAT(seen.take(), ElementsAre("visited 😀"));
}

// On a real full disk: a pin and keywords are kept by the file's rule, so they count and are
// announced as done, and the service says why they are not saved yet; once there is room they
// are in the file without another change.
TEST_F(GlyphServiceTest, ChangesKeptWhileTheDiskIsFullCountAndLandOnceThereIsRoom) {
  testsupport::FullDisk disk(folder(), 1 << 20);
  ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
  const auto service = open();
  ASSERT_TRUE(service->registerVisit("🎉"));
  Signals seen(*service);
  ASSERT_TRUE(disk.fill());

  EXPECT_TRUE(service->pin("😀"));
  EXPECT_TRUE(service->setKeywords("😀", "grin"));
  EXPECT_THAT(seen.take(), ElementsAre("pinned 😀", "keywordsChanged 😀")) << "what counts is shown";
  const std::optional<core::WriteFailure> kept = service->unsavedFailure();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(core::wantsRoom(*kept)) << core::describeFailure(*kept);
  EXPECT_EQ(readFile(file()), R"([{"emoji":"🎉","visitCount":1,"lastVisitedAt":1700000000}])");

  disk.makeRoom();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    core::WriteRetry::tryWaitingNow();
    return !service->unsavedFailure();
  }, testsupport::kBusyMachineLimit));
  EXPECT_EQ(readFile(file()), R"([{"emoji":"🎉","visitCount":1,"lastVisitedAt":1700000000},)"
                              R"({"emoji":"😀","visitCount":0,"pinnedAt":1700000000,"keyword":"grin"}])");
}

// A file that does not load leaves the list empty and stays until the next save, which first
// keeps it aside, so that what the user had is not lost; an older copy aside is kept too.
TEST_F(GlyphServiceTest, AFileThatFailsToLoadIsKeptAsideBeforeTheNextSave) {
  const std::string broken = R"([{"emoji":"😀","visitCount":3,"keywords":"grin"}])";
  writeFile(folder() / "emojis.json.invalid", "an older one");
  LogCapture log;
  const auto service = openWith(broken);
  EXPECT_THAT(log.texts(QtWarningMsg), testing::Contains("Failed to read emoji metadata: unknown_key"));
  EXPECT_EQ(service->findMetadata("😀").visitCount, 0u);
  EXPECT_EQ(readFile(file()), broken); // not rewritten until the next change
  EXPECT_FALSE(fs::exists(folder() / "emojis.json.invalid-2"));

  ASSERT_TRUE(service->registerVisit("👍"));
  EXPECT_EQ(readFile(file()), R"([{"emoji":"👍","visitCount":1,"lastVisitedAt":1700000000}])");
  EXPECT_EQ(readFile(folder() / "emojis.json.invalid-2"), broken);
  EXPECT_EQ(readFile(folder() / "emojis.json.invalid"), "an older one");
}

TEST_F(GlyphServiceTest, AnEmptyFileLoadsAsNothingAndStays) {
  LogCapture log;
  const auto service = openWith("");
  EXPECT_THAT(log.texts(QtWarningMsg), ElementsAre("Failed to read emoji metadata: no_read_input"));
  EXPECT_TRUE(fs::exists(file()));
  // Nothing in it to keep: the next save replaces it without a copy.
  ASSERT_TRUE(service->registerVisit("👍"));
  EXPECT_FALSE(fs::exists(folder() / "emojis.json.invalid"));
}

// The folder cannot be made (a file is in its way), or the path cannot be checked (a link that
// points at itself): logged, and the service runs on without writing anything.
TEST_F(GlyphServiceTest, AFileSystemErrorAtStartLeavesTheServiceWithoutItsFile) {
  struct Case {
    const char *name;
    std::function<void()> prepare;
    const char *logged;
  };
  const Case cases[] = {
      {"folder", [&] { writeFile(folder(), "a file"); }, "create_directories"},
      {"status",
       [&] {
         fs::create_directories(folder());
         fs::create_symlink("emojis.json", file());
       },
       "status"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder());
    c.prepare();
    LogCapture log;
    const auto service = open();
    const auto warnings = log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr(std::string(": ") + c.logged + ": "));
    Signals seen(*service);
    EXPECT_FALSE(service->pin("😀"));
    EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre("Failed to save emoji metadata: no file"));
    EXPECT_TRUE(service->findMetadata("😀").pinnedAt);
    EXPECT_TRUE(seen.take().empty());
  }
}

TEST(GlyphFrecencyBonus, GrowsWithUsesAndFadesWithTime) {
  constexpr std::uint64_t day = 86'400;
  struct Case {
    std::uint32_t uses;
    std::optional<std::uint64_t> last;
    int bonus;
  };
  const Case cases[] = {
      {1, kGlyphNow, 3},           {1, std::nullopt, 0},     {10, kGlyphNow, 3},
      {10, kGlyphNow - 30 * day, 2}, {50, kGlyphNow, 5},          {200, kGlyphNow, 6},
      {100000, kGlyphNow, 6},      {0, kGlyphNow, 2},             {0, std::nullopt, 0},
      {1, kGlyphNow + day, 3}, // a last use in the future counts as now
  };
  for (const Case &c : cases)
    EXPECT_EQ(glyphFrecencyBonus(c.uses, c.last, kGlyphNow), c.bonus)
        << c.uses << " uses, last " << (c.last ? std::to_string(*c.last) : "never");
}

std::vector<std::string> texts(const std::vector<EmojiWithMetadata> &list) {
  std::vector<std::string> result;
  for (const EmojiWithMetadata &entry : list)
    result.emplace_back(entry.item->emoji);
  return result;
}

// Later pin first, every pin before every use, then more uses, then later use; records of a tone
// or keywords alone, and records outside the catalogue, are not listed.
TEST_F(GlyphServiceTest, PinnedAndVisitedOrder) {
  const auto service = openWith(R"([
    {"emoji":"🍎","visitCount":5,"lastVisitedAt":10},
    {"emoji":"😀","visitCount":0,"pinnedAt":200},
    {"emoji":"🍌","visitCount":9,"lastVisitedAt":5},
    {"emoji":"👍","visitCount":0,"skinTone":"dark"},
    {"emoji":"🎉","visitCount":0,"keyword":"party"},
    {"emoji":"not an emoji","visitCount":50,"pinnedAt":900},
    {"emoji":"🍇","visitCount":5,"lastVisitedAt":20},
    {"emoji":"🍒","visitCount":5},
    {"emoji":"❤️","visitCount":1,"pinnedAt":300}
  ])");
  const auto list = service->pinnedAndVisitedEmojis();
  EXPECT_THAT(texts(list), ElementsAre("❤️", "😀", "🍌", "🍇", "🍎", "🍒"));
  EXPECT_EQ(list[0].visitCount, 1u);
  EXPECT_EQ(list[0].pinnedAt, QDateTime::fromSecsSinceEpoch(300));

  // Pins in two seconds: the later one leads.
  now = kGlyphNow + 1;
  ASSERT_TRUE(service->pin("🍒"));
  now = kGlyphNow + 2;
  ASSERT_TRUE(service->pin("🍎"));
  EXPECT_THAT(texts(service->pinnedAndVisitedEmojis()), ElementsAre("🍎", "🍒", "❤️", "😀", "🍌", "🍇"));
}

TEST_F(GlyphServiceTest, FindMetadataJoinsTheRecord) {
  const auto service = openWith(R"([
    {"emoji":"👍","visitCount":2,"pinnedAt":1000,"skinTone":"default","keyword":"ok yes"},
    {"emoji":"👋","visitCount":0,"skinTone":"medium-dark"},
    {"emoji":"👏","visitCount":0,"skinTone":"purple"},
    {"emoji":"not an emoji","visitCount":3,"pinnedAt":1}
  ])");
  const EmojiWithMetadata thumbs = service->findMetadata("👍");
  ASSERT_TRUE(thumbs.item);
  EXPECT_EQ(thumbs.item->name, "thumbs up");
  EXPECT_EQ(thumbs.visitCount, 2u);
  ASSERT_TRUE(thumbs.pinnedAt);
  EXPECT_EQ(thumbs.pinnedAt->toSecsSinceEpoch(), 1000);
  EXPECT_EQ(thumbs.pinnedAt->timeSpec(), Qt::LocalTime);
  EXPECT_EQ(thumbs.skinTone, emoji::SkinTone::Default); // stored, so not absent
  EXPECT_EQ(thumbs.customKeywords, "ok yes");

  EXPECT_EQ(service->findMetadata("👋").skinTone, emoji::SkinTone::MediumDark);
  EXPECT_EQ(service->findMetadata("👏").skinTone, std::nullopt);

  const EmojiWithMetadata outside = service->findMetadata("not an emoji");
  EXPECT_EQ(outside.item, nullptr);
  EXPECT_EQ(outside.visitCount, 0u);
  EXPECT_FALSE(outside.pinnedAt);

  const EmojiWithMetadata untouched = service->findMetadata("🍎");
  ASSERT_TRUE(untouched.item);
  EXPECT_EQ(untouched.visitCount, 0u);
  EXPECT_FALSE(untouched.pinnedAt);
  EXPECT_FALSE(untouched.skinTone);
  EXPECT_EQ(untouched.customKeywords, "");
}

} // namespace
