// The built orvanta and orvanta-server in a temporary profile, the server's desktop seeded with a
// simulated Start Menu: window links, application launches and the end of the server, and the
// same links sent by a program named orvanta-url-handler, which may not end the server; a link
// naming a root provider, read back through the endpoint; the development refresh of an installed
// extension whose command runs in the extension manager.
#include "common/ipc_codec.h"
#include "common/paths.h"
#include "server/apps/app_service.h"
#include "server/desktop/abstract_app_database.h"
#include "server/ipc/tests/ipc_test_client.h"
#include "server/platform/windows/windows_app_database.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include "win32/simulated_desktop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ProgramRun;

namespace {

// A server over a desktop whose Start Menu holds the shortcuts "Editor" and "Viewer".
struct SeededServer {
  SeededServer() {
    const fs::path base = folder.path().toStdString();
    auto &desktop = win32sim::SimulatedDesktop::instance();
    desktop.reset();
    for (const auto &[known, name] : {std::pair{win32sim::KnownFolder::CommonPrograms, "common"},
                                      std::pair{win32sim::KnownFolder::Programs, "programs"},
                                      std::pair{win32sim::KnownFolder::Desktop, "desktop"},
                                      std::pair{win32sim::KnownFolder::PublicDesktop, "public"}}) {
      fs::create_directories(base / name);
      desktop.setKnownFolder(known, (base / name).string());
    }
    for (const char *name : {"Viewer", "Editor"}) {
      const fs::path link = base / "programs" / (std::string(name) + ".lnk");
      desktop.setShellLink(link.string(), {.path = (base / "bin" / (std::string(name) + ".exe")).string()});
      testsupport::writeFile(link, "L");
    }
    // The ids as the server's database will give them.
    {
      AppService apps([]() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); });
      for (const ApplicationPtr &application : apps.list())
        appIds[application->name().toStdString()] = application->id().toStdString();
    }
    const std::string file = (base / "desktop.json").string();
    EXPECT_TRUE(desktop.saveFile(file));
    desktop.reset();

    qputenv("ORVANTA_SIMULATED_DESKTOP", QByteArray::fromStdString(file));
    server = std::make_unique<testsupport::ServerProcess>(profile, QStringList{});
    qunsetenv("ORVANTA_SIMULATED_DESKTOP");
  }

  ProgramRun orvanta(const QStringList &arguments) {
    return testsupport::runProgram(QStringLiteral("orvanta"), arguments, profile.environment());
  }

  testsupport::TempProfile profile;
  QTemporaryDir folder;
  std::map<std::string, std::string> appIds; // by name
  std::unique_ptr<testsupport::ServerProcess> server;
};

std::string err(const ProgramRun &run) { return run.standardError.toStdString(); }

