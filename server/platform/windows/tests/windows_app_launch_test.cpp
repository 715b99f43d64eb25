// The application database's launching and opener operations against the simulated shell:
// what each entry kind hands to ShellExecuteW, the association handlers and the activation
// manager, what it logs, the openers of files, folders and links, the four default
// applications, console command lines, PowerShell processes, showing paths in the file browser
// and the "Run as Administrator" variant.
#include "server/platform/windows/windows_app_database.h"

#include "server/config/keybind_manager.h"
#include "server/platform/windows/tests/simulated_world.h"

#include "tests/support/log_capture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace testworld;
using win32sim::Association;
using win32sim::PackagedActivation;
using win32sim::ShellExecution;
using win32sim::SimulatedAssocHandler;

constexpr const char *kConhost = "{B23D10C0-E52E-411E-9D5B-C09FDF709C7D}";

// A world with an application database over it and a log capture.
class LaunchTest : public ::testing::Test {
protected:
  World world;
  WindowsAppDatabase database;
  testsupport::LogCapture log;

  static ShellExecution execution(std::string verb, std::string file, std::optional<std::string> parameters = {},
                                  std::optional<std::string> directory = {}) {
    return {std::move(verb), std::move(file), std::move(parameters), std::move(directory), 1};
  }
  static std::vector<ShellExecution> executions() { return World::desktop().shellExecutions(); }

  static WindowsApplication app(WindowsAppEntry entry, bool elevated = false, QString name = "Tool") {
    return WindowsApplication(
        WindowsAppRecord{.id = "win32:tool", .name = std::move(name), .elevated = elevated, .entry = std::move(entry)});
  }

  bool logged(QtMsgType type, const std::string &start) const {
    return std::ranges::any_of(log.texts(type),
                               [&](const std::string &line) { return line.starts_with("[win-app-db] " + start); });
  }

  static std::vector<std::string> ids(const std::vector<ApplicationPtr> &applications) {
    std::vector<std::string> result;
    for (const ApplicationPtr &application : applications)
      result.push_back(text(application->id()));
    return result;
  }

  void searchPath(std::vector<fs::path> directories) {
    std::vector<std::string> texts;
    for (const fs::path &directory : directories)
      texts.push_back(directory.string());
    World::desktop().setSearchPath(texts);
  }
};

