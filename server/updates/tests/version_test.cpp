#include "server/updates/version.h"

#include <gtest/gtest.h>

namespace {

using Numbers = std::vector<unsigned>;

TEST(VersionTest, ParsesReleaseVersionTexts) {
  const std::vector<std::pair<QString, std::optional<Numbers>>> cases = {
      {QStringLiteral("v1.2.3"), Numbers{1, 2, 3}},
      {QStringLiteral("1.2.3"), Numbers{1, 2, 3}},
      {QStringLiteral("10"), Numbers{10}},
      {QStringLiteral("v0.0.1.7"), Numbers{0, 0, 1, 7}},
      {QString(), std::nullopt},
      {QStringLiteral("v"), std::nullopt},
      {QStringLiteral("vv1"), std::nullopt},
      {QStringLiteral("1..2"), std::nullopt},
      {QStringLiteral("1.2."), std::nullopt},
      {QStringLiteral(".1"), std::nullopt},
      {QStringLiteral("2.0-beta"), std::nullopt},
      {QStringLiteral(" 1.2"), std::nullopt},
      {QStringLiteral("V1.2"), std::nullopt},
      {QStringLiteral("99999999999.1"), std::nullopt},
  };
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(updates::parseVersion(text), expected) << text.toStdString();
}

TEST(VersionTest, MissingPositionsCountAsZero) {
  EXPECT_TRUE(updates::sameVersion({1, 2, 3}, {1, 2, 3, 0}));
  EXPECT_TRUE(updates::sameVersion({2}, {2, 0, 0, 0}));
  EXPECT_FALSE(updates::sameVersion({2, 0, 1}, {2, 0, 0, 0}));
  EXPECT_FALSE(updates::sameVersion({2, 0, 0, 0, 1}, {2, 0, 0, 0}));
}

} // namespace
