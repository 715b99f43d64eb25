// The "core" extension on a headless launcher: the Windows application database over the
// simulated desktop names the default browser and records, through the simulated shell, what was
// launched, opened and revealed; local storage sits on a real plain main database.
#include "server/core/hook_guard.h"
#include "server/extensions/core/orvanta_extension.h"

#include "build_info.h"
#include "server/apps/app_service.h"
#include "server/commands/preference_sources.h"
#include "server/commands/preference_store.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/core/local_storage_service.h"
#include "server/core/main_database.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/core/bug_report_url.h"
#include "server/extensions/store/orvanta_store_view_host.h"
#include "server/markdown/intro_view_host.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/updates/telemetry_service.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/test_files.h"
#include "tests/support/views/recording_settings_window.h"
#include "tests/support/wait_until.h"

#include "win32/simulated_desktop.h"

#include <QFile>
#include <QJsonValue>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

namespace {

// The tests launch the extension's commands through the navigation controller and check what each
// leaves behind: toast, HUD, shell executions, window visibility and search text. CoreWorld
// prepares that state, with this plain view at the bottom of the stack and "typed" in the search
// field, so that a cleared search can be told from a kept one. The simulated desktop is a single
// shared instance, which CoreWorld resets when it is built and again when it goes, so only one
// world may exist at a time. The catalogue and emoji preference tests need no world and read the
// declarations directly.
class CoreBottomView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(u"qrc:/Plain.qml"_s); }
  QVariantMap qmlProperties() const override { return {}; }
};

// The same stored values for every command.
class FixedPreferenceStore : public AbstractPreferenceStore {
public:
  explicit FixedPreferenceStore(std::string json) : m_json(std::move(json)) {}
  // The command id is ignored and the text is parsed on each call. Glaze's read result is true on
  // error, hence EXPECT_FALSE. The text must be a JSON object, such as the "{}" that CoreWorld
  // passes by default, because get_object() is called on the result.
  PreferenceValues preferenceValues(const EntrypointId &) const override {
    glz::generic values;
    EXPECT_FALSE(glz::read_json(values, m_json));
    return values.get_object();
  }
  // Writing is refused, so the values a test starts with stay the same throughout.
  bool setPreferenceValues(const EntrypointId &, const PreferenceValues &) override { return false; }

private:
  std::string m_json;
};

