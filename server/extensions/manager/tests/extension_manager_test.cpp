// ExtensionManager with the build root's node running the real extension-manager script: the
// deployed files, a command's road through load, ready and unload, what the child writes to its
// standard error, stopping, a child that dies, and a runtime that arrives by download.
#include "server/extensions/manager/extension_manager.h"

#include "server/core/directories.h"
#include "server/core/logging.h"
#include "server/core/pid_file.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/test_zip.h"
#include "tests/support/wait_until.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ScopedVariable;

namespace {

QString nodePath() { return QStandardPaths::findExecutable(QStringLiteral("node")); }

// Signal 0 delivers nothing and only asks whether the process can be signalled. A process that has
// ended but has not been reaped still counts as running. The guard keeps out 0 and negative ids,
// which kill() does not take as a single process.
bool processRuns(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// Log lines of one type that contain `text`.
std::size_t linesWith(const testsupport::LogCapture &log, QtMsgType type, std::string_view text) {
  const auto lines = log.texts(type);
  return std::size_t(std::ranges::count_if(lines, [&](const std::string &line) { return line.find(text) != std::string::npos; }));
}

// Waits up to 30 seconds for the answer. QFuture::result() blocks until there is one, so a future
// that never finishes becomes an error here instead of hanging the test. The expectation is the
// non-fatal kind because gtest's ASSERT macros need a function that returns void.
template <class T> manager::Result<T> waitedResult(const manager::Future<T> &future) {
  EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }, std::chrono::seconds(30)));
  if (!future.isFinished())
    return std::unexpected(std::string("no answer"));
  return future.result();
}

// Gives each test a temporary profile and points ORVANTA_NODE_BIN at the node on the PATH, so no
// download starts unless a test takes the variable away. Managers are locals of the test bodies
// and so are destroyed before the profile.
class ExtensionManagerTest : public testing::Test {
protected:
  fs::path root() const { return fs::path(profile.root().toStdString()); }

  // A command module exporting `body` as its default.
  fs::path extension(const std::string &body) {
    // The counter gives every module a path of its own within a test: command-1.js, then
    // command-2.js.
    const fs::path file = root() / "extension" / ("command-" + std::to_string(++m_count) + ".js");
    testsupport::writeFile(file, "'use strict';\nexports.default = " + body + ";\n");
    return file;
  }

  // Sets the mode, the paths and the names; arguments and preferences keep their default of an
  // empty JSON object.
  manager::Manager_load_Params toolLoad(const fs::path &entrypoint) const {
    manager::Manager_load_Params params;
    params.opts.mode = manager::CommandMode::Tool;
    params.opts.orvanta_path = core::dataDir().string();
    params.opts.entrypoint = entrypoint.string();
    params.opts.command_name = "tool";
    params.opts.extension_id = "sample";
    params.opts.extension_name = "sample-extension";
    params.opts.owner_or_author_name = "someone";
    return params;
  }

  testsupport::TempProfile profile;
  ScopedVariable node{"ORVANTA_NODE_BIN", nodePath()};

private:
  int m_count = 0;
};

TEST_F(ExtensionManagerTest, StartDeploysTheScriptFreshAndRecordsTheChild) {
  const fs::path script = ExtensionManager::scriptPath();
  testsupport::writeFile(script, "stale copy");
  // Readable only, so the deployment has to cope with an old copy that lacks write permission.
  fs::permissions(script, fs::perms::owner_read);
  // The id of a process that has ended.
  QProcess ended;
  ended.start(QStringLiteral("/bin/true"));
  ASSERT_TRUE(ended.waitForFinished());
  core::PidFile pidFile("extension-manager");
  pidFile.write(std::int32_t(ended.processId()));

  ExtensionManager manager;
  testsupport::LogCapture log;
  ASSERT_TRUE(manager.start());
  EXPECT_TRUE(manager.isRunning());
  QFile resource(QStringLiteral(":bin/extension-manager"));
  ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
  EXPECT_EQ(QByteArray::fromStdString(testsupport::readFile(script)), resource.readAll());
  // Exactly read and write for the owner, so the old copy's read-only mode must not carry over.
  EXPECT_EQ(fs::status(script).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(script.parent_path()).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none)
      << "the folder of what the child runs is the user's alone";
  const auto pid = pidFile.readPid();
  ASSERT_TRUE(pid);
  EXPECT_TRUE(processRuns(*pid));
  EXPECT_EQ(testsupport::readFile(pidFile.path()), std::to_string(*pid)) << "no line end";
  EXPECT_EQ(linesWith(log, QtInfoMsg, "Killed existing"), 0u);
  EXPECT_EQ(linesWith(log, QtInfoMsg, "Started extension manager"), 1u);

  // A second manager finds the first's child in the file and ends it.
  ExtensionManager second;
  ASSERT_TRUE(second.start());
  EXPECT_EQ(linesWith(log, QtInfoMsg, "Killed existing extension manager instance"), 1u);
  // The first manager did not stop its child itself and learns of the end afterwards, so this is
  // waited for.
  EXPECT_TRUE(testsupport::waitUntil([&] { return !manager.isRunning(); }));
  EXPECT_NE(pidFile.readPid(), pid);
}

