// Packaged applications: what is read of each package, the cached enumeration, failures of the
// query, and the package catalog's events, which arrive on other threads.
#include "server/platform/windows/windows_app_database.h"

#include "server/platform/windows/tests/simulated_world.h"

#include "win32/shell.h"

#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace testworld;
using win32sim::PackageEvent;
using win32sim::SimulatedPackage;

SimulatedPackage package(const std::string &name, std::vector<win32sim::SimulatedAppListEntry> entries) {
  return {.fullName = name, .installedLocation = "/apps/" + name, .appListEntries = std::move(entries)};
}

std::vector<std::string> warnings(const testsupport::LogCapture &log) { return log.texts(QtWarningMsg); }

TEST(WindowsAppPackages, OnlyApplicationEntriesWithIdentityAndNameAreRead) {
  World world;
  SimulatedPackage framework = package("Framework", {{"Framework!App", "Framework"}});
  framework.isFramework = true;
  SimulatedPackage resources = package("Resources", {{"Resources!App", "Resources"}});
  resources.isResourcePackage = true;
  SimulatedPackage unreadableKind = package("Kind", {{"Kind!App", "Kind"}});
  unreadableKind.kindFails = true;
  SimulatedPackage unreadableList = package("List", {{"List!App", "List"}});
  unreadableList.appListFails = true;
  SimulatedPackage noLocation = package("Moved", {{"Moved!App", "Moved"}});
  noLocation.installedLocation.reset();
  world.desktop().setPackages({
      framework,
      resources,
      package("Entries", {{"", "No identity"},
                          {"Entries!NoName", ""},
                          {"Entries!BadName", "Bad", false, true},
                          {"Entries!Good", "Good"}}),
      package("BrokenId", {{"BrokenId!First", "First"}, {"BrokenId!Second", "Second", true}, {"BrokenId!Third", "Third"}}),
      unreadableKind,
      unreadableList,
      noLocation,
      package("Last", {{"Last!One", "One"}, {"Last!Two", "Two"}}),
  });
  const WindowsAppDatabase database;
  EXPECT_EQ(ids(database), (std::vector<std::string>{"uwp:entries!good", "uwp:brokenid!first", "uwp:moved!app",
                                                     "uwp:last!one", "uwp:last!two"}));
  const auto moved = database.findById("uwp:moved!app");
  ASSERT_TRUE(moved);
  EXPECT_TRUE(moved->path().empty()) << "an install location that cannot be read is empty";
  EXPECT_EQ(database.findById("uwp:last!one")->path(), fs::path("/apps/Last"));
}

TEST(WindowsAppPackages, AShortcutToAListedPackageIsLeftOut) {
  World world;
  world.desktop().setPackages({package("Vendor.Mail", {{"Vendor.Mail_8wekyb!App", "Mail"}})});
  world.link(world.commonPrograms / "Mail.lnk", {.appUserModelId = "VENDOR.MAIL_8wekyb!app"});
  world.link(world.commonPrograms / "Music.lnk", {.appUserModelId = "Vendor.Music!App"});
  const WindowsAppDatabase database;
  auto found = ids(database);
  std::ranges::sort(found);
  EXPECT_EQ(found, (std::vector<std::string>{"uwp:vendor.mail_8wekyb!app", "win32:aumid:vendor.music!app"}));
}

TEST(WindowsAppPackages, TheEnumerationIsCachedUntilTheCatalogReportsACompletedChange) {
  World world;
  world.desktop().setPackages({package("First", {{"First!App", "First"}})});
  WindowsAppDatabase database;
  EXPECT_EQ(world.desktop().packageQueryCount(), 1u);

  world.desktop().setPackages({package("Second", {{"Second!App", "Second"}})});
  database.scan();
  EXPECT_EQ(world.desktop().packageQueryCount(), 1u);
  EXPECT_EQ(ids(database), std::vector<std::string>{"uwp:first!app"});

  world.desktop().raisePackageEvent(PackageEvent::Installing, false);
  database.scan();
  EXPECT_EQ(world.desktop().packageQueryCount(), 1u) << "progress is not a change";

  world.desktop().raisePackageEvent(PackageEvent::Uninstalling, true);
  database.scan();
  EXPECT_EQ(world.desktop().packageQueryCount(), 2u);
  EXPECT_EQ(ids(database), std::vector<std::string>{"uwp:second!app"});
  database.scan();
  EXPECT_EQ(world.desktop().packageQueryCount(), 2u);
}

