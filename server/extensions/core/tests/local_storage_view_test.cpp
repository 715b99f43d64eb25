// The local storage inspector on a headless launcher over a real plain main database: which
// namespaces it lists, the keys of one in order, "Show value" reading afresh, and the way back.
#include "server/extensions/core/local_storage_view_host.h"

#include "server/core/local_storage_service.h"
#include "server/core/main_database.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"

#include <QJsonValue>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Each test builds an InspectorWorld, which puts a main database and the storage service into a
// headless launcher, and opens the inspector as a view on its navigation stack. Items that a list
// should show are stored before open() is called, because a list keeps what it read when it was
// built. From there rows() reads a section's titles, runPrimary() fires a row's main action as a
// person would, and toast() tells what that action showed.
struct InspectorWorld {
  InspectorWorld() {
    ServiceRegistry &services = launcher.services();
    testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
    EXPECT_TRUE(opened.database) << opened.database.error();
    // The database goes in before the storage service, which takes its connection from the
    // registered database on the next line.
    services.setMainDatabase(std::make_unique<core::MainDatabase>(std::move(opened.database)));
    services.setLocalStorage(std::make_unique<LocalStorageService>(services.mainDatabase()->connection()));
    launcher.nav().showWindow();
  }

  LocalStorageService &storage() { return *launcher.services().localStorage(); }
  NavigationController &nav() { return launcher.nav(); }

  LocalStorageViewHost *open() {
    // The raw pointer goes onto the navigation stack and no test deletes it. Tests go on using it
    // while its view is on the stack, even below another one.
    auto *host = new LocalStorageViewHost;
    nav().pushView(host);
    return host;
  }
  template <typename Section>
  static std::vector<std::string> rows(const Section &section) {
    std::vector<std::string> titles;
    for (int row = 0; row < section.count(); ++row)
      titles.push_back(section.itemTitle(row).toStdString());
    return titles;
  }
  // Runs the primary action of a row's panel; returns its title.
  template <typename Section>
  std::string runPrimary(Section &section, int row) {
    std::unique_ptr<ActionPanelState> panel = section.actionPanel(row);
    panel->prepare();
    AbstractAction *primary = panel->primaryAction();
    EXPECT_NE(primary, nullptr);
    // EXPECT_NE records a failure but does not stop, so this return keeps a missing action from
    // being dereferenced below.
    if (!primary)
      return {};
    EXPECT_EQ(panel->sections().size(), 1u);
    primary->execute(&launcher.context());
    return primary->title().toStdString();
  }
  // The toast's title, or "<none>".
  std::string toast() {
    const Toast *shown = launcher.services().toastService()->current();
    return shown ? shown->title().toStdString() : "<none>";
  }

  testsupport::HeadlessLauncher launcher;
};

TEST(LocalStorageInspector, EmptyStorageCountsZero) {
  InspectorWorld w;
  LocalStorageViewHost *host = w.open();
  EXPECT_EQ(host->section().count(), 0);
  EXPECT_EQ(host->section().title(), u"Namespaces ({count})"_s);
  EXPECT_EQ(w.nav().currentViewState()->searchPlaceholderText, u"Search namespaces..."_s);
}

TEST(LocalStorageInspector, HidesOnlyNamespacesStartingWithLowerCaseAi) {
  // The colon and the position both count: "ai:x" and "ai:" are dropped, while "AI:x" differs in
  // case, "x-ai:" has the prefix in the wrong place and "ai" has no colon.
  const QStringList ids{u"ai:x"_s, u"AI:x"_s, u"x-ai:"_s, u"ai"_s, u"ai:"_s, u"orvanta"_s};
  EXPECT_EQ(inspectableNamespaces(ids), (QStringList{u"AI:x"_s, u"x-ai:"_s, u"ai"_s, u"orvanta"_s}));

  InspectorWorld w;
  for (const QString &id : ids)
    ASSERT_TRUE(w.storage().setItem(id, u"k"_s, u"v"_s));
  LocalStorageViewHost *host = w.open();
  std::vector<std::string> shown = InspectorWorld::rows(host->section());
  // No order of namespaces is promised here, so the titles are sorted before comparing. Upper case
  // sorts first, which puts "AI:x" at the front.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"AI:x", "ai", "orvanta", "x-ai:"}));
  EXPECT_EQ(host->section().itemIcon(0)->name(), u"coin"_s);
}