struct CoreWorld {
  // The preferences are a JSON object that every command gets. The store is installed in the
  // initializer list, ahead of the launcher and the extension, and the body then fills the desktop
  // before the services that use it.
  explicit CoreWorld(const std::string &preferences = "{}")
      : preferenceStore(scopedPreferenceStore(std::make_shared<FixedPreferenceStore>(preferences))) {
    // Clears whatever an earlier world left in the shared desktop. It has to come before the
    // folders are set below, and before a test registers a browser or a failing launch.
    desktop.reset();
    const fs::path base = folder.path().toStdString();
    // All four folders lead to the same empty temporary directory, so there are no program
    // shortcuts to find.
    for (const auto known : {win32sim::KnownFolder::CommonPrograms, win32sim::KnownFolder::Programs,
                             win32sim::KnownFolder::Desktop, win32sim::KnownFolder::PublicDesktop})
      desktop.setKnownFolder(known, base.string());
    ServiceRegistry &services = launcher.services();
    testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
    EXPECT_TRUE(opened.database) << opened.database.error();
    services.setMainDatabase(std::make_unique<core::MainDatabase>(std::move(opened.database)));
    services.setLocalStorage(std::make_unique<LocalStorageService>(services.mainDatabase()->connection()));
    // The service gets a factory rather than a finished database, and it is created only once the
    // known folders are in place.
    services.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));

    nav().pushView(new CoreBottomView);
    nav().setSearchText(u"typed"_s);
    nav().showWindow();
    // Only the title of a HUD is kept. Connecting last means that the list holds what commands
    // show, not what the setup might.
    QObject::connect(&nav(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });
  }
  ~CoreWorld() { desktop.reset(); }

  // Registers one browser for both schemes. On Windows a class key counts as a URL scheme when it
  // has a "URL Protocol" value, even an empty one, so both the association and the registry value
  // are set. A test that leaves this call out has no default browser.
  void installBrowser() {
    for (const char *scheme : {"http", "https"}) {
      desktop.setAssociation(scheme, win32sim::Association{browserPath, "Browser"});
      desktop.setRegistryString(win32sim::RegistryView::ClassesRoot, scheme, "URL Protocol", "");
    }
  }

  NavigationController &nav() { return launcher.nav(); }

  // Looks the command up by its bare id, such as "store", without the "core:" of the unique id. An
  // unknown id is recorded as a test failure.
  std::shared_ptr<AbstractCmd> command(const std::string &id) const {
    for (const auto &made : extension.commands())
      if (made->commandId().toStdString() == id)
        return made;
    ADD_FAILURE() << "no command " << id;
    return nullptr;
  }
  // Goes through the navigation controller, as a real launch would, so the effects on window and
  // search text are part of what is tested.
  void launch(const std::string &id, ArgumentValues arguments = {}) {
    nav().launchCommand(command(id), LaunchProps{.arguments = std::move(arguments)});
  }

  // "<verb> <file> <parameters>" of each shell execution.
  std::vector<std::string> executed() const {
    // File and parameters are joined, so a test can search for a path without caring which of the
    // two carries it. An execution without parameters keeps a trailing space: verb "open" and file
    // "a.txt" give "open a.txt ".
    std::vector<std::string> texts;
    for (const win32sim::ShellExecution &execution : desktop.shellExecutions())
      texts.push_back(execution.verb + " " + execution.file + " " + execution.parameters.value_or(""));
    return texts;
  }
  // "<title> <style>" of the toast, or "<none>".
  std::string toast() {
    const Toast *shown = launcher.services().toastService()->current();
    // The names stand in the order of the style's numeric values, and the index is capped at 4, so
    // any higher value also reads as "dynamic".
    static constexpr const char *kStyles[] = {"success", "info", "warning", "danger", "dynamic"};
    return shown ? shown->title().toStdString() + " " + kStyles[std::min<int>(int(shown->style()), 4)] : "<none>";
  }

  // Members are built in the order of declaration and destroyed in reverse, so this guard is in
  // place before the launcher and the extension exist and is released after both.
  core::HookGuard preferenceStore;
  win32sim::SimulatedDesktop &desktop = win32sim::SimulatedDesktop::instance();
  QTemporaryDir folder;
  // Must stay below folder, whose path it uses. It is only a path: no file is created there, as
  // the simulated shell just records it.
  const std::string browserPath = (fs::path(folder.path().toStdString()) / "browser.exe").string();
  testsupport::HeadlessLauncher launcher;
  OrvantaExtension extension;
  std::vector<std::string> huds;
};

QString iconText(const ImageURL &icon) { return icon.toUrl().toString(); }

