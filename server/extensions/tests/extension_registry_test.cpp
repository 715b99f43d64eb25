// The registry of installed extensions over real folders: scanning with precedence, installs from
// ZIP archives made with libzip, removals against a real main database, and the change signal.
#include "server/extensions/extension_registry.h"

#include "server/core/directories.h"
#include "server/core/local_storage_service.h"

#include "tests/support/core/profile_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_zip.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using testsupport::ZipItem;

namespace {

namespace fs = std::filesystem;

// Searches for a part of a line, since the full messages contain temporary paths or the zip
// reader's own wording.
bool logHas(const std::vector<std::string> &lines, const std::string &part) {
  return std::ranges::any_of(lines, [&](const std::string &line) { return line.find(part) != std::string::npos; });
}

// A file that cannot be opened reads as an empty string, so a comparison with the expected text
// fails without an exception.
std::string readText(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets up two bundle roots below a temporary folder, "user" before "shipped". The order is the
// precedence: the first root wins over the second, and installs go into it.
class ExtensionRegistryTest : public testing::Test {
protected:
  ExtensionRegistryTest()
      : m_root(m_scratch.path().toStdString()), user(m_root / "user"), shipped(m_root / "shipped") {
    fs::create_directories(user);
    fs::create_directories(shipped);
  }

  // The rename function can be replaced so that a test can make a folder move fail, which is hard
  // to bring about with real folders.
  std::unique_ptr<ExtensionRegistry> makeRegistry(LocalStorageService *storage = nullptr,
                                                  ExtensionRegistry::RenameFolder rename = {}) {
    return std::make_unique<ExtensionRegistry>(storage, std::vector{user, shipped}, std::move(rename));
  }

  static void writeBundle(const fs::path &folder, const std::string &packageJson) {
    fs::create_directories(folder);
    std::ofstream(folder / "package.json", std::ios::binary | std::ios::trunc) << packageJson;
  }

  // The archive is also left as a file in m_root, beside the two bundle roots; the test that
  // counts the entries there allows for it.
  QByteArray zip(const std::vector<ZipItem> &items) { return testsupport::makeZip(m_root, items); }

  static QStringList ids(const std::vector<ExtensionManifest> &manifests) {
    QStringList out;
    for (const ExtensionManifest &manifest : manifests)
      out.append(manifest.id);
    out.sort();
    return out;
  }

  // Installs and waits for the callback; the result it got.
  static bool install(ExtensionRegistry &registry, const QString &id, const QByteArray &bytes) {
    std::optional<bool> result;
    registry.installFromZip(id, bytes, [&result](bool installed) { result = installed; });
    // The callback arrives through the event loop and writes into a local variable, so the
    // function has to wait for it before it returns.
    EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    return result.value_or(false);
  }

  testsupport::TempProfile profile;
  QTemporaryDir m_scratch;
  // Must stay below m_scratch and above the two roots: members are initialised in the order of
  // their declaration, and each path is built from the one before.
  fs::path m_root;
  fs::path user;
  fs::path shipped;
};

// Covers what a scan takes for a bundle and which one wins. A folder counts when its manifest
// loads, so a broken user bundle does not hide the shipped one of the same name.
TEST_F(ExtensionRegistryTest, UserBundlesWinAndFailingOnesShadowNothing) {
  writeBundle(user / "dup", R"({"title":"user"})");
  writeBundle(shipped / "dup", R"({"title":"shipped"})");
  writeBundle(user / "broken", "// c\n{}");
  writeBundle(shipped / "broken", R"({"title":"shipped broken"})");
  writeBundle(user / ".staging-x", "{}");
  writeBundle(shipped / ".hidden", "{}");
  std::ofstream(user / "stray.json") << "{}";
  // A link to a folder is a bundle under the link's own name, so the shipped "dup" shows up as
  // "linked" although it is shadowed under its real name.
  fs::create_directory_symlink(shipped / "dup", user / "linked");

  testsupport::LogCapture log;
  auto registry = makeRegistry();
  const auto manifests = registry->scanAll();
  // The folders that start with a dot hold valid manifests and are still left out. That keeps a
  // half-finished staging folder from being listed.
  EXPECT_EQ(ids(manifests), QStringList({"broken", "dup", "linked"}));
  for (const ExtensionManifest &manifest : manifests) {
    if (manifest.id == u"dup")
      EXPECT_EQ(manifest.title, "user");
    if (manifest.id == u"broken")
      EXPECT_EQ(manifest.title, "shipped broken");
  }
  EXPECT_TRUE(registry->isInstalled("dup"));
  EXPECT_FALSE(registry->isInstalled(".staging-x"));
  EXPECT_FALSE(registry->isInstalled("stray.json"));

  const auto warnings = log.texts(QtWarningMsg);
  // One warning, for "dup". "broken" exists in both roots too, but its user copy never loaded, so
  // nothing was shadowed.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], (shipped / "dup").string() +
                             " shadowed by extension with same directory name in higher precedence directory " +
                             user.string());
  const auto critical = log.texts(QtCriticalMsg);
  ASSERT_EQ(critical.size(), 1u);
  EXPECT_TRUE(critical[0].starts_with("Failed to load bundle at " + (user / "broken").string() + " Failed to parse "))
      << critical[0];
}

TEST_F(ExtensionRegistryTest, MissingFoldersAreSkippedAndARescanForgetsRemovedBundles) {
  writeBundle(shipped / "a", "{}");
  // The missing root comes first, which shows that the scan goes on to the next one.
  ExtensionRegistry registry(nullptr, {m_root / "absent", shipped});
  EXPECT_EQ(ids(registry.scanAll()), QStringList({"a"}));
  fs::remove_all(shipped / "a");
  // A scan replaces the earlier record instead of adding to it.
  EXPECT_TRUE(registry.scanAll().empty());
  EXPECT_FALSE(registry.isInstalled("a"));
}

TEST_F(ExtensionRegistryTest, ABurstOfNewFoldersGivesOneChangeSignal) {
  auto registry = makeRegistry();
  // The changes of the next lines must fall within this delay to be joined into one signal.
  EXPECT_EQ(registry->changeDelayMs(), 100);
  QSignalSpy changed(registry.get(), &ExtensionRegistry::extensionsChanged);
  for (const char *name : {"one", "two", "three"})
    fs::create_directory(user / name);
  ASSERT_TRUE(testsupport::waitUntil([&] { return changed.count() > 0; }));
  // Waiting for the first signal alone would not show a second one coming late, so the test gives
  // it time to appear before counting.
  testsupport::settle();
  EXPECT_EQ(changed.count(), 1);
}

// A fresh profile has no user folder when the registry starts. A bundle copied in by hand then
// comes as its folder first and its manifest after the change delay: the scan that follows the
// manifest finds it.
TEST_F(ExtensionRegistryTest, ABundleCopiedIntoAFolderMadeAfterTheStartIsAnnouncedWithItsManifest) {
  const fs::path later = m_root / "data" / "extensions";
  // Only the parent exists at the start, so the registry has to notice the root itself being made.
  fs::create_directories(m_root / "data");
  ExtensionRegistry registry(nullptr, {later, shipped});
  QSignalSpy changed(&registry, &ExtensionRegistry::extensionsChanged);
  EXPECT_TRUE(registry.scanAll().empty());

  fs::create_directories(later / "weather");
  ASSERT_TRUE(testsupport::waitUntil([&] { return changed.count() > 0; }));
  EXPECT_TRUE(registry.scanAll().empty()) << "no manifest yet";
  // The manifest may be written only after the new folder is watched itself. Written earlier, the
  // change could go unseen and the wait further down would run out.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return registry.watchedFolders().contains(QString::fromStdString((later / "weather").string())); }));

  // More than one signal may have come by now, so the next wait compares with the count at this
  // point and not with a fixed number.
  const qsizetype before = changed.count();
  writeBundle(later / "weather", R"({"name":"weather","title":"Weather"})");
  ASSERT_TRUE(testsupport::waitUntil([&] { return changed.count() > before; }));
  EXPECT_EQ(ids(registry.scanAll()), QStringList{"weather"});
}

TEST_F(ExtensionRegistryTest, AnInstallCallsBackThenAnnouncesAndIsLearntAtTheNextScan) {
  auto registry = makeRegistry();
  std::vector<std::string> events;
  QObject::connect(registry.get(), &ExtensionRegistry::extensionAdded, [&](const QString &id) {
    events.push_back("added " + id.toStdString());
  });
  QObject::connect(registry.get(), &ExtensionRegistry::extensionsChanged, [&] { events.push_back("changed"); });
  // Starts as true, so that the check for false below proves that the callback ran and asked the
  // registry.
  bool installedDuringCallback = true;
  std::optional<bool> result;
  // The archive's single top folder is stripped: "timer-main/assets/icon.png" ends up as
  // "assets/icon.png" in a folder named after the id.
  const QFuture<bool> future = registry->installFromZip(
      "store.raycast.timer",
      zip({{"timer-main/package.json", R"({"name":"timer"})"}, {"timer-main/assets/icon.png", "png"}}),
      [&](bool installed) {
        result = installed;
        installedDuringCallback = registry->isInstalled("store.raycast.timer");
        events.push_back("callback");
      });
  ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(*result);
  EXPECT_TRUE(future.isFinished());
  EXPECT_TRUE(future.result());
  // There may be more than three events, because the folder watcher can announce the same change
  // again. The order of the first three is what counts.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(std::vector(events.begin(), events.begin() + 3),
            (std::vector<std::string>{"callback", "added store.raycast.timer", "changed"}));
  EXPECT_FALSE(installedDuringCallback);
  // An install changes the disk and not the record, so code that needs the new bundle has to scan
  // first.
  EXPECT_FALSE(registry->isInstalled("store.raycast.timer"));

