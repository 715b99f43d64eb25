// The Application, WindowManagement and Command namespaces served by their real services over
// test stand-ins for the application database, the window manager backend and the running
// applications, a headless launcher and a root item manager with a built-in and two installed
// extensions. Requests go in as text and the replies are read as the extension would. The screens
// are two offscreen ones (screens.json), the first at device pixel ratio 1.5.
#include "server/extensions/api/ext_application_service.h"
#include "server/extensions/api/ext_command_service.h"
#include "server/extensions/api/ext_window_management_service.h"
#include "server/extensions/api/server.h"

#include "server/apps/app_service.h"
#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/command_context.h"
#include "server/core/application_context.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/root/command_root_item.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/extensions/test_extension_command.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/recording_transport.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/scoped_state.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include "win32/simulated_desktop.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <format>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

using testsupport::FakeAppDatabase;
using testsupport::TestWindowManager;

// Sends requests through a server and reads what comes back.
class Wire {
public:
  explicit Wire(const tsapi::Services &services) : m_server(&m_channel, services) {}

  // The reply's result as its JSON text, or "error: <text>".
  std::string call(std::string_view method, std::string_view params = "{}") {
    m_transport.sent.clear();
    m_server.handleMessage(std::format(R"({{"jsonrpc":"2.0","id":1,"method":"{}","params":{}}})", method, params));
    if (m_transport.sent.size() != 1)
      return "no single reply";
    const std::string &reply = m_transport.sent.front();
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    if (object.contains("error"))
      return "error: " + object.value("error").toString().toStdString();
    // {"id":1,"jsonrpc":"2.0","result":...}: the result's own bytes.
    const std::string_view key = R"("result":)";
    const std::size_t start = reply.find(key) + key.size();
    return reply.substr(start, reply.size() - start - 1);
  }

  QJsonValue json(std::string_view method, std::string_view params = "{}") {
    const std::string result = call(method, params);
    return QJsonDocument::fromJson(QByteArray::fromStdString("[" + result + "]")).array().at(0);
  }

private:
  testsupport::RecordingTransport m_transport;
  tsapi::RpcTransport m_channel{&m_transport};
  tsapi::Server m_server;
};

std::vector<std::string> ids(const QJsonValue &list) {
  std::vector<std::string> result;
  for (const QJsonValue &entry : list.toArray())
    result.push_back(entry.toObject().value("id").toString().toStdString());
  return result;
}

// --- Applications --------------------------------------------------------------------------

class ApplicationsTest : public testing::Test {
protected:
  ApplicationsTest() {
    db->applications = {zed, alpha, beta};
    db->openers["/docs/a.txt"] = {beta, zed};
    db->defaultOpeners["/docs/a.txt"] = beta;
  }

  ApplicationPtr zed = testsupport::app(u"zed"_s, u"Zed"_s);
  ApplicationPtr alpha = testsupport::app(u"alpha"_s, u"alpha"_s);
  ApplicationPtr beta = testsupport::app(u"beta"_s, u"Beta"_s);
  FakeAppDatabase *db = nullptr;
  AppService apps{[this] {
    auto made = std::make_unique<FakeAppDatabase>();
    db = made.get();
    return made;
  }};
  Wire wire{tsapi::Services{.application = new ExtApplicationService(nullptr, &apps)}};
};

TEST_F(ApplicationsTest, ListsEveryApplicationSortedOrThoseThatOpenATarget) {
  EXPECT_EQ(ids(wire.json("Application/list")), (std::vector<std::string>{"alpha", "beta", "zed"}));
  EXPECT_EQ(ids(wire.json("Application/list", R"({"target":null})")), (std::vector<std::string>{"alpha", "beta", "zed"}));
  EXPECT_EQ(ids(wire.json("Application/list", R"({"target":"/docs/a.txt"})")), (std::vector<std::string>{"beta", "zed"}));
  EXPECT_EQ(wire.call("Application/list", R"({"target":"/nothing/opens.this"})"), "[]");
  // The record: the icon is always there, the path empty for an application without one.
  const std::string icon = tsapi::toApplication(*beta).icon.value();
  EXPECT_EQ(wire.call("Application/getDefault", R"({"target":"/docs/a.txt"})"),
            std::format(R"({{"id":"beta","name":"Beta","icon":"{}","path":""}})", icon));
  EXPECT_EQ(wire.call("Application/getDefault", R"({"target":"/docs/b.odt"})"), "error: No default application found");
}

