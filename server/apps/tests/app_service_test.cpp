// The application index service: the debounced rescan driven by directory changes and by the
// database's own signal (also from another thread), the watched directories, lookups, opening
// targets, starting programs directly, uninstalling; and once over the real Windows database on a
// simulated desktop, where a shortcut dropped into the Start Menu shows up after the rescan.
#include "server/apps/app_service.h"

#include "server/platform/windows/windows_app_database.h"

#include "tests/support/core/raised_descriptor_limit.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include "win32/simulated_desktop.h"

#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace testsupport;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;
namespace fs = std::filesystem;

QString text(const fs::path &path) { return QString::fromStdString(path.string()); }

std::vector<QString> names(const std::vector<ApplicationPtr> &applications) {
  std::vector<QString> result;
  for (const ApplicationPtr &application : applications)
    result.push_back(application->name());
  return result;
}

// A service over a fake database that `seed` fills before the service sees it.
struct Bench {
  explicit Bench(const std::function<void(FakeAppDatabase &)> &seed = {}) {
    service = std::make_unique<AppService>([&]() -> std::unique_ptr<AbstractAppDatabase> {
      auto made = std::make_unique<FakeAppDatabase>();
      if (seed)
        seed(*made);
      database = made.get();
      return made;
    });
  }

  FakeAppDatabase *database = nullptr;
  std::unique_ptr<AppService> service;
};

// The test drives the debounce: the timer is kept from firing on its own, and fired when the test
// says so.
void holdTimer(AppService &service) { service.rescanTimer()->setInterval(std::chrono::hours(1)); }
void fireTimer(AppService &service) { service.rescanTimer()->start(0); }

QStringList sorted(QStringList list) {
  list.sort();
  return list;
}

TEST(AppService, DirectoryChangesSettleIntoOneRescan) {
  QTemporaryDir folder;
  Bench bench([&](FakeAppDatabase &database) {
    database.paths = {fs::path(folder.path().toStdString())};
    database.applications = {app("win32:a", "A")};
  });
  AppService &service = *bench.service;
  QTimer *timer = service.rescanTimer();
  EXPECT_TRUE(timer->isSingleShot());
  EXPECT_EQ(timer->intervalAsDuration(), std::chrono::milliseconds(500));
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(service.watchedDirectories(), QStringList{folder.path()});

  holdTimer(service);
  QSignalSpy changes(service.findChild<QFileSystemWatcher *>(), &QFileSystemWatcher::directoryChanged);
  QSignalSpy appsChanged(&service, &AppService::appsChanged);
  testsupport::LogCapture log;
  for (const char *name : {"one", "two", "three"}) {
    const qsizetype before = changes.count();
    testsupport::writeFile(fs::path(folder.path().toStdString()) / name, "x");
    ASSERT_TRUE(testsupport::waitUntil([&] { return changes.count() > before; })) << name;
    EXPECT_TRUE(timer->isActive()) << name;
    EXPECT_EQ(bench.database->scans, 0) << name;
  }

  fireTimer(service);
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.database->scans == 1; }));
  testsupport::settle();
  EXPECT_EQ(bench.database->scans, 1);
  EXPECT_EQ(appsChanged.count(), 1);
  EXPECT_FALSE(timer->isActive());
  EXPECT_THAT(log.texts(QtInfoMsg), ElementsAre("Scanning apps again, following a directory change...",
                                                MatchesRegex("Done scanning apps, took [0-9.e-]+ ms")));
}

TEST(AppService, DatabaseSignalFromAnotherThreadOnlyMovesTheDeadline) {
  Bench bench;
  AppService &service = *bench.service;
  holdTimer(service);
  testsupport::LogCapture log;

  emit bench.database->changed();
  ASSERT_TRUE(testsupport::waitUntil([&] { return service.rescanTimer()->isActive(); }));
  std::thread platformThread([&] { emit bench.database->changed(); });
  platformThread.join();
  testsupport::settle();
  EXPECT_TRUE(service.rescanTimer()->isActive());
  EXPECT_EQ(bench.database->scans, 0);

  fireTimer(service);
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.database->scans == 1; }));
  testsupport::settle();
  EXPECT_EQ(bench.database->scans, 1);
  // A timer touched from the emitting thread would complain here.
  EXPECT_THAT(log.texts(QtWarningMsg), IsEmpty());
}

