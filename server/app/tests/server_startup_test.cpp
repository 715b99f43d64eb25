// The server's start-up, run as the built program in a private profile. Each server gets its own
// D-Bus session and keyring (kept in the profile), so the master key it stores can be checked
// afterwards.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"

#include "build_info.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "clients/ipc/ipc_client.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include <csignal>

using testsupport::ServerProcess;
using testsupport::TempProfile;

using testsupport::writeFile;

namespace {

const QByteArray kStartedWithHint = R"(Orvanta server successfully started. Call "orvanta toggle" to toggle the window)";
const QByteArray kNoRuntime =
    "--no-extension-runtime flag was passed, third-party Typescript extensions will not run.";

// The extension manager's child as the server started it, read from its pid file.
qint64 extensionManagerPid(const TempProfile &profile) {
  QFile file(profile.tmp() + "/orvanta/extension-manager.pid");
  return file.open(QIODevice::ReadOnly) ? file.readAll().toLongLong() : 0;
}

bool processRuns(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

TEST(ServerStartup, StartsWithAnEncryptedMainDatabaseAndItsKeyStored) {
  TempProfile profile;
  {
    ServerProcess server(profile, {});
    ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
    EXPECT_TRUE(server.log().contains("info  - " + kStartedWithHint));
    EXPECT_FALSE(server.log().contains(kNoRuntime));
  }
  const QString dataDir = profile.localAppData() + "/orvanta/data";
  QFile database(dataDir + "/orvanta.db");
  ASSERT_TRUE(database.open(QIODevice::ReadOnly));
  EXPECT_FALSE(database.read(16).startsWith("SQLite format 3")) << "the main database is encrypted";
  EXPECT_TRUE(QFile::exists(profile.localAppData() + "/orvanta/config/settings.json"));

  // Opening it again with the key from the same keyring works only when the server stored the key.
  testsupport::expectMainDatabaseOpens(profile);
}

// A second server of the same user finds the first on its endpoint and leaves it alone.
TEST(ServerStartup, ASecondServerExitsAndTheFirstRunsOn) {
  TempProfile profile;
  ServerProcess first(profile, {});
  ASSERT_TRUE(first.waitForLog(kStartedWithHint)) << first.log().toStdString();

  const auto second = testsupport::runProgram(QStringLiteral("orvanta-server"), {}, profile.environment());
  EXPECT_FALSE(second.timedOut);
  EXPECT_FALSE(second.crashed);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(first.log().count("warn  - another orvanta instance is already running"), 1) << first.log().toStdString();
  EXPECT_EQ(first.log().count(kStartedWithHint), 1);
  EXPECT_TRUE(first.running());

  // The first still answers its clients.
  auto client = cli::IpcClient::connect();
  ASSERT_TRUE(client) << client.error();
  const auto pong = client->ping();
  ASSERT_TRUE(pong) << pong.error();
  EXPECT_EQ(pong->version, std::string("v") + build_info::version);
  EXPECT_EQ(pong->pid, first.pid());
}

// The launcher window's state comes from the navigation controller: shown at start only when asked,
// with the root command, launched at start, as the active command.
TEST(ServerStartup, DescribeReportsTheWindowOpenOnlyWhenStartedOpen) {
  const struct {
    QStringList arguments;
    bool open;
  } cases[] = {{{R"({"open":true})"}, true}, {{}, false}};
  for (const auto &row : cases) {
    TempProfile profile;
    ServerProcess server(profile, row.arguments);
    ASSERT_TRUE(testsupport::waitUntil([] { return bool(cli::IpcClient::connect()); }, std::chrono::seconds(30)))
        << server.log().toStdString();
    auto client = cli::IpcClient::connect();
    ASSERT_TRUE(client) << client.error();
    const auto described = client->describe();
    ASSERT_TRUE(described) << described.error();
    EXPECT_EQ(described->open, row.open) << row.arguments.join(' ').toStdString();
    EXPECT_EQ(described->entrypoint, ":root");
  }
}

TEST(ServerStartup, WarnsWhenTheExtensionRuntimeIsTurnedOff) {
  TempProfile profile;
  ServerProcess server(profile, {R"({"noExtensionRuntime":true})"});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  EXPECT_TRUE(server.log().contains("warn  - " + kNoRuntime)) << server.log().toStdString();
  EXPECT_EQ(extensionManagerPid(profile), 0) << "no child is started";
}

// The names of a running process's threads.
QStringList threadNames(qint64 pid) {
  QStringList names;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks + "/" + task + "/comm");
    if (comm.open(QIODevice::ReadOnly))
      names.append(QString::fromUtf8(comm.readAll().trimmed()));
  }
  return names;
}

