#include "server/search/program_database.h"

#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Runs the event loop until the scan of `db` is delivered or ten seconds pass.
bool waitForScan(core::ProgramDb &db) {
  QEventLoop loop;
  bool delivered = false;
  QObject::connect(&db, &core::ProgramDb::backgroundScanFinished, &loop, [&] {
    delivered = true;
    loop.quit();
  });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  return delivered;
}

// Two PATH folders of fake programs in a private profile; PATH is restored afterwards.
class ProgramDbTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_savedPath = qgetenv("PATH");
    root = fs::path(profile.root().toStdString());
    bin1 = root / "bin1";
    bin2 = root / "bin2";
    fs::create_directories(bin1 / "subdir");
    fs::create_directories(bin2);
    for (const fs::path &file : {bin1 / "alpha-tool", bin1 / "beta", bin2 / "gamma", bin2 / "alpha-other"}) {
      std::ofstream(file) << "#!/bin/sh\n";
      fs::permissions(file, fs::perms::owner_all);
    }
    fs::create_symlink(bin1 / "beta", bin2 / "beta-link");
    fs::create_directory_symlink(bin1 / "subdir", bin2 / "dir-link");
  }
  void TearDown() override { qputenv("PATH", m_savedPath); }

  static void setPath(std::initializer_list<fs::path> dirs) {
    std::string value;
    for (const fs::path &dir : dirs)
      value += (value.empty() ? "" : ":") + dir.string();
    qputenv("PATH", QByteArray::fromStdString(value));
  }

  static std::set<fs::path> entries(const fs::path &dir) {
    std::set<fs::path> result;
    for (const auto &entry : fs::directory_iterator(dir))
      result.insert(entry.path());
    return result;
  }

  testsupport::TempProfile profile;
  fs::path root, bin1, bin2;

private:
  QByteArray m_savedPath;
};

TEST_F(ProgramDbTest, ScanListsEveryEntryOfEachFolderOnceInPathOrder) {
  // bin1 twice, a missing folder and an empty element: each folder once, the others quietly skipped.
  qputenv("PATH", QByteArray::fromStdString(bin1.string() + ":" + (root / "missing").string() + "::" + bin2.string() +
                                            ":" + bin1.string()));
  testsupport::LogCapture log;
  const std::vector<fs::path> programs = core::scanPrograms();
  EXPECT_TRUE(log.lines.empty());
  ASSERT_EQ(programs.size(), 7u); // folders and links are entries too
  EXPECT_EQ(std::set<fs::path>(programs.begin(), programs.begin() + 3), entries(bin1));
  EXPECT_EQ(std::set<fs::path>(programs.begin() + 3, programs.end()), entries(bin2));
}

TEST_F(ProgramDbTest, SearchRanksTheLastScan) {
  setPath({bin1, bin2});
  core::ProgramDb db;
  EXPECT_TRUE(db.search("").empty()); // nothing before the first scan
  EXPECT_TRUE(db.search("gamma").empty());

  db.backgroundScan();
  ASSERT_TRUE(waitForScan(db));
  EXPECT_EQ(db.programs(), core::scanPrograms());

  const auto all = db.search("");
  ASSERT_EQ(all.size(), db.programs().size());
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i], (core::ScoredProgram{db.programs()[i], 0}));

  // The whole path is the field; both "alpha" programs start after a "/" and score alike, so they
  // come in scan order.
  const auto alpha = db.search("alpha");
  ASSERT_GE(alpha.size(), 2u);
  EXPECT_EQ(alpha[0].path, bin1 / "alpha-tool");
  EXPECT_EQ(alpha[1].path, bin2 / "alpha-other");
  EXPECT_EQ(alpha[0].score, alpha[1].score);
  EXPECT_GE(alpha[0].score, 90);
  for (std::size_t i = 2; i < alpha.size(); ++i)
    EXPECT_LT(alpha[i].score, alpha[1].score);

  const auto gamma = db.search("bin2 gamma");
  ASSERT_FALSE(gamma.empty());
  EXPECT_EQ(gamma[0].path, bin2 / "gamma");
  EXPECT_TRUE(db.search("   ").empty());
  EXPECT_TRUE(db.search("zzzzqq").empty());
}

TEST_F(ProgramDbTest, OnlyTheLatestScanIsTaken) {
  core::ProgramDb db;
  int finished = 0;
  QObject::connect(&db, &core::ProgramDb::backgroundScanFinished, [&] { ++finished; });
  setPath({bin1});
  db.backgroundScan();
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)); // done, not yet delivered
  setPath({bin2});
  db.backgroundScan();
  ASSERT_TRUE(waitForScan(db));
  QCoreApplication::processEvents();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(std::set<fs::path>(db.programs().begin(), db.programs().end()), entries(bin2));
}

TEST_F(ProgramDbTest, FindProgram) {
  setPath({bin1, bin2});
  EXPECT_EQ(core::findProgram((bin2 / "gamma").string()), bin2 / "gamma"); // a full path, unchanged
  EXPECT_EQ(core::findProgram("gamma"), bin2 / "gamma");
  EXPECT_EQ(core::findProgram("beta"), bin1 / "beta");
  EXPECT_EQ(core::findProgram("beta-link"), bin2 / "beta-link"); // links are followed
  EXPECT_EQ(core::findProgram("subdir"), std::nullopt);          // folders never run
  EXPECT_EQ(core::findProgram("dir-link"), std::nullopt);
  EXPECT_EQ(core::findProgram("gamma.exe"), std::nullopt); // no extension is guessed either way
  EXPECT_EQ(core::findProgram("missing"), std::nullopt);
  EXPECT_EQ(core::findProgram(""), std::nullopt);

  const fs::path saved = fs::current_path();
  fs::current_path(root);
  EXPECT_EQ(core::findProgram("bin1/beta"), fs::path("bin1/beta")); // relative to the current folder
  fs::current_path(saved);
}

} // namespace
