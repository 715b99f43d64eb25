// "Ipc/listCommands", "Ipc/launchCommand" and "Ipc/launchApp" over the real launcher: a headless
// launcher's navigation controller, a root item manager with test items, and for applications
// the Windows application database on a simulated desktop whose Start Menu is a temporary
// folder, beside a window manager backend the test fills.
#include "server/ipc/command_launch.h"
#include "server/ipc/ipc_server_service.h"
#include "server/ipc/tests/ipc_test_client.h"

#include "server/apps/app_service.h"
#include "server/apps/views/app_root_provider.h"
#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/command_context.h"
#include "server/core/application_context.h"
#include "server/desktop/window_manager.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/root/command_root_item.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/test_files.h"

#include "win32/simulated_desktop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;
using testsupport::HeadlessLauncher;
using testsupport::TestRootProvider;

namespace {

// Reports every message as sent and drops it. IpcService needs an RpcTransport to be built, but
// the tests call its methods directly and read the returned results, so nothing has to arrive
// anywhere.
struct DiscardingTransport : ipc::AbstractTransport {
  bool send(std::string_view) override { return true; }
};

// Leaving `options` out and passing an empty vector differ: without a list a dropdown takes any
// text, while an empty list refuses every value, even "". ArgumentsAreCheckedByPosition has a row
// for each.
CommandArgument argument(const QString &name, bool required, CommandArgument::Type type = CommandArgument::Type::Text,
                         std::optional<std::vector<CommandArgument::Choice>> options = std::nullopt) {
  CommandArgument made;
  made.name = name;
  made.required = required;
  made.type = type;
  made.data = std::move(options);
  return made;
}

// Flattens both outcomes into one string, so a table row needs a single expected text: the error
// as it stands, or the accepted values in their order, such as "query=a scope=b".
std::string pairs(const ipc::Result<ArgumentValues> &result) {
  if (!result)
    return result.error();
  std::string text;
  for (const auto &[name, value] : *result)
    text += (text.empty() ? "" : " ") + name.toStdString() + "=" + value.toStdString();
  return text;
}

// Compares whole messages, usage line included, so a change of wording or of placeholder style
// fails here. A value that is present but empty counts as given: {""} yields "query=", whereas {}
// is a missing argument.
TEST(CommandLaunchTest, ArgumentsAreCheckedByPosition) {
  const EntrypointId search{"my-ext", "search"};
  const std::vector<CommandArgument> queryScope{argument(u"query"_s, true), argument(u"scope"_s, false)};
  const std::vector<CommandArgument> colour{
      argument(u"colour"_s, true, CommandArgument::Type::Dropdown, std::vector<CommandArgument::Choice>{{u"Red"_s, u"red"_s}})};
  const std::vector<CommandArgument> emptyChoices{
      argument(u"pick"_s, false, CommandArgument::Type::Dropdown, std::vector<CommandArgument::Choice>{})};
  const std::vector<CommandArgument> freeDropdown{argument(u"pick"_s, false, CommandArgument::Type::Dropdown)};
  const std::vector<CommandArgument> optionalFirst{argument(u"a"_s, false), argument(u"b"_s, true)};
  // The part the refusals share. Each row appends its own placeholders, <name> for a required
  // argument and [name] for an optional one; with nothing declared the text ends here.
  const std::string usage = "\nUsage: orvanta cmd launch my-ext:search";
  const struct {
    const char *name;
    // A reference, so the vectors above must outlive the table. The "nothing declared" row binds
    // it to a temporary made from {}, which brace initialisation keeps alive as long as the array.
    const std::vector<CommandArgument> &declared;
    std::vector<std::string> given;
    std::string expected;
  } cases[] = {
      {"too many", queryScope, {"a", "b", "c"},
       "Too many arguments: expected at most 2, got 3" + usage + " <query> [scope]"},
      {"all given", queryScope, {"a", "b"}, "query=a scope=b"},
      {"optional left out", queryScope, {"a"}, "query=a"},
      {"required missing", queryScope, {}, "Missing required argument 'query'" + usage + " <query> [scope]"},
      {"empty text passes", queryScope, {""}, "query="},
      {"dropdown value", colour, {"red"}, "colour=red"},
      {"dropdown title", colour, {"Red"}, "Invalid value 'Red' for argument 'colour'" + usage + " <colour>"},
      {"dropdown with no options", emptyChoices, {""}, "Invalid value '' for argument 'pick'" + usage + " [pick]"},
      {"dropdown without a list", freeDropdown, {"anything"}, "pick=anything"},
      {"nothing declared", {}, {"x"}, "Too many arguments: expected at most 0, got 1" + usage},
      // Strictly by position: the optional first one cannot be skipped.
      {"optional before required", optionalFirst, {"x"}, "Missing required argument 'b'" + usage + " [a] <b>"},
      {"invalid before missing", colour, {"blue"}, "Invalid value 'blue' for argument 'colour'" + usage + " <colour>"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(pairs(validateLaunchArguments(search, c.declared, c.given)), c.expected) << c.name;
  // A colon inside the item's id is printed unescaped, so provider "a" with item "b:c" reads
  // a:b:c. The caller's message comes first, on a line of its own.
  EXPECT_EQ(commandUsageText({"a", "b:c"}, {}, "m"), "m\nUsage: orvanta cmd launch a:b:c");
}

// Writes each launch with what it was handed.
class RecordingContext : public CommandContext {
public:
  RecordingContext(std::shared_ptr<AbstractCmd> command, std::vector<LaunchProps> &launches)
      : CommandContext(std::move(command)), m_launches(launches) {}
  // Stores a copy, so a test can inspect the props after the launch is over and this context may
  // be gone.
  void load(const LaunchProps &props) override { m_launches.push_back(props); }

private:
  // Belongs to the test's world and is shared by all recording commands, so the entries stand in
  // launch order whichever command ran.
  std::vector<LaunchProps> &m_launches;
};

// Passes its `launches` reference on to each context it creates, and the context's load() appends
// there. An entry in the vector therefore shows that a launch got all the way to a command, not
// merely that the request was accepted.
class RecordingCommand : public BuiltinCommand {
public:
  RecordingCommand(QString id, std::vector<CommandArgument> arguments, std::vector<LaunchProps> &launches)
      : m_id(std::move(id)), m_arguments(std::move(arguments)), m_launches(launches) {
    // The same id and title that TestExtension returns; entrypoints such as "test:greet" begin
    // with this id, so change them together.
    stampRepository("test", "Test");
  }
  QString id() const override { return m_id; }
  QString name() const override { return u"Name of "_s + m_id; }
  ImageURL iconUrl() const override { return {}; }
  CommandMode mode() const override { return CommandMode::NoView; }
  std::vector<CommandArgument> arguments() const override { return m_arguments; }
  // Can be const although the context writes to the vector: constness of the command does not
  // extend to what its reference member refers to.
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    return std::make_unique<RecordingContext>(self, m_launches);
  }

private:
  QString m_id;
  std::vector<CommandArgument> m_arguments;
  std::vector<LaunchProps> &m_launches;
};

// A built-in extension whose commands the test hands it.
class TestExtension : public BuiltinCommandRepository {
public:
  explicit TestExtension(std::vector<std::shared_ptr<BuiltinCommand>> commands) {
    for (auto &command : commands)
      addCommand(std::move(command));
  }
  QString id() const override { return u"test"_s; }
  QString displayName() const override { return u"Test"_s; }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override { return {}; }
};

// A bare view for the bottom of the navigation stack, so launches run with a view already in
// place, as in an open launcher.
class RootView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(u"qrc:/Root.qml"_s); }
  QVariantMap qmlProperties() const override { return {}; }
};

