// The walk over the script folders, on real trees in a temporary folder: ids, the order of roots,
// what is passed over, depth, binary files, FIFOs and link loops.
#include "server/scripts/script_scan.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

using testsupport::writeFile;

// Gives a script whose header parses, with the title as its only variable part. It ends in
// "echo\n", so the last two characters lie in the body, which a later test relies on.
std::string header(const std::string &title) {
  return "#!/bin/bash\n# @raycast.schemaVersion 1\n# @raycast.title " + title + "\necho\n";
}

// GoogleTest builds a new fixture object for each test, so each test starts with its own empty
// temporary folder, which QTemporaryDir removes afterwards.
class ScriptScanTest : public testing::Test {
protected:
  // Only puts the path together and creates nothing, so a test can name a root that does not
  // exist.
  fs::path root(const char *name = "scripts") const { return fs::path(m_dir.path().toStdString()) / name; }
  void script(const fs::path &path, const std::string &title) { writeFile(path, header(title)); }

  // id -> title, sorted by id.
  static std::vector<std::pair<std::string, std::string>> found(const std::vector<ScriptCommandFilePtr> &scripts) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto &file : scripts)
      result.emplace_back(file->id().toStdString(), file->metadata().title);
    // Sorted here so that the tests do not depend on the order in which the walk meets the files.
    std::ranges::sort(result);
    return result;
  }
  // Drops only the titles. An id returned twice stays in the list twice, so a duplicate fails the
  // comparison.
  static std::vector<std::string> ids(const std::vector<ScriptCommandFilePtr> &scripts) {
    std::vector<std::string> result;
    for (const auto &[id, title] : found(scripts))
      result.push_back(id);
    return result;
  }

  QTemporaryDir m_dir;
};

TEST_F(ScriptScanTest, IdsJoinTheRelativePathWithDots) {
  script(root() / "tools" / "deploy.sh", "Deploy");
  script(root() / "top.py", "Top");
  const auto scripts = scanScriptDirectories({root()});
  // The separator becomes a dot and the extension stays: tools/deploy.sh turns into
  // tools.deploy.sh.
  EXPECT_EQ(found(scripts), (std::vector<std::pair<std::string, std::string>>{{"tools.deploy.sh", "Deploy"},
                                                                              {"top.py", "Top"}}));
  // The scan order is left open, so each path may be either of the two.
  for (const auto &file : scripts)
    EXPECT_TRUE(file->path() == root() / "tools" / "deploy.sh" || file->path() == root() / "top.py");
}

TEST_F(ScriptScanTest, TheSamePathInTwoRootsGivesTheLaterRootsScript) {
  script(root("custom") / "tools" / "deploy.sh", "Custom");
  script(root("default") / "tools" / "deploy.sh", "Default");
  script(root("custom") / "only-custom.sh", "Only");
  // Both roots hold tools/deploy.sh, and "Default" wins because its root comes second. The script
  // found only in the first root is kept.
  const auto scripts = scanScriptDirectories({root("custom"), root("default")});
  EXPECT_EQ(found(scripts), (std::vector<std::pair<std::string, std::string>>{{"only-custom.sh", "Only"},
                                                                              {"tools.deploy.sh", "Default"}}));
  // The same folder twice is walked twice; its scripts count once.
  EXPECT_EQ(ids(scanScriptDirectories({root("custom"), root("custom")})),
            (std::vector<std::string>{"only-custom.sh", "tools.deploy.sh"}));
}

TEST_F(ScriptScanTest, PassesOverHiddenTemplatesAndDocuments) {
  // Hidden names and ".template" count for folders as well as files, as .git/x.sh and
  // a.template/x.sh show. README.MD is kept although README.md is not: the extension is compared
  // by case.
  for (const char *name : {".hidden.sh", "notes.template.sh", "README.md", "logo.svg", "list.txt", ".git/x.sh",
                           "a.template/x.sh", "kept.sh", "README.MD"})
    script(root() / name, name);
  EXPECT_EQ(ids(scanScriptDirectories({root()})), (std::vector<std::string>{"README.MD", "kept.sh"}));
}