// The size of a program file's static TLS block (its PT_TLS segment), which every thread of the
// process gets, zeroed, whether or not it ever uses it; -1 when the file is no 64-bit ELF file.
qint64 staticTlsSize(const QString &program) {
  QFile file(program);
  if (!file.open(QIODevice::ReadOnly))
    return -1;
  const QByteArray header = file.read(64);
  if (header.size() < 64 || !header.startsWith("\x7f" "ELF") || header[4] != 2)
    return -1;
  const auto field = [](const QByteArray &bytes, qsizetype at, qsizetype size) {
    quint64 value = 0;
    for (qsizetype i = size - 1; i >= 0; --i)
      value = value << 8 | quint8(bytes[at + i]);
    return value;
  };
  const quint64 tableAt = field(header, 0x20, 8);
  const quint64 entrySize = field(header, 0x36, 2);
  const quint64 entries = field(header, 0x38, 2);
  if (entrySize < 0x30 || !file.seek(qint64(tableAt)))
    return -1;
  const QByteArray table = file.read(qint64(entrySize * entries));
  for (quint64 i = 0; i < entries && qsizetype((i + 1) * entrySize) <= table.size(); ++i) {
    constexpr quint64 kTls = 7;
    if (field(table, qsizetype(i * entrySize), 4) == kTls)
      return qint64(field(table, qsizetype(i * entrySize + 0x28), 8));
  }
  return 0;
}

// Idle after its start, with the onboarding done: the launcher's engine is the only QML engine (the
// first-run window's would bring a type loader thread of its own), no chat has opened the
// conversation store's worker, and each thread carries little static TLS (thread-local scratch of
// kilobytes, inline, would be zeroed into every one of them).
TEST(ServerStartup, AnIdleServerMakesOnlyTheEngineAndThreadsItUses) {
  TempProfile profile;
  ServerProcess server(profile, {R"({"noExtensionRuntime":true})"});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  const QStringList threads = threadNames(server.pid());
  EXPECT_EQ(threads.count(QStringLiteral("QQmlThread")), 1) << threads.join(", ").toStdString();
  EXPECT_FALSE(threads.contains(QStringLiteral("ConversationSto"))) << threads.join(", ").toStdString();

  const qint64 tls = staticTlsSize(testsupport::programPath(QStringLiteral("orvanta-server")));
  ASSERT_GE(tls, 0);
  EXPECT_LT(tls, 16 * 1024);
}

TEST(ServerStartup, TheExtensionRuntimeRunsBesideTheServerAndEndsWithIt) {
  TempProfile profile;
  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  EXPECT_TRUE(server.log().contains("Started extension manager")) << server.log().toStdString();
  const qint64 child = extensionManagerPid(profile);
  ASSERT_TRUE(processRuns(child));
  EXPECT_EQ(server.signalAndWait(SIGTERM), 0);
  EXPECT_FALSE(processRuns(child)) << "no node is left behind";
  EXPECT_FALSE(server.log().contains("Extension manager crashed")) << server.log().toStdString();
}

