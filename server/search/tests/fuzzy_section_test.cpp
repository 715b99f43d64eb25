/*
 * Runs a small section of four extensions through filtering, item changes and selection, and
 * checks the rows that come out. The subclass supplies the texts and the weighted match, while the
 * base class keeps the filter text, builds the rows and calls back through two hooks that are
 * counted here. Rows are positions in the filtered list, not in the items, so row 0 may stand for
 * any record.
 */
#include "server/search/fuzzy_section.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Extension {
  QString title;
  QString description;
  QString author;
};

// Installed extensions as the store lists them: title 1.0, description 0.5, author 0.2.
class ExtensionsSection : public FuzzySection<Extension> {
public:
  QString title(const Extension &item) const override { return item.title; }
  QString subtitle(const Extension &item) const override { return item.description; }
  fuzzy::Match match(const Extension &item, const fzf::Query &query, fzf::Matcher &matcher) const override {
    // Each field is converted into a buffer of its own: matchWeighted needs all three texts at
    // once, and a shared buffer would hold only the last.
    const fzf::WeightedField fields[] = {{fzf::toUtf8(item.title, m_title), 1.0},
                                         {fzf::toUtf8(item.description, m_description), 0.5},
                                         {fzf::toUtf8(item.author, m_author), 0.2}};
    return matcher.matchWeighted(fields, query);
  }

  int filteredRuns = 0;
  int changes = 0;

protected:
  void filtered() override { ++filteredRuns; }
  void sectionChanged() override { ++changes; }

private:
  // Mutable because match() is const but rewrites them on each call. Two threads must therefore
  // not call match() on the same section at once.
  mutable std::string m_title, m_description, m_author;
};

std::vector<QString> titles(const ExtensionsSection &section) {
  std::vector<QString> result;
  for (int row = 0; row < section.count(); ++row)
    result.push_back(section.rowTitle(row));
  return result;
}

std::vector<Extension> someExtensions() {
  return {
      {"Color Picker", "Pick colors from the screen", "orvanta"},
      {"Screen Ruler", "Measure anything on the screen", "someone"},
      {"Google Chrome Tabs", "Switch between open tabs", "gc"},
      {"Clipboard", "History of what you copied", "orvanta"},
  };
}

TEST(FuzzySection, RanksByWeightedFields) {
  ExtensionsSection section;
  section.setItems(someExtensions(), false);

  // "screen" is the whole of one title (100) but only a description of the other (83 of 166 = 50).
  section.setFilter("screen");
  EXPECT_EQ(titles(section), (std::vector<QString>{"Screen Ruler", "Color Picker"}));
  EXPECT_EQ(section.rows()[0].score, 100);
  EXPECT_EQ(section.rows()[1].score, 50);

  section.setFilter("pick");
  ASSERT_EQ(section.count(), 1);
  EXPECT_EQ(section.rowTitle(0), "Color Picker");
  // The title's full 100 wins over the description, where "Pick" also matches but counts half.
  EXPECT_EQ(section.rows()[0].score, 100);

  // The score takes the best weighted field, the coverage the best aligned one whatever its
  // weight: "gc" scores 59 through the title, and the author "gc" covers it fully.
  section.setFilter("gc");
  EXPECT_EQ(titles(section), (std::vector<QString>{"Google Chrome Tabs"}));
  EXPECT_EQ(section.rows()[0].score, 59);
  // "gr" is in the title too, but only in an unaligned stretch: hidden.
  section.setFilter("gr");
  EXPECT_EQ(section.count(), 0);

  // Every word must match somewhere.
  section.setFilter("color tabs");
  // "color" is found only in the first record and "tabs" only in the third, so neither has both
  // words.
  EXPECT_EQ(section.count(), 0);
}