  EXPECT_EQ(readText(user / "store.raycast.timer" / "assets" / "icon.png"), "png");
  EXPECT_FALSE(fs::exists(user / ".staging-store.raycast.timer"));
  const auto manifests = registry->scanAll();
  ASSERT_EQ(manifests.size(), 1u);
  // Follows from the id given to the install, not from anything inside the archive.
  EXPECT_EQ(manifests[0].origin, ExtensionOrigin::RaycastStore);
  EXPECT_TRUE(registry->isInstalled("store.raycast.timer"));
}

TEST_F(ExtensionRegistryTest, AReinstallReplacesTheWholeFolder) {
  auto registry = makeRegistry();
  ASSERT_TRUE(install(*registry, "ext", zip({{"v1/package.json", R"({"title":"one"})"}, {"v1/old.js", "x"}})));
  // Stands for an install that was cut short. The next one must neither fail on the leftover nor
  // mix its files into the new bundle.
  writeBundle(user / ".staging-ext", "leftover");
  ASSERT_TRUE(install(*registry, "ext", zip({{"v2/package.json", R"({"title":"two"})"}})));
  // The old folder is replaced as a whole; a merge would have left this file behind.
  EXPECT_FALSE(fs::exists(user / "ext" / "old.js"));
  EXPECT_EQ(readText(user / "ext" / "package.json"), R"({"title":"two"})");
  EXPECT_FALSE(fs::exists(user / ".staging-ext"));
  EXPECT_FALSE(fs::exists(user / ".old-ext"));
}

