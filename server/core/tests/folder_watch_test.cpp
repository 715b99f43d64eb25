// The folder watch as the extension and script folders need it: a root made after the watch
// began, a folder copied in whose files land after it, and the stand-in folder above a missing
// root, whose own traffic must not count. Every wait is for a condition.
#include "server/core/folder_watch.h"

#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

void touch(const QString &path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write("x");
}

class FolderWatchTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QString path(const QString &relative) const { return dir.path() + "/" + relative; }
  fs::path fsPath(const QString &relative) const { return fs::path(path(relative).toStdString()); }

  // Waits for one more change than `seen`, and takes it.
  bool nextChange() {
    const int expected = seen + 1;
    const bool arrived = testsupport::waitUntil([&] { return changes >= expected; });
    seen = changes;
    return arrived;
  }

  void watch(const QString &root, int depth) {
    QObject::connect(&folders, &core::FolderWatch::changed, [this] { ++changes; });
    folders.setRoots({fsPath(root)}, depth);
  }

  QTemporaryDir dir;
  core::FolderWatch folders;
  int changes = 0;
  int seen = 0;
};

// The fresh profile: "data" exists, "data/extensions" does not yet; a bundle copied in later
// arrives as its folder first and its manifest after.
TEST_F(FolderWatchTest, ARootMadeLaterIsFollowedIntoTheFoldersCopiedIntoIt) {
  ASSERT_TRUE(QDir().mkpath(path("data")));
  watch("data/extensions", 1);
  EXPECT_TRUE(folders.folders().isEmpty());
  EXPECT_EQ(folders.standIns(), QStringList{path("data")});

  ASSERT_TRUE(QDir().mkpath(path("data/extensions")));
  ASSERT_TRUE(nextChange()) << "the root's appearance counts";
  EXPECT_EQ(folders.folders(), QStringList{path("data/extensions")});
  EXPECT_TRUE(folders.standIns().isEmpty());

  ASSERT_TRUE(QDir().mkpath(path("data/extensions/weather")));
  ASSERT_TRUE(nextChange()) << "a bundle's folder";
  EXPECT_TRUE(folders.folders().contains(path("data/extensions/weather")));

  touch(path("data/extensions/weather/package.json"));
  EXPECT_TRUE(nextChange()) << "the manifest that lands after its folder";
}

TEST_F(FolderWatchTest, OtherFilesBesideAMissingRootDoNotCount) {
  ASSERT_TRUE(QDir().mkpath(path("data")));
  watch("data/scripts", 2);
  // A database journal beside the missing root comes and goes; then the root is made. Events
  // arrive in order, so only the second may count.
  touch(path("data/orvanta.db-journal"));
  ASSERT_TRUE(QFile::remove(path("data/orvanta.db-journal")));
  ASSERT_TRUE(QDir().mkpath(path("data/scripts")));
  ASSERT_TRUE(nextChange());
  testsupport::settle();
  EXPECT_EQ(changes, 1);
}

TEST_F(FolderWatchTest, DepthAndHiddenFoldersBoundWhatIsWatched) {
  ASSERT_TRUE(QDir().mkpath(path("scripts/a/b/c")));
  ASSERT_TRUE(QDir().mkpath(path("scripts/.git/objects")));
  watch("scripts", 2);
  QStringList watched = folders.folders();
  watched.sort();
  EXPECT_EQ(watched, (QStringList{path("scripts"), path("scripts/a"), path("scripts/a/b")}));

  touch(path("scripts/a/b/deploy.sh"));
  EXPECT_TRUE(nextChange()) << "the deepest level watched";
}

// A folder deleted and made again under the same path is watched again.
TEST_F(FolderWatchTest, ASubfolderRemovedAndMadeAgainIsWatchedAgain) {
  ASSERT_TRUE(QDir().mkpath(path("ext/weather")));
  watch("ext", 1);
  ASSERT_TRUE(QDir(path("ext/weather")).removeRecursively());
  ASSERT_TRUE(nextChange());
  EXPECT_EQ(folders.folders(), QStringList{path("ext")});
  ASSERT_TRUE(QDir().mkpath(path("ext/weather")));
  ASSERT_TRUE(testsupport::waitUntil([&] { return folders.folders().contains(path("ext/weather")); }));
  seen = changes;
  touch(path("ext/weather/package.json"));
  EXPECT_TRUE(nextChange());
}

} // namespace