TEST(ServerStartup, RunsWithoutExtensionsWhenNoNodeIsFound) {
  TempProfile profile;
  QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
  environment.insert("ORVANTA_NODE_BIN", profile.root() + "/no-such-node");
  ServerProcess server(profile, {}, environment);
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  EXPECT_TRUE(server.log().contains("Unable to find a suitable node executable. TypeScript extensions will not work."));
  EXPECT_TRUE(server.log().contains("Failed to load extension manager. Extensions will not work"));
  auto client = cli::IpcClient::connect();
  ASSERT_TRUE(client) << client.error();
  EXPECT_TRUE(client->ping());
  EXPECT_EQ(extensionManagerPid(profile), 0);
}

struct LanguageCase {
  const char *name;
  const char *settings;
  int warnings;
};

class ServerLanguage : public testing::TestWithParam<LanguageCase> {};

// Only a language chosen in the configuration is worth a warning when it has no catalogue.
TEST_P(ServerLanguage, WarnsOnceForAConfiguredLanguageWithoutCatalogue) {
  TempProfile profile;
  const QString config = profile.root() + "/settings.json";
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(GetParam().settings);
  file.close();
  const QString options = QStringLiteral(R"({"config":"%1"})").arg(config);
  ServerProcess server(profile, {options});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  EXPECT_EQ(server.log().count("No translation catalog for configured language"), GetParam().warnings)
      << server.log().toStdString();
  if (GetParam().warnings) {
    EXPECT_TRUE(server.log().contains("warn  - No translation catalog for configured language fr"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerLanguage,
                         testing::Values(LanguageCase{"Configured", R"({"language":"fr"})", 1},
                                         LanguageCase{"System", R"({"language":"system"})", 0},
                                         LanguageCase{"Absent", "{}", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// The server answers a client: its event loop runs.
void expectAnswers(const ServerProcess &server) {
  auto client = cli::IpcClient::connect();
  ASSERT_TRUE(client) << client.error();
  const auto pong = client->ping();
  ASSERT_TRUE(pong) << pong.error();
  EXPECT_EQ(pong->pid, server.pid());
}

// Waits until `text` occurs `count` times in the server's log; false after 30 s.
bool waitForLogCount(const ServerProcess &server, const QByteArray &text, qsizetype count) {
  QDeadlineTimer deadline(30000);
  while (server.log().count(text) < count) {
    if (deadline.hasExpired() || !server.running())
      return false;
    QThread::msleep(20);
  }
  return true;
}

const QByteArray kConfigError = "error - ConfigManager: ";

// Profile files that are FIFOs or devices are refused, never waited on or read to their end: an
// import, a theme file in the user's themes folder, a theme file linked to /dev/zero.
TEST(ServerStartup, ProfileFilesThatAreNoRegularFilesLeaveTheServerAnswering) {
  TempProfile profile;
  const std::filesystem::path config = (profile.root() + "/config").toStdString();
  const std::filesystem::path themes = (profile.localAppData() + "/orvanta/data/themes").toStdString();
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(themes);
  testsupport::FifoWatchdog importFifo(config / "fifo.json");
  testsupport::FifoWatchdog themeFifo(themes / "fifo.toml");
  ASSERT_TRUE(importFifo.made() && themeFifo.made());
  std::filesystem::create_symlink("/dev/zero", themes / "zero.toml");
  const QString settings = QString::fromStdString((config / "settings.json").string());
  writeFile(settings, R"({"imports":["fifo.json"]})");

  ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(settings)});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  expectAnswers(server);
  const QByteArray log = server.log();
  EXPECT_EQ(log.count(kConfigError + "Failed to import file"), 1) << log.toStdString();
  EXPECT_TRUE(log.contains("fifo.toml: not a regular file")) << log.toStdString();
  EXPECT_TRUE(log.contains("zero.toml: not a regular file")) << log.toStdString();
  EXPECT_FALSE(importFifo.fired() || themeFifo.fired()) << "the server blocked on a FIFO";
}

// A settings.json that links to a FIFO is neither waited on nor replaced by a new file: the server
// says so and runs on the built-in configuration.
TEST(ServerStartup, SettingsLinkedToAFifoAreReportedAndLeftAlone) {
  TempProfile profile;
  const std::filesystem::path config = (profile.root() + "/config").toStdString();
  const std::filesystem::path elsewhere = (profile.root() + "/elsewhere").toStdString();
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(elsewhere);
  testsupport::FifoWatchdog fifo(elsewhere / "fifo");
  ASSERT_TRUE(fifo.made());
  std::filesystem::create_symlink(elsewhere / "fifo", config / "settings.json");
  const QString settings = QString::fromStdString((config / "settings.json").string());

  ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(settings)});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  expectAnswers(server);
  const QByteArray log = server.log();
  EXPECT_EQ(log.count(kConfigError + "Failed to read JSONC file at " + settings.toUtf8() +
                      ": file_open_failure not a regular file"),
            1)
      << log.toStdString();
  EXPECT_TRUE(log.contains("Refusing to write config file " + QByteArray::fromStdString((elsewhere / "fifo").string()) +
                           ": not a regular file"))
      << log.toStdString();
  EXPECT_TRUE(std::filesystem::is_fifo(elsewhere / "fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink(config / "settings.json"));
  EXPECT_FALSE(fifo.fired()) << "the server blocked on the FIFO";
}

// Every JSON store of the profile treats what stands in its file's place and is no regular file
// alike: a FIFO, or a link to /dev/zero, is neither waited on, nor read to its end, nor replaced by
// a new file, and the log names it.
TEST(ServerStartup, StoreFilesThatAreNoRegularFilesAreReportedAndLeftAlone) {
  for (const bool fifos : {true, false}) {
    SCOPED_TRACE(fifos ? "FIFOs" : "links to /dev/zero");
    TempProfile profile;
    const std::filesystem::path data = (profile.localAppData() + "/orvanta/data").toStdString();
    const std::filesystem::path state = (profile.localAppData() + "/orvanta/state").toStdString();
    const std::filesystem::path stores[] = {
        data / "snippets" / "snippets.json", data / "shortcuts" / "shortcuts.json", data / "script-metadata.json",
        data / "emojis" / "emojis.json",     state / "telemetry.json",
    };
    std::vector<std::unique_ptr<testsupport::FifoWatchdog>> watchdogs;
    for (const std::filesystem::path &store : stores) {
      std::filesystem::create_directories(store.parent_path());
      if (fifos) {
        watchdogs.push_back(std::make_unique<testsupport::FifoWatchdog>(store));
        ASSERT_TRUE(watchdogs.back()->made()) << store;
      } else {
        std::filesystem::create_symlink("/dev/zero", store);
      }
    }

    ServerProcess server(profile, {});
    ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
    expectAnswers(server);
    const QList<QByteArray> lines = server.log().split('\n');
    for (const std::filesystem::path &store : stores) {
      SCOPED_TRACE(store.string());
      if (fifos)
        EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(store)));
      else
        EXPECT_EQ(std::filesystem::read_symlink(store), "/dev/zero");
      const QByteArray path = QByteArray::fromStdString(store.string());
      EXPECT_TRUE(std::ranges::any_of(lines, [&](const QByteArray &line) {
        return line.contains(path) && line.contains("not a regular file");
      })) << server.log().toStdString();
    }
    for (const auto &watchdog : watchdogs)
      EXPECT_FALSE(watchdog->fired()) << "the server blocked on a FIFO";
  }
}

// A broken settings.json is logged once as an error and the server runs on; after the file was
// deleted and written again, its changes are still loaded.
TEST(ServerStartup, BrokenAndRewrittenSettingsAreLoggedAndReloaded) {
  TempProfile profile;
  const QString settings = profile.root() + "/settings.json";
  writeFile(settings, R"({"keybinding":"vim"})");
  ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(settings)});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  EXPECT_EQ(server.log().count(kConfigError), 0) << server.log().toStdString();

  writeFile(settings, "\xEF\xBB\xBF{\"keybinding\":\"emacs\"}");
  ASSERT_TRUE(waitForLogCount(server, kConfigError, 1)) << server.log().toStdString();
  EXPECT_TRUE(server.log().contains(kConfigError + "Failed to read JSONC file at " + settings.toUtf8() +
                                    ": expected_brace"))
      << server.log().toStdString();
  expectAnswers(server);

  // Two round trips let the server see the deletion before the file comes back.
  ASSERT_TRUE(QFile::remove(settings));
  expectAnswers(server);
  expectAnswers(server);
  writeFile(settings, R"({"keybinding":)");
  ASSERT_TRUE(waitForLogCount(server, kConfigError, 2)) << server.log().toStdString();
  writeFile(settings, R"({"keybinding":"vim"})");
  writeFile(settings, R"({"keybinding" "vim"})");
  ASSERT_TRUE(waitForLogCount(server, kConfigError, 3)) << server.log().toStdString();
  expectAnswers(server);
}