TEST_F(ExtensionRegistryTest, FailedInstallsKeepThePreviousBundle) {
  // Both rows must fail before the installed bundle is touched. In the first, the files lie
  // outside a top folder, so nothing usable is left once that level is stripped.
  const struct {
    const char *name;
    bool zipped;
    std::vector<ZipItem> items;
    std::string message;
  } cases[] = {
      {"files at the top level", true, {{"package.json", "{}"}, {"index.js", "x"}},
       "Extracted bundle for ext has no package.json, discarding"},
      {"not an archive", false, {}, "Failed to create unzipper"},
  };
  auto registry = makeRegistry();
  ASSERT_TRUE(install(*registry, "ext", zip({{"v1/package.json", R"({"title":"one"})"}})));
  for (const auto &row : cases) {
    testsupport::LogCapture log;
    QSignalSpy added(registry.get(), &ExtensionRegistry::extensionAdded);
    // The fake archive begins with the letters of a real one's signature, so looking at the first
    // two bytes would not be enough to refuse it.
    const QByteArray bytes = row.zipped ? zip(row.items) : QByteArray("PK but not really a zip");
    EXPECT_FALSE(install(*registry, "ext", bytes)) << row.name;
    EXPECT_EQ(added.count(), 0) << row.name;
    EXPECT_TRUE(logHas(log.texts(QtCriticalMsg), row.message)) << row.name;
    EXPECT_EQ(readText(user / "ext" / "package.json"), R"({"title":"one"})") << row.name;
    EXPECT_FALSE(fs::exists(user / ".staging-ext")) << row.name;
  }
}

