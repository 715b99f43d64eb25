// The recent files from the shortcuts of the shell's Recent folder, laid out in a temporary
// folder of the simulated desktop.
#include "server/platform/windows/win_recent_files_provider.h"

#include "win32/simulated_desktop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using win32sim::SimulatedDesktop;

class RecentFiles : public ::testing::Test {
protected:
  void SetUp() override {
    SimulatedDesktop::instance().reset();
    recent = fs::path(m_dir.path().toStdString()) / "Recent";
    files = fs::path(m_dir.path().toStdString()) / "files";
    fs::create_directories(recent);
    fs::create_directories(files);
    SimulatedDesktop::instance().setKnownFolder(win32sim::KnownFolder::Recent, recent.string());
  }
  void TearDown() override { SimulatedDesktop::instance().reset(); }

  static void touch(const fs::path &path) { std::ofstream(path) << "x"; }

  fs::path file(const std::string &name) {
    touch(files / name);
    return files / name;
  }
  fs::path folder(const std::string &name) {
    fs::create_directories(files / name);
    return files / name;
  }

  // A shortcut named `name` to `target`, written `age` minutes ago.
  void shortcut(const std::string &name, const fs::path &target, int age) {
    const fs::path link = recent / name;
    touch(link);
    fs::last_write_time(link, fs::file_time_type::clock::now() - std::chrono::minutes(age));
    SimulatedDesktop::instance().setShellLink(link.string(), win32sim::ShellLinkData{.path = target.string()});
  }

  std::vector<fs::path> list(std::int32_t limit, std::optional<FileCategory> category = std::nullopt) {
    return WinRecentFilesProvider::list(RecentFilesParams{limit, category});
  }

  fs::path recent;
  fs::path files;

private:
  QTemporaryDir m_dir;
};

TEST_F(RecentFiles, NewestFirstWithoutDeletedTargetsOrOtherFiles) {
  const fs::path a = file("a.txt");
  const fs::path b = file("b.txt");
  const fs::path c = file("c.txt");
  shortcut("a.txt.lnk", a, 1);
  shortcut("gone.txt.lnk", files / "gone.txt", 2);
  shortcut("b.txt.lnk", b, 3);
  shortcut("c.txt.lnk", c, 4);
  shortcut("note.LNK", file("note.txt"), 0); // not ".lnk"
  touch(recent / "plain.txt");
  EXPECT_EQ(list(10), (std::vector<fs::path>{a, b, c}));
  // The deleted target's place goes to the next one.
  EXPECT_EQ(list(2), (std::vector<fs::path>{a, b}));
}

TEST_F(RecentFiles, ZeroLimitReadsNothing) {
  shortcut("a.txt.lnk", file("a.txt"), 1);
  EXPECT_TRUE(list(0).empty());
  // Not even a missing folder is looked at.
  SimulatedDesktop::instance().setKnownFolder(win32sim::KnownFolder::Recent, std::nullopt);
  EXPECT_TRUE(list(0).empty());
  EXPECT_TRUE(list(5).empty());
}

TEST_F(RecentFiles, OneTargetWhateverItsCaseSpelledAsTheNewerShortcut) {
  fs::create_directories(files / "Docs");
  fs::create_directories(files / "docs");
  const fs::path older = files / "Docs" / "a.txt";
  const fs::path newer = files / "docs" / "A.TXT";
  touch(older);
  touch(newer);
  shortcut("older.lnk", older, 5);
  shortcut("newer.lnk", newer, 1);
  EXPECT_EQ(list(10), std::vector<fs::path>{newer});
}

TEST_F(RecentFiles, ACategoryKeepsItsTargetsUpToTheLimit) {
  const fs::path one = folder("one");
  const fs::path two = folder("two");
  shortcut("x.lnk", file("x.txt"), 1);
  shortcut("one.lnk", one, 2);
  shortcut("y.lnk", file("y.png"), 3);
  shortcut("two.lnk", two, 4);
  shortcut("three.lnk", folder("three"), 5);
  EXPECT_EQ(list(2, FileCategory::Directory), (std::vector<fs::path>{one, two}));
  EXPECT_EQ(list(5, FileCategory::Image), std::vector<fs::path>{files / "y.png"});
}

TEST_F(RecentFiles, ListsOnThePoolAndRecordsUsedFiles) {
  const fs::path a = file("a.txt");
  shortcut("a.lnk", a, 1);
  WinRecentFilesProvider provider;
  EXPECT_TRUE(provider.isAvailable());
  auto future = provider.listAsync(RecentFilesParams{5, std::nullopt});
  future.waitForFinished();
  ASSERT_EQ(future.resultCount(), 1);
  EXPECT_EQ(future.result(), std::vector<fs::path>{a});

  provider.addRecentFile(a);
  EXPECT_EQ(SimulatedDesktop::instance().recentDocuments(), std::vector<std::string>{a.string()});
}