TEST_F(ScriptScanTest, SearchesFourLevelsDeep) {
  // four.sh lies below four folders and is found; five.sh lies one folder deeper and is not.
  script(root() / "1/2/3/4/four.sh", "Four");
  script(root() / "1/2/3/4/5/five.sh", "Five");
  EXPECT_EQ(ids(scanScriptDirectories({root()})), std::vector<std::string>{"1.2.3.4.four.sh"});
}

TEST_F(ScriptScanTest, ZeroBytesMakeABinaryOnlyNearTheStart) {
  std::string early = header("Early");
  // Size minus 2 is the "o" of "echo", so the header itself stays intact and the zero byte alone
  // decides.
  early[early.size() - 2] = '\0'; // in the body, within the first 8192 bytes
  writeFile(root() / "early.sh", early);
  // The padding is as long as the whole probe and comes after the header, so the zero byte
  // appended next lies beyond the bytes probed.
  std::string late = header("Late") + std::string(kScriptTextProbeSize, '#');
  late += '\0';
  writeFile(root() / "late.sh", late);
  writeFile(root() / "empty.sh", "");

  testsupport::LogCapture log;
  EXPECT_EQ(ids(scanScriptDirectories({root()})), std::vector<std::string>{"late.sh"});
  // The binary goes without a word; the empty file is text whose header does not parse.
  const auto warnings = log.texts(QtWarningMsg);
  // A single warning for three files shows that neither early.sh nor late.sh logged one. It is
  // asserted because the next check reads element 0.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Scripts: Failed to parse script at " + (root() / "empty.sh").string() +
                             " Invalid schema version, expected 1");
}

TEST_F(ScriptScanTest, FifosAndLinkLoopsAreSkipped) {
  script(root() / "sub" / "a.sh", "A");
  fs::create_directories(root() / "sub");
  // The name ends in .sh, so the extension does not rule the FIFO out. Opening a FIFO to read
  // normally blocks until a writer appears, which is what the watchdog is asked about at the end.
  testsupport::FifoWatchdog fifo(root() / "pipe.sh");
  ASSERT_TRUE(fifo.made());
  // Each link leads back up: followed, they would repeat the tree at every level down to the limit.
  fs::create_directory_symlink(root(), root() / "sub" / "loop");
  fs::create_directory_symlink(root() / "sub", root() / "again");
  // A link to a file is a file.
  fs::create_symlink(root() / "sub" / "a.sh", root() / "linked.sh");
  // Creating a link does not need its target, so this one points at nothing and must be left out
  // of the result.
  fs::create_symlink(root() / "missing.sh", root() / "dangling.sh");

  // A linked file takes its id from the link's own name, so the same script counts under two ids.
  EXPECT_EQ(ids(scanScriptDirectories({root()})), (std::vector<std::string>{"linked.sh", "sub.a.sh"}));
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";
}

TEST_F(ScriptScanTest, MissingRootsAndFilesAsRootsYieldNothing) {
  script(root() / "a.sh", "A");
  EXPECT_TRUE(scanScriptDirectories({root("missing"), root() / "a.sh"}).empty());
  // A missing root does not end the scan: the root after it is still walked.
  EXPECT_EQ(ids(scanScriptDirectories({root("missing"), root()})), std::vector<std::string>{"a.sh"});
}

TEST_F(ScriptScanTest, HugeFilesAreNoScripts) {
  writeFile(root() / "huge.sh", header("Huge"));
  // Growing the file keeps the valid header in front and makes the size one byte more than the
  // limit.
  fs::resize_file(root() / "huge.sh", kMaxScriptFileSize + 1); // sparse
  testsupport::LogCapture log;
  EXPECT_TRUE(scanScriptDirectories({root()}).empty());
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

} // namespace