TEST_F(ExtensionManagerTest, AToolRunsThroughLoadReadyAndUnload) {
  ExtensionManager manager;
  ASSERT_TRUE(manager.start());
  manager::ManagerService *service = manager.client().service();

  struct Row {
    std::string body;
    manager::LaunchResult expected;
  };
  // An object comes back as compact JSON text, a string as its bare text without quotes, and a
  // throw as the error's message alone.
  const Row rows[] = {
      {"() => ({ a: 1 })", {R"({"a":1})", std::nullopt}},
      {"() => 'plain'", {"plain", std::nullopt}},
      {"() => { throw new Error('boom'); }", {std::nullopt, "boom"}},
  };
  // One child serves all the rows, each in a session of its own that is unloaded before the next
  // begins.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.body);
    const auto loaded = waitedResult(service->load(toolLoad(extension(row.body))));
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_FALSE(loaded->session_id.empty());
    const auto ready = waitedResult(service->ready({loaded->session_id}));
    // A tool that throws still counts as an answered request: the future holds a value and the
    // error stands inside it.
    ASSERT_TRUE(ready) << ready.error();
    EXPECT_EQ(ready->output, row.expected.output);
    EXPECT_EQ(ready->error, row.expected.error);
    const auto unloaded = waitedResult(service->unload({loaded->session_id}));
    EXPECT_TRUE(unloaded) << unloaded.error();
  }
  // The child answers, with the launch's error.
  const auto unknown = waitedResult(service->ready({"no-such-session"}));
  ASSERT_TRUE(unknown) << unknown.error();
  EXPECT_EQ(unknown->error, "No extension with session id no-such-session");
}

TEST_F(ExtensionManagerTest, StopEndsTheChildWithoutACrashAndStartRestartsIt) {
  ExtensionManager manager;
  testsupport::LogCapture log;
  EXPECT_FALSE(manager.stop()) << "nothing runs yet";
  ASSERT_TRUE(manager.start());
  const auto first = core::PidFile("extension-manager").readPid();
  ASSERT_TRUE(manager.start()) << "a start while running restarts";
  const auto second = core::PidFile("extension-manager").readPid();
  EXPECT_NE(first, second);
  // Checked without waiting: start() must have ended and reaped the old child before it returns.
  EXPECT_FALSE(processRuns(*first));
  EXPECT_TRUE(manager.isRunning());

  QSignalSpy crashed(&manager, &ExtensionManager::crashed);
  EXPECT_TRUE(manager.stop());
  EXPECT_FALSE(manager.isRunning());
  EXPECT_FALSE(processRuns(*second));
  EXPECT_FALSE(manager.stop());
  // Leaves time for a late crash signal, which the next line would then count.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(crashed.size(), 0);
  EXPECT_EQ(linesWith(log, QtCriticalMsg, "crashed"), 0u);
  // The client stays usable after a stop, and its requests now get the fixed error instead of an
  // answer.
  const auto after = waitedResult(manager.client().service()->unload({"s"}));
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), manager::kNotRunning);
}

TEST_F(ExtensionManagerTest, AChildThatDiesEndsItsSessionsOnce) {
  ExtensionManager manager;
  ASSERT_TRUE(manager.start());
  manager::ManagerService *service = manager.client().service();
  // A command that waits for ever keeps its ready request open.
  const auto loaded = waitedResult(service->load(toolLoad(extension("() => new Promise(() => { setInterval(() => {}, 1000); })"))));
  ASSERT_TRUE(loaded) << loaded.error();
  const manager::Future<manager::LaunchResult> ready = service->ready({loaded->session_id});

  testsupport::LogCapture log;
  QSignalSpy crashed(&manager, &ExtensionManager::crashed);
  const auto pid = core::PidFile("extension-manager").readPid();
  ASSERT_TRUE(pid);
  ASSERT_EQ(::kill(*pid, SIGKILL), 0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return crashed.size() > 0; }));
  // The count of one below means something only after a possible second signal had time to arrive.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(crashed.size(), 1);
  EXPECT_EQ(linesWith(log, QtCriticalMsg, "Extension manager crashed. Extensions will not work"), 1u);
  EXPECT_FALSE(manager.isRunning());
  ASSERT_TRUE(ready.isFinished());
  // A request already under way ends with the closed connection's error; one made afterwards gets
  // kNotRunning, as checked below.
  EXPECT_EQ(ready.result().error(), ipc::kConnectionClosed);
  const auto later = service->load(toolLoad(extension("() => 1")));
  ASSERT_TRUE(later.isFinished()) << "fails at once";
  EXPECT_EQ(later.result().error(), manager::kNotRunning);
}