TEST(LinkProgramTest, WindowLinksAppLaunchesAndKill) {
  SeededServer s;
  ASSERT_TRUE(s.server->waitForLog("Orvanta server successfully started.")) << s.server->log().toStdString();
  ASSERT_EQ(s.appIds.size(), 2u);

  const ProgramRun opened = s.orvanta({"open"});
  EXPECT_EQ(opened.exitCode, 0) << err(opened);
  const ProgramRun again = s.orvanta({"open"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(err(again), "Failed to open: Already opened\n");

  const ProgramRun bogus = s.orvanta({"link", "orvanta://bogus"});
  EXPECT_EQ(bogus.exitCode, 1);
  EXPECT_EQ(err(bogus), "Failed to execute deeplink: invalid deeplink orvanta://bogus\n");

  // Every root item by id in byte order, the seeded applications among them.
  const ProgramRun listed = s.orvanta({"cmd", "ls"});
  EXPECT_EQ(listed.exitCode, 0) << err(listed);
  const QList<QByteArray> lines = listed.standardOutput.trimmed().split('\n');
  EXPECT_TRUE(std::ranges::is_sorted(lines, {}, [](const QByteArray &line) { return line.toStdString(); }));
  std::vector<std::string> applications;
  for (const QByteArray &line : lines)
    if (line.startsWith("applications:"))
      applications.push_back(line.toStdString());
  EXPECT_EQ(applications, (std::vector<std::string>{"applications:" + s.appIds["Editor"],
                                                    "applications:" + s.appIds["Viewer"]}));

  const ProgramRun unknownApp = s.orvanta({"app", "launch", "nope"});
  EXPECT_EQ(unknownApp.exitCode, 1);
  EXPECT_EQ(err(unknownApp), "Failed to launch app: No app with id\n");

  const ProgramRun launched = s.orvanta({"app", "launch", QString::fromStdString(s.appIds["Editor"])});
  EXPECT_EQ(launched.exitCode, 0) << err(launched);
  EXPECT_TRUE(s.server->waitForLog("[win-app-db] Launching " + QByteArray::fromStdString(
                                                                   (fs::path(s.folder.path().toStdString()) /
                                                                    "programs" / "Editor.lnk")
                                                                       .string())))
      << s.server->log().toStdString();

  const ProgramRun kill = s.orvanta({"link", "orvanta://kill"});
  EXPECT_EQ(kill.exitCode, 0) << err(kill);
  EXPECT_EQ(s.server->waitForExit(), 1);
  EXPECT_TRUE(s.server->log().contains("Killing orvanta server because a new instance was started"));
}

// The program's name is what the server goes by: the command-line client under the URL
// handler's name is refused where the client itself is obeyed.
TEST(LinkProgramTest, TheUrlHandlerCannotEndTheServer) {
  SeededServer s;
  ASSERT_TRUE(s.server->waitForLog("Orvanta server successfully started.")) << s.server->log().toStdString();
  const QString handler = s.profile.tmp() + "/orvanta-url-handler";
  ASSERT_TRUE(QFile::copy(testsupport::programPath(QStringLiteral("orvanta")), handler));
  QFile(handler).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  const ProgramRun refused = testsupport::runCommand(handler, {"link", "orvanta://kill"}, s.profile.environment());
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(err(refused), "Failed to execute deeplink: Links opened from other programs cannot stop the server\n");
  const ProgramRun ping = s.orvanta({"ping"});
  EXPECT_EQ(ping.exitCode, 0) << err(ping);
  EXPECT_TRUE(s.server->running());

  // Opening the launcher stays direct for it.
  const ProgramRun opened = testsupport::runCommand(handler, {"open"}, s.profile.environment());
  EXPECT_EQ(opened.exitCode, 0) << err(opened);
  EXPECT_EQ(err(s.orvanta({"open"})), "Failed to open: Already opened\n");
}

} // namespace

namespace {

// "orvanta deeplink" naming the applications provider opens the search over its items, read back
// through "Ipc/describe".
TEST(LinkProgramTest, AProviderLinkOpensItsSearch) {
  SeededServer s;
  ASSERT_TRUE(s.server->waitForLog("Orvanta server successfully started.")) << s.server->log().toStdString();
  const ProgramRun linked = s.orvanta({"deeplink", "orvanta://launch/applications?fallbackText=ex"});
  EXPECT_EQ(linked.exitCode, 0) << err(linked);

  ipctest::RawClient client(QString::fromStdString(core::localEndpointAddress(core::serverPipeName())));
  ASSERT_TRUE(client.isConnected());
  const std::optional<std::string> reply = client.call("Ipc/describe", "{}", 1);
  ASSERT_TRUE(reply.has_value());
  const auto message = ipc_gen::fromJson<ipc_gen::RpcMessage>(*reply);
  ASSERT_TRUE(message.has_value()) << *reply;
  const auto described = ipc_gen::fromJson<ipc_gen::DescribeResponse>(message->result);
  ASSERT_TRUE(described.has_value()) << *reply;
  EXPECT_TRUE(described->open);
  EXPECT_EQ(described->navigationTitle, "Applications");
  EXPECT_EQ(described->searchPlaceholder, "Search Applications");
  EXPECT_EQ(described->searchText, "ex");

  // Start-up registered the window commands, and the power commands over the Windows power manager.
  const ProgramRun listed = s.orvanta({"cmd", "ls"});
  EXPECT_TRUE(listed.standardOutput.contains("\nwm:switch-windows\n")) << listed.standardOutput.toStdString();
  EXPECT_TRUE(listed.standardOutput.contains("\npower:power-off\n")) << listed.standardOutput.toStdString();
  EXPECT_TRUE(listed.standardOutput.contains("\npower:lock\n")) << listed.standardOutput.toStdString();
}

} // namespace

namespace {

// The lines of a file, none when it is not there.
qsizetype lineCount(const fs::path &file) {
  QFile read(QString::fromStdString(file.string()));
  if (!read.open(QIODevice::ReadOnly))
    return 0;
  return read.readAll().count('\n');
}

// An installed extension under development: "orvanta deeplink" with its refresh link runs its
// command that is running again, as the server's log and the command's own record of its runs
// show; another extension's refresh leaves it alone.
TEST(LinkProgramTest, ARefreshLinkRunsTheExtensionsRunningCommandAgain) {
  testsupport::TempProfile profile;
  const fs::path bundle = fs::path(profile.localAppData().toStdString()) / "orvanta" / "data" / "extensions" / "devext";
  const fs::path runs = fs::path(profile.root().toStdString()) / "runs.txt";
  testsupport::writeFile(bundle / "package.json", R"({"name":"devext","title":"Dev Ext","author":"acme",
      "commands":[{"name":"page","title":"Page","mode":"view"}]})");
  // One line each time the command's view is mounted, that is once per run.
  testsupport::writeFile(bundle / "page.js", "'use strict';\n"
                                             "const React = require('react');\n"
                                             "const fs = require('fs');\n"
                                             "exports.default = () => {\n"
                                             "  React.useEffect(() => { fs.appendFileSync('" +
                                                 runs.string() +
                                                 "', 'run\\n'); }, []);\n"
                                                 "  return React.createElement('list', {});\n"
                                                 "};\n");
  testsupport::ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();
  ASSERT_TRUE(server.waitForLog("Started extension manager")) << server.log().toStdString();
  const auto orvanta = [&profile](const QString &link) {
    return testsupport::runProgram(QStringLiteral("orvanta"), {"deeplink", link}, profile.environment());
  };
  constexpr auto kRunLimit = std::chrono::seconds(60);

  const ProgramRun launched = orvanta("orvanta://launch/@acme/devext/page");
  ASSERT_EQ(launched.exitCode, 0) << err(launched);
  ASSERT_TRUE(testsupport::waitUntil([&] { return lineCount(runs) == 1; }, kRunLimit)) << server.log().toStdString();

  const ProgramRun other = orvanta("orvanta://api/extensions/develop/refresh?id=another");
  EXPECT_EQ(other.exitCode, 0) << err(other);
  const ProgramRun refreshed = orvanta("orvanta://api/extensions/develop/refresh?id=devext");
  EXPECT_EQ(refreshed.exitCode, 0) << err(refreshed);
  EXPECT_TRUE(server.waitForLog("Refreshing extension development for devext")) << server.log().toStdString();
  EXPECT_TRUE(server.waitForLog("Reloading active command following extension refresh")) << server.log().toStdString();
  EXPECT_TRUE(testsupport::waitUntil([&] { return lineCount(runs) == 2; }, kRunLimit)) << server.log().toStdString();
  EXPECT_EQ(server.log().count("Reloading active command following extension refresh"), 1) << "not for another";

  const ProgramRun refused = orvanta("orvanta://api/extensions/develop/start?id=..");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(err(refused), "Failed to execute deeplink: Invalid extension id ..\n");
}

} // namespace