// A "/" that starts no comment is reported as any fault is, at start and while running, and the
// server keeps answering and ends on SIGTERM.
TEST(ServerStartup, AStraySlashInSettingsLeavesTheServerAnswering) {
  TempProfile profile;
  const QString settings = profile.root() + "/settings.json";
  writeFile(settings, R"({"a":/})");
  ServerProcess server(profile, {QStringLiteral(R"({"config":"%1","noExtensionRuntime":true})").arg(settings)});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  EXPECT_EQ(server.log().count(kConfigError), 1) << server.log().toStdString();
  expectAnswers(server);

  qsizetype errors = 1;
  for (const QByteArray &text : {QByteArray(R"({"keybinding":"vim", "a":1 /2})"), QByteArray("[1,/,2]"),
                                QByteArray("{\"a\":\"x\" /\n}")}) {
    SCOPED_TRACE(text.toStdString());
    writeFile(settings, text);
    ASSERT_TRUE(waitForLogCount(server, kConfigError, ++errors)) << server.log().toStdString();
    expectAnswers(server);
  }
  EXPECT_EQ(server.signalAndWait(SIGTERM), 0);
}

} // namespace

// Start-up scans the installed extensions once: a bundle whose manifest does not read is logged
// with its folder, and the server starts all the same.
TEST(ServerStartup, LogsInstalledBundlesThatDoNotLoad) {
  TempProfile profile;
  const std::filesystem::path bundle =
      std::filesystem::path(profile.localAppData().toStdString()) / "orvanta" / "data" / "extensions" / "bad";
  std::filesystem::create_directories(bundle);
  QFile manifest(QString::fromStdString((bundle / "package.json").string()));
  ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
  manifest.write("// c\n{}");
  manifest.close();

  ServerProcess server(profile, {R"({"noExtensionRuntime":true})"});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  const QByteArray expected = "Failed to load bundle at " + QByteArray::fromStdString(bundle.string());
  EXPECT_EQ(server.log().count(expected), 1) << server.log().toStdString();
}

