// Whole-file reads of profile files and the replacing write, against real files: FIFOs, devices,
// folders, links and files at and beyond the size limit.
#include "server/core/file_io.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::FifoWatchdog;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

class FileIoTest : public testing::Test {
protected:
  fs::path path(const char *name) const { return fs::path(m_dir.path().toStdString()) / name; }
  QTemporaryDir m_dir;
};

TEST_F(FileIoTest, ReadsRegularFilesAndLinksToThem) {
  writeFile(path("a.json"), "{\"x\": 1}\n");
  writeFile(path("empty"), "");
  fs::create_symlink(path("a.json"), path("link.json"));

  EXPECT_EQ(core::readRegularFile(path("a.json")), "{\"x\": 1}\n");
  EXPECT_EQ(core::readRegularFile(path("link.json")), "{\"x\": 1}\n");
  EXPECT_EQ(core::readRegularFile(path("empty")), "");
}

TEST_F(FileIoTest, RefusesWhatIsNoRegularFile) {
  fs::create_directory(path("folder"));
  fs::create_symlink("/dev/zero", path("zero.toml"));
  fs::create_symlink(path("missing"), path("dangling"));
  FifoWatchdog fifo(path("fifo.json"));
  ASSERT_TRUE(fifo.made());

  struct Case {
    const char *name;
    core::FileReadError error;
  } cases[] = {
      {"missing", core::FileReadError::OpenFailed},
      {"dangling", core::FileReadError::OpenFailed},
      {"folder", core::FileReadError::NotRegularFile},
      {"zero.toml", core::FileReadError::NotRegularFile},
      {"fifo.json", core::FileReadError::NotRegularFile},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = core::readRegularFile(path(c.name));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";
  EXPECT_EQ(core::fileReadErrorText(core::FileReadError::NotRegularFile), "not a regular file");
}

TEST_F(FileIoTest, ReadsUpToTheLimitAndNoFurther) {
  // Sparse files: their size costs no disk.
  writeFile(path("at-limit"), "");
  fs::resize_file(path("at-limit"), core::kMaxProfileFileSize);
  writeFile(path("beyond"), "");
  fs::resize_file(path("beyond"), core::kMaxProfileFileSize + 1);

  const auto atLimit = core::readRegularFile(path("at-limit"));
  ASSERT_TRUE(atLimit.has_value());
  EXPECT_EQ(atLimit->size(), core::kMaxProfileFileSize);

  const auto beyond = core::readRegularFile(path("beyond"));
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(beyond.error(), core::FileReadError::TooLarge);
  EXPECT_EQ(core::fileReadErrorText(core::FileReadError::TooLarge), "larger than 4 MiB");
}

// A file whose size the file system does not report is still held to the limit.
TEST_F(FileIoTest, FilesWithoutAReportedSizeAreReadToTheirEnd) {
  const auto status = core::readRegularFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Name:"), std::string::npos);
}

TEST_F(FileIoTest, ReplaceFileLeavesOnlyTheNewContent) {
  writeFile(path("settings.json"), "old");
  ASSERT_TRUE(core::replaceFile(path("settings.json"), "new text"));
  EXPECT_EQ(readFile(path("settings.json")), "new text");
  EXPECT_FALSE(fs::exists(path("settings.json.tmp")));

  ASSERT_TRUE(core::replaceFile(path("fresh.json"), ""));
  EXPECT_TRUE(fs::is_regular_file(path("fresh.json")));
  EXPECT_EQ(readFile(path("fresh.json")), "");
}

TEST_F(FileIoTest, FailedReplaceLeavesTheTargetAndNoTemporaryFile) {
  // The rename fails: a non-empty folder is in the target's place.
  fs::create_directories(path("occupied") / "inside");
  const auto renamed = core::replaceFile(path("occupied"), "x");
  ASSERT_FALSE(renamed.has_value());
  EXPECT_TRUE(renamed.error().starts_with("rename ")) << renamed.error();
  EXPECT_TRUE(fs::is_directory(path("occupied") / "inside"));
  EXPECT_FALSE(fs::exists(path("occupied.tmp")));

  // The temporary file cannot be opened: a folder with content holds its name and is kept.
  writeFile(path("settings.json"), "old");
  fs::create_directories(path("settings.json.tmp") / "keep");
  const auto opened = core::replaceFile(path("settings.json"), "new");
  ASSERT_FALSE(opened.has_value());
  EXPECT_TRUE(opened.error().starts_with("open ")) << opened.error();
  EXPECT_EQ(readFile(path("settings.json")), "old");
  EXPECT_TRUE(fs::is_directory(path("settings.json.tmp") / "keep"));

  // A FIFO under the temporary name is not waited on.
  FifoWatchdog fifo(path("theme.json.tmp"));
  ASSERT_TRUE(fifo.made());
  EXPECT_FALSE(core::replaceFile(path("theme.json"), "x").has_value());
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";
  EXPECT_FALSE(fs::exists(path("theme.json")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(path("theme.json.tmp"))));
}

// Only nothing at all, or the user's own regular file, may be created or replaced: never what a
// link leads to when that is a device, a FIFO, a folder or nothing.
TEST_F(FileIoTest, OnlyAbsentPathsAndOwnRegularFilesAreSafeToReplace) {
  writeFile(path("own.json"), "{}");
  fs::create_symlink(path("own.json"), path("link-to-own.json"));
  fs::create_directory(path("folder"));
  fs::create_symlink(path("folder"), path("link-to-folder"));
  fs::create_symlink("/dev/null", path("null.json"));
  fs::create_symlink(path("nowhere") / "settings.json", path("dangling.json"));
  fs::create_symlink("loop-b", path("loop-a"));
  fs::create_symlink("loop-a", path("loop-b"));
  FifoWatchdog fifo(path("fifo.json"));
  ASSERT_TRUE(fifo.made());
  fs::create_symlink(path("fifo.json"), path("link-to-fifo.json"));

  struct Case {
    const char *name;
    std::string refusal; // empty: safe
  } cases[] = {
      {"absent.json", ""},
      {"own.json", ""},
      {"link-to-own.json", ""},
      {"folder", "not a regular file"},
      {"link-to-folder", "not a regular file"},
      {"null.json", "not a regular file"},
      {"fifo.json", "not a regular file"},
      {"link-to-fifo.json", "not a regular file"},
      {"dangling.json", "a link to nothing"},
      {"loop-a", std::make_error_code(std::errc::too_many_symbolic_link_levels).message()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto safe = core::isSafeRegularFileOrAbsent(path(c.name));
    if (c.refusal.empty())
      EXPECT_TRUE(safe.has_value()) << safe.error();
    else
      EXPECT_EQ(safe.has_value() ? std::string("safe") : safe.error(), c.refusal);
  }
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";
}

TEST_F(FileIoTest, AnotherUsersFileIsNotSafeToReplace) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a file away needs root";
  writeFile(path("theirs.json"), "{}");
  ASSERT_EQ(::chown(path("theirs.json").c_str(), 65534, 65534), 0);
  fs::create_symlink(path("theirs.json"), path("link.json"));
  for (const char *name : {"theirs.json", "link.json"}) {
    SCOPED_TRACE(name);
    const auto safe = core::isSafeRegularFileOrAbsent(path(name));
    EXPECT_EQ(safe.has_value() ? std::string("safe") : safe.error(), "owned by another user");
  }
}

} // namespace

TEST_F(FileIoTest, SetFileAsideNeverOverwritesAnOlderCopy) {
  writeFile(path("metadata.json"), "first");
  const auto first = core::setFileAside(path("metadata.json"));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, path("metadata.json.bad"));
  EXPECT_FALSE(fs::exists(path("metadata.json")));

  // A dangling link holds a name as well as a file does.
  fs::create_symlink(path("nowhere"), path("metadata.json.bad-2"));
  writeFile(path("metadata.json"), "second");
  const auto second = core::setFileAside(path("metadata.json"));
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(*second, path("metadata.json.bad-3"));
  EXPECT_EQ(readFile(path("metadata.json.bad")), "first");
  EXPECT_EQ(readFile(path("metadata.json.bad-3")), "second");

  const auto missing = core::setFileAside(path("missing.json"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_FALSE(fs::exists(path("missing.json.bad")));
}