TEST(OrvantaExtension, CatalogueInOrder) {
  // One tool is handed in from outside to show that the extension passes on what it was given.
  AI::ToolContribution tool;
  tool.id = "read_config";
  const OrvantaExtension extension({tool});
  EXPECT_EQ(extension.id(), u"core"_s);
  EXPECT_EQ(extension.displayName(), u"Orvanta"_s);
  EXPECT_EQ(extension.description(), u"General Orvanta-related commands."_s);
  EXPECT_EQ(iconText(extension.iconUrl()),
            iconText(ImageURL(BuiltinIcon::Orvanta).setBackgroundTint(ThemeColorRole::CoreAccent)));
  ASSERT_EQ(extension.tools().size(), 1u);
  EXPECT_EQ(extension.tools().front().id, "read_config");

  struct Row {
    const char *id;
    const char *title;
    BuiltinIcon icon;
    CommandMode mode;
    QStringList keywords;
    bool disabled;
  };
  const std::vector<Row> expected = {
      {"refresh-apps", "Refresh Apps", BuiltinIcon::Redo, CommandMode::NoView, {}, false},
      {"manage-fallback", "Configure Fallback Commands", BuiltinIcon::Undo, CommandMode::View, {}, false},
      {"search-emojis", "Search Emojis & Symbols", BuiltinIcon::Emoji, CommandMode::View, {}, false},
      {"report-bug", "Report an Orvanta Bug", BuiltinIcon::Bug, CommandMode::NoView, {u"create issue"_s}, false},
      {"settings", "Open Orvanta Settings", BuiltinIcon::Cog, CommandMode::NoView, {u"preferences"_s}, false},
      {"sponsor", "Donate to Orvanta", BuiltinIcon::Heart, CommandMode::NoView, {u"sponsor"_s, u"donate"_s}, false},
      {"store", "Extension Store", BuiltinIcon::Cart, CommandMode::NoView, {}, false},
      {"list-extensions", "Show Installed Extensions", BuiltinIcon::Plug, CommandMode::View, {}, false},
      {"open-config-file", "Open Config File", BuiltinIcon::Pencil, CommandMode::NoView, {}, false},
      {"open-default-config", "Open Default Config File", BuiltinIcon::Pencil, CommandMode::NoView, {}, false},
      {"reload-scripts", "Reload Script Directories", BuiltinIcon::Code, CommandMode::NoView, {}, false},
      {"show-logs", "Show Log File", BuiltinIcon::Paragraph, CommandMode::NoView, {}, false},
      {"forget-telemetry", "Forget Past Orvanta Telemetry", BuiltinIcon::XMarkCircle, CommandMode::NoView, {}, true},
      {"search-builtin-icons", "Search Builtin Icons", BuiltinIcon::Box, CommandMode::View, {}, true},
      {"oauth-token-store", "Manage OAuth Token Sets", BuiltinIcon::Key, CommandMode::View, {}, true},
      {"inspect-local-storage", "Inspect Local Storage", BuiltinIcon::Coin, CommandMode::View, {}, true},
  };
  const auto commands = extension.commands();
  // An assertion rather than an expectation, because the loop below and the fixed indexes after it
  // would otherwise read past the end of a shorter list.
  ASSERT_EQ(commands.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Row &row = expected[i];
    const AbstractCmd &command = *commands[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(command.commandId().toStdString(), row.id);
    EXPECT_EQ(command.name().toStdString(), row.title);
    EXPECT_FALSE(command.description().isEmpty());
    // The expected icon is built by the same rule for each row: the accent tint, plus a download
    // arrow for the one row that uses the cart.
    ImageURL icon = ImageURL(row.icon).setBackgroundTint(ThemeColorRole::CoreAccent);
    if (row.icon == BuiltinIcon::Cart)
      icon.setBadge(BuiltinIcon::ArrowDown);
    EXPECT_EQ(iconText(command.iconUrl()), iconText(icon));
    EXPECT_EQ(command.mode(), row.mode);
    EXPECT_EQ(command.keywords(), row.keywords);
    EXPECT_EQ(command.isDefaultDisabled(), row.disabled);
    EXPECT_FALSE(command.supportsFallback());
    EXPECT_FALSE(command.isInternal());
    EXPECT_EQ(command.repositoryName(), u"core"_s);
    EXPECT_EQ(command.repositoryDisplayName(), u"Orvanta"_s);
    EXPECT_EQ(command.uniqueId().toString(), "core:" + std::string(row.id));
    // The store alone belongs to the extension "orvanta", though its unique id stays "core:store".
    // The store test below finds its intro flag in local storage under that same name. Wrapping
    // the literal in std::string makes this a comparison of text, not of pointers.
    EXPECT_EQ(command.extensionId(), row.id == std::string("store") ? u"orvanta"_s : u"core"_s);
  }

  // The indexes follow the table above: 3 is "report-bug", 6 is "store" and 2 is "search-emojis".
  // A row inserted before them shifts all three.
  const std::vector<CommandArgument> arguments = commands[3]->arguments();
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0].name, u"title"_s);
  EXPECT_EQ(arguments[0].type, CommandArgument::Type::Text);
  EXPECT_EQ(arguments[0].placeholder, u"Title"_s);
  EXPECT_FALSE(arguments[0].required);
  EXPECT_EQ(commands[6]->preferences().size(), 1u) << "Always show intro";
  EXPECT_EQ(commands[2]->preferences().size(), 2u) << "the emoji preferences";
}

