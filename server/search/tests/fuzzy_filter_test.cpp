#include "server/search/fuzzy_filter.h"

#include <QString>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Extension {
  QString title;
  QString description;
  QString author;
};

// Installed extensions as the store lists them: title 1.0, description 0.5, author 0.2.
class ExtensionsFilter : public FuzzyFilter<Extension> {
public:
  void refilter() {
    run([this](const Extension &item, const fzf::Query &query, fzf::Matcher &matcher) {
      const fzf::WeightedField fields[] = {{fzf::toUtf8(item.title, m_title), 1.0},
                                           {fzf::toUtf8(item.description, m_description), 0.5},
                                           {fzf::toUtf8(item.author, m_author), 0.2}};
      return matcher.matchWeighted(fields, query);
    });
  }
  void setFilter(std::string_view text) {
    setText(text);
    refilter();
  }
  void setItems(std::vector<Extension> items) {
    FuzzyFilter::setItems(std::move(items));
    refilter();
  }
  QString rowTitle(int row) const { return itemAt(row).title; }

private:
  std::string m_title, m_description, m_author;
};

std::vector<QString> titles(const ExtensionsFilter &section) {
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

TEST(FuzzyFilter, RanksByWeightedFields) {
  ExtensionsFilter section;
  section.setItems(someExtensions());

  // "screen" is the whole of one title (100) but only a description of the other (83 of 166 = 50).
  section.setFilter("screen");
  EXPECT_EQ(titles(section), (std::vector<QString>{"Screen Ruler", "Color Picker"}));
  EXPECT_EQ(section.rows()[0].score, 100);
  EXPECT_EQ(section.rows()[1].score, 50);

  section.setFilter("pick");
  ASSERT_EQ(section.count(), 1);
  EXPECT_EQ(section.rowTitle(0), "Color Picker");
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
  EXPECT_EQ(section.count(), 0);
}

TEST(FuzzyFilter, EmptyFilterKeepsAllAndBlanksKeepNone) {
  ExtensionsFilter section;
  section.setItems(someExtensions());
  EXPECT_EQ(titles(section), (std::vector<QString>{"Color Picker", "Screen Ruler", "Google Chrome Tabs", "Clipboard"}));
  EXPECT_EQ(section.rows()[3].score, 0);
  section.setFilter("   ");
  EXPECT_EQ(section.count(), 0);
  section.setFilter("");
  EXPECT_EQ(section.count(), 4);
}

TEST(FuzzyFilter, EqualScoresKeepRecordOrder) {
  ExtensionsFilter section;
  std::vector<Extension> items;
  for (const char *title : {"Notes B", "Other", "Notes A", "Notes C"})
    items.push_back({title, "", ""});
  section.setItems(std::move(items));
  section.setFilter("notes");
  EXPECT_EQ(titles(section), (std::vector<QString>{"Notes B", "Notes A", "Notes C"}));
}

TEST(FuzzyFilter, NewItemsAppearAlreadyFiltered) {
  ExtensionsFilter section;
  section.setFilter("clip");
  section.setItems(someExtensions());
  EXPECT_EQ(titles(section), (std::vector<QString>{"Clipboard"}));
  EXPECT_EQ(section.text(), "clip");

  section.items().push_back({"Clip Studio", "", ""}); // changed in place
  section.refilter();
  EXPECT_EQ(section.count(), 2);
}

TEST(FuzzyFilter, Utf8OfQStringsReusesItsBuffer) {
  std::string buffer;
  EXPECT_EQ(fzf::toUtf8(u"Café ✓", buffer), "Café ✓");
  const char *data = buffer.data();
  EXPECT_EQ(fzf::toUtf8(u"abc", buffer), "abc");
  EXPECT_EQ(buffer.data(), data);
  EXPECT_EQ(fzf::toUtf8(u"", buffer), "");
}

} // namespace
