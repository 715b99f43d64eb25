/*
 * Checks how paths, names and the local endpoint are worked out from the user name, the
 * executable's path, environment variables and the modes of real folders. A test first sets those
 * inputs, through the simulated desktop or the process environment, then compares what the core
 * functions return. Several tests change an input and call the same function again, so a result
 * cached from the first call would fail them. Files and folders are created under a temporary
 * profile, while the simulated desktop, the environment and the current folder are shared by the
 * whole process.
 */
#include "common/paths.h"

#include "tests/support/temp_profile.h"
#include "win32/simulated_desktop.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PathsTest : public testing::Test {
protected:
  // The simulated desktop is a single instance that outlives the fixture, so a user name or
  // executable path set by one test would otherwise reach the next one.
  void TearDown() override { win32sim::SimulatedDesktop::instance().reset(); }

  static void setUser(std::optional<std::string> name) {
    win32sim::SimulatedDesktop::instance().setUserName(std::move(name));
  }
  static void setExecutable(std::optional<std::string> path) {
    win32sim::SimulatedDesktop::instance().setModuleFileName(std::move(path));
  }
  // Creates missing parent folders first, because an ofstream does not. The file gets no execute
  // bit, so the helper lookups below succeed on its presence alone.
  static void touch(const fs::path &path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
  }

  // A member, so a new profile is built before each test body. The tests rely on it for the
  // starting values of LOCALAPPDATA and the temporary folder, which they read without setting.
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
    // The length is enough to tell which case failed, since no two names here are equally long,
    // and it keeps a 256-character name out of the message.
    EXPECT_EQ(core::serverPipeName(), c.pipe) << c.user.size();
  }
}

// No user name is set here, so the result depends on the machine; only the prefix and a non-empty
// rest can be checked.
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
  // A variable set to an empty string still exists on Linux, so removing it is a separate case
  // from the one above.
  qunsetenv("LOCALAPPDATA");
  EXPECT_EQ(core::serverStateDir(), temporary / "orvanta" / "state");
  EXPECT_EQ(core::serverLogPath(), temporary / "orvanta" / "state" / "orvanta.log");
}

// The endpoint moves to XDG_RUNTIME_DIR only when that is a folder of ours closed to others;
// anything else falls back to the temporary folder, where client and server look alike.
TEST_F(PathsTest, EndpointLivesInAPrivateRuntimeFolderOnly) {
  setUser("alice");
  const fs::path root = profile.root().toStdString();
  const fs::path temporary = profile.tmp().toStdString();
  // The mode is set in a second step with replace because the one given at creation is narrowed by
  // the umask; the cases need exact bits.
  const auto folder = [&](const char *name, fs::perms perms) {
    fs::create_directory(root / name);
    fs::permissions(root / name, perms, fs::perm_options::replace);
    return (root / name).string();
  };
  // Created before the table because three cases use it: by full path, through the link, and by
  // the relative name "private".
  const std::string privateFolder = folder("private", fs::perms::owner_all);
  fs::create_directory_symlink(privateFolder, root / "link");
  std::ofstream(root / "file") << "x";
  struct Case {
    const char *name;
    std::optional<std::string> runtime;
    fs::path base;
  };
  // The folder calls run while the list is built, so the modes are in place before the loop. One
  // extra bit is enough to be refused: "group" is 0710. The link case expects the address to keep
  // the link's own path, not its target.
  std::vector<Case> cases = {
      {"unset", std::nullopt, temporary},
      {"empty", "", temporary},
      {"relative", "private", temporary},
      {"missing", (root / "missing").string(), temporary},
      {"a file", (root / "file").string(), temporary},
      {"open to the group", folder("group", fs::perms::owner_all | fs::perms::group_exec), temporary},
      {"open to all", folder("all", fs::perms::all), temporary},
      {"private", privateFolder, privateFolder},
      {"a link to a private folder", (root / "link").string(), root / "link"},
  };
  // Only root can give a folder away. Its mode is still 0700, so ownership alone must make the
  // address fall back.
  if (::geteuid() == 0) {
    const std::string others = folder("others", fs::perms::owner_all);
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    cases.push_back({"another user's", others, temporary});
  }
  const QDir previous = QDir::current();
  // From here the relative value "private" names a real private folder, so that case falls back
  // because the path is relative and not because the folder is missing.
  QDir::setCurrent(profile.root());
  for (const Case &c : cases) {
    // No value removes the variable, while an empty string sets it to empty; the first two cases
    // need that difference.
    if (c.runtime)
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(*c.runtime));
    else
      qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(core::localEndpointAddress("orvanta-alice"), (c.base / "orvanta-alice-ipc" / "orvanta-alice").string())
        << c.name;
  }
  // The current folder belongs to the process and would otherwise stay inside the temporary
  // profile. The loop uses EXPECT, so a failed case still gets here.
  QDir::setCurrent(previous.path());
}