TEST(OrvantaSettingsCommand, HidesTheLauncherAndBringsUpTheSettingsWindow) {
  CoreWorld w;
  testsupport::RecordingSettings settings(&w.launcher.context());
  // The context holds a plain pointer to a local object that is destroyed before the world, so it
  // is cleared again at the end of the test.
  w.launcher.context().settings = &settings.controller;
  w.launch("settings");
  EXPECT_FALSE(w.nav().isWindowVisible());
  EXPECT_EQ(settings.take(), (std::vector<std::string>{"show"}));
  // Again while the window is up: it comes to the front once more, the same window.
  w.nav().showWindow();
  w.launch("settings");
  // take() is expected to return just what happened since the previous call, so the first "show"
  // is absent here. One window made in total proves that the second launch reused it.
  EXPECT_EQ(settings.take(), (std::vector<std::string>{"hide", "show"}));
  EXPECT_EQ(settings.made, 1);
  w.launcher.context().settings = nullptr;
}

TEST(OrvantaLinkCommands, WithoutABrowserSayWhyAndKeepTheWindow) {
  for (const char *id : {"report-bug", "sponsor"}) {
    SCOPED_TRACE(id);
    // A new world for each command, without installBrowser(), so there is no default browser to
    // find.
    CoreWorld w;
    w.launch(id);
    EXPECT_EQ(w.toast(), "No browser to open the link danger");
    // The command has to give up before it reaches the shell. A refused launch would be recorded
    // differently and has its own toast, tested further below.
    EXPECT_TRUE(w.executed().empty());
    EXPECT_TRUE(w.huds.empty());
    EXPECT_TRUE(w.nav().isWindowVisible());
    EXPECT_EQ(w.nav().searchText(), u"typed"_s);
  }
}

TEST(OrvantaLinkCommands, OpenTheEncodedLinkInTheBrowser) {
  // The expected links come from the same builder that is under test, so they cannot show by
  // themselves that the encoding is right. The two checks after the loop pin that down with
  // literal text.
  const QString bugWithTitle = QString::fromUtf8(makeBugReportUrl(u"a b & ü"_s).toEncoded());
  const QString bugUntitled = QString::fromUtf8(makeBugReportUrl({}).toEncoded());
  struct Case {
    const char *id;
    ArgumentValues arguments;
    QString url;
  };
  for (const Case &c : {Case{"report-bug", {{u"title"_s, u"a b & ü"_s}}, bugWithTitle},
                        Case{"report-bug", {}, bugUntitled},
                        Case{"sponsor", {}, QString::fromUtf8(build_info::sponsorUrl)}}) {
    SCOPED_TRACE(c.url.toStdString());
    CoreWorld w;
    w.installBrowser();
    w.launch(c.id, c.arguments);
    // Comparing the whole list also proves that there was exactly one execution, with the link as
    // the browser's parameter.
    EXPECT_EQ(w.executed(), std::vector<std::string>{"open " + w.browserPath + " " + c.url.toStdString()});
    EXPECT_EQ(w.huds, std::vector<std::string>{"Opened in browser"});
    EXPECT_TRUE(w.nav().searchText().isEmpty());
    EXPECT_EQ(w.toast(), "<none>");
  }
  // Each space becomes %20, the ampersand %26 and ü its two UTF-8 bytes, %C3%BC. A bare ampersand
  // would end the title and start another query parameter.
  EXPECT_TRUE(bugWithTitle.contains(u"?title=a%20b%20%26%20%C3%BC&body="_s)) << bugWithTitle.toStdString();
  // Without a title the parameter is left out altogether, so body comes directly after the
  // question mark.
  EXPECT_TRUE(bugUntitled.contains(u"/issues/new?body="_s)) << bugUntitled.toStdString();
}

