/*
 * Tests a fuzzy-filtered section on its own and then as the single section of a whole view. Filter
 * text set on the list model reaches the section, which scores its records through match() and
 * keeps the hits; rows, panels and ids then refer to kept records, not stored positions. ListBench
 * logs the model's signals, and take() empties that log so that a test sees only what came after.
 * In the view tests, a host is pushed on a navigation controller, and its detail follows the
 * selected row.
 */
#include "server/views/fuzzy_section.h"
#include "server/views/mono_list_view_host.h"
#include "tests/support/views/list_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace launchertest;
using Rows = std::vector<std::string>;

namespace {

struct Extension {
  QString title;
  QString description;
  QString author;
};

// Installed extensions as the store lists them: title 1.0, description 0.5, author 0.2.
class ExtensionsSection : public FuzzySection<Extension> {
public:
  QString title() const override { return "Extensions ({count})"; }
  QString title(const Extension &item) const override { return item.title; }
  QString subtitle(const Extension &item) const override { return item.description; }
  ImageURL icon(const Extension &item) const override {
    return item.author == "orvanta" ? ImageURL(BuiltinIcon::Hammer) : ImageURL();
  }
  Keyboard::Shortcut shortcut(const Extension &item) const override {
    return item.title == "Clipboard" ? Keyboard::Shortcut(Qt::Key_V, Qt::ControlModifier) : Keyboard::Shortcut();
  }
  std::unique_ptr<ActionPanelState> buildActionPanel(const Extension &item) override {
    return makeState({{{}, {action("Open " + item.title)}}});
  }
  // The mutable strings are scratch space for the UTF-8 conversion, one for each field because all
  // three are in use when the matcher reads them. They are written from a const method, so two
  // threads must not match on one section at the same time.
  fuzzy::Match match(const Extension &item, const fzf::Query &query, fzf::Matcher &matcher) const override {
    const fzf::WeightedField fields[] = {{fzf::toUtf8(item.title, m_title), 1.0},
                                         {fzf::toUtf8(item.description, m_description), 0.5},
                                         {fzf::toUtf8(item.author, m_author), 0.2}};
    return matcher.matchWeighted(fields, query);
  }

  // Setup filters too, so compare this with a value read earlier rather than with zero.
  int filteredRuns = 0;

protected:
  void filtered() override { ++filteredRuns; }

private:
  mutable std::string m_title, m_description, m_author;
};

// The tests lean on this order and wording: "clip" finds only Clipboard, "ruler" only Screen
// Ruler, and Screen Ruler is stored at index 1.
std::vector<Extension> someExtensions() {
  return {
      {"Color Picker", "Pick colors from the screen", "orvanta"},
      {"Screen Ruler", "Measure anything on the screen", "someone"},
      {"Google Chrome Tabs", "Switch between open tabs", "gc"},
      {"Clipboard", "History of what you copied", "orvanta"},
  };
}

} // namespace

TEST(FuzzySectionTest, ListsItsKeptRecordsBestFirst) {
  ExtensionsSection section;
  // The false stops the section from announcing the change; the bench that holds the model is only
  // built on the next line.
  section.setItems(someExtensions(), false);
  ListBench bench({&section});
  EXPECT_EQ(bench.rows(), (Rows{"# Extensions (4)", "Color Picker", "Screen Ruler", "Google Chrome Tabs", "Clipboard"}));

  // "screen" is the whole of one title but only part of the other's description.
  bench.model.setFilter("screen");
  EXPECT_EQ(bench.rows(), (Rows{"# Extensions (2)", "Screen Ruler", "Color Picker"}));
  // Row 0 is the header, so kept record n sits on row n + 1.
  const auto at = [&](int row, int role) { return bench.model.index(row).data(role); };
  EXPECT_EQ(at(2, SectionListModel::SubtitleRole), "Pick colors from the screen");
  EXPECT_EQ(at(2, SectionListModel::IconSourceRole), ImageURL(BuiltinIcon::Hammer).toString());
  EXPECT_EQ(at(1, SectionListModel::IconSourceRole), ""); // an invalid reference is no icon
  EXPECT_EQ(section.filterText(), "screen");

  // The panel and the id are the kept record's, not the stored record at that index.
  bench.model.setSelectedIndex(2);
  EXPECT_EQ(bench.panel(), "Open Color Picker");
  EXPECT_EQ(section.itemId(1), "Color Picker");

  // Only Clipboard is left, on row 1, and its Ctrl+V shortcut makes two tokens.
  bench.model.setFilter("clip");
  EXPECT_EQ(at(1, SectionListModel::ShortcutTokensRole).toList().size(), 2);
  bench.model.setFilter("   ");
  EXPECT_EQ(bench.rows(), Rows{}); // blanks keep nothing, and an empty section has no header
}

