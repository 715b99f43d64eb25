// Whole-file reads of profile files and the replacing write, against real files: FIFOs, devices,
// folders, links and files at and beyond the size limit.
#include "server/core/file_io.h"

#include "server/core/database.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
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

// A read with another limit than the default names its own limit.
TEST_F(FileIoTest, TheTooLargeTextNamesTheReadersLimit) {
  writeFile(path("small-limit"), std::string(65 * 1024, 'x'));
  const auto refused = core::readRegularFile(path("small-limit"), 64 * 1024);
  ASSERT_FALSE(refused.has_value());
  const struct {
    std::uintmax_t limit;
    const char *text;
  } cases[] = {
      {64 * 1024, "larger than 64 KiB"},
      {std::uintmax_t{50} * 1024 * 1024, "larger than 50 MiB"},
      {1536 * 1024, "larger than 1536 KiB"},
      {1000, "larger than 1000 bytes"},
      {core::kMaxProfileFileSize, "larger than 4 MiB"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(core::fileReadErrorText(refused.error(), c.limit), c.text) << c.limit;
  EXPECT_EQ(core::fileReadErrorText(core::FileReadError::NotRegularFile, 1000), "not a regular file");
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

// What stands in the target's place and is no regular file is the user's, reached directly or
// through a link: refused by name, left as it was, and no temporary file is left behind.
TEST_F(FileIoTest, ReplaceRefusesATargetThatIsNoRegularFile) {
  FifoWatchdog fifo(path("fifo.json"));
  ASSERT_TRUE(fifo.made());
  fs::create_symlink(path("fifo.json"), path("link-to-fifo.json"));
  fs::create_symlink("/dev/zero", path("zero.json"));
  fs::create_directories(path("folder.json") / "inside");
  for (const char *name : {"fifo.json", "link-to-fifo.json", "zero.json", "folder.json"}) {
    SCOPED_TRACE(name);
    const fs::file_type before = fs::symlink_status(path(name)).type();
    const auto replaced = core::replaceFile(path(name), "x");
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error().step, core::WriteFailure::Step::NotRegular);
    EXPECT_EQ(replaced.error().path, path(name));
    EXPECT_EQ(core::describeFailure(replaced.error()), path(name).string() + ": not a regular file");
    EXPECT_EQ(fs::symlink_status(path(name)).type(), before);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path(name).string() + ".tmp")));
  }
  EXPECT_TRUE(fs::is_fifo(path("fifo.json")));
  EXPECT_EQ(fs::read_symlink(path("zero.json")), "/dev/zero");
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";

  // A link to a regular file, or one that leads nowhere yet, is replaced as before.
  writeFile(path("real.json"), "old");
  fs::create_symlink(path("real.json"), path("to-real.json"));
  fs::create_symlink(path("missing.json"), path("dangling.json"));
  EXPECT_TRUE(core::replaceFile(path("to-real.json"), "new").has_value());
  EXPECT_TRUE(core::replaceFile(path("dangling.json"), "new").has_value());
  EXPECT_EQ(readFile(path("to-real.json")), "new");
}

