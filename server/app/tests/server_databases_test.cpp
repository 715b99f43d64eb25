// Database files the built server cannot use: a FIFO, a link to a device, a damaged, cut or
// read-only file. The server starts all the same and answers its clients, names the file once in
// its log, says what goes without it, and leaves the file exactly as it found it.
#include "tests/support/server_process.h"

#include "clients/ipc/ipc_client.h"
#include "server/core/database.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/test_files.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

using testsupport::ServerProcess;
using testsupport::TempProfile;

namespace fs = std::filesystem;

namespace {

using testsupport::kServerStarted;
const std::string kMainPrefix = "Could not open main zephrane SQLite database: ";
const std::string kMainSuffix =
    "; sign-ins are unavailable; extension storage and the calculator history are kept until it can be used";
const std::string kClipboardPrefix = "Failed to open clipboard database: ";
const std::string kClipboardSuffix = "; copies are kept until it opens";

class ServerDatabases : public testing::Test {
public:
  ServerDatabases() { fs::create_directories(dataDir); }

  // The launch options of a server with encryption of sensitive data on or off.
  QStringList options(bool encrypt) {
    const QString settings = profile.root() + "/settings.json";
    testsupport::writeFile(settings.toStdString(),
                           encrypt ? R"({"encrypt_sensitive_data":true})" : R"({"encrypt_sensitive_data":false})");
    return {QStringLiteral(R"({"config":"%1"})").arg(settings)};
  }

  // A first server of the profile, run to its end: it stores the master key and makes the main
  // database.
  void startOnce() {
    {
      ServerProcess server(profile, options(true));
      ASSERT_TRUE(server.waitForLog(kServerStarted)) << server.log().toStdString();
    }
    // The next server's lines are then the only ones.
    fs::remove(fs::path(profile.localAppData().toStdString()) / "orvanta" / "state" / "orvanta.log");
  }