// A client started with the variables the server hands on finds the server's endpoint, whatever
// the rest of its environment says: its own runtime folder, none, another temporary folder.
TEST_F(PathsTest, TheEndpointsVariablesLeadAnotherProcessToTheSameAddress) {
  const fs::path root = profile.root().toStdString();
  const auto privateFolder = [&](const char *name) {
    fs::create_directory(root / name);
    fs::permissions(root / name, fs::perms::owner_all, fs::perm_options::replace);
    return (root / name).string();
  };
  const std::string serverRuntime = privateFolder("server-runtime");
  const std::string clientRuntime = privateFolder("client-runtime");
  const std::string clientTemporary = privateFolder("client-tmp");
  using Environment = std::vector<std::pair<const char *, std::optional<std::string>>>;
  // Variables not in the list keep their values, so the order of calls decides the final
  // environment.
  const auto apply = [](const Environment &environment) {
    for (const auto &[name, value] : environment)
      if (value)
        qputenv(name, QByteArray::fromStdString(*value));
      else
        qunsetenv(name);
  };
  const std::vector<std::pair<const char *, Environment>> servers = {
      {"a private runtime folder", {{"XDG_RUNTIME_DIR", serverRuntime}}},
      {"no runtime folder", {{"XDG_RUNTIME_DIR", std::nullopt}}},
      {"a runtime folder open to others", {{"XDG_RUNTIME_DIR", "/tmp"}}},
  };
  // Each client lists both variables, so nothing remains from the client before it.
  const std::vector<std::pair<const char *, Environment>> clients = {
      {"nothing", {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", std::nullopt}}},
      {"its own runtime folder", {{"XDG_RUNTIME_DIR", clientRuntime}, {"TMPDIR", std::nullopt}}},
      {"another temporary folder", {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", clientTemporary}}},
  };
  for (const auto &[server, serverEnvironment] : servers) {
    // The previous round's clients changed or removed TMPDIR, so it is put back before the next
    // server's address is computed.
    apply({{"TMPDIR", profile.tmp().toStdString()}});
    apply(serverEnvironment);
    const std::string address = core::localEndpointAddress("orvanta-alice");
    // Taken while the server's environment is still in force; the client settings applied below
    // would change the answer.
    const auto handedOn = core::localEndpointEnvironment();
    for (const auto &[client, clientEnvironment] : clients) {
      apply(clientEnvironment);
      // Applied after the client's own settings so that the handed-on values win, as they would
      // when a server starts a client.
      for (const auto &[name, value] : handedOn)
        qputenv(name.c_str(), QByteArray::fromStdString(value));
      EXPECT_EQ(core::localEndpointAddress("orvanta-alice"), address) << server << ", client with " << client;
    }
  }
}

// A server found at the endpoint counts only when its folder is ours and closed to others.
TEST_F(PathsTest, EndpointIsPrivateOnlyInAFolderOfOursClosedToOthers) {
  const fs::path folder = fs::path(core::localEndpointAddress("orvanta-alice")).parent_path();
  // Asking for the address has not created the folder, and a missing folder counts as not private.
  EXPECT_FALSE(core::localEndpointIsPrivate("orvanta-alice")) << "no folder";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_TRUE(core::localEndpointIsPrivate("orvanta-alice"));
  fs::permissions(folder, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace);
  EXPECT_FALSE(core::localEndpointIsPrivate("orvanta-alice")) << "open to others";
  // Frees the name for the link below; remove works on a folder only while it is empty.
  fs::remove(folder);
  const fs::path target = fs::path(profile.root().toStdString()) / "target";
  fs::create_directory(target);
  // The target would pass by itself, being ours and 0700, so the refusal comes from the link. This
  // is stricter than for XDG_RUNTIME_DIR, where a link to a private folder is accepted.
  fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(target, folder);
  EXPECT_FALSE(core::localEndpointIsPrivate("orvanta-alice")) << "a link";
}

TEST_F(PathsTest, ExecutablePathIsThisProgram) {
  // With no path set, the simulated desktop has to report the real test program, which
  // /proc/self/exe links to.
  EXPECT_EQ(core::currentExecutablePath(), fs::read_symlink("/proc/self/exe"));
  setExecutable("");
  EXPECT_TRUE(core::currentExecutablePath().empty());
  setExecutable("/opt/" + std::string(300, 'p') + "/orvanta-server"); // too long for the buffer
  EXPECT_TRUE(core::currentExecutablePath().empty());
}

TEST_F(PathsTest, HelperLookupOrder) {
  const fs::path root = profile.root().toStdString();
  setExecutable((root / "bin" / "orvanta-server").string());

  // Paths compare element by element without touching the disk, so the second candidate must
  // already be free of "..": for bin/orvanta-server it is libexec/orvanta beside bin.
  const auto candidates = core::helperProgramCandidates("orvanta-mcp");
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], root / "bin" / "orvanta-mcp");
  EXPECT_EQ(candidates[1], root / "libexec/orvanta" / "orvanta-mcp");
  EXPECT_TRUE(candidates[2].is_absolute());

  EXPECT_EQ(core::findHelperBinary("orvanta-mcp"), std::nullopt);
  // The helpers are added in reverse order of preference: the second candidate is found while it
  // stands alone, then loses to the one beside the executable.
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
  // Both files lie where a lookup relative to the current folder would find them, so an empty
  // result shows that no such lookup takes place.
  touch(root / "orvanta-mcp");
  touch(root / "libexec/orvanta/orvanta-mcp");
  const QString previous = QDir::currentPath();
  QDir::setCurrent(profile.root());
  setExecutable("");
  // Even the absolute candidate is dropped when the executable is unknown.
  EXPECT_TRUE(core::helperProgramCandidates("orvanta-mcp").empty());
  EXPECT_EQ(core::findHelperBinary("orvanta-mcp"), std::nullopt);
  QDir::setCurrent(previous);
}

TEST_F(PathsTest, ReadStreamToStringReadsWhatIsLeft) {
  // The explicit length of 21 keeps the bytes after the embedded zero. The first line takes 5 of
  // them, leaving 16 that must come back unchanged, carriage return included.
  std::istringstream stream(std::string("head\nbody\0with zero\r\n", 21));
  std::string head;
  std::getline(stream, head);
  EXPECT_EQ(core::readStreamToString(stream), std::string("body\0with zero\r\n", 16));
  // A stream already read to its end, like one that never opened, gives an empty string.
  EXPECT_EQ(core::readStreamToString(stream), "");
  std::ifstream missing("/nonexistent/file");
  EXPECT_EQ(core::readStreamToString(missing), "");
}

} // namespace