TEST_F(ApplicationsTest, OpensWithTheNamedApplicationOrTheDefaultAndSaysWhenNeitherWorks) {
  struct Row {
    const char *params;
    std::string reply;
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {R"({"target":"/docs/a.txt","appId":"zed"})", "null", {"launch zed [/docs/a.txt]"}},
      {R"({"target":"/docs/a.txt","appId":"gone"})", "null", {"launch beta [/docs/a.txt]"}},
      {R"({"target":"/docs/a.txt"})", "null", {"launch beta [/docs/a.txt]"}},
      {R"({"target":"/docs/b.odt","appId":"alpha"})", "null", {"launch alpha [/docs/b.odt]"}},
      {R"({"target":"/docs/b.odt"})", "error: No application found for /docs/b.odt", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.params);
    db->calls.clear();
    EXPECT_EQ(wire.call("Application/open", row.params), row.reply);
    EXPECT_EQ(db->calls, row.calls);
  }
  db->launches = false;
  EXPECT_EQ(wire.call("Application/open", R"({"target":"/docs/a.txt"})"), "error: Failed to open /docs/a.txt with Beta");
}

TEST_F(ApplicationsTest, RevealsSelectedByDefaultAndRunsNoEmptyCommandLine) {
  EXPECT_EQ(wire.call("Application/showInFileBrowser", R"({"target":"/docs/a.txt"})"), "null");
  EXPECT_EQ(wire.call("Application/showInFileBrowser", R"({"target":"/docs","select":false})"), "null");
  EXPECT_EQ(db->calls, (std::vector<std::string>{"show /docs/a.txt selected", "show /docs"}));
  db->calls.clear();
  EXPECT_EQ(wire.call("Application/runInTerminal", R"({"opts":{"cmdline":[],"hold":true}})"), "false");
  EXPECT_TRUE(db->calls.empty());
  EXPECT_EQ(wire.call("Application/runInTerminal", R"({"opts":{"cmdline":["ping","host"]}})"), "true");
  db->runsInTerminal = false;
  EXPECT_EQ(wire.call("Application/runInTerminal", R"({"opts":{"cmdline":["x"]}})"), "false");
  EXPECT_EQ(db->calls, (std::vector<std::string>{"terminal none [ping,host]", "terminal none [x]"}));
}

// The Windows application database on the simulated desktop: consoles and the recycle bin.
class WindowsApplicationsTest : public testing::Test {
protected:
  WindowsApplicationsTest() {
    desktop().reset();
    for (const auto known : {win32sim::KnownFolder::CommonPrograms, win32sim::KnownFolder::Programs,
                             win32sim::KnownFolder::Desktop, win32sim::KnownFolder::PublicDesktop}) {
      const fs::path folder = root / ("known-" + std::to_string(int(known)));
      fs::create_directories(folder);
      desktop().setKnownFolder(known, folder.string());
    }
    desktop().setRecycleFolder((root / "Recycle Bin").string());
  }
  ~WindowsApplicationsTest() override { desktop().reset(); }

  static win32sim::SimulatedDesktop &desktop() { return win32sim::SimulatedDesktop::instance(); }

  QTemporaryDir dir;
  fs::path root = dir.path().toStdString();
  testsupport::ScopedVariable comSpec{"ComSpec", std::nullopt};
  AppService apps{[]() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }};
  Wire wire{tsapi::Services{.application = new ExtApplicationService(nullptr, &apps)}};
};

