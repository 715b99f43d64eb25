#include "server/views/completion_model.h"
#include "server/core/text_preview.h"
#include "tests/support/views/list_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace launchertest;
using Rows = std::vector<std::string>;

namespace {

// The model under the item model tester, with its signals written down.
struct Completion {
  Completion() : tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal) {
    recordModel(model, log);
    QObject::connect(&model, &CompletionModel::countChanged, [this] { log.push_back("count"); });
  }

  // Rows as "# title" for headers and "title" for items.
  Rows rows() const {
    Rows result;
    for (int i = 0; i < model.rowCount(); ++i) {
      const QModelIndex index = model.index(i);
      const std::string title = index.data(CompletionModel::TitleRole).toString().toStdString();
      result.push_back(index.data(CompletionModel::ItemTypeRole) == "section" ? "# " + title : title);
    }
    return result;
  }
  Log take() { return std::exchange(log, {}); }

  CompletionModel model;
  QAbstractItemModelTester tester;
  Log log;
};

QVariantMap item(const QString &id, const QString &title) { return {{"id", id}, {"title", title}}; }

QVariantMap section(const QString &title, const QVariantList &items) { return {{"title", title}, {"items", items}}; }

} // namespace

TEST(CompletionModelTest, ItemsShowTheirTitleOrDisplayName) {
  Completion c;
  const QVariantMap only{{"id", "7"}, {"displayName", "Seven"}};
  c.model.setItems({only});
  EXPECT_EQ(c.take(), (Log{"reset", "count"}));
  EXPECT_EQ(c.rows(), Rows{"Seven"});
  EXPECT_EQ(c.model.count(), 1);
  EXPECT_EQ(c.model.sectionCount(), 0);
  const QModelIndex row = c.model.index(0);
  EXPECT_EQ(row.data(CompletionModel::ItemTypeRole), "item");
  EXPECT_EQ(row.data(CompletionModel::IconSourceRole), "");
  EXPECT_EQ(row.data(CompletionModel::ItemDataRole).toMap(), only);
  EXPECT_FALSE(row.data(Qt::DisplayRole).isValid());

  // "title" wins over "displayName" unless empty; an element that is no map is an empty item.
  c.model.setItems({QVariantMap{{"title", "T"}, {"displayName", "D"}, {"iconSource", "icon://x"}},
                    QVariantMap{{"title", ""}, {"displayName", "D"}}, QVariant(42)});
  EXPECT_EQ(c.rows(), (Rows{"T", "D", ""}));
  EXPECT_EQ(c.model.index(0).data(CompletionModel::IconSourceRole), "icon://x");

  c.model.setItemsFromStrings({"red", "green"});
  EXPECT_EQ(c.rows(), (Rows{"red", "green"}));
  EXPECT_EQ(c.model.itemDataById("1"), (QVariantMap{{"id", "1"}, {"displayName", "green"}}));
  EXPECT_EQ(c.model.itemDataById("2"), QVariantMap{});
}

