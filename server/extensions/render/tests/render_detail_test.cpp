// Details, list-item details, metadata entries and the rows the detail views read.
#include "server/extensions/render/tests/render_test_support.h"
#include "server/themes/theme_service.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <string>

using namespace render;
using rendertest::rootOf;

namespace {

// Wraps comma-separated JSON objects in a detail root with one metadata block, so a test writes
// just its rows but still goes through the full parse. A missing block is reported with
// ADD_FAILURE, since the ASSERT macros need a function returning void. The test then carries on
// with an empty list, so callers assert the size before they index.
std::vector<MetadataEntry> metadataOf(const std::string &rows) {
  const RootDetailModel detail = rootOf<RootDetailModel>(
      std::string(R"({"$t":"detail","children":[{"$t":"metadata","children":[)") + rows + "]}]}");
  if (!detail.metadata) {
    ADD_FAILURE() << "no metadata";
    return {};
  }
  return *detail.metadata;
}

TEST(RootDetailModel, ChildrenAndTheLastOfEachKind) {
  // An explicit null title has to read the same as an absent one, and a missing isLoading counts
  // as false.
  const RootDetailModel plain = rootOf<RootDetailModel>(R"({"$t":"detail","markdown":"# M","navigationTitle":null})");
  EXPECT_EQ(plain.markdown, "# M");
  EXPECT_FALSE(plain.metadata);
  EXPECT_FALSE(plain.actions);
  EXPECT_FALSE(plain.navigationTitle);
  EXPECT_FALSE(plain.isLoading);

  // The two metadata blocks differ in length so the result shows which was kept: 1 entry means the
  // second replaced the first, 2 would mean the first won, and 3 would mean they were joined.
  const RootDetailModel detail = rootOf<RootDetailModel>(
      R"({"$t":"detail","isLoading":true,"navigationTitle":"N","children":[)"
      R"({"$t":"metadata","children":[{"$t":"metadata-separator"},{"$t":"metadata-separator"}]},)"
      R"({"$t":"action-panel","title":"one"},{"$t":"metadata","children":[{"$t":"metadata-link","title":"T",)"
      R"("text":"site","target":"https://example.org"}]},{"$t":"action-panel","title":"two"}]})");
  EXPECT_TRUE(detail.isLoading);
  EXPECT_EQ(detail.navigationTitle, "N");
  ASSERT_TRUE(detail.metadata);
  ASSERT_EQ(detail.metadata->size(), 1u);
  const auto &link = std::get<MetadataLink>((*detail.metadata)[0]);
  EXPECT_EQ(link.title, "T");
  EXPECT_EQ(link.text, "site");
  EXPECT_EQ(link.target, "https://example.org");
  EXPECT_EQ(detail.actions->title, "two");

  // An empty metadata block is an empty list, not none.
  const RootDetailModel empty = rootOf<RootDetailModel>(R"({"$t":"detail","children":[{"$t":"metadata","children":[]}]})");
  ASSERT_TRUE(empty.metadata);
  EXPECT_TRUE(empty.metadata->empty());
}

// Here metadata is a plain list rather than an optional, so a detail with no metadata block gives
// an empty list, while markdown can still be absent.
TEST(ListItemDetailModel, MarkdownAndTheLastMetadata) {
  // The second item has blocks of one and two entries. A size of 2 with a tag list in front means
  // the later block replaced the earlier one; appending would give 3 with a separator first.
  const ListModel list = rootOf<ListModel>(
      R"({"$t":"list","children":[{"$t":"list-item","children":[{"$t":"list-item-detail","isLoading":true}]},)"
      R"({"$t":"list-item","children":[{"$t":"list-item-detail","markdown":"md","children":[)"
      R"({"$t":"metadata","children":[{"$t":"metadata-separator"}]},)"
      R"({"$t":"metadata","children":[{"$t":"tag-list","title":"T"},{"$t":"metadata-separator"}]}]}]}]})");
  ASSERT_EQ(list.items.size(), 2u);
  const auto &bare = std::get<ListItemViewModel>(list.items[0]).detail;
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->markdown);
  EXPECT_TRUE(bare->metadata.empty());
  const auto &full = std::get<ListItemViewModel>(list.items[1]).detail;
  ASSERT_TRUE(full);
  EXPECT_EQ(full->markdown, "md");
  ASSERT_EQ(full->metadata.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<MetadataTagList>(full->metadata[0]));
}

TEST(MetadataEntries, LabelsAndTags) {
  // Label text comes either as a bare string or as an object with a value and an optional color.
  // Entries A and B hold the same text in both forms and must parse alike.
  const auto entries = metadataOf(
      R"({"$t":"metadata-label","title":"A","text":"plain","icon":null},)"
      R"({"$t":"metadata-label","title":"B","text":{"value":"plain"}},)"
      R"({"$t":"metadata-label","title":"C","text":{"value":"v","color":{"raw":"red"}},"icon":"https://x/i.png"},)"
      R"({"$t":"tag-list","title":"T","children":[{"$t":"tag-item","text":"one","onAction":"h","color":{"raw":"#00ff00"},)"
      R"("icon":{"fileIcon":"/tmp/a"}},{"text":"two"}]},{"title":"only title"},{})");
  ASSERT_EQ(entries.size(), 6u);
  const auto &a = std::get<MetadataLabel>(entries[0]);
  const auto &b = std::get<MetadataLabel>(entries[1]);
  EXPECT_EQ(a.text, b.text);
  EXPECT_FALSE(a.icon);
  EXPECT_FALSE(a.color);
  EXPECT_FALSE(b.color);
  const auto &c = std::get<MetadataLabel>(entries[2]);
  EXPECT_EQ(c.text, "v");
  EXPECT_EQ(c.title, "C");
  ASSERT_TRUE(c.color);
  // A raw color that names a theme color becomes a role, while a hex string such as the first
  // tag's stays a QString. std::get throws if the variant holds the other kind, so these lines
  // check the kind as well as the value.
  EXPECT_EQ(std::get<ThemeColorRole>(*c.color), ThemeColorRole::AccentRed);
  ASSERT_TRUE(c.icon);
  EXPECT_EQ(c.icon->type(), ImageURL::Type::Http);

  const auto &tags = std::get<MetadataTagList>(entries[3]);
  EXPECT_EQ(tags.title, "T");
  ASSERT_EQ(tags.tags.size(), 2u);
  EXPECT_EQ(tags.tags[0].text, "one");
  EXPECT_EQ(tags.tags[0].onAction, "h");
  EXPECT_EQ(std::get<QString>(*tags.tags[0].color), QStringLiteral("#00ff00"));
  EXPECT_EQ(std::get<ExtensionFileIcon>(*tags.tags[0].icon).path, QStringLiteral("/tmp/a"));
  // This child has no "$t" and is still read as a tag.
  EXPECT_EQ(tags.tags[1].text, "two");
  EXPECT_FALSE(tags.tags[1].color);
  // Without "$t": a title alone is a tag list, nothing at all a separator.
  EXPECT_TRUE(std::get<MetadataTagList>(entries[4]).tags.empty());
  EXPECT_TRUE(std::holds_alternative<MetadataSeparator>(entries[5]));
}

TEST(MetadataToVariant, RowMaps) {
  // Role colors and light/dark pairs resolve against the current theme, which is shared through
  // the singleton, so it is set before any rows are converted.
  ThemeService::instance()->setTheme(kDarkThemeId);
  const auto theme = ThemeService::instance()->theme();
  ASSERT_TRUE(theme);

  const QVariantList rows = metadataToVariant(metadataOf(
      R"({"$t":"metadata-label","title":"Plain","text":"p"},)"
      R"({"$t":"metadata-label","title":"Red","text":{"value":"r","color":{"raw":"red"}},"icon":"https://x/i.png"},)"
      R"({"$t":"metadata-label","title":"Pair","text":{"value":"d","color":{"dynamic":{"light":"#111111","dark":"#EEEEEE"}}}},)"
      R"({"$t":"metadata-label","title":"None","text":{"value":"n","color":{}}},)"
      R"({"$t":"metadata-link","title":"L","text":"t","target":"https://example.org"},)"
      R"({"$t":"metadata-separator"},)"
      R"({"$t":"tag-list","title":"Tags","children":[{"text":"a","color":{"raw":"#A0B0C0"},"icon":"https://x/t.png",)"
      R"("onAction":"h"},{"text":"b"}]})"));
  ASSERT_EQ(rows.size(), 7);

  const QVariantMap plain = rows[0].toMap();
  // Comparing the whole map also proves that an absent icon or color adds no key, rather than an
  // empty value.
  EXPECT_EQ(plain, (QVariantMap{{"type", "label"}, {"label", "Plain"}, {"value", "p"}}));

  const QVariantMap red = rows[1].toMap();
  // The expected color is taken from the theme, so a palette change doesn't break the test. The
  // next two checks fix the form as "#" plus six digits, 7 characters with no alpha.
  EXPECT_EQ(red.value("valueColor").toString(), theme->color(ThemeColorRole::AccentRed).name());
  EXPECT_TRUE(red.value("valueColor").toString().startsWith(u'#'));
  EXPECT_EQ(red.value("valueColor").toString().size(), 7);
  EXPECT_EQ(red.value("icon").toString(), ImageURL::http(QUrl("https://x/i.png")).toUrl().toString());

  // The dark theme selects "#EEEEEE" from the pair, and the result comes out in lower case.
  EXPECT_EQ(rows[2].toMap().value("valueColor").toString(), QStringLiteral("#eeeeee"));
  // An empty color object still produces a valueColor, black, unlike the first row, where no color
  // was given and the key is missing.
  EXPECT_EQ(rows[3].toMap().value("valueColor").toString(), QStringLiteral("#000000"));
  // Rows use their own key names: title becomes label, text becomes value and target becomes url.
  EXPECT_EQ(rows[4].toMap(),
            (QVariantMap{{"type", "link"}, {"label", "L"}, {"value", "t"}, {"url", "https://example.org"}}));
  EXPECT_EQ(rows[5].toMap(), (QVariantMap{{"type", "separator"}}));

  const QVariantMap tagRow = rows[6].toMap();
  EXPECT_EQ(tagRow.value("type").toString(), QStringLiteral("tags"));
  EXPECT_EQ(tagRow.value("label").toString(), QStringLiteral("Tags"));
  const QVariantList tags = tagRow.value("tags").toList();
  ASSERT_EQ(tags.size(), 2);
  // The tag's onAction is not carried into the map, and the whole-map comparison would fail if it
  // were. The hex color is lowercased here too.
  EXPECT_EQ(tags[0].toMap(), (QVariantMap{{"text", "a"},
                                          {"color", "#a0b0c0"},
                                          {"icon", ImageURL::http(QUrl("https://x/t.png")).toUrl().toString()}}));
  EXPECT_EQ(tags[1].toMap(), (QVariantMap{{"text", "b"}}));
}

} // namespace