TEST_F(WindowsApplicationsTest, ACommandLineRunsInTheConsoleThatClosesAfterIt) {
  EXPECT_EQ(wire.call("Application/runInTerminal", R"({"opts":{"cmdline":["ping","example.org"]}})"), "true");
  const std::vector<win32sim::ShellExecution> runs = desktop().shellExecutions();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].file, "cmd.exe");
  EXPECT_EQ(runs[0].parameters, "/c ping example.org");
}

TEST_F(WindowsApplicationsTest, TrashMovesIntoTheRecycleBinAndAMissingPathMovesNothing) {
  const fs::path folder = root / "photos";
  testsupport::writeFile(folder / "a.jpg", "a");
  testsupport::writeFile(folder / "sub" / "b.jpg", "b");
  const fs::path note = root / "note.txt";
  testsupport::writeFile(note, "n");

  const std::string missing = (root / "gone.txt").string();
  EXPECT_EQ(wire.call("Application/trash", std::format(R"({{"paths":["{}","{}"]}})", note.string(), missing)),
            "error: No such file: " + missing);
  EXPECT_TRUE(fs::exists(note)) << "nothing moves when one path is missing";
  EXPECT_TRUE(desktop().recycledItems().empty());

  EXPECT_EQ(wire.call("Application/trash", std::format(R"({{"paths":["{}","{}"]}})", folder.string(), note.string())),
            "null");
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(note));
  const fs::path bin = root / "Recycle Bin";
  EXPECT_EQ(testsupport::readFile(bin / "photos" / "sub" / "b.jpg"), "b") << "nothing was deleted";
  EXPECT_EQ(testsupport::readFile(bin / "photos" / "a.jpg"), "a");
  EXPECT_EQ(testsupport::readFile(bin / "note.txt"), "n");
  ASSERT_EQ(desktop().recycledItems().size(), 2u);
  EXPECT_EQ(desktop().recycledItems()[0].originalPath, folder.string());
  EXPECT_EQ(wire.call("Application/trash", R"({"paths":[]})"), "null");
}

// --- Windows -------------------------------------------------------------------------------

class WindowsTest : public testing::Test {
protected:
  std::unique_ptr<AppService> makeApps() {
    return std::make_unique<AppService>([this] {
      auto database = std::make_unique<FakeAppDatabase>();
      database->byKey[u"notes.exe"_s] = notes;
      db = database.get();
      return database;
    });
  }

  TestWindowManager &backend() { return *static_cast<TestWindowManager *>(desktop.windowManager->provider()); }

  // Three windows: one on each of two workspaces (the first of the notes application) and one
  // on none, without geometry.
  void threeWindows() {
    backend().setWorkspaces({std::make_shared<testsupport::TestWorkspace>(u"w1"_s, u"One"_s),
                             std::make_shared<testsupport::TestWorkspace>(u"w2"_s, u"Two"_s)},
                            u"w2"_s);
    backend().changeWindows({testsupport::makeWindow({.id = u"11"_s,
                                                      .title = u"Notes"_s,
                                                      .wmClass = u"notes.exe"_s,
                                                      .pid = 4000,
                                                      .workspaceId = u"w1"_s,
                                                      .bounds = QRect(10, -20, 300, 200)}),
                             testsupport::makeWindow({.id = u"12"_s, .title = u"Pinned"_s, .pid = 4001}),
                             testsupport::makeWindow({.id = u"13"_s,
                                                      .title = u"Shell"_s,
                                                      .wmClass = u"shell.exe"_s,
                                                      .pid = 4002,
                                                      .workspaceId = u"w2"_s,
                                                      .bounds = QRect(0, 0, 640, 480)})});
  }

  ApplicationPtr notes = testsupport::app(u"notes"_s, u"Notes"_s);
  FakeAppDatabase *db = nullptr;
  std::unique_ptr<AppService> apps = makeApps();
  testsupport::TestDesktopServices desktop;
  testsupport::HeadlessLauncher launcher;
  Wire wire{tsapi::Services{.windowManagement = new ExtWindowManagementService(
                                nullptr, desktop.windowManager.get(), apps.get(), desktop.appRuntime.get(),
                                &launcher.nav())}};
};