TEST(FuzzySectionTest, NewItemsAppearAlreadyFilteredAndTellTheModel) {
  ExtensionsSection section;
  ListBench bench({&section});
  bench.model.setFilter("clip");
  const int runs = section.filteredRuns;
  // Drops what the setup and the filter change logged, so the next take() holds the events of
  // setItems alone.
  bench.take();

  section.setItems(someExtensions());
  EXPECT_EQ(section.filteredRuns, runs + 1);
  EXPECT_EQ(bench.take(), Log{"reset"});
  EXPECT_EQ(bench.rows(), (Rows{"# Extensions (1)", "Clipboard"}));

  // Changed in place and filtered again: the model hears nothing until told.
  section.items().push_back({"Clip Studio", "", ""});
  section.refilter();
  EXPECT_EQ(section.filteredRuns, runs + 2);
  EXPECT_EQ(section.count(), 2);
  EXPECT_EQ(bench.take(), Log{});

  // Told with keepSelection, the model rebuilds in place and keeps the record selected.
  section.setItems(someExtensions());
  bench.model.setSelectedIndex(1);
  std::vector<Extension> items = someExtensions();
  items.insert(items.begin(), {"Clip Art", "", ""});
  bench.take();
  // The first flag tells the model, the second asks it to keep the selection. Two rows become
  // three, reported as one row inserted at the end and the first two changed, instead of a reset
  // that would lose the selection.
  section.setItems(std::move(items), true, true);
  const Log events = bench.take();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "insert 2-2");
  EXPECT_EQ(events[1], "change 0-1");
  EXPECT_EQ(bench.model.rowCount(), 3);
  // The row is looked up through the selected index, so the test does not depend on which of the
  // two matches ranks first.
  EXPECT_EQ(bench.model.index(bench.model.selectedIndex()).data(SectionListModel::TitleRole), "Clipboard");
  EXPECT_EQ(bench.panel(), "Open Clipboard");
}

TEST(FuzzySectionTest, SelectionReportsTheRowsRecord) {
  ExtensionsSection section;
  section.setItems(someExtensions(), false);
  ListBench bench({&section});
  bench.model.setFilter("ruler");
  std::vector<const Extension *> seen;
  section.setSelectionCallback([&](const Extension *item) { seen.push_back(item); });
  bench.model.setSelectedIndex(1);
  bench.model.setSelectedIndex(1); // the same record: no second report
  bench.model.setSelectedIndex(-1);
  ASSERT_EQ(seen.size(), 2u);
  // The callback gets the address of the stored record, not of a copy: row 1 is kept record 0,
  // stored at index 1. Such a pointer holds only until the stored records are replaced or moved.
  EXPECT_EQ(seen[0], &section.items()[1]);
  EXPECT_EQ(seen[1], nullptr);
}

namespace {

struct Note {
  QString title;
  QString body;
};

// A single-section view of notes; with the pane, a note's detail is its body and its length.
class NotesHost : public MonoListViewHost<Note> {
public:
  explicit NotesHost(bool pane) : m_pane(pane) {}