// Wires a root item manager into a headless launcher and puts an IpcService on top. The service is
// built before the constructor body installs the manager; it holds only a pointer to the
// launcher's context.
struct CommandWorld {
  CommandWorld() {
    auto manager = std::make_unique<RootItemManager>(launcher.config(), nullptr);
    // Taken before the move below, which leaves `manager` empty. The launcher's services own the
    // object from then on, so this pointer is good only while the launcher lives.
    rootItems = manager.get();
    launcher.services().setRootItemManager(std::move(manager));
    launcher.nav().setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*rootItems));
    launcher.nav().pushView(new RootView);
  }

  // The reload is for all providers, not just the new one: LaunchesAsTheLauncherWould adds its
  // extension straight to the manager and leaves the reload to the next add().
  void add(std::unique_ptr<TestRootProvider> provider) {
    rootItems->addProvider(std::move(provider));
    rootItems->reloadProviders();
  }

  ipc::RpcTransport &rpc() { return m_rpc; }
  IpcService &service() { return m_service; }

  std::string launch(ipc_gen::LaunchCommandRequest request) { return ipctest::outcome(m_service.launchCommand(request)); }

  // Declared ahead of the launcher, so it is constructed before it and destroyed after it.
  testsupport::LogCapture log;
  HeadlessLauncher launcher;
  RootItemManager *rootItems = nullptr;
  std::vector<LaunchProps> launches;