TEST_F(LaunchTest, EachEntryKindReachesTheShellAsExpected) {
  struct Case {
    const char *name;
    WindowsAppEntry entry;
    bool elevated;
    QStringList arguments;
    ShellExecution expected;
    const char *logStart;
  };
  const ShortcutEntry withTarget{"/start/Tool.lnk", "/apps/tool.exe", "--profile x", "/work", {}};
  const ShortcutEntry withoutTarget{"/start/Click.appref-ms", {}, {}, {}, {}};
  const Case cases[] = {
      {"shortcut without target, with arguments", withoutTarget, false, {"a b", "c"},
       execution("open", "/start/Click.appref-ms", "\"a b\" c"), "Launching /start/Click.appref-ms args"},
      {"shortcut with target, no arguments: the link itself", withTarget, false, {},
       execution("open", "/start/Tool.lnk"), "Launching /start/Tool.lnk args"},
      {"shortcut with target and arguments", withTarget, false, {"my file.txt"},
       execution("open", "/apps/tool.exe", "--profile x \"my file.txt\"", "/work"),
       "Launching /apps/tool.exe args --profile x"},
      {"elevated shortcut with target", withTarget, true, {},
       execution("runas", "/apps/tool.exe", "--profile x", "/work"), "Launching /apps/tool.exe args"},
      {"elevated shortcut without target drops the arguments", withoutTarget, true, {"a"},
       execution("runas", "/start/Click.appref-ms"), "Launching elevated /start/Click.appref-ms"},
      {"internet shortcut ignores arguments", InternetShortcutEntry{"/desk/Site.url", "https://example.org"}, true,
       {"x"}, execution("open", "/desk/Site.url"), "Launching /desk/Site.url"},
      {"executable", ExecutableEntry{"/apps/tool.exe", {}}, false, {"-v", "x y"},
       execution("open", "/apps/tool.exe", "-v \"x y\""), "Launching /apps/tool.exe args"},
      {"executable without arguments", ExecutableEntry{"/apps/tool.exe", {}}, false, {},
       execution("open", "/apps/tool.exe"), "Launching /apps/tool.exe args"},
      {"elevated executable", ExecutableEntry{"/apps/tool.exe", ".txt"}, true, {"x y"},
       execution("runas", "/apps/tool.exe", "\"x y\""), "Launching elevated /apps/tool.exe"},
      {"packaged without arguments", PackagedEntry{"Vendor.Mail!App", {}}, false, {},
       execution("open", "shell:AppsFolder\\Vendor.Mail!App"), "Launching shell:AppsFolder\\Vendor.Mail!App"},
      {"elevated packaged drops the arguments", PackagedEntry{"Vendor.Mail!App", {}}, true, {"/docs/a.txt"},
       execution("runas", "shell:AppsFolder\\Vendor.Mail!App"), "Launching elevated shell:AppsFolder\\Vendor.Mail!App"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    World::desktop().reset();
    log.lines.clear();
    EXPECT_TRUE(database.launch(app(test.entry, test.elevated), test.arguments));
    EXPECT_EQ(executions(), std::vector{test.expected});
    EXPECT_TRUE(logged(QtInfoMsg, test.logStart));
    EXPECT_TRUE(World::desktop().packagedActivations().empty());
  }
}

TEST_F(LaunchTest, OnlyAFailedDirectShortcutLaunchLogsAWarning) {
  World::desktop().setShellExecuteResult("/start/Tool.lnk", 2);
  World::desktop().setShellExecuteResult("/apps/tool.exe", 5);
  EXPECT_FALSE(database.launch(app(ShortcutEntry{"/start/Tool.lnk", "/apps/tool.exe", {}, {}, {}}), {}));
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"[win-app-db] Failed to launch Tool"});

  log.lines.clear();
  EXPECT_FALSE(database.launch(app(ShortcutEntry{"/start/Tool.lnk", "/apps/tool.exe", {}, {}, {}}), {"x"}));
  EXPECT_FALSE(database.launch(app(ExecutableEntry{"/apps/tool.exe", {}}), {}));
  EXPECT_FALSE(database.launch(app(ShortcutEntry{"/start/Tool.lnk", {}, {}, {}, {}}, true), {}))
      << "a refused elevation fails the launch";
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

TEST_F(LaunchTest, ShellOpenOpensEveryArgumentAndFailsWhenAnyFails) {
  const WindowsApplication opener = app(ShellOpenEntry{"https://never-opened.example"});
  EXPECT_FALSE(database.launch(opener, {})) << "nothing to open";
  EXPECT_TRUE(executions().empty());

  World::desktop().setShellExecuteResult("/docs/first.txt", 31);
  EXPECT_FALSE(database.launch(opener, {"/docs/first.txt", "https://example.org"}));
  EXPECT_EQ(executions(), (std::vector{execution("open", "/docs/first.txt"), execution("open", "https://example.org")}))
      << "the second is opened although the first failed; the entry's own target never is";
  EXPECT_TRUE(logged(QtInfoMsg, "Shell-opening https://example.org"));

  World::desktop().reset();
  EXPECT_TRUE(database.launch(opener, {"a", "b"}));
}