// The shell refuses to start what would open the page or the file: the person is told, and the
// window stays with what they typed, where before it closed as if it had opened.
TEST(OrvantaLaunchingCommands, ALaunchThatFailsSaysSoAndKeepsTheWindow) {
  struct Case {
    const char *id;
    const char *toast;
  };
  for (const Case &c : {Case{"report-bug", "Failed to open link danger"}, Case{"sponsor", "Failed to open link danger"},
                        Case{"open-config-file", "Failed to open config file danger"},
                        Case{"open-default-config", "Failed to open default config file danger"},
                        Case{"show-logs", "Failed to show log file danger"}}) {
    SCOPED_TRACE(c.id);
    CoreWorld w;
    w.installBrowser();
    // With the log in place, a missing file cannot be the reason why "show-logs" fails.
    testsupport::writeFile((core::stateDir() / "orvanta.log").string(), "log\n");
    // ShellExecute reports success with values above 32, so 2 counts as a failed launch.
    constexpr std::intptr_t kFileNotFound = 2;
    // Everything that one of the five commands could start is made to fail, so the same setup
    // serves each case: the browser for links, the two config files, and Explorer for the log.
    for (const std::string &file : {w.browserPath, w.launcher.config().userConfigPath().string(),
                                    OpenDefaultOrvantaConfig::copyPath().string(), std::string("explorer.exe")})
      w.desktop.setShellExecuteResult(file, kFileNotFound);
    w.launch(c.id);
    EXPECT_EQ(w.toast(), c.toast);
    EXPECT_TRUE(w.huds.empty());
    EXPECT_TRUE(w.nav().isWindowVisible());
    EXPECT_EQ(w.nav().searchText(), u"typed"_s);
  }
}

TEST(OrvantaFileCommands, DefaultConfigIsAReadOnlyCopyRewrittenOnEachUse) {
  CoreWorld w;
  QFile defaults(u":config.jsonc"_s);
  ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
  const QByteArray expected = defaults.readAll();
  const fs::path copy = OpenDefaultOrvantaConfig::copyPath();
  EXPECT_EQ(copy, core::runtimeDir() / "default-config.jsonc");
  // The first use meets an outdated file that can be written, the second the read-only copy left
  // by the first. Both have to end with the built-in defaults.
  testsupport::writeFile(copy.string(), "stale");
  for (int use = 0; use < 2; ++use) {
    SCOPED_TRACE(use);
    // The previous use hid the window and cleared the text. Without setting both again, the checks
    // at the end of the second pass would hold even if the command did nothing.
    w.nav().showWindow();
    w.nav().setSearchText(u"typed"_s);
    w.launch("open-default-config");
    EXPECT_EQ(testsupport::readFile(copy.string()), expected.toStdString());
    // Tested for equality, so no write permission and no access for group or others may remain.
    EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_read);
    EXPECT_EQ(w.toast(), "<none>");
    EXPECT_FALSE(w.nav().isWindowVisible());
    EXPECT_TRUE(w.nav().searchText().isEmpty());
  }
  const std::vector<std::string> executed = w.executed();
  ASSERT_EQ(executed.size(), 2u);
  EXPECT_TRUE(executed[0].find(copy.string()) != std::string::npos) << executed[0];
}

TEST(OrvantaFileCommands, ConfigAndLogFiles) {
  {
    SCOPED_TRACE("open-config-file opens the loaded user file");
    CoreWorld w;
    w.launch("open-config-file");
    const std::vector<std::string> executed = w.executed();
    ASSERT_EQ(executed.size(), 1u);
    // Searches the joined text, so it holds whether the path was launched itself or handed to a
    // program as a parameter.
    EXPECT_TRUE(executed[0].find(w.launcher.config().userConfigPath().string()) != std::string::npos) << executed[0];
    EXPECT_FALSE(w.nav().isWindowVisible());
    EXPECT_TRUE(w.nav().searchText().isEmpty());
  }
  {
    SCOPED_TRACE("show-logs reveals the log and keeps the search text");
    CoreWorld w;
    const fs::path log = core::stateDir() / "orvanta.log";
    testsupport::writeFile(log.string(), "log\n");
    w.launch("show-logs");
    // Explorer's /select switch opens the containing folder with the file marked. The quotes keep
    // a path with spaces in one piece.
    EXPECT_EQ(w.executed(), std::vector<std::string>{"open explorer.exe /select,\"" + log.string() + "\""});
    EXPECT_FALSE(w.nav().isWindowVisible());
    // Unlike opening the config file above, revealing the log hides the window but leaves the
    // typed text for the next time it is shown.
    EXPECT_EQ(w.nav().searchText(), u"typed"_s);
  }
  {
    SCOPED_TRACE("reload-scripts toasts at once and keeps the window");
    CoreWorld w;
    w.launch("reload-scripts");
    EXPECT_EQ(w.toast(), "New scan triggered, index will update shortly success");
    EXPECT_TRUE(w.nav().isWindowVisible());
  }
}