private:
  // Order matters for these three: m_rpc takes the address of m_wire, and m_service takes m_rpc
  // and the launcher's context. Members are built in declaration order and destroyed in reverse,
  // so each must follow what it uses.
  DiscardingTransport m_wire;
  ipc::RpcTransport m_rpc{&m_wire};
  IpcService m_service{m_rpc, IpcContext{.application = &launcher.context()}};
};

// Keeps the order of the response, so comparing the result checks the sorting as well as the
// contents.
std::vector<std::string> ids(const ipc_gen::ListCommandsResponse &response) {
  std::vector<std::string> result;
  for (const auto &command : response.commands)
    result.push_back(command.id + "=" + command.name);
  return result;
}

// Providers and items are added out of order on purpose. By UTF-8 bytes "B" (0x42) precedes "a"
// (0x61), and "é" (0xC3 0xA9) follows both; a locale-aware or case-blind sort would put "a" before
// "B". Within provider a, "b" precedes "bc" as its prefix.
TEST(CommandLaunchTest, ListsEveryItemInByteOrder) {
  CommandWorld w;
  auto lower = std::make_unique<TestRootProvider>(u"a"_s);
  lower->addItem("bc", u"Bc"_s);
  lower->addItem("x", u"\u00e9"_s);
  lower->addItem("b", u"B"_s);
  auto upper = std::make_unique<TestRootProvider>(u"B"_s);
  upper->addItem("x", u"Upper"_s);
  auto accented = std::make_unique<TestRootProvider>(u"\u00e9"_s);
  accented->addItem("z", u"Z"_s);
  w.add(std::move(lower));
  w.add(std::move(upper));
  w.add(std::move(accented));
  w.rootItems->setItemEnabled({"a", "x"}, false); // disabled items are listed too

  const auto listed = w.service().listCommands().result();
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(ids(*listed), (std::vector<std::string>{"B:x=Upper", "a:b=B", "a:bc=Bc", "a:x=\u00e9", "\u00e9:z=Z"}));
}