// An installed extension's commands are root items. One without a view that declares an interval
// is scheduled at start-up and, never having run, is due at once; without the extension runtime
// its run is deferred and nothing is recorded.
TEST(ServerStartup, SchedulesIntervalCommandsOfInstalledExtensions) {
  TempProfile profile;
  const std::filesystem::path orvanta = std::filesystem::path(profile.localAppData().toStdString()) / "orvanta";
  const std::filesystem::path bundle = orvanta / "data" / "extensions" / "ticker";
  std::filesystem::create_directories(bundle);
  QFile manifest(QString::fromStdString((bundle / "package.json").string()));
  ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
  manifest.write(R"({"name":"ticker","title":"Ticker","author":"acme",
                     "commands":[{"name":"refresh","title":"Refresh","mode":"no-view","interval":"10m"}]})");
  manifest.close();

  ServerProcess server(profile, {R"({"noExtensionRuntime":true})"});
  const QByteArray registered =
      "[ExtensionIntervalScheduler] Registered ticker:refresh | interval: 600 s | initial delay: 0 ms";
  const QByteArray deferred =
      "[ExtensionIntervalScheduler] Deferring ticker:refresh - The extension runtime is not running.";
  ASSERT_TRUE(server.waitForLog(deferred)) << server.log().toStdString();
  const QByteArray log = server.log();
  EXPECT_EQ(log.count(registered), 1) << log.toStdString();
  EXPECT_LT(log.indexOf(registered), log.indexOf(deferred));
  EXPECT_FALSE(std::filesystem::exists(orvanta / "state" / "extension-intervals.json"));

  const auto listed = testsupport::runProgram(QStringLiteral("orvanta"), {"cmd", "ls"}, profile.environment());
  EXPECT_EQ(listed.exitCode, 0) << listed.standardError.toStdString();
  EXPECT_TRUE(listed.standardOutput.split('\n').contains("@acme/ticker:refresh")) << listed.standardOutput.toStdString();
}