TEST_F(ExtensionManagerTest, StandardErrorLinesAreLoggedByLevel) {
  // A stand-in for node that writes three lines and then waits for its input to end.
  const fs::path fake = root() / "fake-node";
  // The level stands before a tab: the info line is logged, the debug line is not, and the line
  // without a tab is taken as info. So three lines written give two in the log. exec replaces the
  // shell with cat, which ends when its input is closed.
  testsupport::writeFile(fake, "#!/bin/sh\nprintf 'info\\tstarted well\\ndebug\\tnoise\\nplain line\\n' >&2\nexec cat >/dev/null\n");
  fs::permissions(fake, fs::perms::owner_all);
  ScopedVariable fakeNode("ORVANTA_NODE_BIN", QString::fromStdString(fake.string()));
  const fs::path logFile = root() / "server.log";
  core::openLogFile(logFile);
  ExtensionManager manager;
  ASSERT_TRUE(manager.start());
  // Waits for the last line written, so the debug line has had its turn and its absence means it
  // was dropped.
  ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::readFile(logFile).find("plain line") != std::string::npos; }));
  std::vector<std::string> external;
  std::istringstream lines(testsupport::readFile(logFile));
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("[E] "))
      external.push_back(line);
  ASSERT_EQ(external.size(), 2u) << "the debug line is dropped";
  EXPECT_TRUE(external[0].ends_with(" info  - started well")) << external[0];
  EXPECT_TRUE(external[1].ends_with(" info  - plain line")) << external[1];
  EXPECT_TRUE(manager.stop());
}

TEST_F(ExtensionManagerTest, AFrameAboveTheLimitEndsTheChildAsACrash) {
  // A stand-in for node that announces a 4 GiB frame and waits.
  const fs::path fake = root() / "fake-node";
  // Four bytes of octal 377 make the length 0xFFFFFFFF, one byte short of 4 GiB, and read the same
  // in either byte order.
  testsupport::writeFile(fake, "#!/bin/sh\nprintf '\\377\\377\\377\\377'\nexec cat >/dev/null\n");
  fs::permissions(fake, fs::perms::owner_all);
  ScopedVariable fakeNode("ORVANTA_NODE_BIN", QString::fromStdString(fake.string()));
  testsupport::LogCapture log;
  ExtensionManager manager;
  QSignalSpy crashed(&manager, &ExtensionManager::crashed);
  ASSERT_TRUE(manager.start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return crashed.size() > 0; }));
  EXPECT_EQ(linesWith(log, QtWarningMsg, "Failed to route message"), 1u);
  EXPECT_EQ(linesWith(log, QtCriticalMsg, "Extension manager crashed"), 1u);
  EXPECT_FALSE(manager.isRunning());
}