TEST(LocalStorageInspector, BrowsesKeysInOrderAndShowsFreshValues) {
  InspectorWorld w;
  LocalStorageService &storage = w.storage();
  // Stored as b, a, c, so that the later a, b, c cannot be the order of insertion. The "other"
  // namespace shows that its key z stays out of this list.
  ASSERT_TRUE(storage.setItem(u"ns"_s, u"b"_s, u"hello"_s));
  ASSERT_TRUE(storage.setItem(u"ns"_s, u"a"_s, 42));
  ASSERT_TRUE(storage.setItem(u"ns"_s, u"c"_s, true));
  ASSERT_TRUE(storage.setItem(u"other"_s, u"z"_s, u"z"_s));

  LocalStorageViewHost *namespaces = w.open();
  const std::vector<std::string> firstList = InspectorWorld::rows(namespaces->section());
  // A missing "ns" gives an index equal to the size, and the assertion below then stops the test
  // before a row past the end is used.
  const int ns = static_cast<int>(std::find(firstList.begin(), firstList.end(), "ns") - firstList.begin());
  ASSERT_LT(ns, static_cast<int>(firstList.size()));
  EXPECT_EQ(w.runPrimary(namespaces->section(), ns), "Browse namespace");

  auto *items = qobject_cast<LocalStorageItemViewHost *>(w.nav().currentView());
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->section().namespaceId(), u"ns"_s);
  EXPECT_EQ(items->section().title(), u"Items ({count})"_s);
  EXPECT_EQ(w.nav().currentViewState()->searchPlaceholderText, u"Search items..."_s);
  EXPECT_EQ(InspectorWorld::rows(items->section()), (std::vector<std::string>{"a", "b", "c"}));

  struct Case {
    int row;
    std::string toast;
  };
  // a: a number, b: the text, c: a boolean.
  for (const Case &c : {Case{1, "hello"}, Case{0, ""}, Case{2, ""}}) {
    EXPECT_EQ(w.runPrimary(items->section(), c.row), "Show value");
    EXPECT_EQ(w.toast(), c.toast) << "row " << c.row;
  }
  // Written and removed after the list was built: the value is read afresh, the key stays listed.
  ASSERT_TRUE(storage.setItem(u"ns"_s, u"a"_s, u"changed"_s));
  // Row 0 gave an empty title while a held 42, so "changed" can only come from a new read.
  w.runPrimary(items->section(), 0);
  EXPECT_EQ(w.toast(), "changed");
  ASSERT_TRUE(storage.removeItem(u"ns"_s, u"b"_s));
  EXPECT_EQ(InspectorWorld::rows(items->section()), (std::vector<std::string>{"a", "b", "c"}));
  // Row 1 is still b, whose value is now gone, and a missing value shows as an empty title.
  w.runPrimary(items->section(), 1);
  EXPECT_EQ(w.toast(), "");

  // Back to the first list: as it was read, not refreshed.
  ASSERT_TRUE(storage.setItem(u"late"_s, u"k"_s, u"v"_s));
  w.nav().popCurrentView();
  ASSERT_EQ(w.nav().currentView(), namespaces);
  // A refreshed list would have gained "late" as a third row beside "ns" and "other".
  EXPECT_EQ(InspectorWorld::rows(namespaces->section()), firstList);
}

TEST(LocalStorageInspector, FiltersByFuzzyMatch) {
  InspectorWorld w;
  for (const QString &id : {u"clipboard"_s, u"orvanta"_s, u"calculator"_s})
    ASSERT_TRUE(w.storage().setItem(id, u"k"_s, u"v"_s));
  LocalStorageViewHost *host = w.open();
  // Neither "clipboard" nor "calculator" contains a v, so only "orvanta" can match. The empty
  // filter afterwards brings all three back.
  host->section().setFilter("orv");
  EXPECT_EQ(InspectorWorld::rows(host->section()), (std::vector<std::string>{"orvanta"}));
  host->section().setFilter("");
  EXPECT_EQ(host->section().count(), 3);
}

} // namespace