namespace {

// A fresh profile has neither "data/extensions" nor "data/scripts". While the server runs, a person
// copies an extension bundle in (its folder lands before its manifest) and saves a script into a
// subfolder of the scripts folder: both reach the command list without a restart or a reload.
TEST(ServerStartup, ExtensionsAndScriptsAddedWhileRunningAreListed) {
  TempProfile profile;
  const std::filesystem::path data = std::filesystem::path(profile.localAppData().toStdString()) / "orvanta" / "data";
  ServerProcess server(profile, {R"({"noExtensionRuntime":true})"});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  ASSERT_FALSE(std::filesystem::exists(data / "extensions"));
  ASSERT_FALSE(std::filesystem::exists(data / "scripts"));
  const auto listed = [&profile] {
    const auto run = testsupport::runProgram(QStringLiteral("orvanta"), {"cmd", "ls"}, profile.environment());
    return run.exitCode == 0 ? run.standardOutput.split('\n') : QList<QByteArray>();
  };

  const std::filesystem::path bundle = data / "extensions" / "weather";
  std::filesystem::create_directories(bundle);
  // The folder alone is seen first: the manifest comes once that scan has found nothing.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return server.log().contains("Failed to load bundle at " + QByteArray::fromStdString(bundle.string())); },
      std::chrono::seconds(30)))
      << server.log().toStdString();
  writeFile(QString::fromStdString((bundle / "package.json").string()),
            R"({"name":"weather","title":"Weather","author":"acme",
                "commands":[{"name":"forecast","title":"Forecast","mode":"view"}]})");
  EXPECT_TRUE(testsupport::waitUntil([&] { return listed().contains("@acme/weather:forecast"); },
                                     std::chrono::seconds(30)))
      << server.log().toStdString();

  std::filesystem::create_directories(data / "scripts" / "tools");
  writeFile(QString::fromStdString((data / "scripts" / "tools" / "hello.sh").string()),
            "#!/bin/bash\n# @raycast.schemaVersion 1\n# @raycast.title Say Hello\n# @raycast.mode silent\necho hi\n");
  EXPECT_TRUE(testsupport::waitUntil([&] { return listed().contains("scripts:tools.hello.sh"); },
                                     std::chrono::seconds(30)))
      << server.log().toStdString();
}

// A session starts the server with a soft descriptor limit of 1024 under a higher hard one; the
// server raises its own for its clients, and a script it runs sees the 1024 it was started with.
TEST(ServerStartup, AScriptItRunsHasTheSoftDescriptorLimitTheServerWasStartedWith) {
  TempProfile profile;
  const std::filesystem::path data = std::filesystem::path(profile.localAppData().toStdString()) / "orvanta" / "data";
  const std::filesystem::path report = std::filesystem::path(profile.root().toStdString()) / "limit";
  std::filesystem::create_directories(data / "scripts");
  writeFile(data / "scripts" / "limit.sh",
            "#!/bin/bash\n# @raycast.schemaVersion 1\n# @raycast.title Limit\n# @raycast.mode silent\n"
            "ulimit -S -n > '" + report.string() + ".tmp' && mv '" + report.string() + ".tmp' '" + report.string() + "'\n");
  QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  ServerProcess server(profile, {R"({"noExtensionRuntime":true})"},
                       testsupport::withSoftDescriptorLimit(environment, 1024));
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  const auto launch = [&profile] {
    return testsupport::runProgram(QStringLiteral("orvanta"), {"cmd", "launch", "scripts:limit.sh"},
                                   profile.environment());
  };
  // The script folder's first scan may still be on its way.
  ASSERT_TRUE(testsupport::waitUntil([&] { return launch().exitCode == 0; }, testsupport::kBusyMachineLimit))
      << server.log().toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(report); }, testsupport::kBusyMachineLimit))
      << server.log().toStdString();
  EXPECT_EQ(testsupport::readFile(report), "1024\n");
}