  void setupView() override {
    if (m_pane)
      setEmptyState("No notes", "Write one first", ImageURL(BuiltinIcon::Hammer));
    // Neither alphabetical nor by match, so that a list in stored order can be told from a sorted
    // one.
    setItems({{"Zeta notes", "last"}, {"Alpha", "first"}, {"Notes", "middle"}});
  }
  bool showsDetail() const override { return m_pane; }
  std::optional<Detail> detailFor(const Note &note) const override {
    // Counted so that tests can show the work was skipped, not just that its result stayed hidden.
    ++detailsWorkedOut;
    return Detail{"# " + note.body, {QVariantMap{{"label", "Length"}, {"value", int(note.body.size())}}}};
  }

  QString title(const Note &note) const override { return note.title; }
  ImageURL icon(const Note &) const override { return {}; }
  std::unique_ptr<ActionPanelState> buildActionPanel(const Note &note) override {
    return makeState({{{}, {action("Edit " + note.title)}}});
  }
  fuzzy::Match match(const Note &note, const fzf::Query &query, fzf::Matcher &matcher) const override {
    return matcher.matchWeighted({{fzf::toUtf8(note.title, m_title), 1.0}}, query);
  }

  // As a reload does after the records changed.
  void refreshDetail() { updateDetail(); }

  mutable int detailsWorkedOut = 0;

private:
  bool m_pane;
  mutable std::string m_title;
};

// A notes view pushed on a controller, with its detailChanged counted.
struct NotesBench {
  // The model tester is attached before the view is pushed, so it also watches the rows that
  // setupView() adds, and a breach of the model contract aborts the run. The signal is connected
  // first for the same reason: an announcement during the push would be counted.
  explicit NotesBench(bool pane)
      : host(new NotesHost(pane)), tester(host->listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal) {
    QObject::connect(host, &DetailListViewHost::detailChanged, [this] { ++detailChanges; });
    navigation.nav.pushView(host);
  }
  std::vector<QString> titles() const {
    std::vector<QString> result;
    for (int row = 0; row < host->listModel()->rowCount(); ++row)
      result.push_back(host->listModel()->index(row).data(SectionListModel::TitleRole).toString());
    return result;
  }

  // Member order matters. The tester needs `host` to be set before it, and as members are
  // destroyed in reverse, it goes before the controller that owns the host and its model.
  NavigationBench navigation;
  NotesHost *host; // owned by the controller
  QAbstractItemModelTester tester;
  int detailChanges = 0;
};

} // namespace

TEST(MonoListViewHostTest, ComponentAndPropertiesWithAndWithoutPane) {
  // With the pane, QML gets the host itself, from which it can read the detail and the empty
  // state; without it, QML gets just the list model.
  for (bool pane : {false, true}) {
    SCOPED_TRACE(pane);
    NotesBench bench(pane);
    NotesHost &host = *bench.host;
    const QVariantMap properties = host.qmlProperties();
    ASSERT_EQ(properties.size(), 1);
    if (pane) {
      EXPECT_EQ(host.qmlComponentUrl(), QUrl("qrc:/qt/qml/Orvanta/lists/DetailListView.qml"));
      EXPECT_EQ(properties.value("host").value<QObject *>(), &host);
      EXPECT_EQ(host.property("emptyTitle"), "No notes");
      EXPECT_EQ(host.property("emptyDescription"), "Write one first");
      EXPECT_EQ(host.property("emptyIcon"), ImageURL(BuiltinIcon::Hammer).toString());
    } else {
      EXPECT_EQ(host.qmlComponentUrl(), QUrl("qrc:/qt/qml/Orvanta/lists/CommandListView.qml"));
      EXPECT_EQ(properties.value("cmdModel").value<QObject *>(), host.listModel());
      EXPECT_EQ(host.property("emptyTitle"), "");
      EXPECT_EQ(host.property("emptyIcon"), "");
    }
    // The view is its list's only section, without a header.
    EXPECT_EQ(bench.titles(), (std::vector<QString>{"Zeta notes", "Alpha", "Notes"}));
    EXPECT_EQ(host.listModel()->sources(), (std::vector<SectionSource *>{&host}));
  }
}