TEST(CommandLaunchTest, LaunchesAsTheLauncherWould) {
  CommandWorld w;
  // The commands as the root search lists them: command items of their extension's provider.
  w.rootItems->addProvider(std::make_unique<ExtensionRootProvider>(std::make_shared<TestExtension>(
      std::vector<std::shared_ptr<BuiltinCommand>>{
          std::make_shared<RecordingCommand>(u"greet"_s, std::vector{argument(u"target"_s, true)}, w.launches),
          std::make_shared<RecordingCommand>(u"b:c"_s, std::vector<CommandArgument>{}, w.launches)})));
  // Has an id and a title but no action to run, which makes it the "no primary action" row below:
  // the entrypoint is found, yet the launch fails.
  auto other = std::make_unique<TestRootProvider>(u"other"_s);
  other->addItem("inert", u"Inert"_s);
  w.add(std::move(other));
  // The entrypoint the service reports for the launcher, read before and after the refusals to
  // show that none of them changed the view.
  const auto describe = [&] { return w.service().describe().result()->entrypoint; };
  const std::string before = describe();

  // The prefix of each expected text is the kind of error: a malformed id or bad arguments are
  // invalid parameters, a well-formed id that matches nothing is not found. "test:b" is well
  // formed, but only "b:c" exists, and part of an item's id does not match.
  const struct {
    const char *name;
    std::string entrypoint;
    std::string expected;
  } refused[] = {
      {"no colon", "test", "invalid parameters: Ill-formed command entrypoint: test"},
      {"empty provider", ":greet", "invalid parameters: Ill-formed command entrypoint: :greet"},
      {"empty item", "test:", "invalid parameters: Ill-formed command entrypoint: test:"},
      {"unknown", "test:nope", "not found: Unknown command entrypoint: test:nope"},
      {"item below the first colon", "test:b", "not found: Unknown command entrypoint: test:b"},
      {"missing argument", "test:greet",
       "invalid parameters: Missing required argument 'target'\nUsage: orvanta cmd launch test:greet <target>"},
      {"no primary action", "other:inert", "failed: Failed to launch command"},
  };
  for (const auto &c : refused)
    EXPECT_EQ(ipctest::kindAndOutcome(w.service().launchCommand({.entrypoint = c.entrypoint})), c.expected) << c.name;
  EXPECT_TRUE(w.launches.empty());
  EXPECT_EQ(describe(), before);

  // "a:b:c" is provider a, item b:c.
  EXPECT_EQ(w.launch({.entrypoint = "test:b:c"}), "<ok>");
  // An ASSERT, since the lines after it index the vector and must not run if it is empty.
  ASSERT_EQ(w.launches.size(), 1u);
  // Fields the request leaves out stay unset, so a command can tell "no query" from an empty one.
  EXPECT_FALSE(w.launches[0].fallbackText.has_value());
  EXPECT_FALSE(w.launches[0].cwd.has_value());

  // Fills every field: `args` are matched by position to the declared names, giving target=world,
  // and `query` reaches the command as its fallback text.
  EXPECT_EQ(w.launch({.entrypoint = "test:greet", .args = {"world"}, .cwd = "/home/me", .query = "hi"}), "<ok>");
  ASSERT_EQ(w.launches.size(), 2u);
  const LaunchProps &props = w.launches[1];
  EXPECT_EQ(props.arguments, (ArgumentValues{{u"target"_s, u"world"_s}}));
  EXPECT_EQ(props.fallbackText, u"hi"_s);
  EXPECT_EQ(props.cwd, u"/home/me"_s);
  EXPECT_EQ(props.launchType, LaunchType::External);
  EXPECT_TRUE(props.launchContext.has_value());
  // One visit, although "test:greet" was requested twice: the earlier request without its argument
  // was refused and does not count.
  EXPECT_EQ(w.rootItems->itemMetadata({"test", "greet"}).visitCount, 1);
}

// The Windows application database over a simulated Start Menu with two shortcuts.
struct AppWorld {
  // The simulated desktop is one instance for the whole process, so it is reset before use.
  // Folders and shortcut are set up before the application list is read at the end.
  AppWorld() {
    desktop.reset();
    const fs::path base = root.path().toStdString();
    for (const auto &[known, folder] : {std::pair{win32sim::KnownFolder::CommonPrograms, base / "common"},
                                        std::pair{win32sim::KnownFolder::Programs, base / "programs"},
                                        std::pair{win32sim::KnownFolder::Desktop, base / "desktop"},
                                        std::pair{win32sim::KnownFolder::PublicDesktop, base / "public"}}) {
      fs::create_directories(folder);
      desktop.setKnownFolder(known, folder.string());
    }
    editorLink = (base / "programs" / "Editor.lnk").string();
    desktop.setShellLink(editorLink, {.path = (base / "bin" / "editor.exe").string()});
    // The file only has to exist in the Programs folder; its content is a filler. Where the
    // shortcut leads was registered with the simulated desktop just above, and that target is
    // never created on disk.
    testsupport::writeFile(editorLink, "L");

    auto backend = std::make_unique<testsupport::TestWindowManager>();
    windows = backend.get();
    WindowManager::Candidates candidates;
    candidates.push_back(std::move(backend));
    launcher.services().setWindowManager(std::make_unique<WindowManager>(std::move(candidates)));
    launcher.services().setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));
    // gtest's ASSERT macros cannot be used in a constructor, so an empty list just leaves editorId
    // empty. Each test using this world asserts on that first.
    const auto listed = launcher.services().appService()->list();
    if (!listed.empty())
      editorId = listed.front()->id().toStdString();
  }
  // Leaves nothing behind in the shared desktop for the next test. The members, launcher included,
  // are destroyed only after this reset.
  ~AppWorld() { desktop.reset(); }

  // `title` is written on success only and keeps its old value after an error. The error is the
  // bare message, without the kind that kindAndOutcome puts in front.
  std::string launch(const ipc_gen::LaunchAppRequest &request, std::string *title = nullptr) {
    auto result = service.launchApp(request).result();
    if (result && title)
      *title = result->focusedWindowTitle;
    return result ? "<ok>" : result.error().message;
  }
  std::vector<win32sim::ShellExecution> executions() const { return desktop.shellExecutions(); }

  win32sim::SimulatedDesktop &desktop = win32sim::SimulatedDesktop::instance();
  QTemporaryDir root;
  std::string editorLink;
  std::string editorId;
  HeadlessLauncher launcher;
  testsupport::TestWindowManager *windows = nullptr;
  DiscardingTransport wire;
  ipc::RpcTransport rpc{&wire};
  IpcService service{rpc, IpcContext{.application = &launcher.context()}};
};