TEST_F(LaunchTest, AnExecutableFoundAsAHandlerIsInvokedThroughItsHandler) {
  const fs::path doc = world.file(world.root / "docs/a b.txt");
  const std::string editor = "/apps/editor.exe";
  World::desktop().setAssocHandlers(".txt", {{"/apps/other.exe", "Other"}, {"/Apps/./Editor.EXE", "Editor"},
                                             {editor, "Editor again"}});
  const WindowsApplication handler = app(ExecutableEntry{editor, ".txt"});

  EXPECT_TRUE(database.launch(handler, {World::text(doc)}));
  const auto invocations = World::desktop().assocInvocations();
  ASSERT_EQ(invocations.size(), 1u) << "the first matching handler only, compared ignoring case and dots";
  EXPECT_EQ(invocations[0].executable, "/Apps/./Editor.EXE");
  EXPECT_EQ(invocations[0].items, std::vector{doc.string()});
  EXPECT_TRUE(executions().empty());
  EXPECT_TRUE(logged(QtInfoMsg, "Invoked assoc handler /apps/editor.exe with"));

  // No handler of that program, or a handler that fails: a plain start with the arguments.
  World::desktop().setAssocHandlers(".txt", {{"/apps/other.exe", "Other"}});
  EXPECT_TRUE(database.launch(handler, {World::text(doc)}));
  World::desktop().setAssocHandlers(".txt", {{editor, "Editor", true, /*invokeFails=*/true}});
  EXPECT_TRUE(database.launch(handler, {World::text(doc)}));
  const std::string quoted = "\"" + doc.string() + "\"";
  EXPECT_EQ(executions(), (std::vector{execution("open", editor, quoted), execution("open", editor, quoted)}));

  World::desktop().reset();
  EXPECT_TRUE(database.launch(handler, {}));
  EXPECT_TRUE(World::desktop().assocInvocations().empty()) << "no arguments: no handler";
}

TEST_F(LaunchTest, APackagedAppIsActivatedForItsFilesAndForEachUri) {
  const fs::path doc = world.file(world.root / "docs/a.txt");
  const fs::path folder = world.root / "docs";
  const WindowsApplication mail = app(PackagedEntry{"Vendor.Mail!App", {}});

  EXPECT_TRUE(database.launch(mail, {World::text(doc), "https://example.org", World::text(folder), "mailto:a@b.org"}));
  const auto activations = World::desktop().packagedActivations();
  ASSERT_EQ(activations.size(), 3u);
  EXPECT_EQ(activations[0], (PackagedActivation{PackagedActivation::Kind::File, "Vendor.Mail!App",
                                                {doc.string(), folder.string()}, "open"}));
  EXPECT_EQ(activations[1], (PackagedActivation{PackagedActivation::Kind::Protocol, "Vendor.Mail!App",
                                                {"https://example.org"}, {}}));
  EXPECT_EQ(activations[2],
            (PackagedActivation{PackagedActivation::Kind::Protocol, "Vendor.Mail!App", {"mailto:a@b.org"}, {}}));
  EXPECT_TRUE(executions().empty());
  EXPECT_TRUE(logged(QtInfoMsg, "Activating packaged app Vendor.Mail!App files"));

  // A file that cannot be parsed leaves no array; a failing activation fails the launch.
  World::desktop().reset();
  EXPECT_FALSE(database.launch(mail, {World::text(world.root / "gone.txt")}));
  EXPECT_TRUE(World::desktop().packagedActivations().empty());
  World::desktop().setPackagedActivationFails(true);
  EXPECT_FALSE(database.launch(mail, {"https://example.org"}));
}

TEST_F(LaunchTest, ANonWindowsApplicationIsNotLaunched) {
  struct Other final : AbstractApplication {
    QString id() const override { return "other"; }
    QString name() const override { return {}; }
    bool displayable() const override { return true; }
    bool isTerminalApp() const override { return false; }
    bool isTerminalEmulator() const override { return false; }
    QString fullName() const override { return {}; }
    ImageURL icon() const override { return {}; }
    std::optional<QString> alternateName() const override { return {}; }
    bool elevated() const override { return false; }
    std::vector<std::shared_ptr<AbstractApplication>> actions() const override { return {}; }
    std::optional<Keyboard::Shortcut> shortcut() const override { return {}; }
    QStringList keywords() const override { return {}; }
    fs::path path() const override { return "/apps/x.exe"; }
    QString target() const override { return {}; }
    std::optional<QString> windowClass() const override { return {}; }
    bool matches(const QString &) const override { return false; }
    QString description() const override { return {}; }
    QString typeLabel() const override { return {}; }
    bool isStandalone() const override { return true; }
  };
  EXPECT_FALSE(database.launch(Other(), {"x"}));
  EXPECT_TRUE(executions().empty());
}

