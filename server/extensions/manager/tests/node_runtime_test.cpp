// NodeRuntime: which executable it names, and how the pinned release is fetched, checked and
// unpacked, against archives made here and served from 127.0.0.1 with their digests.
#include "server/extensions/manager/node_runtime.h"

#include "server/core/directories.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/test_zip.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using testsupport::ScopedVariable;
using testsupport::ZipItem;

namespace {

// The runtime has to ask for exactly this path, so the version in it changes together with the
// pinned release.
const QString kArchivePath = QStringLiteral("/dist/v22.23.1/node-v22.23.1-win-x64.zip");

// Every file below `folder`, relative and sorted.
std::vector<std::string> filesBelow(const fs::path &folder) {
  // The error_code form makes a missing folder an empty list instead of an exception. Sorting is
  // needed because directory iteration has no fixed order, and generic_string keeps the separators
  // as forward slashes.
  std::vector<std::string> files;
  std::error_code error;
  for (const auto &entry : fs::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file())
      files.push_back(fs::relative(entry.path(), folder).generic_string());
  std::sort(files.begin(), files.end());
  return files;
}

class NodeRuntimeTest : public testing::Test {
protected:
  // The members are built before this body runs, so the temporary profile is in place when the
  // cache folder is made.
  NodeRuntimeTest() { fs::create_directories(core::cacheDir()); }