TEST_F(WindowsTest, WorkspacesAreListedWithTheCurrentOneActive) {
  EXPECT_EQ(wire.call("WindowManagement/getWorkspaces"), "[]");
  EXPECT_EQ(wire.call("WindowManagement/getActiveWorkspace"), "error: No active workspace");
  threeWindows();
  EXPECT_EQ(wire.call("WindowManagement/getWorkspaces", R"({"anything":[1,2]})"),
            R"([{"id":"w1","name":"One","active":false,"fullscreen":false},)"
            R"({"id":"w2","name":"Two","active":true,"fullscreen":false}])");
  EXPECT_EQ(wire.call("WindowManagement/getActiveWorkspace"), R"({"id":"w2","name":"Two","active":true,"fullscreen":false})");
}

TEST_F(WindowsTest, WindowsAreListedByWorkspaceWithAtMostTheFocusedOneActive) {
  EXPECT_EQ(wire.call("WindowManagement/getWindows"), "[]");
  threeWindows();
  backend().changeFocus(backend().listWindows()[2]);
  const std::string notesApp = std::format(R"({{"id":"notes","name":"Notes","icon":"{}","path":""}})",
                                           tsapi::toApplication(*notes).icon.value());
  EXPECT_EQ(wire.call("WindowManagement/getWindows"),
            R"([{"id":"11","title":"Notes","workspaceId":"w1","active":false,"fullscreen":false,)"
            R"("bounds":{"x":10,"y":-20,"width":300,"height":200},"app":)" + notesApp + "},"
            R"({"id":"12","title":"Pinned","workspaceId":"","active":false,"fullscreen":false,)"
            R"("bounds":{"x":0,"y":0,"width":0,"height":0}},)"
            R"({"id":"13","title":"Shell","workspaceId":"w2","active":true,"fullscreen":false,)"
            R"("bounds":{"x":0,"y":0,"width":640,"height":480}}])");
  EXPECT_EQ(ids(wire.json("WindowManagement/getWindows", R"({"workspaceId":""})")), (std::vector<std::string>{"12"}));
  EXPECT_EQ(ids(wire.json("WindowManagement/getWindows", R"({"workspaceId":"w1"})")), (std::vector<std::string>{"11"}));
  EXPECT_EQ(wire.call("WindowManagement/getWindows", R"({"workspaceId":"W1"})"), "[]");
  EXPECT_EQ(ids(wire.json("WindowManagement/getWindows", R"({"workspaceId":null})")).size(), 3u);
  EXPECT_TRUE(wire.call("WindowManagement/getWindows", R"({"workspace":"w1","workspaceId":"w1"})").starts_with("error: "));

  // The launcher in front: no window of the list is the active one.
  backend().changeFocus(testsupport::makeOwnWindow(u"99"_s));
  for (const QJsonValue &window : wire.json("WindowManagement/getWindows").toArray())
    EXPECT_FALSE(window.toObject().value("active").toBool()) << window.toObject().value("id").toString().toStdString();
}

TEST_F(WindowsTest, TheActiveWindowIsTheFocusedOneOrElseTheFrontmostApplication) {
  EXPECT_EQ(wire.call("WindowManagement/getActiveWindow"), "error: No active window");
  threeWindows();
  backend().changeFocus(backend().listWindows()[0]);
  const QJsonObject focused = wire.json("WindowManagement/getActiveWindow").toObject();
  EXPECT_EQ(focused.value("id"), "11");
  EXPECT_TRUE(focused.value("active").toBool());
  EXPECT_EQ(focused.value("app").toObject().value("id"), "notes");

  backend().changeFocus(nullptr);
  desktop.runtime->changeFrontmost(notes);
  EXPECT_EQ(wire.call("WindowManagement/getActiveWindow"),
            R"({"id":"notes","title":"Notes","workspaceId":"","active":true,"fullscreen":false,)"
            R"("bounds":{"x":0,"y":0,"width":0,"height":0},"app":)" +
                std::format(R"({{"id":"notes","name":"Notes","icon":"{}","path":""}})",
                            tsapi::toApplication(*notes).icon.value()) +
                "}");
}