  // The server runs, answers a client and logs `line` exactly once.
  static void expectRunsAndSays(ServerProcess &server, const std::string &line) {
    ASSERT_TRUE(server.waitForLog(kServerStarted)) << server.log().toStdString();
    auto client = cli::IpcClient::connect();
    ASSERT_TRUE(client) << client.error();
    const auto pong = client->ping();
    ASSERT_TRUE(pong) << pong.error();
    EXPECT_EQ(pong->pid, server.pid());
    EXPECT_EQ(server.log().count(QByteArray::fromStdString(line)), 1) << server.log().toStdString();
  }

protected:
  TempProfile profile;
  fs::path dataDir = fs::path(profile.localAppData().toStdString()) / "orvanta" / "data";
  fs::path mainDb = dataDir / "orvanta.db";
  fs::path clipboardDb = dataDir / "clipboard.db";
};

// A plain database of `rows` rows of 200 random bytes, so that it spans many pages.
void makePlainDatabase(const fs::path &path, int rows) {
  auto connection = db::open(path);
  ASSERT_TRUE(connection.has_value()) << connection.error();
  const auto made = db::exec(connection->get(),
                             "CREATE TABLE t (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < " + std::to_string(rows) + ") INSERT INTO t SELECT randomblob(200) FROM n;");
  ASSERT_TRUE(made.has_value()) << made.error();
}

struct NotAFileCase {
  const char *name;
  bool main; // orvanta.db, else clipboard.db
  bool fifo; // else a link to /dev/zero
};

class ServerDatabaseNotAFile : public ServerDatabases, public testing::WithParamInterface<NotAFileCase> {};

// Neither waited on (a FIFO would block the start while it holds the instance lock) nor replaced
// (a link to a device stays that link).
TEST_P(ServerDatabaseNotAFile, IsNamedAndLeftAlone) {
  const fs::path path = GetParam().main ? mainDb : clipboardDb;
  std::optional<testsupport::FifoWatchdog> fifo;
  if (GetParam().fifo) {
    fifo.emplace(path);
    ASSERT_TRUE(fifo->made());
  } else {
    fs::create_symlink("/dev/zero", path);
  }

  ServerProcess server(profile, {});
  const std::string error = path.string() + ": not a regular file";
  expectRunsAndSays(server, GetParam().main ? kMainPrefix + error + kMainSuffix
                                            : kClipboardPrefix + error + kClipboardSuffix);
  if (fifo) {
    EXPECT_FALSE(fifo->fired()) << "the server blocked on the FIFO";
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path)));
  } else {
    ASSERT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), "/dev/zero");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerDatabaseNotAFile,
                         testing::Values(NotAFileCase{"MainFifo", true, true},
                                         NotAFileCase{"ClipboardFifo", false, true},
                                         NotAFileCase{"MainLinkToDevice", true, false},
                                         NotAFileCase{"ClipboardLinkToDevice", false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

struct UnreadableCase {
  const char *name;
  bool main;
  bool encrypt;
  // Lays the file out (the profile may have had a first server); gives what the log says after
  // the path.
  std::function<std::string(ServerDatabases &, const fs::path &)> prepare;
};

class ServerDatabaseUnreadable : public ServerDatabases, public testing::WithParamInterface<UnreadableCase> {};

// The file is kept byte for byte (and its mode with it), and only what needs it goes without.
TEST_P(ServerDatabaseUnreadable, IsKeptAndOnlyItsFeatureGoes) {
  const fs::path path = GetParam().main ? mainDb : clipboardDb;
  const std::string error = GetParam().prepare(*this, path);
  ASSERT_FALSE(HasFatalFailure());
  const std::string before = testsupport::readFile(path);
  const fs::perms mode = fs::status(path).permissions();

  {
    ServerProcess server(profile, options(GetParam().encrypt));
    const std::string named = path.string() + ": " + error;
    if (GetParam().main)
      expectRunsAndSays(server, kMainPrefix + named);
    else
      expectRunsAndSays(server, kClipboardPrefix + named + kClipboardSuffix);
    EXPECT_EQ(server.log().count(QByteArray::fromStdString(GetParam().main ? kMainSuffix : kClipboardSuffix)), 1);
  }
  EXPECT_EQ(testsupport::readFile(path), before);
  EXPECT_EQ(fs::status(path).permissions(), mode);
  EXPECT_FALSE(fs::exists(fs::path(path) += ".migrate"));
}

const std::string kGarbage = "this is not a database, not even an encrypted one";

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerDatabaseUnreadable,
    testing::Values(
        // The stored key cannot read it, so it cannot be decrypted.
        UnreadableCase{"GarbageClipboardWithEncryptionOff", false, false,
                       [](ServerDatabases &test, const fs::path &path) {
                         test.startOnce();
                         testsupport::writeFile(path, kGarbage);
                         return std::string("failed to migrate database: cannot read source database (bad key?): "
                                            "file is not a database");
                       }},
        UnreadableCase{"ReadOnlyClipboard", false, true,
                       [](ServerDatabases &, const fs::path &path) {
                         makePlainDatabase(path, 10);
                         fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                         return std::string("cannot be both read and written");
                       }},
        UnreadableCase{"GarbageMainWithItsKeyStored", true, true,
                       [](ServerDatabases &test, const fs::path &path) {
                         test.startOnce();
                         testsupport::writeFile(path, std::string(8192, 'g'));
                         return std::string("file is not a database");
                       }},
        // SQLite's header tells it from a keyed file, so no missing key is blamed for it; the key
        // then does not open it.
        UnreadableCase{"HalfCutMainWithEncryptionOn", true, true,
                       [](ServerDatabases &, const fs::path &path) {
                         makePlainDatabase(path, 2000);
                         fs::resize_file(path, fs::file_size(path) / 2);
                         return std::string("file is not a database");
                       }},
        UnreadableCase{"HalfCutMainWithEncryptionOff", true, false,
                       [](ServerDatabases &, const fs::path &path) {
                         makePlainDatabase(path, 2000);
                         fs::resize_file(path, fs::file_size(path) / 2);
                         return std::string("database disk image is malformed");
                       }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