TEST(MonoListViewHostTest, DetailFollowsTheSelection) {
  NotesBench bench(true);
  NotesHost &host = *bench.host;
  SectionListModel &model = *host.listModel();
  EXPECT_FALSE(host.hasDetail());

  // There is no header here, so row 1 is the second note, Alpha. A count of exactly 1 also shows
  // that pushing the view announced nothing.
  model.setSelectedIndex(1);
  EXPECT_EQ(bench.detailChanges, 1);
  EXPECT_EQ(host.property("hasDetail"), true);
  EXPECT_EQ(host.property("detailContent"), "# first");
  EXPECT_EQ(host.property("detailMarkdown"), true);
  EXPECT_EQ(host.property("detailContentUrl").toUrl(), QUrl());
  // The value is the length of "first", 5.
  EXPECT_EQ(host.detailMetadata(), (QVariantList{QVariantMap{{"label", "Length"}, {"value", 5}}}));
  ASSERT_NE(host.actionPanelView(), nullptr);
  EXPECT_EQ(host.actionPanelView()->primaryAction()->title(), "Edit Alpha");

  // Announced again for the same row, and when the selection goes.
  model.setSelectedIndex(1);
  // Unlike the section's selection callback, which skips a repeated record, the detail is
  // announced again.
  EXPECT_EQ(bench.detailChanges, 2);
  model.setSelectedIndex(-1);
  EXPECT_EQ(bench.detailChanges, 3);
  EXPECT_FALSE(host.hasDetail());
  EXPECT_EQ(host.detailContent(), "");
  EXPECT_EQ(host.detailMetadata(), QVariantList{});
}

TEST(MonoListViewHostTest, NoDetailPastTheFilteredRows) {
  NotesBench bench(true);
  NotesHost &host = *bench.host;
  host.listModel()->setSelectedIndex(2);
  ASSERT_TRUE(host.hasDetail());
  host.detailsWorkedOut = 0;

  // The records shrank under the selected index.
  host.setItems({{"Alpha", "first"}}, false);
  host.refreshDetail();
  EXPECT_FALSE(host.hasDetail());
  EXPECT_EQ(host.detailsWorkedOut, 0);
  // One announcement for the selection and one for the refresh that cleared the detail.
  EXPECT_EQ(bench.detailChanges, 2);
}

TEST(MonoListViewHostTest, WithoutAPaneNoDetailIsWorkedOut) {
  NotesBench bench(false);
  NotesHost &host = *bench.host;
  host.listModel()->setSelectedIndex(0);
  host.listModel()->setSelectedIndex(1);
  host.listModel()->setSelectedIndex(-1);
  // Even a direct refresh does nothing when showsDetail() is false.
  host.refreshDetail();
  EXPECT_EQ(bench.detailChanges, 0);
  EXPECT_EQ(host.detailsWorkedOut, 0);
  EXPECT_FALSE(host.hasDetail());
  EXPECT_EQ(host.selectedIndex(), std::nullopt);
}

TEST(MonoListViewHostTest, ClearingTheTextRestoresTheStoredOrder) {
  NotesBench bench(false);
  // The text goes in through the controller, as in use, and not straight to the model.
  bench.navigation.nav.setSearchText("notes");
  EXPECT_EQ(bench.titles().size(), 2u);
  EXPECT_EQ(std::ranges::count(bench.titles(), "Alpha"), 0);
  // New records arrive already narrowed.
  bench.host->setItems({{"More notes", ""}, {"Beta", ""}});
  EXPECT_EQ(bench.titles(), (std::vector<QString>{"More notes"}));
  // Empty text keeps every record, whereas text made only of blanks keeps none.
  bench.navigation.nav.setSearchText("");
  EXPECT_EQ(bench.titles(), (std::vector<QString>{"More notes", "Beta"}));
}