TEST_F(WindowsTest, FocusingAndPlacingFindTheWindowByIdFirst) {
  threeWindows();
  EXPECT_EQ(wire.call("WindowManagement/focusWindow", R"({"winId":"404"})"), "false");
  EXPECT_EQ(wire.call("WindowManagement/focusWindow", R"({"winId":"12"})"), "true");
  EXPECT_EQ(wire.call("WindowManagement/setWindowBounds", R"({"winId":"404","bounds":{"x":0,"y":0,"width":1,"height":1}})"),
            "error: No window with the given id");
  EXPECT_EQ(wire.call("WindowManagement/setWindowBounds",
                      R"({"winId":"11","bounds":{"x":-8,"y":20,"width":800,"height":600}})"),
            "null");
  // Part of a rectangle places nothing.
  EXPECT_TRUE(wire.call("WindowManagement/setWindowBounds", R"({"winId":"11","bounds":{"x":0,"y":0,"width":5}})")
                  .starts_with("error: missing_key"));
  EXPECT_TRUE(wire.call("WindowManagement/setWindowBounds", R"({"winId":"11"})").starts_with("error: missing_key"));
  backend().placesWindows = false;
  EXPECT_EQ(wire.call("WindowManagement/setWindowBounds", R"({"winId":"13","bounds":{"x":0,"y":0,"width":9,"height":9}})"),
            "error: Failed to set window bounds");
  EXPECT_EQ(backend().calls, (std::vector<std::string>{"start", "focus 12", "bounds 11 -8,20 800x600", "bounds 13 0,0 9x9"}));
}

TEST_F(WindowsTest, ScreensCarryTheirPhysicalResolutionAndTheLaunchersScreenIsActive) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2) << "run with the two screens of screens.json";
  const QJsonArray hidden = wire.json("WindowManagement/getScreens").toArray();
  ASSERT_EQ(hidden.size(), 2);
  std::map<QString, QJsonObject> byName;
  for (int index = 0; index < hidden.size(); ++index) {
    const QJsonObject screen = hidden[index].toObject();
    EXPECT_EQ(screen.value("name").toString(), QGuiApplication::screens()[index]->name()) << "in the toolkit's order";
    EXPECT_FALSE(screen.value("active").toBool()) << "a hidden launcher is on no screen";
    EXPECT_FALSE(screen.contains("serial"));
    byName[screen.value("name").toString()] = screen;
  }
  const QJsonObject wide = byName[u"Wide"_s];
  EXPECT_EQ(wide.value("bounds").toObject(), (QJsonObject{{"x", 0}, {"y", 0}, {"width", 1707}, {"height", 960}}));
  // 1707 × 1.5 = 2560.5 rounds away from zero.
  EXPECT_EQ(wide.value("physicalResolution").toObject(), (QJsonObject{{"width", 2561}, {"height", 1440}}));
  EXPECT_EQ(byName[u"Side"_s].value("physicalResolution").toObject(), (QJsonObject{{"width", 1280}, {"height", 1024}}));

  QQuickWindow *window = launcher.window();
  ASSERT_TRUE(window);
  window->show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return window->isVisible(); }));
  const QString shownOn = window->screen()->name();
  int active = 0;
  for (const QJsonValue &screen : wire.json("WindowManagement/getScreens").toArray()) {
    const bool isActive = screen.toObject().value("active").toBool();
    active += isActive ? 1 : 0;
    EXPECT_EQ(isActive, screen.toObject().value("name").toString() == shownOn);
  }
  EXPECT_EQ(active, 1);
}

// --- Commands ------------------------------------------------------------------------------

struct Launch {
  std::string command; // "<extension>:<command>"
  LaunchProps props;
};

// Writes each launch with what it was handed.
class RecordingContext : public CommandContext {
public:
  RecordingContext(std::shared_ptr<AbstractCmd> command, std::vector<Launch> &launches)
      : CommandContext(command), m_id(command->uniqueId().toString()), m_launches(launches) {}
  void load(const LaunchProps &props) override { m_launches.push_back({m_id, props}); }

private:
  std::string m_id;
  std::vector<Launch> &m_launches;
};