TEST(AppService, WatchesEachExistingSearchDirectoryOnce) {
  QTemporaryDir root;
  const fs::path base = root.path().toStdString();
  const fs::path first = base / "first", second = base / "second", later = base / "later";
  fs::create_directories(first);
  fs::create_directories(second);
  testsupport::writeFile(base / "file.txt", "x");
  Bench bench([&](FakeAppDatabase &database) {
    database.paths = {second, first, base / "missing", first, base / "file.txt", later};
  });
  AppService &service = *bench.service;
  EXPECT_EQ(sorted(service.watchedDirectories()), (QStringList{text(first), text(second)}));

  // Tried again at every reindex: a directory made meanwhile is watched from then on.
  fs::create_directories(later);
  bench.database->paths = {second, later};
  service.reindex();
  EXPECT_EQ(sorted(service.watchedDirectories()), (QStringList{text(later), text(second)}));

  // The same set is left alone: the watcher keeps the order it was given, which the service
  // would have sorted had it replaced the list.
  QFileSystemWatcher *watcher = service.findChild<QFileSystemWatcher *>();
  watcher->removePaths(watcher->directories());
  watcher->addPaths({text(second), text(later)});
  service.reindex();
  EXPECT_EQ(service.watchedDirectories(), (QStringList{text(second), text(later)}));

  // Anything else in the watcher is replaced by the wanted list.
  watcher->addPath(text(first));
  service.reindex();
  EXPECT_EQ(service.watchedDirectories(), (QStringList{text(later), text(second)}));

  bench.database->paths.clear();
  service.reindex();
  EXPECT_THAT(service.watchedDirectories(), IsEmpty());
}

TEST(AppService, ReindexAlwaysAnnouncesAndReportsWhetherAnythingWasFound) {
  Bench bench;
  QSignalSpy appsChanged(bench.service.get(), &AppService::appsChanged);
  EXPECT_FALSE(bench.service->reindex());
  EXPECT_EQ(appsChanged.count(), 1);
  bench.database->applications = {app("win32:a", "A")};
  EXPECT_TRUE(bench.service->reindex());
  EXPECT_EQ(appsChanged.count(), 2);
}

TEST(AppService, Lookups) {
  const ApplicationPtr editor = app("win32:editor", "Editor");
  const ApplicationPtr otherEditor = app("win32:editor2", "Editor");
  const ApplicationPtr viewer = app("win32:viewer", "Viewer");
  Bench bench([&](FakeAppDatabase &database) {
    database.applications = {app("c", "charlie"), app("a", "alpha"), app("b", "Beta")};
    database.openers["/doc.txt"] = {editor, viewer, otherEditor};
    database.byKey["editor.exe"] = editor;
  });
  AppService &service = *bench.service;

  EXPECT_THAT(names(service.list()), ElementsAre("charlie", "alpha", "Beta"));
  EXPECT_THAT(names(service.list({.sortAlphabetically = true})), ElementsAre("alpha", "Beta", "charlie"));

  EXPECT_THAT(service.findUniqueOpeners("/doc.txt"), ElementsAre(editor, viewer));
  EXPECT_THAT(service.findOpeners("/doc.txt"), ElementsAre(editor, viewer, otherEditor));
  EXPECT_THAT(service.findUniqueOpeners("/none.bin"), IsEmpty());

  EXPECT_EQ(service.findByIdOrClass("a")->name(), "alpha");
  EXPECT_EQ(service.findByIdOrClass("editor.exe"), editor);
  EXPECT_EQ(service.findByWindowClass("editor.exe"), editor);
  EXPECT_EQ(service.findByIdOrClass("nothing"), nullptr);
}

TEST(AppService, OpenTargetLaunchesTheDefaultOpenerWithTheTarget) {
  const ApplicationPtr browser = app("win32:browser", "Browser");
  Bench bench([&](FakeAppDatabase &database) { database.defaultOpeners["https://example.com/a b"] = browser; });
  AppService &service = *bench.service;
  testsupport::LogCapture log;

  EXPECT_FALSE(service.openTarget("/no/opener.xyz"));
  EXPECT_THAT(bench.database->calls, IsEmpty());
  EXPECT_THAT(log.lines, IsEmpty());

  EXPECT_TRUE(service.openUrl(QUrl("https://example.com/a b")));
  EXPECT_THAT(bench.database->calls, ElementsAre("launch win32:browser [https://example.com/a b]"));

  bench.database->launches = false;
  EXPECT_FALSE(service.openTarget("https://example.com/a b"));
}

TEST(AppService, StartDetachedProgram) {
  testsupport::LogCapture log;
  EXPECT_FALSE(AppService::startDetachedProgram({}));
  EXPECT_THAT(log.lines, IsEmpty());

  EXPECT_FALSE(AppService::startDetachedProgram({"/no/such/program", "--flag"}));
  const auto warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("Failed to start app"));
  EXPECT_THAT(warnings[0], HasSubstr("(\"/no/such/program\", \"--flag\")"));

  // Arguments reach the program as they are: no shell sees them.
  QTemporaryDir folder;
  const fs::path out = fs::path(folder.path().toStdString()) / "out.txt";
  EXPECT_TRUE(AppService::startDetachedProgram(
      {"/bin/sh", "-c", R"(printf '%s|%s' "$1" "$2" > "$3.tmp" && mv "$3.tmp" "$3")", "sh", R"(a "b" c)", "$HOME",
       text(out)}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::exists(out); }));
  EXPECT_EQ(testsupport::readFile(out), R"(a "b" c|$HOME)");
}