// A file recorded as used is the newest of the next listing, as the shell writes its shortcut
// anew; a folder is recorded the same way.
TEST_F(RecentFiles, ARecordedFileLeadsTheNextListing) {
  const fs::path a = file("a.txt");
  const fs::path b = file("b.txt");
  shortcut("a.txt.lnk", a, 10);
  shortcut("b.txt.lnk", b, 20);
  WinRecentFilesProvider provider;
  provider.addRecentFile(b);
  EXPECT_EQ(list(10), (std::vector<fs::path>{b, a}));
  // Written in the same moment as b's, so only its place before a is certain.
  provider.addRecentFile(folder("photos"));
  EXPECT_EQ(list(10).size(), 3u);
  EXPECT_EQ(list(10).back(), a);
  EXPECT_EQ(list(10, FileCategory::Directory), std::vector<fs::path>{files / "photos"});
  // Without a Recent folder the use is only remembered.
  SimulatedDesktop::instance().setKnownFolder(win32sim::KnownFolder::Recent, std::nullopt);
  provider.addRecentFile(file("c.txt"));
  EXPECT_EQ(SimulatedDesktop::instance().recentDocuments().size(), 3u);
  SimulatedDesktop::instance().setKnownFolder(win32sim::KnownFolder::Recent, recent.string());
  EXPECT_EQ(list(10).size(), 3u);
}

// A Recent folder of thousands of shortcuts to nothing: only the kMaxReadLinks newest are read,
// so a target older than all of them is not found; one among them is.
TEST_F(RecentFiles, OnlyTheNewestShortcutsAreRead) {
  const std::size_t stale = WinRecentFilesProvider::kMaxReadLinks + 100;
  for (std::size_t i = 0; i < stale; ++i)
    shortcut("gone" + std::to_string(i) + ".lnk", files / ("gone" + std::to_string(i)), int(i) + 10);
  const fs::path old = file("old.txt");
  shortcut("old.lnk", old, int(stale) + 20);
  EXPECT_TRUE(list(10).empty());
  const fs::path recentOne = file("recent.txt");
  shortcut("recent.lnk", recentOne, 1);
  EXPECT_EQ(list(10), std::vector<fs::path>{recentOne});
}

// A walk stops at the step where it is told to: in the folder's walk and among the reads.
TEST_F(RecentFiles, AWalkStopsWhenToldTo) {
  std::vector<fs::path> targets;
  for (int i = 0; i < 40; ++i) {
    targets.push_back(file("f" + std::to_string(i) + ".txt"));
    shortcut("f" + std::to_string(i) + ".lnk", targets.back(), i + 1);
  }
  for (const int steps : {0, 10, 45}) {
    SCOPED_TRACE(steps);
    int asked = 0;
    const std::vector<fs::path> found =
        WinRecentFilesProvider::list(RecentFilesParams{100, std::nullopt}, [&] { return ++asked > steps; });
    EXPECT_EQ(asked, steps + 1) << "asked once more, then stopped";
    // 40 steps walk the folder; the reads come after, newest first.
    const std::size_t read = steps > 40 ? std::size_t(steps - 40) : 0;
    EXPECT_EQ(found, std::vector<fs::path>(targets.begin(), targets.begin() + std::ptrdiff_t(read)));
  }
}

// Listings asked for in a row, as the file search view and the AI's file tool ask while the
// other waits, never cancel each other: each gets its whole list, by its own category, from the
// walk they share.
TEST_F(RecentFiles, ListingsAskedForTogetherEachGetTheirWholeList) {
  for (int i = 0; i < 300; ++i)
    shortcut("gone" + std::to_string(i) + ".lnk", files / ("gone" + std::to_string(i)), i + 10);
  const fs::path a = file("a.txt");
  const fs::path photos = folder("photos");
  shortcut("a.lnk", a, 1);
  shortcut("photos.lnk", photos, 2);
  WinRecentFilesProvider provider;
  std::vector<QFuture<std::vector<fs::path>>> futures;
  for (int i = 0; i < 20; ++i)
    futures.push_back(provider.listAsync(
        RecentFilesParams{5, i % 2 ? std::optional(FileCategory::Directory) : std::nullopt}));
  for (std::size_t i = 0; i < futures.size(); ++i) {
    futures[i].waitForFinished();
    EXPECT_FALSE(futures[i].isCanceled()) << i;
    ASSERT_EQ(futures[i].resultCount(), 1) << i;
    EXPECT_EQ(futures[i].result(), i % 2 ? std::vector<fs::path>{photos} : (std::vector<fs::path>{a, photos})) << i;
  }
  // One cancelled by its caller ends without a list, unless its walk was done before the cancel
  // came (a caller held up on a busy machine): then it holds the whole list, never a part.
  QFuture<std::vector<fs::path>> dropped = provider.listAsync(RecentFilesParams{5, std::nullopt});
  dropped.cancel();
  dropped.waitForFinished();
  if (dropped.resultCount() != 0) {
    EXPECT_EQ(dropped.result(), (std::vector<fs::path>{a, photos}));
  }
  // A use recorded while a walk may still run heads the next listing: that one walks afresh.
  const QFuture<std::vector<fs::path>> running = provider.listAsync(RecentFilesParams{5, std::nullopt});
  const fs::path b = file("b.txt");
  provider.addRecentFile(b);
  QFuture<std::vector<fs::path>> next = provider.listAsync(RecentFilesParams{5, std::nullopt});
  next.waitForFinished();
  ASSERT_EQ(next.resultCount(), 1);
  EXPECT_EQ(next.result(), (std::vector<fs::path>{b, a, photos}));
}

} // namespace
