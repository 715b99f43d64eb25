// The script command service over real folders and a real file-system watcher: when it scans,
// which scan's result it takes, and what its timers do. Timers are driven through their intervals,
// never raced.
#include "server/scripts/script_command_service.h"

#include "server/core/directories.h"

#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

using testsupport::waitUntil;
using testsupport::writeFile;

std::string scriptText(const std::string &title) {
  return "#!/bin/bash\n# @raycast.schemaVersion 1\n# @raycast.title " + title + "\n";
}

class ScriptCommandServiceTest : public testing::Test {
protected:
  ScriptCommandServiceTest() : m_service(dir() / "script-metadata.json", {dir() / "default"}), m_changed(&m_service, &ScriptCommandService::scriptsChanged) {}

  fs::path dir() const { return fs::path(m_dir.path().toStdString()); }
  std::vector<std::string> titles() const {
    std::vector<std::string> result;
    for (const auto &script : m_service.scripts())
      result.push_back(script->metadata().title);
    std::ranges::sort(result);
    return result;
  }
  QTimer *timer(const char *name) { return m_service.findChild<QTimer *>(QString::fromLatin1(name)); }
  // Lets every scan still running finish and deliver what it would deliver.
  void drainScans() {
    QThreadPool::globalInstance()->waitForDone();
    testsupport::settle(std::chrono::milliseconds(50));
  }

  QTemporaryDir m_dir;
  ScriptCommandService m_service;
  QSignalSpy m_changed;
};

TEST_F(ScriptCommandServiceTest, TheFirstListAlwaysScansTheSameListNever) {
  writeFile(dir() / "default" / "a.sh", scriptText("A"));
  EXPECT_EQ(m_service.scanCount(), 0); // nothing before the first list
  m_service.setCustomDirectories({});
  EXPECT_EQ(m_service.scanCount(), 1);
  ASSERT_TRUE(m_changed.wait(10000));
  EXPECT_EQ(titles(), std::vector<std::string>{"A"});

  writeFile(dir() / "custom" / "b.sh", scriptText("B"));
  m_service.setCustomDirectories({dir() / "custom"});
  EXPECT_EQ(m_service.scanCount(), 2);
  ASSERT_TRUE(m_changed.wait(10000));
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B"}));

  // The same folders, written differently.
  m_service.setCustomDirectories({fs::path(dir().string() + "//custom")});
  EXPECT_EQ(m_service.scanCount(), 2);
  m_service.setCustomDirectories({});
  EXPECT_EQ(m_service.scanCount(), 3);
  drainScans();
  EXPECT_EQ(titles(), std::vector<std::string>{"A"});
  EXPECT_EQ(m_changed.count(), 3);
}