TEST_F(LaunchTest, RunInTerminalStartsTheInterpreterWithEscapedParameters) {
  {
    const ScopedVariable comSpec("ComSpec", std::nullopt);
    EXPECT_TRUE(database.runInTerminal({"ping", "a&b"}, {}));
    EXPECT_TRUE(database.runInTerminal({"tool", "my file.txt"}, {.hold = true, .workingDirectory = "/work", .title = "T"}));
    EXPECT_FALSE(database.runInTerminal({}, {.hold = true})) << "an empty command line starts nothing";
  }
  {
    const ScopedVariable comSpec("ComSpec", QString());
    EXPECT_TRUE(database.runInTerminal({"x"}, {.workingDirectory = ""}));
  }
  const ScopedVariable comSpec("ComSpec", "/sys/cmd.exe");
  World::desktop().setShellExecuteResult("/sys/cmd.exe", 0);
  EXPECT_FALSE(database.runInTerminal({"x"}, {}));
  EXPECT_EQ(executions(), (std::vector{execution("open", "cmd.exe", "/c ping a^&b"),
                                       execution("open", "cmd.exe", "/k title T & tool ^\"my file.txt^\"", "/work"),
                                       execution("open", "cmd.exe", "/c x"), execution("open", "/sys/cmd.exe", "/c x")}));
}

TEST_F(LaunchTest, StartShellProcessPrefersPwshAndLeavesTheProcessUnstarted) {
  const auto powershell = database.startShellProcess("Get-Date");
  ASSERT_TRUE(powershell);
  EXPECT_EQ(text(powershell->program()), "powershell.exe");
  EXPECT_EQ(powershell->arguments(),
            (QStringList{"-NoProfile", "-NonInteractive", "-EncodedCommand", "RwBlAHQALQBEAGEAdABlAA=="}));
  EXPECT_EQ(powershell->state(), QProcess::NotRunning);
  EXPECT_EQ(powershell->parent(), nullptr);

  const fs::path pwsh = world.program(world.root / "PowerShell/7/pwsh.exe");
  searchPath({world.windows, pwsh.parent_path()});
  EXPECT_EQ(text(database.startShellProcess("x")->program()), pwsh.string());
}

TEST_F(LaunchTest, OpenersOfAFolderStartWithTheFileBrowserWithoutDuplicates) {
  const fs::path explorer = world.windows / "explorer.exe";
  World::desktop().setAssocHandlers("Directory", {{explorer.string(), "File Explorer"},
                                                  {"/apps/tc.exe", "Commander", false},
                                                  {"/apps/tc.exe", "Commander again"}});
  const auto openers = database.findOpeners(World::text(world.root));
  EXPECT_EQ(ids(openers), (std::vector{text(World::win32Id(explorer)), std::string("win32:/apps/tc.exe")}));
  EXPECT_EQ(text(openers[0]->name()), "File Explorer");
  EXPECT_EQ(text(openers[1]->name()), "Commander");
  const auto &entry = std::get<ExecutableEntry>(static_cast<const WindowsApplication &>(*openers[1]).record().entry);
  EXPECT_EQ(text(entry.associationKey), "Directory");

  EXPECT_EQ(database.findDefaultOpener(World::text(world.root))->id(), World::win32Id(explorer));
}