// The steps build on each other: the shell executions add up from 0 to 1 to 2, and the two windows
// stay open once added.
TEST(CommandLaunchTest, LaunchAppFocusesTheFirstWindowOrStartsTheApplication) {
  AppWorld w;
  ASSERT_FALSE(w.editorId.empty());

  // An id that differs from the real one in case alone. If upper-casing changes nothing, lower
  // case is used instead; the lookup must refuse it, as ids are matched exactly.
  QString upper = QString::fromStdString(w.editorId).toUpper();
  if (upper == QString::fromStdString(w.editorId))
    upper = QString::fromStdString(w.editorId).toLower();
  EXPECT_EQ(ipctest::kindAndOutcome(w.service.launchApp({.appId = "nope"})), "not found: No app with id");
  EXPECT_EQ(w.launch({.appId = upper.toStdString()}), "No app with id");
  EXPECT_TRUE(w.executions().empty());

  // No window: started, with the arguments.
  std::string title = "unset";
  EXPECT_EQ(w.launch({.appId = w.editorId, .args = {"a b", "c"}}, &title), "<ok>");
  // Starting from "unset" proves that the empty title came from the answer: no window was focused.
  EXPECT_EQ(title, "");
  ASSERT_EQ(w.executions().size(), 1u);
  EXPECT_EQ(w.executions()[0].verb, "open");

  // Two windows: the first is focused and named, nothing starts.
  w.windows->changeWindows({testsupport::makeWindow({.id = u"7"_s, .title = u"Editor"_s}),
                            testsupport::makeWindow({.id = u"8"_s, .title = u"EDITOR"_s})});
  EXPECT_EQ(w.launch({.appId = w.editorId}, &title), "<ok>");
  // The two titles differ only in case, so this text also tells which window was chosen.
  EXPECT_EQ(title, "Editor");
  EXPECT_EQ(w.windows->calls, (std::vector<std::string>{"start", "focus 7"}));
  // Still the one execution from the first launch: focusing a window starts nothing.
  EXPECT_EQ(w.executions().size(), 1u);

  // A new instance starts anyway.
  EXPECT_EQ(w.launch({.appId = w.editorId, .newInstance = true}, &title), "<ok>");
  EXPECT_EQ(title, "");
  EXPECT_EQ(w.executions().size(), 2u);

  // A launch the shell refuses names the id as sent.
  w.desktop.setShellExecuteResult(w.editorLink, 2);
  // `newInstance` is needed to reach the shell at all; without it the launch would focus window 7,
  // which is still open.
  EXPECT_EQ(w.launch({.appId = w.editorId, .newInstance = true}), "Failed to launch app with id " + w.editorId);
}

// An application's entrypoint runs the item's primary action, as Enter on it in the launcher does.
TEST(CommandLaunchTest, AnApplicationEntrypointRunsItsPrimaryAction) {
  AppWorld w;
  ASSERT_FALSE(w.editorId.empty());
  // AppWorld installs no root item manager, so this test does the wiring CommandWorld does, with
  // the applications as the provider.
  auto manager = std::make_unique<RootItemManager>(w.launcher.config(), nullptr);
  RootItemManager *items = manager.get();
  w.launcher.services().setRootItemManager(std::move(manager));
  items->addProvider(std::make_unique<AppRootProvider>(*w.launcher.services().appService()));
  items->reloadProviders();
  w.launcher.nav().setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*items));
  w.launcher.nav().pushView(new RootView);

  EXPECT_EQ(ipctest::outcome(w.service.launchCommand({.entrypoint = "applications:" + w.editorId})), "<ok>");
  ASSERT_EQ(w.executions().size(), 1u);
  // The shell is given the shortcut itself, not the editor.exe it points to.
  EXPECT_EQ(w.executions()[0].file, w.editorLink);
  EXPECT_EQ(items->itemMetadata({"applications", w.editorId}).visitCount, 1);
}

} // namespace