TEST(ForgetTelemetryCommand, SwitchesTheReportOffOnlyWhenTheApiConfirms) {
  for (const bool confirmed : {true, false}) {
    SCOPED_TRACE(confirmed);
    // Declared before the world, so the server is still there when the world and its telemetry
    // service are destroyed.
    testsupport::LocalHttpServer api;
    api.setResponse(u"/v1/telemetry/forget"_s,
                    confirmed ? testsupport::CannedResponse{.status = 200, .body = R"({"message":"ok"})"}
                              : testsupport::CannedResponse{.status = 500, .body = "no", .contentType = "text/plain"});
    // Set before the world and the service are built, so that neither can pick up another address.
    // The base ends in "/v1", and the request is expected at "/v1/telemetry/forget".
    const testsupport::ScopedVariable base("ORVANTA_API_URL", api.baseUrl().toString() + u"/v1"_s);
    CoreWorld w;
    w.launcher.services().setTelemetryService(std::make_unique<TelemetryService>(TelemetryService::Environment{
        .chassisType = {}, .statePath = core::stateDir() / "telemetry.json", .localAppDataDir = {}, .now = {}}));
    // CoreWorld leaves the window open, so it is closed first. Only then does a visible window
    // after the launch show that the command brought it up.
    w.nav().closeWindow();
    w.launch("forget-telemetry");
    EXPECT_TRUE(w.nav().isWindowVisible());
    EXPECT_EQ(w.nav().searchText(), u">"_s);
    EXPECT_EQ(w.toast(), "Processing... dynamic");
    // The answer arrives later, so the test waits for the progress toast to give way. The text
    // compared includes the style, "dynamic".
    ASSERT_TRUE(testsupport::waitUntil([&] { return w.toast() != "Processing... dynamic"; }));
    // One request in both cases: the 500 answer is not tried again.
    EXPECT_EQ(api.requestCount(u"/v1/telemetry/forget"_s), 1);
    if (confirmed) {
      EXPECT_EQ(w.toast(), "Past telemetry was successfully detached from your Orvanta user ID. success");
      EXPECT_FALSE(w.launcher.config().value().telemetry.system_info);
    } else {
      EXPECT_EQ(w.toast(), "Failed to forget past telemetry data danger");
      // The setting is still on after a refusal, which also shows that the confirmed case really
      // switched it off.
      EXPECT_TRUE(w.launcher.config().value().telemetry.system_info);
    }
  }
}

TEST(OrvantaStoreCommand, IntroUntilContinuedUnlessAlwaysShown) {
  const auto current = [](CoreWorld &w) { return w.nav().currentView(); };
  {
    CoreWorld w;
    w.launch("store");
    auto *intro = dynamic_cast<IntroViewHost *>(current(w));
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(intro->introMarkdown().contains(u"# Welcome to the Orvanta extension store\n"_s));
    EXPECT_TRUE(intro->introMarkdown().contains(
        u"[vevuderiv/extensions](%1) repository.\n"_s.arg(QString::fromUtf8(build_info::extensionsRepositoryUrl))));
    EXPECT_TRUE(intro->introMarkdown().endsWith(u"feel free to submit it!\n"_s));
    // The raw text begins with a line break before its first heading.
    EXPECT_EQ(OrvantaStoreCommand::introMarkdown().left(2), u"\n#"_s);
    ASSERT_TRUE(intro->actionPanelView() && intro->actionPanelView()->primaryAction());
    EXPECT_EQ(intro->actionPanelView()->primaryAction()->title(), u"Continue to store"_s);
    // Taken while the intro is on top. An equal count once the listing is there means that it took
    // the intro's place, so going back does not lead to the intro again.
    const std::size_t depth = w.nav().viewCount();
    w.nav().executePrimaryAction();
    // The switch to the listing need not be finished when the action returns, so the test waits
    // for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return dynamic_cast<OrvantaStoreViewHost *>(current(w)) != nullptr; }));
    EXPECT_EQ(w.nav().viewCount(), depth) << "the listing replaces the intro";
    EXPECT_EQ(w.launcher.services().localStorage()->getItem(u"orvanta"_s, u"introCompleted"_s), QJsonValue(true));

    // Removes the listing first. Otherwise the check below could pass on the view left from the
    // first launch.
    w.nav().popToRoot(false);
    w.launch("store");
    EXPECT_NE(dynamic_cast<OrvantaStoreViewHost *>(current(w)), nullptr) << "no intro once continued";
  }
  {
    CoreWorld w(R"({"alwaysShowIntro":true})");
    // The flag alone would skip the intro, as the block above shows, so the intro seen here is due
    // to the preference.
    w.launcher.services().localStorage()->setItem(u"orvanta"_s, u"introCompleted"_s, QJsonValue(true));
    w.launch("store");
    EXPECT_NE(dynamic_cast<IntroViewHost *>(current(w)), nullptr) << "always shown";
  }
  {
    CoreWorld w;
    // The text "true" is stored instead of the boolean, and the intro has to appear as if nothing
    // had been stored.
    w.launcher.services().localStorage()->setItem(u"orvanta"_s, u"introCompleted"_s, QJsonValue(u"true"_s));
    w.launch("store");
    EXPECT_NE(dynamic_cast<IntroViewHost *>(current(w)), nullptr) << "only the boolean counts";
  }
}