class RecordingCommand : public BuiltinCommand {
public:
  RecordingCommand(QString id, std::vector<Launch> &launches) : m_id(std::move(id)), m_launches(launches) {}
  QString id() const override { return m_id; }
  QString name() const override { return u"Title of "_s + m_id; }
  ImageURL iconUrl() const override { return {}; }
  CommandMode mode() const override { return CommandMode::NoView; }
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    return std::make_unique<RecordingContext>(self, m_launches);
  }

private:
  QString m_id;
  std::vector<Launch> &m_launches;
};

// An extension with the given id, manifest name and author; built-in ones are named by their id
// and written by "orvanta".
class TestExtension : public BuiltinCommandRepository {
public:
  TestExtension(QString id, std::optional<std::pair<QString, QString>> manifest, const QStringList &commands,
                std::vector<Launch> &launches)
      : m_id(std::move(id)), m_manifest(std::move(manifest)) {
    for (const QString &command : commands)
      addCommand(std::make_shared<RecordingCommand>(command, launches));
  }
  QString id() const override { return m_id; }
  QString name() const override { return m_manifest ? m_manifest->first : m_id; }
  QString author() const override { return m_manifest ? m_manifest->second : builtinAuthor(); }
  QString displayName() const override { return m_id; }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return {}; }

private:
  QString m_id;
  std::optional<std::pair<QString, QString>> m_manifest;
};

class CommandsTest : public testing::Test {
protected:
  RootItemManager *makeRootItems() {
    auto manager = std::make_unique<RootItemManager>(launcher.config(), nullptr);
    RootItemManager *made = manager.get();
    launcher.services().setRootItemManager(std::move(manager));
    launcher.nav().setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*made));
    launcher.nav().pushView(new ListViewHost);
    return made;
  }

  CommandsTest() {
    const auto add = [&](QString id, std::optional<std::pair<QString, QString>> manifest, QStringList commands) {
      rootItems->addProvider(
          std::make_unique<ExtensionRootProvider>(std::make_shared<TestExtension>(id, manifest, commands, launches)));
    };
    add(u"clock"_s, std::nullopt, {u"timer"_s});
    // Two installed extensions of one name and author: the first lacks the command.
    add(u"store.weather-old"_s, std::pair{u"weather"_s, u"alice"_s}, {u"radar"_s});
    add(u"store.weather"_s, std::pair{u"weather"_s, u"alice"_s}, {u"radar"_s, u"forecast"_s});
    rootItems->reloadProviders();
  }

  testsupport::HeadlessLauncher launcher;
  RootItemManager *rootItems = makeRootItems();
  std::vector<Launch> launches;
  QTemporaryDir folder;
  std::shared_ptr<testsupport::TestExtensionCommand> running = std::make_shared<testsupport::TestExtensionCommand>(
      fs::path(folder.path().toStdString()), "running", "exports.default = () => {};");
  Wire wire{tsapi::Services{.command = new ExtCommandService(nullptr, running, rootItems, &launcher.context())}};
};