// The built-in "ai" extension is registered at start-up with its four commands.
TEST(ServerStartup, ListsTheAiExtensionsCommands) {
  TempProfile profile;
  ServerProcess server(profile, {R"({"noExtensionRuntime":true})"});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  const auto listed = testsupport::runProgram(QStringLiteral("orvanta"), {"cmd", "ls"}, profile.environment());
  EXPECT_EQ(listed.exitCode, 0) << listed.standardError.toStdString();
  const QList<QByteArray> lines = listed.standardOutput.split('\n');
  for (const char *id : {"ai:quick", "ai:chat", "ai:last-chat", "ai:conversations"})
    EXPECT_TRUE(lines.contains(id)) << id << "\n" << listed.standardOutput.toStdString();
}

} // namespace

namespace {

// The catalogue's commands whose pages the program carries are all listed; a command whose page
// is missing, or whose service Windows lacks, is not.
TEST(ServerStartup, ListsTheBuiltinCatalogue) {
  TempProfile profile;
  ServerProcess server(profile, {R"({"noExtensionRuntime":true})"});
  ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
  const auto listed = testsupport::runProgram(QStringLiteral("orvanta"), {"cmd", "ls"}, profile.environment());
  EXPECT_EQ(listed.exitCode, 0) << listed.standardError.toStdString();
  const QList<QByteArray> lines = listed.standardOutput.split('\n');
  for (const char *id : {"clipboard:clear", "clipboard:clear-history", "power:lock", "core:refresh-apps",
                         "calculator:history", "calculator:refresh-rates", "wm:switch-windows", "theme:set", "media:play-pause",
                         "media:volume-50", "ai:quick", "browser-extension:browse-tabs",
                         "browser-extension:clear-history", "browser-extension:browse-bookmarks",
                         "browser-extension:browse-history", "clipboard:history",
                         "browser-extension:shortcut-active-tab", "snippets:create", "developer:create"})
    EXPECT_TRUE(lines.contains(id)) << id << "\n" << listed.standardOutput.toStdString();
  for (const char *id : {"screenshots:paste-last", "screenshots:browse"})
    EXPECT_FALSE(lines.contains(id)) << id;
}

} // namespace

namespace {

// A built-in extension's stored preference of the wrong type is skipped with a warning when the
// server adopts the extension at start; one of the right type is taken silently.
TEST(ServerStartup, AWrongTypedBuiltinPreferenceIsIgnoredWithAWarning) {
  for (const auto &[stored, warned] : {std::pair{R"(5)", true}, std::pair{R"("tallix")", false}}) {
    SCOPED_TRACE(stored);
    TempProfile profile;
    const QString settings = profile.root() + "/settings.json";
    writeFile(settings, QStringLiteral(R"({"providers":{"calculator":{"preferences":{"backend":%1}}}})").arg(stored).toUtf8());
    ServerProcess server(profile, {QStringLiteral(R"({"config":"%1","noExtensionRuntime":true})").arg(settings)});
    ASSERT_TRUE(server.waitForLog(kStartedWithHint)) << server.log().toStdString();
    const QByteArray log = server.log();
    EXPECT_EQ(log.contains("Ignoring preference \"backend\""), warned) << log.toStdString();
  }
}

} // namespace