TEST_F(LaunchTest, OpenersOfAFileAreTheRecommendedHandlersInOrder) {
  const fs::path indexed = world.program(world.root / "Apps/Viewer.exe", "PDF Viewer");
  world.link(world.commonPrograms / "Viewer.lnk", indexed);
  database.scan();
  World::desktop().setAssocHandlers(".pdf", {{"/apps/reader.exe", "Reader"},
                                             {"/apps/hidden.exe", "Hidden", false},
                                             {indexed.string(), "ignored name"},
                                             {"/apps/reader.exe", "Reader"},
                                             {"", "no program"}});
  const auto openers = database.findOpeners("/docs/Report.PDF");
  EXPECT_EQ(ids(openers), (std::vector<std::string>{"win32:/apps/reader.exe", text(World::win32Id(indexed)),
                                                    "win32:/apps/reader.exe"}));
  EXPECT_EQ(openers[1], database.findById(World::win32Id(indexed))) << "the indexed application itself";
  EXPECT_EQ(text(std::get<ExecutableEntry>(static_cast<const WindowsApplication &>(*openers[0]).record().entry)
                     .associationKey),
            ".pdf");

  // The same through a MIME type; an unknown one has no suffix and no openers.
  EXPECT_EQ(ids(database.findOpenersForMime("application/pdf")), ids(openers));
  EXPECT_TRUE(database.findOpenersForMime("application/x-no-such-type").empty());
  EXPECT_EQ(database.findDefaultOpenerForMime("application/x-no-such-type"), nullptr);
  EXPECT_TRUE(database.findOpeners("README").empty());
  EXPECT_EQ(database.findDefaultOpener("README"), nullptr);
}

TEST_F(LaunchTest, AMailLinkHasExactlyOneOpener) {
  auto openers = database.findOpeners("mailto:someone@example.org");
  ASSERT_EQ(openers.size(), 1u);
  EXPECT_EQ(text(openers[0]->id()), "shell-open:mailto");
  EXPECT_EQ(text(openers[0]->name()), "Open");

  World::desktop().setAssociation("mailto", Association{"/apps/mail.exe", "Mail"});
  openers = database.findOpeners("mailto:someone@example.org");
  ASSERT_EQ(openers.size(), 1u);
  EXPECT_EQ(text(openers[0]->id()), "win32:/apps/mail.exe");
  EXPECT_EQ(text(openers[0]->name()), "Mail");

  // The shell-open application opens the target it is given.
  World::desktop().setAssociation("mailto", std::nullopt);
  EXPECT_TRUE(database.launch(*database.findOpeners("mailto:x@y.org")[0], {"mailto:x@y.org"}));
  EXPECT_EQ(executions(), std::vector{execution("open", "mailto:x@y.org")});
}

TEST_F(LaunchTest, TheDefaultOpenerOfASchemeNeedsAUrlProtocol) {
  World::desktop().setAssociation("myapp", Association{"/apps/myapp.exe", "My App"});
  EXPECT_EQ(database.findDefaultOpener("myapp://open"), nullptr) << "no key, no default, no shell-open fallback";
  World::desktop().createRegistryKey(RegistryView::ClassesRoot, "myapp");
  EXPECT_EQ(database.findDefaultOpener("myapp://open"), nullptr) << "a key without \"URL Protocol\"";
  World::desktop().setRegistryString(RegistryView::ClassesRoot, "myapp", "URL Protocol", "");
  const ApplicationPtr opener = database.findDefaultOpener("MyApp://open");
  ASSERT_TRUE(opener);
  EXPECT_EQ(text(opener->id()), "win32:/apps/myapp.exe");
  EXPECT_EQ(text(opener->name()), "My App");

  World::desktop().setRegistryString(RegistryView::ClassesRoot, "other", "URL Protocol", "");
  const ApplicationPtr shellOpen = database.findDefaultOpener("other:thing");
  ASSERT_TRUE(shellOpen);
  EXPECT_EQ(text(shellOpen->id()), "shell-open:other");

  World::desktop().setAssociation(".txt", Association{"/apps/editor.exe", "Editor"});
  EXPECT_EQ(text(database.findDefaultOpener("/docs/a.txt")->name()), "Editor");
  EXPECT_EQ(text(database.findDefaultOpener("/docs/a.xyz")->id()), "shell-open:.xyz");
}