TEST_F(ExtensionRegistryTest, IdsThatAreNoPlainFolderNameInstallNothing) {
  auto registry = makeRegistry();
  QSignalSpy changed(registry.get(), &ExtensionRegistry::extensionsChanged);
  const QByteArray bytes = zip({{"top/package.json", "{}"}});
  // Joined to the user root, these would name the root itself, its parent, a nested folder or a
  // place beside it. Backslash and colon are refused on every platform, as in manifest names.
  for (const QString id : {"", ".", "..", "a/b", "a\\b", "a:b", "../user2"}) {
    std::optional<bool> result;
    const QFuture<bool> future = registry->installFromZip(id, bytes, [&](bool ok) { result = ok; });
    // The refusal is decided during the call, so the future is finished at once, while the
    // callback keeps to its rule of running later.
    EXPECT_TRUE(future.isFinished()) << id.toStdString();
    EXPECT_FALSE(future.result()) << id.toStdString();
    EXPECT_FALSE(result) << "the callback runs later, on the event loop";
    ASSERT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
  }
  testsupport::settle();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(fs::is_empty(user));
  // Counts what lies beside the user root: "../user2" would have added a fourth entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_root), fs::directory_iterator()), 3) << "user, shipped, made.zip";
}

TEST_F(ExtensionRegistryTest, ASecondInstallOfAnIdInFlightEndsWithFalseAtOnce) {
  auto registry = makeRegistry();
  const QByteArray bytes = zip({{"top/package.json", "{}"}});
  std::vector<bool> results;
  // No event loop runs between this call and the next, so the first install's callback cannot have
  // come yet and the id is still taken.
  registry->installFromZip("ext", bytes, [&](bool ok) { results.push_back(ok); });
  const QFuture<bool> second = registry->installFromZip("ext", bytes, [&](bool ok) { results.push_back(ok); });
  EXPECT_TRUE(second.isFinished());
  EXPECT_FALSE(second.result());
  ASSERT_TRUE(testsupport::waitUntil([&] { return results.size() == 2; }));
  // The two callbacks may come in either order, so the test counts the successes instead of
  // comparing the list.
  EXPECT_EQ(std::ranges::count(results, true), 1);
  // Once the first has ended, the id may be installed again.
  EXPECT_TRUE(install(*registry, "ext", bytes));
  EXPECT_TRUE(install(*registry, "other", bytes)) << "other ids are independent";
}

TEST_F(ExtensionRegistryTest, AFailedMoveBringsThePreviousBundleBack) {
  // Fails the move of the staged bundle into place and lets other moves through, so the previous
  // bundle can be set aside and brought back.
  auto registry = makeRegistry(nullptr, [](const fs::path &from, const fs::path &to) {
    std::error_code error;
    if (from.filename().string().starts_with(".staging-"))
      return std::make_error_code(std::errc::device_or_resource_busy);
    fs::rename(from, to, error);
    return error;
  });
  // Written by hand, because an install through this registry would fail on its own staged move.
  writeBundle(user / "ext", R"({"title":"one"})");
  testsupport::LogCapture log;
  EXPECT_FALSE(install(*registry, "ext", zip({{"v2/package.json", R"({"title":"two"})"}})));
  EXPECT_EQ(readText(user / "ext" / "package.json"), R"({"title":"one"})");
  EXPECT_FALSE(fs::exists(user / ".old-ext"));
  EXPECT_FALSE(fs::exists(user / ".staging-ext"));
  EXPECT_TRUE(logHas(log.texts(QtCriticalMsg),
                          "Failed to move extension bundle into " + (user / "ext").string()));
}

