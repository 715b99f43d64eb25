// The settings sidebar over a real root item manager and tool registry: the pages and provider
// blocks with their dividers, keyboard steps between selectable rows, the search over pages,
// providers, commands and tools, and the enabled flag that follows the extension table in place.
#include "server/settings/builtin_settings_pages.h"
#include "server/settings/extension_settings_model.h"
#include "server/settings/settings_sidebar_model.h"
#include "server/settings/tests/extension_settings_fixtures.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sidebar_test {

using exttest::column;
using exttest::FormProvider;
using exttest::World;
using Kind = FormProvider::Kind;
using Role = SettingsSidebarModel::Role;
using Strings = std::vector<std::string>;

// The built-in pages in sidebar order, rows 0 to 4 when there is no search; the row numbers used
// further down build on these five.
const Strings kPageKeys{"general", "appearance", "keybindings", "advanced", "about"};

// The head is taken by value, so appending to it leaves the shared kPageKeys untouched.
Strings concat(Strings head, const Strings &tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(SettingsSidebar, OnlyThePagesWithoutProviders) {
  World world;
  world.load();
  // The second argument is the extension table, and the sidebar has to work without one.
  SettingsSidebarModel sidebar(world.services(), nullptr, world.tools());
  EXPECT_EQ(column(sidebar, Role::KeyRole), kPageKeys);
  EXPECT_EQ(column(sidebar, Role::LabelRole), (Strings{"General", "Appearance", "Keybindings", "Advanced", "About"}));
  EXPECT_EQ(sidebar.index(4).data(Role::IconRole).value<BuiltinIcon>(), BuiltinIcon::Orvanta);
  EXPECT_EQ(sidebar.firstSelectableRow(), 0);
  // Dividers have an empty key, so an empty key is never looked up as a row.
  EXPECT_EQ(sidebar.indexOfKey(""), -1);
  EXPECT_EQ(sidebar.pageAt(0), "general");
}

TEST(SettingsSidebar, OnlyExtensionsGetOneDivider) {
  World world;
  world.addProvider("notes", "Notes", Kind::Extension);
  world.load();
  SettingsSidebarModel sidebar(world.services(), nullptr, world.tools());
  // A divider stands in front of a block that has rows. With no groups there is just the one
  // before the extensions, not two in a row.
  EXPECT_EQ(column(sidebar, Role::KindRole), (Strings{"core", "core", "core", "core", "core", "divider", "ext"}));
}

class SidebarWithProviders : public ::testing::Test {
protected:
  // "notes" is switched off in the stored configuration, which gives the enabled flag something
  // other than its usual value to show. load() is left to the tests, so they can add commands and
  // tools first.
  SidebarWithProviders() : world(R"({"providers": {"notes": {"enabled": false}}})") {
    notes = &world.addProvider("notes", "Notes", Kind::Extension);
    notes->add("create", "Create Note");
    FormProvider &apps = world.addProvider("apps", "Applications", Kind::Group);
    apps.add("firefox", "Firefox");
    world.addProvider("tabs", "Tabs", Kind::Transient).add("one", "Tab One");
    clock = &world.addProvider("clock", "Clock", Kind::Extension);
    clock->add("now", "Show Time");
  }

  World world;
  FormProvider *notes = nullptr;
  FormProvider *clock = nullptr;
};

TEST_F(SidebarWithProviders, GroupsThenExtensionsEachBehindADivider) {
  world.load();
  SettingsSidebarModel sidebar(world.services(), nullptr, world.tools());
  // Rows 0 to 4 are the pages, 5 a divider, 6 "apps", 7 a divider, 8 "notes" and 9 "clock". The
  // steps below use these numbers.
  EXPECT_EQ(column(sidebar, Role::KeyRole), concat(kPageKeys, {"", "apps", "", "notes", "clock"}))
      << "the transient provider is not listed";
  EXPECT_EQ(column(sidebar, Role::KindRole),
            (Strings{"core", "core", "core", "core", "core", "divider", "group", "divider", "ext", "ext"}));
  EXPECT_EQ(column(sidebar, Role::EnabledRole)[8], "false") << "switched off in the configuration";
  EXPECT_EQ(sidebar.indexOfKey(""), -1);
  EXPECT_EQ(sidebar.indexOfKey("notes"), 8);

  struct Step {
    int from;
    int delta;
    int to;
  };
  // A step passes over dividers: from 6 forwards, row 7 is a divider, so it lands on 8. At either
  // end it returns the row it came from, and -1 means that nothing is selected yet.
  const Step steps[] = {
      {9, +1, 9},  // the last row stays
      {0, -1, 0},  // the first row stays
      {4, +1, 6},  // "about" skips the divider
      {6, +1, 8},
      {8, -1, 6},
      {-1, -1, 9}, // from no selection backwards: the last selectable row
      {-1, +1, 0},
  };
  for (const Step &step : steps)
    EXPECT_EQ(sidebar.stepRow(step.from, step.delta), step.to) << step.from << " " << step.delta;
  // Row 10 is one past the end. Rows outside the list give empty texts, so callers need no range
  // check of their own.
  EXPECT_EQ(sidebar.keyAt(10), "");
  EXPECT_EQ(sidebar.kindAt(-1), "");
}

TEST_F(SidebarWithProviders, SearchFindsPagesCommandsAndToolsUnderTheirProvider) {
  notes->addTool("quantum_sort", "Quantum Sort", "Sorts notes");
  notes->addTool("quantum_merge", "Quantum Merge", "Merges notes");
  world.load();
  SettingsSidebarModel sidebar(world.services(), nullptr, world.tools());

  sidebar.setQuery("quantum");
  // A tool's key is the provider's id and the tool's id joined by an underscore, whereas a
  // command's key, further down, has a colon between the two.
  EXPECT_EQ(column(sidebar, Role::KeyRole), (Strings{"notes", "notes_quantum_sort", "notes_quantum_merge"}))
      << "two tools of one provider share its group";
  EXPECT_EQ(column(sidebar, Role::KindRole), (Strings{"ext", "tool", "tool"}));
  // The row of a tool opens its provider's page but keeps a key of its own, so that the page can
  // tell which tool was meant.
  EXPECT_EQ(sidebar.pageAt(1), "notes");
  EXPECT_EQ(sidebar.keyAt(1), "notes_quantum_sort");

  sidebar.setQuery("appearance");
  EXPECT_EQ(column(sidebar, Role::KeyRole), Strings{"appearance"});

  sidebar.setQuery("show time");
  // The provider's row comes along as the heading of its command, although "Clock" itself does not
  // contain the query.
  EXPECT_EQ(column(sidebar, Role::KeyRole), (Strings{"clock", "clock:now"}));
  EXPECT_EQ(column(sidebar, Role::KindRole), (Strings{"ext", "command"}));

  sidebar.setQuery("   ");
  const Strings kinds = column(sidebar, Role::KindRole);
  EXPECT_EQ(std::ranges::count(kinds, "core"), 0) << "blanks match no page";
  EXPECT_EQ(std::ranges::count(kinds, "tool"), 0);
  EXPECT_EQ(std::ranges::count(kinds, "divider"), 0);

  QSignalSpy reset(&sidebar, &QAbstractItemModel::modelReset);
  // Setting the same query again must not reset the list, as a reset would cost the view its
  // selection and scroll position.
  sidebar.setQuery("   ");
  EXPECT_EQ(reset.count(), 0) << "the same text again";
  sidebar.setQuery("");
  EXPECT_EQ(reset.count(), 1);
  // Back to the full list: five pages, two dividers, one group and two extensions.
  EXPECT_EQ(sidebar.rowCount(), 10);
}

// A built-in page is found by the titles of its settings too, below a page its own title finds.
TEST_F(SidebarWithProviders, SearchFindsABuiltinPageByItsSettingsTitles) {
  world.load();
  SettingsSidebarModel sidebar(world.services(), nullptr, world.tools());
  // Just the first row is compared, since a query may find further rows below the expected page.
  const struct {
    const char *query;
    std::string first;
  } cases[] = {
      {"font size", "appearance"},
      {"update notice", "advanced"},
      {"launcher hotkey", "general"},
      {"wrap navigation", "advanced"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.query);
    sidebar.setQuery(QString::fromLatin1(c.query));
    const Strings keys = column(sidebar, Role::KeyRole);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), c.first);
  }
  // "Appearance" names the page; "Window opacity" on it names no other.
  sidebar.setQuery("appearance");
  EXPECT_EQ(column(sidebar, Role::KeyRole), Strings{"appearance"});
  sidebar.setQuery("qqzzx");
  EXPECT_EQ(sidebar.rowCount(), 0);
}