TEST_F(CommandsTest, LaunchesTheCommandByExactExtensionNameAuthorAndCommandName) {
  struct Row {
    const char *options;
    std::string reply;
    std::string launched; // "<extension>:<command>" of the last launch, or "" for none
  };
  const Row rows[] = {
      {R"({"type":"User","extensionName":"clock","ownerOrAuthorName":"orvanta","name":"timer"})", "null", "clock:timer"},
      {R"({"extensionName":"weather","ownerOrAuthorName":"alice","name":"forecast","type":"Background"})", "null",
       "store.weather:forecast"},
      {R"({"type":"User","extensionName":"weather","ownerOrAuthorName":"alice","name":"radar"})", "null", "store.weather-old:radar"},
      {R"({"type":"User","extensionName":"Weather","ownerOrAuthorName":"alice","name":"forecast"})", "error: No such command", ""},
      {R"({"type":"User","extensionName":"weather","ownerOrAuthorName":"Alice","name":"forecast"})", "error: No such command", ""},
      {R"({"type":"User","extensionName":"weather","ownerOrAuthorName":"alice","name":"Forecast"})", "error: No such command", ""},
      {R"({"type":"User","extensionName":"clock","ownerOrAuthorName":"orvanta","name":"Title of timer"})", "error: No such command", ""},
      {R"({"type":"User"})", "error: No such command", ""},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.options);
    launches.clear();
    EXPECT_EQ(wire.call("Command/launchCommand", std::format(R"({{"options":{}}})", row.options)), row.reply);
    ASSERT_EQ(launches.size(), row.launched.empty() ? 0u : 1u);
    if (!row.launched.empty()) {
      EXPECT_EQ(launches.front().command, row.launched);
    }
  }
}

TEST_F(CommandsTest, TheLaunchGetsStringArgumentsTheContextAndTheFallbackText) {
  const auto launch = [&](const char *extra) {
    launches.clear();
    EXPECT_EQ(wire.call("Command/launchCommand",
                        std::format(R"({{"options":{{"type":"User","extensionName":"clock","ownerOrAuthorName":"orvanta",)"
                                    R"("name":"timer"{}}}}})",
                                    extra)),
              "null");
    return launches.empty() ? LaunchProps{} : launches.front().props;
  };
  const LaunchProps withArguments = launch(R"(,"arguments":{"q":"x","n":3,"m":null,"s":""})");
  EXPECT_EQ(withArguments.arguments, (ArgumentValues{{u"q"_s, u"x"_s}, {u"s"_s, u""_s}}));
  EXPECT_FALSE(withArguments.launchContext);
  EXPECT_FALSE(withArguments.fallbackText);
  EXPECT_EQ(withArguments.launchType, LaunchType::Launcher);

  EXPECT_TRUE(launch(R"(,"arguments":["q","x"])").arguments.empty());
  EXPECT_TRUE(launch(R"(,"arguments":"q")").arguments.empty());

  const LaunchProps withContext = launch(R"(,"context":{"from":"api","n":[1,2]},"fallbackText":"rain")");
  ASSERT_TRUE(withContext.launchContext);
  EXPECT_TRUE(withContext.launchContext->is_object());
  EXPECT_EQ(withContext.fallbackText, u"rain"_s);
}

TEST_F(CommandsTest, TheSubtitleIsSetAndClearedAndTheRootSearchHearsOfIt) {
  QSignalSpy itemsChanged(rootItems, &RootItemManager::itemsChanged);
  EXPECT_EQ(wire.call("Command/updateCommandMetadata", R"({"payload":{"subtitle":"3 unread"}})"), "null");
  EXPECT_EQ(running->subtitleOverride(), u"3 unread"_s);
  EXPECT_EQ(itemsChanged.count(), 1);
  EXPECT_EQ(wire.call("Command/updateCommandMetadata", R"({"payload":{"subtitle":""}})"), "null");
  EXPECT_FALSE(running->subtitle);
  EXPECT_EQ(itemsChanged.count(), 2);
  running->subtitle = u"again"_s;
  EXPECT_EQ(wire.call("Command/updateCommandMetadata", R"({"payload":{}})"), "null");
  EXPECT_FALSE(running->subtitle);
  EXPECT_EQ(itemsChanged.count(), 3);
}

TEST_F(CommandsTest, OpeningSettingsSaysSoWhenTheCommandCannot) {
  EXPECT_EQ(wire.call("Command/openCommandPreferences"), "error: Settings are not available");
  EXPECT_EQ(wire.call("Command/openExtensionPreferences"), "error: Settings are not available");
  running->opensPreferences = true;
  EXPECT_EQ(wire.call("Command/openCommandPreferences"), "null");
  EXPECT_EQ(wire.call("Command/openExtensionPreferences"), "null");
  EXPECT_EQ(running->preferencesOpened, 4);
}

} // namespace