// Removal works from the record of the last scan and not from the disk. "gone" is recorded without
// a folder, "fresh" has a folder without a record, and "unknown" has neither.
TEST_F(ExtensionRegistryTest, UninstallRemovesOnlyWhatTheLastScanRecorded) {
  auto registry = makeRegistry();
  writeBundle(user / "gone", "{}");
  registry->scanAll();
  fs::remove_all(user / "gone");
  ASSERT_TRUE(install(*registry, "fresh", zip({{"top/package.json", "{}"}})));

  testsupport::LogCapture log;
  QSignalSpy removed(registry.get(), &ExtensionRegistry::extensionUninstalled);
  EXPECT_FALSE(registry->uninstall("unknown"));
  EXPECT_FALSE(registry->uninstall("fresh")) << "installed, but not scanned since";
  EXPECT_TRUE(fs::exists(user / "fresh" / "package.json"));
  EXPECT_FALSE(registry->uninstall("gone")) << "its folder went behind the registry's back";
  // A removal that fails leaves the record as it was; the next scan drops it.
  EXPECT_TRUE(registry->isInstalled("gone"));
  const std::string tail = " but could not find any installation of it";
  // Two warnings for three refusals: "gone" was in the record, so this message does not apply to
  // it.
  EXPECT_EQ(log.texts(QtWarningMsg), (std::vector<std::string>{"Tried to uninstall extension with id unknown" + tail,
                                                               "Tried to uninstall extension with id fresh" + tail}));
  EXPECT_EQ(removed.count(), 0);
}

TEST_F(ExtensionRegistryTest, UninstallTakesTheBundleSupportFolderAndStoredData) {
  // Declared before the storage and the registry that use its connection, so it is destroyed after
  // them.
  testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase();
  ASSERT_TRUE(opened.database) << opened.database.error();
  LocalStorageService storage(opened.database.connection());
  // An extension's data is spread over its id and two namespaces with a suffix, and all three must
  // go. "other" is there to show that nothing else does.
  storage.setItem("ext", "k", "v");
  storage.setItem("ext:data", "k", 1);
  storage.setItem("ext:stored-values", "compose/field/title", "[\"Plans\"]");
  storage.setItem("other", "k", true);

  auto registry = makeRegistry(&storage);
  writeBundle(user / "ext", "{}");
  writeBundle(shipped / "ext", R"({"title":"shipped"})");
  const fs::path support = core::dataDir() / "support" / "ext";
  fs::create_directories(support);
  std::ofstream(support / "state") << "x";
  // Without this scan the uninstall would find no record and return false.
  registry->scanAll();

  std::vector<std::string> events;
  QObject::connect(registry.get(), &ExtensionRegistry::extensionUninstalled,
                   [&](const QString &id) { events.push_back("uninstalled " + id.toStdString()); });
  QObject::connect(registry.get(), &ExtensionRegistry::extensionsChanged, [&] { events.push_back("changed"); });
  EXPECT_TRUE(registry->uninstall("ext"));
  // Compared right after the call, with no event loop in between: both signals are sent before
  // uninstall returns, the specific one first.
  EXPECT_EQ(events, (std::vector<std::string>{"uninstalled ext", "changed"}));
  EXPECT_FALSE(fs::exists(user / "ext"));
  EXPECT_FALSE(fs::exists(support));
  EXPECT_FALSE(registry->isInstalled("ext"));
  EXPECT_TRUE(storage.listNamespaceItems("ext").isEmpty());
  EXPECT_TRUE(storage.listNamespaceItems("ext:data").isEmpty());
  EXPECT_TRUE(storage.listNamespaceItems("ext:stored-values").isEmpty());
  EXPECT_EQ(storage.getItem("other", "k"), QJsonValue(true));

  // The shipped bundle of the same name stays and is found again.
  const auto manifests = registry->scanAll();
  // Only the copy that was in force is removed. The shipped one was shadowed until now and takes
  // its place at the next scan, so an uninstall does not always make the id disappear.
  ASSERT_EQ(manifests.size(), 1u);
  EXPECT_EQ(manifests[0].title, "shipped");
}

} // namespace
