/*
 * Checks how a provider and entrypoint pair turns into text and back, how it compares and hashes,
 * and that it works as a key in both standard and Qt containers and as a QVariant value. The
 * "provider:entrypoint" text ties these together, since the hash is taken over it.
 */
#include "server/core/entrypoint_id.h"

#include <QHash>
#include <QVariant>

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

TEST(EntrypointIdTest, TextFormReadsBackAtTheFirstColon) {
  struct Case {
    const char *text;
    const char *provider;
    const char *entrypoint;
  };
  // Text without a colon gives two empty parts, the same result as empty text. With several colons
  // the rest stays whole: "a:b:c" is "a" and "b:c".
  const Case cases[] = {
      {"clipboard:history", "clipboard", "history"},
      {"a:b:c", "a", "b:c"},
      {":history", "", "history"},
      {"clipboard:", "clipboard", ""},
      {"no-colon", "", ""},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    const EntrypointId id = EntrypointId::fromString(c.text);
    EXPECT_EQ(id.provider, c.provider) << c.text;
    EXPECT_EQ(id.entrypoint, c.entrypoint) << c.text;
  }
  const EntrypointId id{"clipboard", "history"};
  EXPECT_EQ(id.toString(), "clipboard:history");
  // This holds as long as the provider has no colon: {"a:b", "c"} would read back as {"a", "b:c"}.
  EXPECT_EQ(EntrypointId::fromString(id.toString()), id);
}

TEST(EntrypointIdTest, CaseMattersInComparison) {
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_NE((EntrypointId{"clipboard", "history"}), (EntrypointId{"Clipboard", "history"}));
  EXPECT_NE((EntrypointId{"clipboard", "history"}), (EntrypointId{"clipboard", "History"}));
}

// Reference values computed outside the program with the published FNV-1a constants.
TEST(EntrypointIdTest, HashIsFnv1aOfTheTextForm) {
  EXPECT_EQ((EntrypointId{"clipboard", "history"}.hash()), 0x1a5bee9688ac25f3ull);
  EXPECT_EQ((EntrypointId{"", ""}.hash()), 0xaf63b74c8601adadull); // the text ":"
  EXPECT_EQ((EntrypointId{"café", "ünï"}.hash()), 0xa9d252c4df0b6beaull); // UTF-8 bytes
  // The split point is part of the text form, so moving the colon changes the hash.
  EXPECT_NE((EntrypointId{"ab", "c"}.hash()), (EntrypointId{"a", "bc"}.hash()));

  // The cast cuts the expected value to the width of size_t, which may be narrower than the 64-bit
  // hash.
  EXPECT_EQ(std::hash<EntrypointId>{}(EntrypointId{"clipboard", "history"}), std::size_t(0x1a5bee9688ac25f3ull));
  std::unordered_set<EntrypointId> ids{{"clipboard", "history"}, {"files", "search"}};
  EXPECT_TRUE(ids.contains(EntrypointId{"files", "search"}));
  QHash<EntrypointId, int> visits{{EntrypointId{"clipboard", "history"}, 3}};
  EXPECT_EQ(visits.value(EntrypointId{"clipboard", "history"}), 3);
}

TEST(EntrypointIdTest, TravelsThroughAVariant) {
  EXPECT_STREQ(QMetaType::fromType<EntrypointId>().name(), "EntrypointId");
  // Registered first so that fromName() can find the type by its name.
  qRegisterMetaType<EntrypointId>();
  EXPECT_EQ(QMetaType::fromName("EntrypointId"), QMetaType::fromType<EntrypointId>());

  const EntrypointId id{"calculator", "history"};
  const QVariant variant = QVariant::fromValue(id);
  EXPECT_EQ(variant.metaType(), QMetaType::fromType<EntrypointId>());
  EXPECT_EQ(variant.value<EntrypointId>(), id);
  EXPECT_EQ(variant, QVariant::fromValue(EntrypointId{"calculator", "history"}));
  EXPECT_NE(variant, QVariant::fromValue(EntrypointId{"calculator", "other"}));
}

} // namespace