  // Serves an archive of `items` and gives its digest.
  QString serve(const std::vector<ZipItem> &items) {
    const fs::path scratch = fs::path(profile.root().toStdString());
    const QByteArray bytes = testsupport::makeZip(scratch, items);
    server.setResponse(kArchivePath, {200, bytes, "application/zip"});
    // The digest is computed from the very bytes served, as 64 lowercase hex digits, so a runtime
    // given this value accepts the archive.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  }

  // Puts a file where an installation would put it, without any download.
  void install(const std::string &content) { testsupport::writeFile(NodeRuntime::executablePath(), content); }

  QString serverUrl() const { return server.baseUrl().toString(); }

  // With neither installed nor failure set, no outcome has arrived yet; downloadWith waits for one
  // of the two.
  struct Outcome {
    bool installed = false;
    std::optional<QString> failure;
    bool onGuiThread = false;
  };
  // Starts the download through find() and waits for its outcome.
  Outcome downloadWith(NodeRuntime &runtime) {
    Outcome outcome;
    // Both signals are connected before find() starts the work, so an early outcome is not missed.
    // The thread is noted inside the handlers because that is where a listener would run.
    QObject::connect(&runtime, &NodeRuntime::installed, &runtime, [&] {
      outcome.installed = true;
      outcome.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    QObject::connect(&runtime, &NodeRuntime::installFailed, &runtime, [&](const QString &error) {
      outcome.failure = error;
      outcome.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    // find() does not wait for the download: it gives nothing, and isDownloading() is already true
    // when it returns. A runtime that is already installed must not be passed here, since find()
    // would name it and no signal would follow.
    EXPECT_EQ(runtime.find(), std::nullopt);
    EXPECT_TRUE(runtime.isDownloading());
    EXPECT_TRUE(testsupport::waitUntil([&] { return outcome.installed || outcome.failure; }));
    return outcome;
  }

  testsupport::TempProfile profile;
  testsupport::LocalHttpServer server;
  // Clears the variable for the test, so a value set on the machine cannot choose the executable.
  ScopedVariable noNodeBin{"ORVANTA_NODE_BIN", std::nullopt};
};

TEST_F(NodeRuntimeTest, FindNamesTheChosenExecutableWithoutTheNetwork) {
  const fs::path root = fs::path(profile.root().toStdString());
  const fs::path chosen = root / "chosen" / "node.exe";
  testsupport::writeFile(chosen, "#!/bin/sh\n");
  const fs::path onPath = root / "bin" / "node";
  testsupport::writeFile(onPath, "#!/bin/sh\n");
  // The search along PATH takes only executable files, so the permission is needed for the "node"
  // row to match.
  fs::permissions(onPath, fs::perms::owner_all);
  // PATH is replaced, not extended; otherwise a Node.js installed on the machine could be found in
  // place of this one.
  ScopedVariable path("PATH", QString::fromStdString((root / "bin").string()));

  struct Row {
    const char *name;
    std::optional<QString> nodeBin;
    bool defaultInstalled;
    std::optional<fs::path> expected;
  };
  // The folder and missing-name rows also have the default installed and still expect nothing: a
  // variable that is set but unusable does not fall back to the default.
  const Row rows[] = {
      {"a file", QString::fromStdString(chosen.string()), false, chosen},
      {"a name on PATH", "node", false, onPath},
      {"a folder", QString::fromStdString(root.string()), true, std::nullopt},
      {"a missing name", "no-such-node", true, std::nullopt},
      {"default installed", std::nullopt, true, NodeRuntime::executablePath()},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::error_code ignored;
    // Removes what an earlier row installed, so defaultInstalled alone decides whether the default
    // exists.
    fs::remove_all(core::dataDir() / "node", ignored);
    if (row.defaultInstalled)
      install("#!/bin/sh\n");
    ScopedVariable nodeBin("ORVANTA_NODE_BIN", row.nodeBin);
    // The archive and digest are good, so a download started by mistake would reach the server and
    // show in the request list checked at the end.
    NodeRuntime runtime(serverUrl(), serve({{"node.exe", "x"}}));
    EXPECT_EQ(runtime.find(), row.expected);
    EXPECT_FALSE(runtime.isDownloading());
  }
  // Gives a request that was started by mistake time to arrive before the list is checked.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NodeRuntimeTest, FindDuringADownloadStartsNoSecond) {
  server.setResponse(kArchivePath, {200, "late", "application/zip", 200});
  NodeRuntime runtime(serverUrl(), QString(64, '0'));
  std::optional<QString> failure;
  QObject::connect(&runtime, &NodeRuntime::installFailed, [&](const QString &error) { failure = error; });
  // The first call starts the download, and the second comes before the event loop has run. The
  // third, further down, comes once the request has reached the server. Together they must cause a
  // single request.
  EXPECT_EQ(runtime.find(), std::nullopt);
  EXPECT_EQ(runtime.find(), std::nullopt);
  ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests().size() == 1; }));
  EXPECT_EQ(runtime.find(), std::nullopt);
  // The count is read only after the download has ended, so a second request made along the way
  // would be included.
  ASSERT_TRUE(testsupport::waitUntil([&] { return failure.has_value(); }));
  EXPECT_EQ(server.requestCount(kArchivePath), 1);
}

TEST_F(NodeRuntimeTest, AFailedDownloadIsToldAndTriedAgainOnTheNextFind) {
  server.setResponse(kArchivePath, {404, "gone", "text/plain"});
  NodeRuntime runtime(serverUrl(), QString(64, '0'));
  // Captures from before the download starts, so the count of one critical message covers the
  // whole attempt.
  testsupport::LogCapture log;
  const Outcome outcome = downloadWith(runtime);
  ASSERT_TRUE(outcome.failure);
  EXPECT_FALSE(outcome.failure->isEmpty());
  EXPECT_FALSE(runtime.isDownloading());
  EXPECT_FALSE(fs::exists(NodeRuntime::archivePath()));
  const auto critical = log.texts(QtCriticalMsg);
  ASSERT_EQ(critical.size(), 1u);
  // The log carries the same text as the installFailed signal, behind a fixed prefix.
  EXPECT_EQ(critical[0], "Failed to download node runtime, extensions will not work: " + outcome.failure->toStdString());

  // The failure has cleared the downloading state, so this call starts afresh. The server's count
  // of 2 proves a real second request.
  EXPECT_EQ(runtime.find(), std::nullopt);
  EXPECT_TRUE(runtime.isDownloading());
  EXPECT_TRUE(testsupport::waitUntil([&] { return server.requestCount(kArchivePath) == 2; }));
}

TEST_F(NodeRuntimeTest, ArchivesAreCheckedAndOnlyNodeExeIsInstalled) {
  struct Row {
    const char *name;
    std::vector<ZipItem> items;
    bool wrongDigest = false;
    bool dataDirIsAFile = false; // nothing can be made below it
    std::optional<QString> failure = std::nullopt;
  };
  // The executable is found by its last path part at the top level, in a folder or behind a
  // backslash. The match is exact: NODE.EXE and node.exe.sig do not count, so that archive passes
  // the digest check and fails later, at extraction.
  const Row rows[] = {
      {"top level", {{"README.md", "read me"}, {"node.exe", "MZ top"}, {"npm.cmd", "npm"}}},
      {"nested", {{"node-v22.23.1-win-x64/", "", true}, {"node-v22.23.1-win-x64/node.exe", "MZ nested"}}},
      {"backslashes", {{"node-v22.23.1-win-x64\\node.exe", "MZ backslash"}}},
      {"wrong digest", {{"node.exe", "MZ"}}, true, false, "checksum verification failed"},
      {"capitals only", {{"dir/NODE.EXE", "MZ"}, {"dir/node.exe.sig", "sig"}}, false, false, "extraction failed"},
      {"unwritable install folder", {{"node.exe", "MZ"}}, false, true, "extraction failed"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    std::error_code ignored;
    fs::remove_all(core::dataDir(), ignored);
    fs::remove(core::dataDir(), ignored);
    // An older release and a stray file, which an installation removes.
    testsupport::writeFile(core::dataDir() / "node" / "v20.0.0" / "node.exe", "old");
    testsupport::writeFile(core::dataDir() / "node" / "stray.txt", "stray");
    // The list is {"stray.txt", "v20.0.0/node.exe"}, kept to show that a wrong digest leaves the
    // older installation alone.
    const std::vector<std::string> before = filesBelow(core::dataDir() / "node");
    // A plain file where the data folder belongs makes creating folders fail for every user, even
    // one whom permission bits would not stop.
    if (row.dataDirIsAFile) {
      fs::remove_all(core::dataDir());
      testsupport::writeFile(core::dataDir(), "not a folder");
    }

    const QString digest = serve(row.items);
    // Changes the first hex digit, 'a' to 'b' and anything else to 'a', so the digest always
    // differs but keeps its length and form. The copy is needed because replace edits the string
    // in place.
    NodeRuntime runtime(serverUrl(), row.wrongDigest ? QString(digest).replace(0, 1, digest[0] == 'a' ? "b" : "a") : digest);
    const Outcome outcome = downloadWith(runtime);
    EXPECT_TRUE(outcome.onGuiThread);
    EXPECT_FALSE(fs::exists(NodeRuntime::archivePath())) << "the archive is removed in every case";
    if (!row.failure) {
      EXPECT_TRUE(outcome.installed) << outcome.failure.value_or("").toStdString();
      // Exactly one file is left: README.md and npm.cmd were not unpacked, and the older release
      // and the stray file are gone.
      EXPECT_EQ(filesBelow(core::dataDir() / "node"), std::vector<std::string>{"v22.23.1/node.exe"});
      EXPECT_EQ(runtime.find(), NodeRuntime::executablePath());
      const auto permissions = fs::status(NodeRuntime::executablePath()).permissions();
      // The archive made here does not have to carry the permission; the installed file must have
      // it, or it could not be started.
      EXPECT_NE(permissions & fs::perms::owner_exec, fs::perms::none);
      continue;
    }
    EXPECT_EQ(outcome.failure, row.failure);
    EXPECT_FALSE(runtime.isDownloading());
    // In the row where the data folder is a file, this path leads through a plain file. The
    // library reports that as not found, so exists() gives false and does not throw.
    EXPECT_FALSE(fs::exists(NodeRuntime::executablePath()));
    if (row.wrongDigest) {
      EXPECT_EQ(filesBelow(core::dataDir() / "node"), before) << "a rejected archive touches nothing";
    }
  }
}

TEST_F(NodeRuntimeTest, TheInstalledExecutableRuns) {
  const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
  ASSERT_FALSE(node.isEmpty()) << "the build root has Node.js";
  // The archived node.exe is a shell script that hands its arguments to the real Node.js, so the
  // test shows that the unpacked file can be started and receives its arguments intact.
  const QString digest = serve({{"node-v22.23.1-win-x64/node.exe", "#!/bin/sh\nexec " + node.toStdString() + " \"$@\"\n"}});
  NodeRuntime runtime(serverUrl(), digest);
  ASSERT_TRUE(downloadWith(runtime).installed);
  const auto executable = runtime.find();
  ASSERT_TRUE(executable);
  QProcess process;
  process.start(QString::fromStdString(executable->string()), {QStringLiteral("-e"), QStringLiteral("console.log(1)")});
  ASSERT_TRUE(process.waitForFinished(30'000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_EQ(process.readAllStandardOutput(), "1\n");
}

// The same rule as every other download: a server on this machine may be named by address or by
// "localhost".
TEST_F(NodeRuntimeTest, PlainHttpOnThisMachineIsFetchedByAddressAndByName) {
  // Only the host changes; the port of the local server stays in the address.
  QUrl byName = server.baseUrl();
  byName.setHost(QStringLiteral("localhost"));
  for (const QString &url : {serverUrl(), byName.toString()}) {
    SCOPED_TRACE(url.toStdString());
    std::error_code ignored;
    // Without this the second address would find the first one's installation, find() would name
    // it at once and downloadWith would fail.
    fs::remove_all(core::dataDir() / "node", ignored);
    NodeRuntime runtime(url, serve({{"node-v22.23.1-win-x64/node.exe", "MZ"}}));
    const Outcome outcome = downloadWith(runtime);
    EXPECT_TRUE(outcome.installed) << outcome.failure.value_or(QString()).toStdString();
  }
}

TEST_F(NodeRuntimeTest, NothingUncheckedOrUnencryptedIsFetched) {
  const QString digest = serve({{"node.exe", "MZ"}});
  // The rows hold functions, not runtimes, so each runtime is made in its own turn of the loop,
  // before the log capture begins. The one warning counted there therefore comes from find().
  std::vector<std::pair<const char *, std::function<std::unique_ptr<NodeRuntime>()>>> rows{
      {"no digest", [&] { return std::make_unique<NodeRuntime>(serverUrl(), QString()); }},
      {"plain http to another host", [&] { return std::make_unique<NodeRuntime>("http://example.com", digest); }},
  };
  // Until the published digest is pinned, the real runtime fetches nothing at all.
  if (QLatin1String(NodeRuntime::kArchiveSha256).isEmpty())
    rows.emplace_back("the production runtime", [] { return std::make_unique<NodeRuntime>(); });
  for (const auto &[name, make] : rows) {
    SCOPED_TRACE(name);
    const std::unique_ptr<NodeRuntime> runtime = make();
    testsupport::LogCapture log;
    EXPECT_EQ(runtime->find(), std::nullopt);
    EXPECT_FALSE(runtime->isDownloading());
    EXPECT_EQ(log.texts(QtWarningMsg).size(), 1u) << "the reason is logged";
  }
  // Waits a moment before checking that the server saw nothing, since a request would arrive only
  // after find() had returned.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