// A name of megabytes (a theme file's) reaches the pop-up and the selector as one line of it,
// found by the whole of it; a theme of a megabyte's name held the appearance page 1.8 s as it opened.
TEST(CompletionModelTest, HugeNamesAreShownAsOneLine) {
  Completion c;
  const QString huge = QString("Huge ").repeated(200'000);
  c.model.setSections({QVariantMap{{"title", huge}, {"items", QVariantList{makeSelectorItem("h", huge, {})}}},
                       QVariantMap{{"title", "Other"}, {"items", QVariantList{makeSelectorItem("o", "Other", {})}}}});
  ASSERT_EQ(c.model.rowCount(), 4);
  for (int row : {0, 1}) {
    const QString shown = c.model.index(row).data(CompletionModel::TitleRole).toString();
    EXPECT_EQ(shown.size(), core::kMaxShownLineChars) << row;
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << row;
  }
  EXPECT_EQ(c.model.itemDataById("h").value("displayName").toString().size(), core::kMaxShownLineChars);
  EXPECT_EQ(c.model.itemDataById("h").value("id"), "h");
  c.model.setFilter("huge");
  EXPECT_EQ(c.model.indexOfItemId("h"), 1); // under its header
}

TEST(CompletionModelTest, HeadersOnlyBetweenSeveralTitledSections) {
  Completion c;
  c.model.setSections({section("Fruit", {item("a", "Apple")})});
  EXPECT_EQ(c.rows(), Rows{"Apple"}); // a single section never gets a header
  EXPECT_EQ(c.model.sectionCount(), 0);

  c.model.setSections({section("Fruit", {item("a", "Apple"), item("b", "Banana")}), section("Empty", {}),
                       section("", {item("x", "Loose")}), section("Vegetables", {item("c", "Carrot")})});
  EXPECT_EQ(c.rows(), (Rows{"# Fruit", "Apple", "Banana", "Loose", "# Vegetables", "Carrot"}));
  EXPECT_EQ(c.model.sectionCount(), 2);
  EXPECT_EQ(c.model.count(), 6);
  EXPECT_EQ(c.model.index(0).data(CompletionModel::ItemTypeRole), "section");
  EXPECT_FALSE(c.model.index(0).data(CompletionModel::ItemDataRole).isValid());
  EXPECT_EQ(c.model.itemDataAt(0), QVariantMap{});
  EXPECT_EQ(c.model.itemDataAt(1), item("a", "Apple"));
  EXPECT_EQ(c.model.itemDataAt(6), QVariantMap{});

  // A section whose items all fail the filter loses its header too.
  c.model.setFilter("carrot");
  EXPECT_EQ(c.rows(), (Rows{"# Vegetables", "Carrot"}));
  EXPECT_EQ(c.model.sectionCount(), 1);
}

// An owner that titles a lone section (an extension's dropdown) shows its title; an untitled one
// still has no header, nor one whose items all fail the filter.
TEST(CompletionModelTest, ALoneSectionKeepsItsTitleWhereTheOwnerSaysSo) {
  Completion c;
  c.model.setSections({section("Languages", {item("en", "English"), item("fr", "French")})});
  c.model.setTitlesLoneSection(true);
  EXPECT_EQ(c.rows(), (Rows{"# Languages", "English", "French"}));
  EXPECT_EQ(c.model.sectionCount(), 1);
  EXPECT_EQ(c.model.nextSelectableIndex(-1, 1), 1);
  c.model.setSections({section("", {item("en", "English")})});
  EXPECT_EQ(c.rows(), Rows{"English"});
  c.model.setSections({section("Languages", {item("en", "English")})});
  c.model.setFilter("zz");
  EXPECT_EQ(c.rows(), Rows{});
  c.model.setTitlesLoneSection(false);
  c.model.setFilter("");
  EXPECT_EQ(c.rows(), Rows{"English"});
}

// Keywords find an item its title does not, below one found by its title.
TEST(CompletionModelTest, KeywordsFindAnItem) {
  Completion c;
  QVariantMap german = item("de", "German");
  german.insert("keywords", QStringList{"deutsch", "allemand"});
  c.model.setItems({item("da", "Danish"), german, item("d", "Deutschland Radio")});
  c.model.setFilter("deutsch");
  EXPECT_EQ(c.rows(), (Rows{"Deutschland Radio", "German"}));
  c.model.setFilter("allemand");
  EXPECT_EQ(c.rows(), Rows{"German"});
  EXPECT_EQ(c.model.itemDataAt(0), german);
}

TEST(CompletionModelTest, FilterWeighsTheSectionTitleLess) {
  Completion c;
  c.model.setSections({section("Colors", {item("r", "Red"), item("b", "Blue"), item("d", "Colorado")}),
                       section("Moods", {item("c", "Colorful"), item("s", "Sad")})});
  c.take();

  // Red and Blue match only through their section's title: shown, below the item that matches by
  // its own title, and in their own order.
  c.model.setFilter("colo");
  EXPECT_EQ(c.take(), (Log{"reset", "count"}));
  EXPECT_EQ(c.rows(), (Rows{"# Colors", "Colorado", "Red", "Blue", "# Moods", "Colorful"}));

  // The same text again: nothing at all.
  c.model.setFilter("colo");
  EXPECT_EQ(c.take(), Log{});

  // Blanks keep nothing; an empty filter everything, in order.
  c.model.setFilter("  ");
  EXPECT_EQ(c.rows(), Rows{});
  EXPECT_EQ(c.model.count(), 0);
  c.model.setFilter("");
  EXPECT_EQ(c.rows(), (Rows{"# Colors", "Red", "Blue", "Colorado", "# Moods", "Colorful", "Sad"}));

  // New content clears the filter.
  c.model.setFilter("sad");
  c.model.setItems({item("1", "One"), item("2", "Two")});
  EXPECT_EQ(c.rows(), (Rows{"One", "Two"}));
  c.model.setFilter("sad"); // not equal to the cleared filter: filters again
  EXPECT_EQ(c.rows(), Rows{});
}

TEST(CompletionModelTest, UpdateItemChangesOneItemInPlace) {
  Completion c;
  c.model.setSections({section("A", {item("1", "Apple"), item("2", "Apricot")}),
                       section("B", {item("3", "Banana"), item("2", "Second two")})});
  c.model.setFilter("ap");
  ASSERT_EQ(c.rows(), (Rows{"# A", "Apple", "Apricot"}));
  c.take();

  // Shown: one dataChanged for its row, every role; it keeps its place though it no longer matches.
  c.model.updateItem(item("2", "Zucchini"));
  EXPECT_EQ(c.take(), Log{"change 2-2"});
  EXPECT_EQ(c.rows(), (Rows{"# A", "Apple", "Zucchini"}));
  EXPECT_EQ(c.model.itemDataById("2"), item("2", "Zucchini"));
  EXPECT_EQ(c.model.itemDataById("3"), item("3", "Banana")); // hidden items are found too

  // Hidden: its data changes, no row does.
  c.model.updateItem(QVariantMap{{"id", "3"}, {"title", "Blueberry"}, {"extra", true}});
  EXPECT_EQ(c.take(), Log{});
  EXPECT_EQ(c.model.itemDataById("3").value("extra"), true);
  c.model.setFilter("b blue");
  EXPECT_EQ(c.rows(), (Rows{"# B", "Blueberry"}));

  // Without an id, or with an unknown one: nothing.
  c.model.updateItem(QVariantMap{{"title", "No id"}});
  c.model.updateItem(item("99", "Unknown"));
  EXPECT_EQ(c.take(), (Log{"reset", "count"})); // only the filter above
}

TEST(CompletionModelTest, LookupsAndStepping) {
  Completion c;
  EXPECT_EQ(c.model.nextSelectableIndex(-1, 1), -1);
  EXPECT_EQ(c.model.nextSelectableIndex(3, -1), -1);

  c.model.setSections({section("A", {item("a", "Alpha"), item("b", "Beta")}), section("B", {item("c", "Gamma")})});
  // 0 # A, 1 Alpha, 2 Beta, 3 # B, 4 Gamma
  EXPECT_EQ(c.model.indexOfItemId("c"), 4);
  EXPECT_EQ(c.model.indexOfItemId("A"), -1); // headers have no id
  c.model.setFilter("gamma");
  EXPECT_EQ(c.model.indexOfItemId("a"), -1); // filtered out
  EXPECT_EQ(c.model.itemDataById("a"), item("a", "Alpha"));
  EXPECT_EQ(c.model.indexOfItemId("c"), 1); // under the header of B

  c.model.setItems({item("1", "One"), item("2", "Two"), item("3", "Three")});
  struct Step {
    int from;
    int direction;
    int plain;
    int wrapped;
  };
  const Step steps[] = {{-1, 1, 0, 0}, {0, 1, 1, 1}, {2, 1, 2, 0}, {0, -1, 0, 2}, {-1, -1, -1, 2}};
  for (bool wrap : {false, true}) {
    const WrapNavigation setting(wrap);
    for (const Step &s : steps)
      EXPECT_EQ(c.model.nextSelectableIndex(s.from, s.direction), wrap ? s.wrapped : s.plain)
          << s.from << " " << s.direction << " wrap " << wrap;
  }
  c.model.setSections({section("A", {item("a", "Alpha")}), section("B", {item("c", "Gamma")})});
  EXPECT_EQ(c.model.nextSelectableIndex(1, 1), 3); // over the header
}