TEST_F(ScriptCommandServiceTest, ANewerScanDropsTheResultOfTheRunningOne) {
  writeFile(dir() / "default" / "a.sh", scriptText("A"));
  m_service.rescan();
  writeFile(dir() / "default" / "b.sh", scriptText("B"));
  m_service.rescan();
  drainScans();
  // The first scan finished too, unseen: only the second one's list arrived.
  EXPECT_EQ(m_changed.count(), 1);
  EXPECT_EQ(titles(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(m_service.scanCount(), 2);
}

TEST_F(ScriptCommandServiceTest, ChangesInAWatchedFolderCollapseIntoOneScan) {
  fs::create_directories(dir() / "custom");
  m_service.setCustomDirectories({dir() / "custom", dir() / "missing"});
  ASSERT_TRUE(m_changed.wait(10000));

  // The folder that exists is watched; the missing one is waited for through the folder above.
  EXPECT_EQ(m_service.watchedFolders(), QStringList{QString::fromStdString((dir() / "custom").string())});
  EXPECT_EQ(m_service.waitedForThrough(), QStringList{QString::fromStdString(dir().string())});

  QTimer *debounce = timer("scriptChangeDebounce");
  ASSERT_NE(debounce, nullptr);
  EXPECT_EQ(debounce->intervalAsDuration(), std::chrono::milliseconds(100));
  EXPECT_TRUE(debounce->isSingleShot());
  // Held open while the changes arrive, so that none of them can fire it.
  debounce->setInterval(std::chrono::hours(1));
  for (const char *name : {"a.sh", "b.sh", "c.sh"})
    writeFile(dir() / "custom" / name, scriptText(name));
  ASSERT_TRUE(waitUntil([debounce] { return debounce->isActive(); }));
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(m_service.scanCount(), 1);

  debounce->setInterval(std::chrono::milliseconds(0));
  ASSERT_TRUE(m_changed.wait(10000));
  drainScans();
  EXPECT_EQ(m_service.scanCount(), 2);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a.sh", "b.sh", "c.sh"}));
}

// Scripts saved while the server runs, into the folders a person makes for them after the start:
// the default folder itself, and a subfolder of it. Each is found by the rescan its change starts.
TEST_F(ScriptCommandServiceTest, ScriptsSavedIntoFoldersMadeAfterTheStartAreFound) {
  m_service.setCustomDirectories({});
  ASSERT_TRUE(m_changed.wait(10000));
  EXPECT_TRUE(titles().empty());
  const auto foundAfterChange = [&](const std::vector<std::string> &expected) {
    return waitUntil([&] { return titles() == expected; });
  };

  writeFile(dir() / "default" / "hello.sh", scriptText("Hello"));
  EXPECT_TRUE(foundAfterChange({"Hello"})) << "a script in the default folder made after the start";

  fs::create_directories(dir() / "default" / "tools" / "deep");
  ASSERT_TRUE(waitUntil([&] {
    return m_service.watchedFolders().contains(QString::fromStdString((dir() / "default" / "tools" / "deep").string()));
  }));
  writeFile(dir() / "default" / "tools" / "deep" / "deploy.sh", scriptText("Deploy"));
  EXPECT_TRUE(foundAfterChange({"Deploy", "Hello"})) << "a script saved into a new subfolder";
}

TEST_F(ScriptCommandServiceTest, ThePeriodicRescanCountsFromTheLastScan) {
  QTimer *periodic = timer("scriptRescanTimer");
  ASSERT_NE(periodic, nullptr);
  EXPECT_EQ(periodic->intervalAsDuration(), std::chrono::minutes(15));
  EXPECT_TRUE(periodic->isActive());
  EXPECT_FALSE(periodic->isSingleShot());

  writeFile(dir() / "default" / "a.sh", scriptText("A"));
  periodic->setInterval(std::chrono::milliseconds(1));
  ASSERT_TRUE(m_changed.wait(10000));
  EXPECT_EQ(titles(), std::vector<std::string>{"A"});

  // Any scan starts the period again.
  periodic->setInterval(std::chrono::hours(1));
  periodic->stop();
  m_service.rescan();
  EXPECT_TRUE(periodic->isActive());
  EXPECT_GT(periodic->remainingTimeAsDuration(), std::chrono::minutes(59));
}

TEST(ScriptCommandServiceDefaultsTest, UsesTheDataFolders) {
  testsupport::TempProfile profile;
  fs::create_directories(core::dataDir());
  writeFile(core::dataDir() / "scripts" / "tools" / "deploy.sh", scriptText("Deploy"));
  ScriptCommandService service;
  EXPECT_EQ(testsupport::readFile(core::dataDir() / "script-metadata.json"), R"({"inlineRuns":{}})");
  ASSERT_FALSE(service.defaultDirectories().empty());
  EXPECT_EQ(service.defaultDirectories().front(), core::dataDir() / "scripts");

  QSignalSpy changed(&service, &ScriptCommandService::scriptsChanged);
  service.setCustomDirectories({});
  ASSERT_TRUE(changed.wait(10000));
  ASSERT_EQ(service.scripts().size(), 1u);
  EXPECT_EQ(service.scripts()[0]->id(), QStringLiteral("tools.deploy.sh"));
}

} // namespace