// What a failed write tells the person: the reason in words, never the step, the path or a code,
// from the failure's data whatever a path holds; what the log says of it; and whether a later try
// may land. A store's writer, the system and SQLite refuse in the same form.
TEST(WriteFailure, TheReasonTheLogAndTheRetryComeFromTheData) {
  using Step = core::WriteFailure::Step;
  const auto system = [](Step step, const char *path, int error) { return core::systemFailure(step, path, error); };
  const struct {
    core::WriteFailure failure;
    const char *reason;
    const char *log;
    bool retryable;
  } cases[] = {
      {system(Step::Write, "/home/a: b/.local/snippets/snippets.json.tmp", ENOSPC), "No space left on device",
       "file_open_failure write /home/a: b/.local/snippets/snippets.json.tmp: No space left on device", true},
      {system(Step::Open, "/x/snippets.json.tmp", EROFS), "Read-only file system",
       "file_open_failure open /x/snippets.json.tmp: Read-only file system", true},
      {system(Step::Rename, "/x: y/snippets.json.tmp", ENOTDIR), "Not a directory",
       "file_open_failure rename /x: y/snippets.json.tmp: Not a directory", true},
      {{.step = Step::NotRegular, .path = "/x/snippets.json", .code = {}, .detail = {}}, "Not a regular file",
       "file_open_failure /x/snippets.json: not a regular file", true},
      {system(Step::KeepAside, "/x/snippets.json.invalid", EACCES), "Permission denied",
       "file_open_failure could not keep the unreadable file as /x/snippets.json.invalid: Permission denied", true},
      {core::madeNoText(core::WriterRefusal::TooLarge, "more than 64 MiB"), "File too large (more than 64 MiB)",
       "file_too_large more than 64 MiB", false},
      {core::madeNoText(core::WriterRefusal::Invalid, "Invalid id"), "Invalid id", "invalid_data Invalid id", false},
      {core::madeNoText(core::WriterRefusal::Invalid), "Invalid data", "invalid_data", false},
      // A writer's words are its own: a code word in them is not read back.
      {core::madeNoText("invalid_escape"), "Invalid_escape", "invalid_escape", false},
      {core::madeNoText("the writer's own words: as they are"), "The writer's own words: as they are",
       "the writer's own words: as they are", false},
      {core::madeNoText(""), "Unknown error", "", false},
      // SQLite's codes: its words, and its verdict on a later try.
      {db::failure(SQLITE_FULL, "/x/clipboard.db", Step::Write, "database or disk is full"), "Database or disk is full",
       "file_open_failure write /x/clipboard.db: database or disk is full", true},
      {db::failure(SQLITE_IOERR_WRITE, "/x/clipboard.db", Step::Write, "disk I/O error"), "Disk I/O error",
       "file_open_failure write /x/clipboard.db: disk I/O error", true},
      {db::failure(SQLITE_CONSTRAINT_PRIMARYKEY, "/x/clipboard.db", Step::Write,
                   "UNIQUE constraint failed: selection.id"),
       "Constraint failed",
       "file_open_failure write /x/clipboard.db: constraint failed (UNIQUE constraint failed: selection.id)", false},
      {db::failure(SQLITE_NOTADB, "/x/orvanta.db", Step::OpenStore, "file is not a database"), "File is not a database",
       "file_open_failure /x/orvanta.db: file is not a database", false},
      {system(Step::OpenStore, "/x/conversations/conversations.db", ENOTDIR), "Not a directory",
       "file_open_failure /x/conversations/conversations.db: Not a directory", true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(core::failureReason(c.failure), c.reason) << core::describeFailure(c.failure);
    EXPECT_EQ(core::failureLogText(c.failure), c.log);
    EXPECT_EQ(core::retryable(c.failure), c.retryable) << core::describeFailure(c.failure);
  }
}

TEST_F(FileIoTest, FailedReplaceLeavesTheTargetAndNoTemporaryFile) {

  // The temporary file cannot be opened: a folder with content holds its name and is kept.
  writeFile(path("settings.json"), "old");
  fs::create_directories(path("settings.json.tmp") / "keep");
  const auto opened = core::replaceFile(path("settings.json"), "new");
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().step, core::WriteFailure::Step::Open);
  EXPECT_EQ(opened.error().path, path("settings.json.tmp"));
  EXPECT_EQ(opened.error().code, std::errc::is_a_directory);
  EXPECT_EQ(core::failureReason(opened.error()), "Is a directory");
  EXPECT_EQ(core::describeFailure(opened.error()), "open " + path("settings.json.tmp").string() + ": Is a directory");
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

// What may be opened read-write in place: absent, or a regular file of the user's that its owner
// may read and write, reached directly or through links; anything else is refused by name.
TEST_F(FileIoTest, ResolveOwnedFileAcceptsOnlyTheUsersOwnRegularFiles) {
  writeFile(path("own.db"), "x");
  fs::create_directory(path("sub"));
  fs::create_symlink(path("own.db"), path("sub") / "link.db");
  fs::create_symlink(path("sub") / "link.db", path("chain.db"));
  fs::create_directory(path("folder.db"));
  fs::create_symlink("/dev/zero", path("zero.db"));
  fs::create_symlink(path("missing.db"), path("dangling.db"));
  writeFile(path("read-only.db"), "x");
  fs::permissions(path("read-only.db"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  FifoWatchdog fifo(path("fifo.db"));
  ASSERT_TRUE(fifo.made());
  fs::create_symlink(path("folder.db"), path("link-to-folder.db"));
  fs::create_symlink(path("fifo.db"), path("link-to-fifo.db"));
  fs::create_symlink("loop-b", path("loop-a"));
  fs::create_symlink("loop-a", path("loop-b"));
  const std::string loop = std::make_error_code(std::errc::too_many_symbolic_link_levels).message();

  struct Case {
    const char *name;
    fs::path opened; // empty when refused
    std::string error;
  } cases[] = {
      {"missing.db", path("missing.db"), ""},
      {"own.db", path("own.db"), ""},
      {"chain.db", fs::canonical(path("own.db")), ""},
      {"folder.db", {}, "not a regular file"},
      {"zero.db", {}, "not a regular file"},
      {"fifo.db", {}, "not a regular file"},
      {"dangling.db", {}, "a link to a missing file"},
      {"read-only.db", {}, "cannot be both read and written"},
      {"link-to-folder.db", {}, "not a regular file"},
      {"link-to-fifo.db", {}, "not a regular file"},
      {"loop-a", {}, loop},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto resolved = core::resolveOwnedFile(path(c.name));
    if (c.opened.empty()) {
      ASSERT_FALSE(resolved.has_value()) << *resolved;
      EXPECT_EQ(resolved.error(), path(c.name).string() + ": " + c.error);
    } else {
      ASSERT_TRUE(resolved.has_value()) << resolved.error();
      EXPECT_EQ(*resolved, c.opened);
    }
  }
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";
  EXPECT_FALSE(fs::exists(path("missing.db")));
}

TEST_F(FileIoTest, ResolveOwnedFileRefusesAnotherUsersFile) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a file to another user needs root";
  writeFile(path("theirs.db"), "x");
  ASSERT_EQ(::chown(path("theirs.db").c_str(), 65534, 65534), 0);
  fs::create_symlink(path("theirs.db"), path("link.db"));
  for (const char *name : {"theirs.db", "link.db"}) {
    const auto resolved = core::resolveOwnedFile(path(name));
    ASSERT_FALSE(resolved.has_value()) << name;
    EXPECT_EQ(resolved.error(), path(name).string() + ": owned by another user");
  }
}

} // namespace