TEST_F(LaunchTest, TheFileBrowser) {
  const fs::path explorer = world.windows / "explorer.exe";
  ApplicationPtr browser = database.fileBrowser();
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->id(), World::win32Id(explorer)) << "WINDIR's explorer.exe, without asking the disk";
  EXPECT_EQ(text(browser->name()), "File Explorer");

  World::desktop().setAssociation("Folder", Association{"/apps/tc.exe", "Commander"});
  browser = database.fileBrowser();
  EXPECT_EQ(text(browser->id()), "win32:/apps/tc.exe");
  EXPECT_EQ(text(std::get<ExecutableEntry>(static_cast<const WindowsApplication &>(*browser).record().entry)
                     .associationKey),
            "Folder");
  World::desktop().setAssociation("Directory", Association{"/sys/EXPLORER.EXE", "Explorer"});
  EXPECT_EQ(text(database.fileBrowser()->name()), "File Explorer") << "Directory answers first; Explorer is named";

  const ScopedVariable windir("WINDIR", std::nullopt);
  EXPECT_EQ(database.fileBrowser(), nullptr) << "not on the search path";
  world.program(world.root / "bin/explorer.exe");
  searchPath({world.root / "bin"});
  EXPECT_EQ(database.fileBrowser()->id(), World::win32Id(world.root / "bin/explorer.exe"));
}

TEST_F(LaunchTest, TheTextEditorAndTheWebBrowser) {
  EXPECT_EQ(database.textEditor(), nullptr);
  EXPECT_EQ(database.webBrowser(), nullptr);
  const fs::path notepad = world.program(world.windows / "notepad.exe");
  searchPath({world.windows});
  ASSERT_TRUE(database.textEditor());
  EXPECT_EQ(text(database.textEditor()->name()), "notepad") << "named by its stem";
  World::desktop().setAssociation(".txt", Association{"/apps/editor.exe", "Editor"});
  World::desktop().setAssociation("http", Association{"/apps/browser.exe", "Browser"});
  EXPECT_EQ(text(database.textEditor()->name()), "Editor");
  EXPECT_EQ(text(database.webBrowser()->id()), "win32:/apps/browser.exe");
  EXPECT_EQ(text(database.webBrowser()->name()), "Browser");
}

