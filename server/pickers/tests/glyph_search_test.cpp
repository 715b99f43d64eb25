// GlyphService::search over the whole catalogue: what a query finds, how the user's keywords and
// uses move an emoji, and the order of equal scores.
#include "server/pickers/glyph_service.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

constexpr std::uint64_t kSearchNow = 1'700'000'000;

class GlyphSearchTest : public testing::Test {
protected:
  GlyphSearchTest()
      : service(std::filesystem::path(m_dir.path().toStdString()) / "emojis" / "emojis.json", nullptr,
                [] { return kSearchNow; }) {}

  // The entry of `emoji` among the results of `query`, or null.
  const GlyphService::Entry *find(std::string_view query, std::string_view emoji) {
    const auto results = service.search(query);
    const auto found = std::ranges::find(results, emoji, [](const GlyphService::Entry &e) { return e.item->emoji; });
    return found == results.end() ? nullptr : &*found;
  }

private:
  QTemporaryDir m_dir;

protected:
  GlyphService service;
};

TEST_F(GlyphSearchTest, UserKeywordsCountDouble) {
  const std::string_view rock = "🪨";
  ASSERT_EQ(find("celebrate", rock), nullptr);
  ASSERT_TRUE(service.setKeywords(rock, "party celebrate"));
  const GlyphService::Entry *hit = find("celebrate", rock);
  ASSERT_NE(hit, nullptr);
  // The whole word in a text of weight 2.0 is a perfect match, which no catalogue keyword reaches.
  EXPECT_EQ(hit->score, 100);
  EXPECT_EQ(service.search("celebrate").front().item->emoji, rock);

  // Inside a word the match is worth about 72% of a perfect one; doubled, it is perfect again.
  ASSERT_TRUE(service.setKeywords(rock, "partycelebrate"));
  hit = find("celebrate", rock);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->score, 100);

  ASSERT_TRUE(service.setKeywords(rock, ""));
  EXPECT_EQ(find("celebrate", rock), nullptr);
}

TEST_F(GlyphSearchTest, BlankQueriesFindNothing) {
  for (const std::string_view query : {"", " ", "   "})
    EXPECT_TRUE(service.search(query).empty()) << '"' << query << '"';
}

// Every word must match one of the item's texts; the others matching is not enough.
TEST_F(GlyphSearchTest, AWordMatchingNoTextExcludesTheItem) {
  const std::string_view heart = "❤️";
  EXPECT_NE(find("red heart", heart), nullptr);
  EXPECT_NE(find("saxophone", "🎷"), nullptr);
  EXPECT_EQ(find("red heart saxophone", heart), nullptr);
  EXPECT_EQ(find("red saxophone", "🎷"), nullptr);
}

// The scores of every search are spread over few values, so ties are many; each keeps the
// catalogue's order (an emoji of group 0 before one of group 1, and so on).
TEST_F(GlyphSearchTest, EqualScoresKeepCatalogueOrder) {
  for (const std::string_view query : {"face", "heart", "arrow", "sm"}) {
    SCOPED_TRACE(query);
    const auto results = service.search(query);
    ASSERT_GT(results.size(), 1u);
    std::size_t ties = 0;
    for (std::size_t i = 1; i < results.size(); ++i) {
      ASSERT_GE(results[i - 1].score, results[i].score);
      if (results[i - 1].score == results[i].score) {
        ++ties;
        EXPECT_LT(results[i - 1].item, results[i].item) << results[i - 1].item->name << " / " << results[i].item->name;
      }
    }
    EXPECT_GT(ties, 0u);
  }
}

// Uses add the frecency bonus to an emoji's match, and a ranking reset takes it away again.
TEST_F(GlyphSearchTest, UsesRaiseTheScoreByTheFrecencyBonus) {
  const std::string_view grin = "😁";
  const GlyphService::Entry *before = find("smile", grin);
  ASSERT_NE(before, nullptr);
  const int plain = before->score;

  ASSERT_TRUE(service.registerVisit(grin));
  EXPECT_EQ(find("smile", grin)->score, plain + 3);
  for (int i = 0; i < 49; ++i)
    ASSERT_TRUE(service.registerVisit(grin));
  EXPECT_EQ(find("smile", grin)->score, plain + 5);
  ASSERT_TRUE(service.pin(grin)); // pins do not rank
  EXPECT_EQ(find("smile", grin)->score, plain + 5);

  ASSERT_TRUE(service.resetRanking(grin));
  EXPECT_EQ(find("smile", grin)->score, plain);
}

} // namespace