TEST(EmojiPreferences, DeclarationsFollowThePasteBackend) {
  for (const bool paste : {true, false}) {
    SCOPED_TRACE(paste);
    core::HookGuard sources;
    // The hook is set before the preferences are asked for, because the declarations depend on its
    // answer. The guard lives inside the loop, so each pass starts with a new one.
    sources.assign(preferenceSources().supportsPaste, [paste] { return paste; });
    const std::vector<Preference> declared = SearchEmojiCommand().preferences();
    ASSERT_EQ(declared.size(), 2u);
    EXPECT_EQ(declared[0].name, u"defaultAction"_s);
    const auto &actions = std::get<Preference::DropdownData>(declared[0].data).options;
    std::vector<std::string> values;
    for (const auto &option : actions)
      values.push_back(option.title.toStdString() + "=" + option.value.toStdString());
    // "Paste" is offered first when pasting is supported and left out when it is not; "Copy" is
    // there either way.
    EXPECT_EQ(values, (paste ? std::vector<std::string>{"Paste=paste", "Copy=copy"} : std::vector<std::string>{"Copy=copy"}));
    ASSERT_TRUE(declared[0].defaultValue);
    EXPECT_EQ(declared[0].defaultValue->get_string(), "paste") << "the default stays paste";

    EXPECT_EQ(declared[1].name, u"skinTone"_s);
    std::vector<std::string> tones;
    for (const auto &option : std::get<Preference::DropdownData>(declared[1].data).options)
      tones.push_back(option.title.toStdString() + "=" + option.value.toStdString());
    // Both the order and the stored values are fixed here. Each title carries a thumbs-up in its
    // own tone, while the value is plain text such as "medium-light".
    EXPECT_EQ(tones, (std::vector<std::string>{"👍 Default=default", "👍🏻 Light=light", "👍🏼 Medium Light=medium-light",
                                               "👍🏽 Medium=medium", "👍🏾 Medium Dark=medium-dark", "👍🏿 Dark=dark"}));
  }
}

TEST(EmojiPreferences, AWrongFormKeepsTheDefault) {
  glz::generic values;
  // skinTone is a number where text is expected, and defaultAction is valid. One bad field must
  // not cost the other: the tone falls back to "default" and the action is still read as Copy.
  ASSERT_FALSE(glz::read_json(values, std::string(R"({"skinTone":3,"defaultAction":"copy"})")));
  // Capturing starts before the parsing, since the warning is logged during it.
  testsupport::LogCapture log;
  const EmojiPreferences read = parsePreferences<EmojiPreferences>(values.get_object());
  EXPECT_EQ(read.skinTone, u"default"_s);
  EXPECT_EQ(read.defaultAction, EmojiDefaultAction::Copy);
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  // Exactly one warning, so the valid field causes none. The assertion also guards the access to
  // the first entry below.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Ignoring preference")) << warnings[0];
  EXPECT_TRUE(warnings[0].find("skinTone") != std::string::npos) << warnings[0];
}

} // namespace