// A launched app (and a file opened by its path, which starts the same way) gets the soft
// descriptor limit the server was started with, not the one the server raised for its clients.
TEST(AppService, AStartedProgramGetsTheSoftDescriptorLimitTheServerWasStartedWith) {
  testsupport::RaisedDescriptorLimit limits;
  if (limits.raised() == limits.started())
    GTEST_SKIP() << "the hard descriptor limit leaves nothing to raise";
  QTemporaryDir folder;
  const std::string report = folder.filePath(QStringLiteral("limit")).toStdString();
  ASSERT_TRUE(AppService::startDetachedProgram(
      {"/bin/sh", "-c", QString::fromStdString(testsupport::reportSoftLimitInto(report))}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::reportedSoftLimit(report).has_value(); },
                                     testsupport::kBusyMachineLimit));
  EXPECT_EQ(testsupport::reportedSoftLimit(report), limits.started());
}

TEST(AppService, UninstallReindexesOnlyWhenTheDatabaseRemovedTheApplication) {
  const ApplicationPtr editor = app("win32:editor", "Editor");
  struct Case {
    const char *name;
    bool uninstallable;
    bool uninstalls;
    bool result;
    std::vector<std::string> calls;
  };
  for (const Case &test : {
           Case{"refused", false, true, false, {}},
           Case{"failed", true, false, false, {"uninstall win32:editor"}},
           Case{"removed", true, true, true, {"uninstall win32:editor"}},
       }) {
    SCOPED_TRACE(test.name);
    Bench bench([&](FakeAppDatabase &database) {
      database.uninstallable = test.uninstallable;
      database.uninstalls = test.uninstalls;
    });
    QSignalSpy appsChanged(bench.service.get(), &AppService::appsChanged);
    EXPECT_EQ(bench.service->uninstall(*editor), test.result);
    EXPECT_EQ(bench.database->calls, test.calls);
    EXPECT_EQ(bench.database->scans, test.result ? 1 : 0);
    EXPECT_EQ(appsChanged.count(), test.result ? 1 : 0);
  }
}

// The Windows database on a simulated desktop whose Start Menu folders are temporary ones.
TEST(AppService, ShortcutDroppedIntoTheStartMenuIsListedAfterTheRescan) {
  QTemporaryDir root;
  const fs::path base = root.path().toStdString();
  const fs::path commonPrograms = base / "ProgramData/Start Menu/Programs";
  const fs::path userPrograms = base / "Users/me/Start Menu/Programs";
  win32sim::SimulatedDesktop &desktop = win32sim::SimulatedDesktop::instance();
  desktop.reset();
  struct ResetDesktop {
    ~ResetDesktop() { win32sim::SimulatedDesktop::instance().reset(); }
  } resetAfterwards;
  for (const auto &[known, folder] : {std::pair{win32sim::KnownFolder::CommonPrograms, commonPrograms},
                                      std::pair{win32sim::KnownFolder::Programs, userPrograms},
                                      std::pair{win32sim::KnownFolder::Desktop, base / "Users/me/Desktop"},
                                      std::pair{win32sim::KnownFolder::PublicDesktop, base / "Users/Public/Desktop"}}) {
    fs::create_directories(folder);
    desktop.setKnownFolder(known, folder.string());
  }

  AppService service([]() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); });
  EXPECT_THAT(service.list(), IsEmpty());
  EXPECT_EQ(sorted(service.watchedDirectories()), sorted({text(commonPrograms), text(userPrograms)}));
  holdTimer(service);
  QSignalSpy appsChanged(&service, &AppService::appsChanged);

  const fs::path shortcut = userPrograms / "Editor.lnk";
  desktop.setShellLink(shortcut.string(), {.path = (base / "Program Files/editor.exe").string()});
  testsupport::writeFile(shortcut, "L");
  ASSERT_TRUE(testsupport::waitUntil([&] { return service.rescanTimer()->isActive(); }));
  EXPECT_THAT(service.list(), IsEmpty());

  fireTimer(service);
  ASSERT_TRUE(testsupport::waitUntil([&] { return appsChanged.count() == 1; }));
  EXPECT_THAT(names(service.list()), ElementsAre("Editor"));
}

} // namespace