TEST_F(LaunchTest, TheTerminalFollowsTheConsoleDelegation) {
  const ScopedVariable comSpec("ComSpec", "/sys/cmd.exe");
  const std::string startup = "Console\\%%Startup";
  EXPECT_EQ(text(database.terminalEmulator()->name()), "Command Prompt") << "no Windows Terminal";
  EXPECT_EQ(text(database.terminalEmulator()->id()), "win32:/sys/cmd.exe");

  const fs::path wt = world.program(world.root / "WindowsApps/wt.exe");
  searchPath({wt.parent_path()});
  EXPECT_EQ(text(database.terminalEmulator()->name()), "Terminal");
  EXPECT_EQ(database.terminalEmulator()->id(), World::win32Id(wt));

  World::desktop().setRegistryString(RegistryView::CurrentUser, startup, "DelegationTerminal",
                                     QString(kConhost).toLower().toStdString());
  EXPECT_EQ(text(database.terminalEmulator()->name()), "Command Prompt") << "conhost chosen, wt.exe present";
  World::desktop().setRegistryString(RegistryView::CurrentUser, startup, "DelegationTerminal",
                                     "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(text(database.terminalEmulator()->name()), "Terminal");
  World::desktop().setRegistryValue(RegistryView::CurrentUser, startup, "DelegationTerminal", {4, {1, 0, 0, 0}});
  EXPECT_EQ(text(database.terminalEmulator()->name()), "Terminal") << "a value of another type reads as none";
}

TEST_F(LaunchTest, ShowingAPathInTheFileBrowser) {
  const fs::path doc = world.file(world.root / "docs/a b.txt");
  const fs::path folder = doc.parent_path();
  EXPECT_TRUE(database.showInFileBrowser(doc, true));
  EXPECT_TRUE(database.showInFileBrowser(doc, false));
  EXPECT_TRUE(database.showInFileBrowser(folder / "gone.txt", true)) << "the parent, unselected";
  EXPECT_FALSE(database.showInFileBrowser("gone.txt", true)) << "no parent to fall back to";
  World::desktop().setAssociation("Directory", Association{"/Win/Explorer.EXE", "Explorer"});
  EXPECT_TRUE(database.showInFileBrowser(doc, true));
  World::desktop().setAssociation("Directory", Association{"/apps/tc.exe", "Commander"});
  EXPECT_TRUE(database.showInFileBrowser(doc, true)) << "another file manager opens the folder that holds it";
  const std::string select = "/select,\"" + doc.string() + "\"";
  EXPECT_EQ(executions(), (std::vector{execution("open", "explorer.exe", select), execution("open", doc.string()),
                                       execution("open", folder.string()), execution("open", "explorer.exe", select),
                                       execution("open", folder.string())}));

  World::desktop().reset();
  EXPECT_TRUE(database.revealApp(app(ExecutableEntry{doc, {}})));
  EXPECT_EQ(executions(), std::vector{execution("open", "explorer.exe", select)});
  EXPECT_EQ(database.locationOpener(app(PackagedEntry{"Vendor.Mail!App", folder})), nullptr);
  EXPECT_EQ(database.locationOpener(app(ExecutableEntry{doc, {}}))->id(),
            World::win32Id(world.windows / "explorer.exe"));
}

TEST_F(LaunchTest, TheRunAsAdministratorVariant) {
  const Keyboard::Shortcut previous = KeybindManager::instance()->shortcutFor(Keybind::RunAsAdministratorAction);
  KeybindManager::instance()->setShortcut(Keybind::RunAsAdministratorAction,
                                          Keyboard::Shortcut(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier));
  const fs::path tool = world.program(world.root / "Apps/Tool.exe", "Tool");
  world.link(world.commonPrograms / "Tool.lnk", tool);
  database.scan();
  const ApplicationPtr application = database.findById(World::win32Id(tool));
  ASSERT_TRUE(application);
  const auto actions = application->actions();
  ASSERT_EQ(actions.size(), 1u);
  const ApplicationPtr &variant = actions[0];
  EXPECT_EQ(variant->id(), World::win32Id(tool) + ":runas");
  EXPECT_EQ(text(variant->name()), "Run as Administrator");
  EXPECT_EQ(text(variant->fullName()), "Tool: Run as Administrator");
  EXPECT_TRUE(variant->elevated());
  EXPECT_EQ(variant->shortcut(), Keyboard::Shortcut(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier))
      << "the keybind's current shortcut";
  EXPECT_EQ(variant->icon(), ImageURL::winStock(77));
  EXPECT_TRUE(variant->actions().empty()) << "no variant of a variant";
  EXPECT_TRUE(database.findById(variant->id())) << "found by id, though not listed";

  EXPECT_TRUE(database.launch(*variant, {}));
  EXPECT_EQ(executions(), std::vector{execution("runas", tool.string())});
  KeybindManager::instance()->setShortcut(Keybind::RunAsAdministratorAction, previous);

  EXPECT_TRUE(app(InternetShortcutEntry{"/desk/Site.url", "https://example.org"}).actions().empty());
  EXPECT_TRUE(app(ShellOpenEntry{"x"}).actions().empty());
  EXPECT_EQ(app(PackagedEntry{"Vendor.Mail!App", {}}).actions().size(), 1u);
}

} // namespace