// Each setting a page is found by is a row its QML shows under that very label.
TEST(SettingsSidebar, ThePagesSettingsTitlesAreTheirRowsLabels) {
  for (const BuiltinSettingsPage &page : builtinSettingsPages()) {
    SCOPED_TRACE(page.component);
    // The directory is a macro that expands to a string literal, joined with the slash at compile
    // time. The QML is read from the source tree as plain text and is not loaded.
    QFile file(QStringLiteral(ORVANTA_SETTINGS_QML_DIR "/") + QLatin1StringView(page.component) + QStringLiteral(".qml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray qml = file.readAll();
    // The bytes must match exactly, including case and the single space after "label:". Renaming a
    // row in the QML without renaming it in the page's list, or the reverse, fails here, and so
    // does writing the label in another form.
    for (const char *setting : page.settings)
      EXPECT_TRUE(qml.contains("label: qsTr(\"" + QByteArray(setting) + "\")")) << setting;
  }
}

TEST_F(SidebarWithProviders, AToolRaisesItsGroupToItsBetterScore) {
  // "zebra" inside a word scores about 68, at the start of one 100. The Clock item with one visit
  // scores a little above 68, so the Notes group ranks first only when its better tool counts.
  notes->addTool("bzebra", "Bzebra");
  notes->addTool("zebra", "Zebra");
  clock->add("bzebra", "Bzebra");
  world.load();
  // The visit lifts the Clock item a little above the weaker Notes tool, which is what puts the
  // ranking to the test. Without it, the weaker tool's score alone might not lose.
  world.root().registerVisit({"clock", "bzebra"});
  SettingsSidebarModel sidebar(world.services(), nullptr, world.tools());
  sidebar.setQuery("zebra");
  // The better score moves the whole group but does not sort inside it: "Bzebra" was added first
  // and stays above "Zebra", although "Zebra" scores higher.
  EXPECT_EQ(column(sidebar, Role::KeyRole),
            (Strings{"notes", "notes_bzebra", "notes_zebra", "clock", "clock:bzebra"}));
}

TEST_F(SidebarWithProviders, EnablingThroughTheTableUpdatesTheRowInPlace) {
  world.load();
  // Made before the sidebar, which is given a pointer to it, and therefore destroyed after it.
  ExtensionSettingsModel extensions(world.services(), world.tools());
  SettingsSidebarModel sidebar(world.services(), &extensions, world.tools());
  const int notesRow = sidebar.indexOfKey("notes");
  ASSERT_EQ(sidebar.index(notesRow).data(Role::EnabledRole).toBool(), false);

  QSignalSpy reset(&sidebar, &QAbstractItemModel::modelReset);
  QSignalSpy changed(&sidebar, &QAbstractItemModel::dataChanged);
  // The table has its own row numbers, so the provider's row is searched for by id. It is not the
  // same number as notesRow.
  int tableRow = -1;
  for (int row = 0; row < extensions.rowCount(); ++row)
    if (extensions.index(row).data(ExtensionSettingsModel::EntrypointIdRole).toString() == "notes")
      tableRow = row;
  extensions.setEnabled(tableRow, true);

  EXPECT_EQ(reset.count(), 0);
  // One change for one row and no reset: a rebuilt list would lose the selection just because a
  // switch was flipped.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].toModelIndex().row(), notesRow);
  EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{262});
  EXPECT_EQ(sidebar.index(notesRow).data(Role::EnabledRole).toBool(), true);

  extensions.setEnabled(tableRow, true);
  EXPECT_EQ(changed.count(), 1) << "no change, no signal";
}

} // namespace sidebar_test