TEST_F(ExtensionManagerTest, TheScriptGoesOnlyIntoAFolderOfTheUsersOwn) {
  const fs::path folder = ExtensionManager::scriptPath().parent_path();
  const fs::path elsewhere = root() / "elsewhere";
  fs::create_directories(elsewhere);
  struct Row {
    const char *name;
    std::function<void()> prepare;
    bool deployed;
  };
  // The first folder is the user's own, so it is accepted and its mode narrowed; the other two are
  // refused. Giving a folder to another user takes privilege, so the last row needs the test to
  // run with it.
  const Row rows[] = {
      {"a folder open to others is closed", [&] { fs::create_directories(folder); fs::permissions(folder, fs::perms::all); }, true},
      {"a link to another folder", [&] { fs::create_directory_symlink(elsewhere, folder); }, false},
      {"another user's folder", [&] { fs::create_directories(folder); ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0); }, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::error_code ignored;
    // Each row begins without the folder. remove_all() on a link removes the link and leaves its
    // target, so elsewhere survives the second row.
    fs::remove_all(folder, ignored);
    row.prepare();
    testsupport::LogCapture log;
    ExtensionManager manager;
    EXPECT_EQ(manager.start(), row.deployed);
    EXPECT_EQ(manager.isRunning(), row.deployed);
    EXPECT_EQ(linesWith(log, QtCriticalMsg, "Failed to deploy extension manager bundle to"), row.deployed ? 0u : 1u);
    EXPECT_FALSE(fs::exists(elsewhere / "extension-manager.js"));
    if (row.deployed) {
      EXPECT_EQ(fs::status(folder).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

TEST_F(ExtensionManagerTest, DevelopmentSessionsAreASet) {
  ExtensionManager manager;
  manager.startDevelopmentSession("ext");
  // A second start adds nothing, so the single stop below ends the session; a counter would still
  // hold one.
  manager.startDevelopmentSession("ext");
  EXPECT_TRUE(manager.isDevelopmentSession("ext"));
  EXPECT_FALSE(manager.isDevelopmentSession("Ext"));
  manager.stopDevelopmentSession("ext");
  EXPECT_FALSE(manager.isDevelopmentSession("ext"));
  manager.stopDevelopmentSession("absent");
}

TEST_F(ExtensionManagerTest, AChildStartsOnceItsDownloadedRuntimeIsInstalled) {
  // With the variable set, find() would never reach the installed copy or the download.
  ScopedVariable noNodeBin("ORVANTA_NODE_BIN", std::nullopt);
  testsupport::LocalHttpServer server;
  std::filesystem::create_directories(core::cacheDir());
  // The archive's node.exe hands over to the build root's node.
  const QByteArray archive = testsupport::makeZip(
      root(), {{"node-v22.23.1-win-x64/node.exe", "#!/bin/sh\nexec " + nodePath().toStdString() + " \"$@\"\n"}});
  // The path must equal the one archiveUrl() builds, so it changes together with
  // NodeRuntime::kVersion.
  server.setResponse(QStringLiteral("/dist/v22.23.1/node-v22.23.1-win-x64.zip"), {200, archive, "application/zip"});
  // The digest is that of the archive just made, and a plain http address is accepted only because
  // the server is on this machine.
  ExtensionManager manager(server.baseUrl().toString(),
                           QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex()));
  QSignalSpy started(&manager, &ExtensionManager::started);
  testsupport::LogCapture log;
  // A download under way counts as a successful start although no child runs yet; it is neither a
  // warning nor an error in the log.
  EXPECT_TRUE(manager.start());
  EXPECT_FALSE(manager.isRunning());
  EXPECT_EQ(log.texts(QtCriticalMsg).size() + log.texts(QtWarningMsg).size(), 0u);
  ASSERT_TRUE(testsupport::waitUntil([&] { return started.size() > 0; }, std::chrono::seconds(30)));
  EXPECT_TRUE(manager.isRunning());
  // An answer proves that the downloaded runtime really runs the script. Unloading an unknown
  // session answers false, which is not an error.
  const auto unloaded = waitedResult(manager.client().service()->unload({"none"}));
  ASSERT_TRUE(unloaded) << unloaded.error();
  EXPECT_FALSE(*unloaded);
}

} // namespace

// A message of a session reaches the one receiver routed for it; one of no session, of a session
// nobody routed, left or whose receiver is gone reaches none. A handler may leave its own session.
TEST_F(ExtensionManagerTest, AMessageReachesOnlyTheReceiverOfItsSession) {
  // Never started: the test emits the service's signal itself, so no child is needed.
  ExtensionManager manager;
  manager::ManagerService *service = manager.client().service();
  std::vector<std::string> got;
  QObject first, second;
  auto receiver = std::make_unique<QObject>();
  const auto into = [&](std::string name) {
    // The name is copied because the handler is called after into's argument is gone; got is
    // shared by all the handlers.
    return [&got, name](std::string_view message) { got.push_back(name + ":" + std::string(message)); };
  };
  manager.routeSession("one", &first, into("first"));
  manager.routeSession("two", &second, into("second"));
  manager.routeSession("gone", receiver.get(), into("gone"));
  manager.routeSession("left", &first, into("left"));
  manager.leaveSession("left");
  receiver.reset();

  emit service->extensionMessage("two", "b");
  emit service->extensionMessage("one", "a");
  emit service->extensionMessage("", "no session");
  emit service->extensionMessage("unknown", "c");
  emit service->extensionMessage("gone", "d");
  emit service->extensionMessage("left", "e");
  // No event loop runs in between, so delivery is direct and the order is that of the emissions,
  // not of the routes.
  EXPECT_EQ(got, (std::vector<std::string>{"second:b", "first:a"}));

  // A later route of a session takes the earlier one's place.
  got.clear();
  manager.routeSession("one", &second, into("again"));
  emit service->extensionMessage("one", "f");
  EXPECT_EQ(got, std::vector<std::string>{"again:f"});

  got.clear();
  // The handler leaves first and then still uses what it captured, so the manager must keep it
  // alive until it returns. The message g arrives, and h finds no route.
  manager.routeSession("one", &first, [&](std::string_view message) {
    manager.leaveSession("one");
    got.push_back("last:" + std::string(message));
  });
  emit service->extensionMessage("one", "g");
  emit service->extensionMessage("one", "h");
  EXPECT_EQ(got, std::vector<std::string>{"last:g"});
}