TEST(WindowsAppPackages, AFailedQueryKeepsThePreviousListAndIsRetried) {
  struct Case {
    const char *name;
    std::function<void(World &)> breakQuery;
    std::function<void(World &)> mendQuery;
    const char *message;
  };
  const Case cases[] = {
      {"the query fails",
       [](World &w) { w.desktop().setPackageQueryFailure(win32sim::WinrtFailure{E_ACCESSDENIED, ""}); },
       [](World &w) { w.desktop().setPackageQueryFailure(std::nullopt); }, "Access is denied."},
      {"stepping through the result fails",
       [](World &w) {
         auto packages = w.desktop().packages();
         packages.back().steppingFails = true;
         w.desktop().setPackages(packages);
       },
       [](World &w) {
         auto packages = w.desktop().packages();
         packages.back().steppingFails = false;
         w.desktop().setPackages(packages);
       },
       "The collection changed while it was read."},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    World world;
    world.desktop().setPackages({package("Old", {{"Old!App", "Old"}})});
    WindowsAppDatabase database;
    world.desktop().setPackages({package("New", {{"New!App", "New"}}), package("Newer", {{"Newer!App", "Newer"}})});
    test.breakQuery(world);
    world.desktop().raisePackageEvent(PackageEvent::Updating, true);
    {
      testsupport::LogCapture log;
      EXPECT_TRUE(database.scan());
      EXPECT_EQ(warnings(log), std::vector<std::string>{std::string("[win-app-db] PackageManager query failed: ") +
                                                        test.message});
    }
    EXPECT_EQ(ids(database), std::vector<std::string>{"uwp:old!app"});

    test.mendQuery(world);
    database.scan();
    EXPECT_EQ(ids(database), (std::vector<std::string>{"uwp:new!app", "uwp:newer!app"})) << "retried without an event";
  }
}

TEST(WindowsAppPackages, AQueryThatFailsFromTheStartListsNoPackagedApplications) {
  World world;
  world.desktop().setPackages({package("Mail", {{"Mail!App", "Mail"}})});
  world.desktop().setPackageQueryFailure(win32sim::WinrtFailure{E_FAIL, "The service is not running.  \r\n"});
  testsupport::LogCapture log;
  WindowsAppDatabase database;
  EXPECT_EQ(warnings(log), std::vector<std::string>{"[win-app-db] PackageManager query failed: The service is not running."});
  EXPECT_TRUE(database.list().empty());
  world.desktop().setPackageQueryFailure(std::nullopt);
  EXPECT_TRUE(database.scan());
}

TEST(WindowsAppPackages, ProgressEventsThenCompletionGiveOneChangeReceivedOnTheGuiThread) {
  World world;
  WindowsAppDatabase database;
  std::atomic<int> emittedElsewhere = 0;
  QObject::connect(
      &database, &AbstractAppDatabase::changed, &database,
      [&] {
        if (QThread::currentThread() != qApp->thread())
          ++emittedElsewhere;
      },
      Qt::DirectConnection);
  QObject receiver;
  std::vector<QThread *> receivedOn;
  QObject::connect(&database, &AbstractAppDatabase::changed, &receiver,
                   [&] { receivedOn.push_back(QThread::currentThread()); });

  for (int i = 0; i < 3; ++i)
    world.desktop().raisePackageEvent(PackageEvent::Installing, false);
  world.desktop().raisePackageEvent(PackageEvent::Installing, true);
  EXPECT_EQ(emittedElsewhere, 1) << "emitted on the catalog's thread";
  EXPECT_TRUE(receivedOn.empty()) << "queued, not yet delivered";
  ASSERT_TRUE(testsupport::waitUntil([&] { return !receivedOn.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(receivedOn, std::vector<QThread *>{qApp->thread()});

  for (PackageEvent event : {PackageEvent::Uninstalling, PackageEvent::Updating})
    world.desktop().raisePackageEvent(event, true);
  ASSERT_TRUE(testsupport::waitUntil([&] { return receivedOn.size() == 3; }));
}

TEST(WindowsAppPackages, TheWatcherIsRevokedWithTheDatabaseAndOptional) {
  World world;
  {
    const WindowsAppDatabase database;
    EXPECT_TRUE(database.hasPackageWatcher());
    EXPECT_EQ(world.desktop().packageEventHandlerCount(), 3u);
  }
  EXPECT_EQ(world.desktop().packageEventHandlerCount(), 0u);

  world.desktop().setPackageCatalogFailure(win32sim::WinrtFailure{REGDB_E_CLASSNOTREG, ""});
  world.desktop().setPackages({package("Mail", {{"Mail!App", "Mail"}})});
  testsupport::LogCapture log;
  WindowsAppDatabase database;
  EXPECT_EQ(warnings(log), std::vector<std::string>{"[win-app-db] package watcher unavailable: Class not registered"});
  EXPECT_FALSE(database.hasPackageWatcher());
  EXPECT_EQ(world.desktop().packageEventHandlerCount(), 0u);
  EXPECT_EQ(ids(database), std::vector<std::string>{"uwp:mail!app"}) << "everything else works";
}

} // namespace