TEST(FuzzySection, EmptyFilterKeepsAllAndBlanksKeepNone) {
  ExtensionsSection section;
  section.setItems(someExtensions(), false);
  EXPECT_EQ(titles(section), (std::vector<QString>{"Color Picker", "Screen Ruler", "Google Chrome Tabs", "Clipboard"}));
  EXPECT_EQ(section.rows()[3].score, 0);
  // Blanks are not an empty filter: they hold no word to match and hide every row, while "" shows
  // all records in their own order with score 0.
  section.setFilter("   ");
  EXPECT_EQ(section.count(), 0);
  section.setFilter("");
  EXPECT_EQ(section.count(), 4);
}

TEST(FuzzySection, EqualScoresKeepRecordOrder) {
  ExtensionsSection section;
  std::vector<Extension> items;
  for (const char *title : {"Notes B", "Other", "Notes A", "Notes C"})
    items.push_back({title, "", ""});
  section.setItems(std::move(items), false);
  section.setFilter("notes");
  // All three titles score the same, so they stay in the order they were added, not in
  // alphabetical order.
  EXPECT_EQ(titles(section), (std::vector<QString>{"Notes B", "Notes A", "Notes C"}));
}

TEST(FuzzySection, NewItemsAppearAlreadyFiltered) {
  ExtensionsSection section;
  // The filter runs even with no items yet, and its text is kept for the items that arrive later.
  section.setFilter("clip");
  EXPECT_EQ(section.filteredRuns, 1);
  section.setItems(someExtensions(), true);
  EXPECT_EQ(section.filteredRuns, 2);
  // The second argument of setItems decides whether sectionChanged() is called: true raises the
  // count here, false leaves it at 1 further down.
  EXPECT_EQ(section.changes, 1);
  EXPECT_EQ(titles(section), (std::vector<QString>{"Clipboard"}));
  EXPECT_EQ(section.filterText(), "clip");

  section.items().push_back({"Clip Studio", "", ""}); // changed in place
  // The section does not notice edits made through items(), so the rows must be rebuilt before
  // they are read. refilter() does that without calling sectionChanged().
  section.refilter();
  EXPECT_EQ(section.filteredRuns, 3);
  EXPECT_EQ(section.changes, 1);
  EXPECT_EQ(section.count(), 2);

  section.setItems({}, false);
  EXPECT_EQ(section.changes, 1);
  EXPECT_EQ(section.count(), 0);
}

TEST(FuzzySection, SelectionReportsTheRowsRecord) {
  ExtensionsSection section;
  section.setItems(someExtensions(), false);
  section.setFilter("ruler");
  std::vector<const Extension *> seen;
  section.rowSelected(0); // no callback: nothing happens
  section.setSelectionCallback([&](const Extension *item) { seen.push_back(item); });
  section.rowSelected(0);
  section.rowSelected(5); // out of range: ignored
  section.selectionCleared();
  ASSERT_EQ(seen.size(), 2u);
  // The callback gets the section's own record, not a copy: row 0 of the filtered list is item 1.
  // Clearing the selection reports null, so a callback must expect it.
  EXPECT_EQ(seen[0], &section.items()[1]);
  EXPECT_EQ(seen[1], nullptr);
  EXPECT_EQ(section.rowId(0), "Screen Ruler"); // the id defaults to the title
  EXPECT_EQ(section.rowSubtitle(0), "Measure anything on the screen");
}

TEST(FuzzySection, Utf8OfQStringsReusesItsBuffer) {
  std::string buffer;
  EXPECT_EQ(fzf::toUtf8(u"Café ✓", buffer), "Café ✓");
  const char *data = buffer.data();
  EXPECT_EQ(fzf::toUtf8(u"abc", buffer), "abc");
  // "Café ✓" takes 9 bytes in UTF-8 and "abc" takes 3, so the second text fits where the first one
  // was and overwrites it.
  EXPECT_EQ(buffer.data(), data);
  EXPECT_EQ(fzf::toUtf8(u"", buffer), "");
}

} // namespace
