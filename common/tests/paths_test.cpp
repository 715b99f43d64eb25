#include "common/paths.h"

#include "tests/support/temp_profile.h"
#include "win32/simulated_desktop.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class PathsTest : public testing::Test {
protected:
  void TearDown() override { win32sim::SimulatedDesktop::instance().reset(); }

  static void setUser(std::optional<std::string> name) {
    win32sim::SimulatedDesktop::instance().setUserName(std::move(name));
  }
  static void setExecutable(std::optional<std::string> path) {
    win32sim::SimulatedDesktop::instance().setModuleFileName(std::move(path));
  }
  static void touch(const fs::path &path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
  }

  testsupport::TempProfile profile;
};

TEST_F(PathsTest, PipeNameIsTheUserNameByteForByte) {
  const struct {
    std::string user;
    std::string pipe;
  } cases[] = {
      {"alice", "orvanta-alice"},
      {"Al Ice", "orvanta-Al Ice"},
      {"zo\xc3\xab", "orvanta-zo\xc3\xab"},
      {"", "orvanta-default"},
      {std::string(255, 'x'), "orvanta-" + std::string(255, 'x')},
      {std::string(256, 'x'), "orvanta-default"}, // no room for the terminating zero
  };
  for (const auto &c : cases) {
    setUser(c.user);
    EXPECT_EQ(core::serverPipeName(), c.pipe) << c.user.size();
  }
}

TEST_F(PathsTest, PipeNameOfTheHostUser) {
  const std::string name = core::serverPipeName();
  EXPECT_TRUE(name.starts_with("orvanta-"));
  EXPECT_GT(name.size(), std::string("orvanta-").size());
}

TEST_F(PathsTest, StateDirFollowsLocalAppData) {
  const fs::path local = profile.localAppData().toStdString();
  EXPECT_EQ(core::serverStateDir(), local / "orvanta" / "state");
  EXPECT_EQ(core::serverLogPath(), local / "orvanta" / "state" / "orvanta.log");

  const fs::path temporary = profile.tmp().toStdString();
  EXPECT_EQ(core::serverRuntimeDir(), temporary / "orvanta");
  // Empty counts as unset: both put the state under the temporary folder, never under the
  // current folder.
  qputenv("LOCALAPPDATA", "");
  EXPECT_EQ(core::serverStateDir(), temporary / "orvanta" / "state");
  qunsetenv("LOCALAPPDATA");
  EXPECT_EQ(core::serverStateDir(), temporary / "orvanta" / "state");
  EXPECT_EQ(core::serverLogPath(), temporary / "orvanta" / "state" / "orvanta.log");
}

TEST_F(PathsTest, ExecutablePathIsThisProgram) {
  EXPECT_EQ(core::currentExecutablePath(), fs::read_symlink("/proc/self/exe"));
  setExecutable("");
  EXPECT_TRUE(core::currentExecutablePath().empty());
  setExecutable("/opt/" + std::string(300, 'p') + "/orvanta-server"); // too long for the buffer
  EXPECT_TRUE(core::currentExecutablePath().empty());
}

TEST_F(PathsTest, HelperLookupOrder) {
  const fs::path root = profile.root().toStdString();
  setExecutable((root / "bin" / "orvanta-server").string());

  const auto candidates = core::helperProgramCandidates("orvanta-mcp");
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], root / "bin" / "orvanta-mcp");
  EXPECT_EQ(candidates[1], root / "libexec/orvanta" / "orvanta-mcp");
  EXPECT_TRUE(candidates[2].is_absolute());

  EXPECT_EQ(core::findHelperBinary("orvanta-mcp"), std::nullopt);
  touch(root / "libexec/orvanta/orvanta-mcp");
  EXPECT_EQ(core::findHelperBinary("orvanta-mcp"), candidates[1]);
  touch(root / "bin/orvanta-mcp");
  EXPECT_EQ(core::findHelperBinary("orvanta-mcp"), candidates[0]);

  // Only a regular file qualifies; a folder of that name is passed over.
  fs::create_directories(root / "bin/orvanta-inference");
  touch(root / "libexec/orvanta/orvanta-inference");
  EXPECT_EQ(core::findHelperBinary("orvanta-inference"), root / "libexec/orvanta" / "orvanta-inference");
}

TEST_F(PathsTest, NoHelperFromTheCurrentFolderWhenTheExecutableIsUnknown) {
  const fs::path root = profile.root().toStdString();
  touch(root / "orvanta-mcp");
  touch(root / "libexec/orvanta/orvanta-mcp");
  const QString previous = QDir::currentPath();
  QDir::setCurrent(profile.root());
  setExecutable("");
  EXPECT_TRUE(core::helperProgramCandidates("orvanta-mcp").empty());
  EXPECT_EQ(core::findHelperBinary("orvanta-mcp"), std::nullopt);
  QDir::setCurrent(previous);
}

TEST_F(PathsTest, ReadStreamToStringReadsWhatIsLeft) {
  std::istringstream stream(std::string("head\nbody\0with zero\r\n", 21));
  std::string head;
  std::getline(stream, head);
  EXPECT_EQ(core::readStreamToString(stream), std::string("body\0with zero\r\n", 16));
  EXPECT_EQ(core::readStreamToString(stream), "");
  std::ifstream missing("/nonexistent/file");
  EXPECT_EQ(core::readStreamToString(missing), "");
}

} // namespace
