// AI tools of installed extensions, from bundles on disk read by the real registry: what their
// contributions and tool objects declare, how the tool registry names them, the checks that fail
// a call before anything starts, and runs of a tool's script in the real extension-manager child
// through the tool registry, with cancelling before and after the run's end.
#include "server/extensions/api/extension_tool.h"

#include "server/ai/tools/tool_registry.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/api/extension.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/views/recording_settings_window.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;

// "weather" declares three tools: one with instructions, an input schema and an icon, one that
// asks for confirmation, and one that never finishes.
const std::string kWeatherManifest = R"({"name":"weather","title":"Weather","author":"acme","icon":"sun.png",
  "commands":[{"name":"forecast","title":"Forecast","mode":"no-view"}],
  "tools":[{"name":"search","title":"Search Places","description":"Finds places.",
            "instructions":"Use English names.","icon":"pin.png",
            "input":{"type":"object","properties":{"query":{"type":"string"}}},
            "preferences":[{"name":"units","type":"textfield","title":"Units","required":false,"default":"metric"}]},
           {"name":"delete-city","title":"Delete City","description":"Forgets a city.","confirmation":true},
           {"name":"wait","title":"Wait","description":"Waits."}]})";

// Every test gets its own profile folder, bundles, services and navigation. The service registry
// starts without an application context and without an extension manager; the tests that need them
// set them, because their absence is itself one of the cases checked.
class ExtensionToolTest : public testing::Test {
protected:
  ExtensionToolTest() {
    fs::create_directories(bundles);
    services.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
    services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
    services.setToastService(std::make_unique<ToastService>());
    // The context holds plain pointers to fixture members, which is why both are filled in before
    // any test body runs.
    context.services = &services;
    context.navigation = nav.get();
    nav->pushView(new ListViewHost);
  }
  ~ExtensionToolTest() override {
    // The order counts. The tool registry was built from references to the configuration and the
    // root items inside the services, so it goes first, then the navigation. Events still under
    // way get a moment to run, and pending deletions are delivered while the services and the
    // context still exist.
    tools.reset();
    nav.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Only some tests create a manager, so null is the usual case here.
    if (ExtensionManager *manager = services.extensionManager())
      manager->stop();
  }

  // Only the manifest is written. What a tool declares can be read without its script, so the
  // tests that run a tool write the script themselves.
  void writeBundle(const std::string &folder, const std::string &manifest) {
    fs::create_directories(bundles / folder);
    testsupport::writeFile(bundles / folder / "package.json", manifest);
  }

  // Scans the disk anew on each call, so it also finds bundles written since the last one. The id
  // of a manifest is compared with the folder's name, not with the "name" field. The result is
  // null when no bundle matches.
  std::shared_ptr<Extension> load(const std::string &folder) {
    ExtensionRegistry registry(nullptr, std::vector{bundles});
    for (const ExtensionManifest &manifest : registry.scanAll())
      if (manifest.id == QString::fromStdString(folder))
        return std::make_shared<Extension>(manifest, &services);
    return nullptr;
  }

  // Every installed bundle as a root provider, then the tool registry over them.
  AI::ToolRegistry &registry() {
    // The scanner lives only for this call. Providers are added and reloaded first, so that the
    // tool registry is built over the finished list.
    ExtensionRegistry scanner(nullptr, std::vector{bundles});
    installed_extensions::addProviders(*services.rootItemManager(), &services, scanner.scanAll());
    services.rootItemManager()->reloadProviders();
    // Replaces the registry of an earlier call, so a reference returned before is no longer valid
    // after a second one.
    tools = std::make_unique<AI::ToolRegistry>(*services.config(), *services.rootItemManager());
    return *tools;
  }

  void startRuntime() {
    // Set before the manager starts, to allow a slow machine 30 seconds for the child's handshake.
    qputenv("ORVANTA_HANDSHAKE_TIMEOUT_MS", "30000");
    services.setAppContext(&context);
    services.setExtensionManager(std::make_unique<ExtensionManager>());
    ASSERT_TRUE(services.extensionManager()->start());
  }

  testsupport::TempProfile profile;
  // The node program found on the search path; findExecutable gives an empty string when there is
  // none.
  testsupport::ScopedVariable node{"ORVANTA_NODE_BIN", QStandardPaths::findExecutable(QStringLiteral("node"))};
  // Computed from the profile's folder, so it must be declared after the profile. In the same way
  // the navigation, which takes the context's address, comes after the context.
  fs::path bundles = fs::path(profile.root().toStdString()) / "extensions";
  ServiceRegistry services;
  ApplicationContext context;
  std::unique_ptr<NavigationController> nav = std::make_unique<NavigationController>(&context);
  std::unique_ptr<AI::ToolRegistry> tools;
};

// Contributions follow the order of the manifest, so index 0 is "search", 1 is "delete-city" and 2
// is "wait".
TEST_F(ExtensionToolTest, ContributionsAndToolsDeclareWhatTheManifestSays) {
  writeBundle("weather", kWeatherManifest);
  const std::shared_ptr<Extension> extension = load("weather");
  ASSERT_TRUE(extension);
  const std::vector<AI::ToolContribution> contributions = extension->tools();
  ASSERT_EQ(contributions.size(), 3u);

  const AI::ToolContribution &search = contributions[0];
  EXPECT_EQ(search.id, "search");
  EXPECT_EQ(search.title, u"Search Places"_s);
  EXPECT_EQ(search.description, u"Finds places."_s); // without the instructions
  // The tool's icon is a path under the bundle's assets with the extension's icon as fallback. No
  // image file was written, so the path is made without looking for the file.
  EXPECT_EQ(search.icon.toString(), ImageURL::local(bundles / "weather" / "assets" / "pin.png")
                                        .setFallback(extension->iconUrl())
                                        .toString());
  ASSERT_EQ(search.preferences.size(), 1u);
  EXPECT_EQ(search.defaultPolicy, AI::ToolPolicy::Ask);
  EXPECT_TRUE(search.deferred);
  EXPECT_TRUE(search.mcpExposed);
  // An unset hint means that the manifest says nothing, which is not the same as false.
  // "confirmation":true is what turns the second tool's hints into not read-only and destructive.
  EXPECT_EQ(search.readOnlyHint, std::nullopt);
  EXPECT_EQ(search.destructiveHint, std::nullopt);
  EXPECT_EQ(search.idempotentHint, std::nullopt);
  EXPECT_EQ(search.openWorldHint, std::nullopt);
  EXPECT_EQ(contributions[1].readOnlyHint, false);
  EXPECT_EQ(contributions[1].destructiveHint, true);
  EXPECT_EQ(contributions[1].icon.toString(), extension->iconUrl().toString());

  // The contribution is only a description; the factory builds the tool object when it is called.
  const std::unique_ptr<AI::AbstractTool> searchTool = search.factory();
  ASSERT_TRUE(searchTool);
  EXPECT_EQ(searchTool->name(), "search");
  // The tool's own description adds the instructions after a blank line, while the contribution
  // above shows the description alone.
  EXPECT_EQ(searchTool->description(), "Finds places.\n\nUse English names.");
  EXPECT_EQ(searchTool->schema(), R"({"type":"object","properties":{"query":{"type":"string"}}})");
  EXPECT_FALSE(searchTool->needsApproval(R"({"query":"x"})"));
  // The contribution is marked deferred and the tool made from it is not: the two values are
  // separate.
  EXPECT_FALSE(searchTool->deferred());
  EXPECT_EQ(searchTool->summary("{}"), std::nullopt);
  EXPECT_TRUE(searchTool->isEnabled());

  const std::unique_ptr<AI::AbstractTool> deleteTool = contributions[1].factory();
  EXPECT_EQ(deleteTool->description(), "Forgets a city.");
  // Without an "input" in the manifest the schema is that of an object with no properties, so a
  // schema is present in either case.
  EXPECT_EQ(deleteTool->schema(), R"({"type":"object","properties":{}})");
  // The answer comes from the manifest and not from the arguments, so empty or unreadable text
  // must not let a call past the confirmation.
  for (const char *arguments : {"{}", "", "not json"})
    EXPECT_TRUE(deleteTool->needsApproval(arguments)) << arguments;

  // A tool command is a no-view command of the tool's script, under the extension's id.
  const auto &command = dynamic_cast<ExtensionTool &>(*searchTool).command();
  // The provider part is the author and the folder, the entry part the tool's name. The script's
  // path is built from that name as well, under "tools".
  EXPECT_EQ(command->uniqueId(), (EntrypointId{"@acme/weather", "search"}));
  EXPECT_EQ(command->mode(), CommandMode::NoView);
  EXPECT_EQ(command->entrypoint(), bundles / "weather" / "tools" / "search.js");
  EXPECT_FALSE(command->openPreferences(&context)) << "no settings controller";
  // Each call builds new tool commands.
  EXPECT_NE(dynamic_cast<ExtensionTool &>(*extension->tools()[0].factory()).command(), command);
}

TEST_F(ExtensionToolTest, AToolCommandsPreferencesAreTheToolsSettingsWhileTheRegistryKnowsIt) {
  writeBundle("weather", kWeatherManifest);
  AI::ToolRegistry &tools = registry();
  testsupport::RecordingSettings settings(&context);
  // Stands in for the link between settings and tools: it turns a provider and a tool id into the
  // registry's key, here "@acme/weather" and "search" into "weather_search". An unknown pair gives
  // no value, and that is what makes openPreferences return false further down.
  settings.controller.setToolLookup([&tools](const QString &provider, const QString &tool) -> std::optional<QString> {
    const AI::ToolRegistry::Entry *entry = tools.findByKey(provider.toStdString(), tool.toStdString());
    return entry ? std::optional(QString::fromStdString(entry->key)) : std::nullopt;
  });
  context.settings = &settings.controller;
  const std::shared_ptr<Extension> extension = load("weather");
  ASSERT_TRUE(extension);
  const std::unique_ptr<AI::AbstractTool> search = extension->tools()[0].factory();
  const auto &command = dynamic_cast<ExtensionTool &>(*search).command();

  EXPECT_TRUE(command->openPreferences(&context));
  // Events are run before the journal is read, so that work queued by the call is in it.
  QCoreApplication::processEvents();
  EXPECT_EQ(settings.take(), (std::vector<std::string>{"show", "tool @acme/weather weather_search"}));

  // A tool of a bundle the registry has not seen: nothing opens.
  writeBundle("later", R"({"name":"later","title":"Later","author":"acme",
    "tools":[{"name":"ping","title":"Ping","description":"Pings."}]})");
  // The bundle was written after the registry was built, so a fresh scan finds it while the
  // registry does not know its tool.
  const std::shared_ptr<Extension> later = load("later");
  ASSERT_TRUE(later);
  const std::unique_ptr<AI::AbstractTool> ping = later->tools()[0].factory();
  // Closes the window and empties the journal, so that the checks below can only see what the next
  // call does.
  settings.controller.closeWindow(true);
  settings.take();
  EXPECT_FALSE(dynamic_cast<ExtensionTool &>(*ping).command()->openPreferences(&context));
  QCoreApplication::processEvents();
  EXPECT_TRUE(settings.journal.empty());
  EXPECT_EQ(settings.controller.window(), nullptr);
  // The context belongs to the fixture and outlives the local settings, so the pointer is cleared
  // before they go.
  context.settings = nullptr;
}

TEST_F(ExtensionToolTest, TheRegistryNamesToolsAfterTheManifestNameAndRefusesNamesItCannotUse) {
  writeBundle("weather", kWeatherManifest);
  writeBundle("dotted", R"({"name":"my.tools","title":"Dotted","author":"acme",
    "tools":[{"name":"one","title":"One","description":"1"},{"name":"two","title":"Two","description":"2"}]})");
  // Must exist before the registry is built, since the refusals are logged while that happens.
  testsupport::LogCapture log;
  const AI::ToolRegistry &tools = registry();
  std::vector<std::string> keys;
  for (const AI::ToolRegistry::Entry &entry : tools.entries())
    keys.push_back(entry.key);
  // A key is the manifest's name, an underscore and the tool's name. The dot in "my.tools" makes
  // both of that bundle's keys unusable, and leaving them out does not disturb the other bundle.
  EXPECT_EQ(keys, (std::vector<std::string>{"weather_search", "weather_delete-city", "weather_wait"}));
  EXPECT_EQ(tools.find("weather_search")->providerId, "@acme/weather");
  std::size_t refused = 0;
  // Both parts of the text are required, so that a warning about something else is not counted.
  // Two refused tools must give two warnings, one each.
  for (const std::string &line : log.texts(QtWarningMsg))
    if (line.starts_with("Invalid or duplicate tool contribution:") && line.find("my.tools_") != std::string::npos)
      ++refused;
  EXPECT_EQ(refused, 2u);
}

// The checks run in a fixed order: first the application context, then the arguments, then the
// runtime. Each step below supplies what the one before lacked and expects the next message.
TEST_F(ExtensionToolTest, CallsThatCannotRunFailAtOnceStartingNothing) {
  writeBundle("weather", kWeatherManifest);
  // The extension is a temporary that the test lets go of at the end of this line, so the tool has
  // to work without the caller keeping it.
  const std::unique_ptr<AI::AbstractTool> tool = load("weather")->tools()[0].factory();
  // Besides returning the error, this checks for each call that the future is finished at once and
  // that there is nothing to cancel. An unexpected success becomes a text, so the comparison fails
  // with a readable message.
  const auto failure = [&](const std::string &arguments) {
    AI::ToolTask<AI::ToolOutput> task = tool->runRaw(arguments);
    EXPECT_TRUE(task.future.isFinished());
    EXPECT_FALSE(task.cancel);
    const auto result = task.future.result();
    return result ? std::string("<succeeded>") : result.error();
  };
  // The arguments are valid here, so the missing application context alone is the cause.
  EXPECT_EQ(failure(R"({"query":"Oslo"})"), "Extension tools are not available.");

  services.setAppContext(&context);
  // Empty text is not taken as an empty object: the parser reports that it had nothing to read.
  EXPECT_NE(failure("").find("no_read_input"), std::string::npos);
  const std::string broken = failure(R"({"query":)"); // glaze's description of the text
  EXPECT_FALSE(broken.empty());
  // The parser's wording is not fixed here. That it differs from the runtime's message shows that
  // arguments are checked before the runtime.
  EXPECT_NE(broken, "The extension runtime is not running.");
  // Valid arguments, but nothing runs extensions.
  EXPECT_EQ(failure(R"({"query":"Oslo"})"), "The extension runtime is not running.");
  // A manager that was created but never started must give the same answer as none at all.
  services.setExtensionManager(std::make_unique<ExtensionManager>());
  EXPECT_EQ(failure(R"({"query":"Oslo"})"), "The extension runtime is not running.");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ExtensionToolTest, TheRegistryRunsATextToolAndCancelsOnlyARunStillUnderWay) {
  writeBundle("weather", kWeatherManifest);
  // The script joins its input into one text. It gets only what the caller passed: the "units"
  // preference has the default "metric", yet input.units is missing and the script says "no
  // units".
  testsupport::writeFile(bundles / "weather" / "tools" / "search.js",
                         "'use strict';\nexports.default = async (input) => 'found ' + input.query + ' in ' + "
                         "(input.units || 'no units');\n");
  // This promise never settles, so the run can end only by being cancelled.
  testsupport::writeFile(bundles / "weather" / "tools" / "wait.js",
                         "'use strict';\nexports.default = () => new Promise(() => {});\n");
  startRuntime();
  AI::ToolRegistry &tools = registry();

  const std::unique_ptr<AI::AbstractTool> search = tools.instantiate(*tools.find("weather_search"));
  ASSERT_TRUE(search);
  // The odd spacing shows that the arguments are read as JSON and need no particular layout.
  AI::ToolTask<AI::ToolOutput> task = search->runRaw(R"({ "query" : "Oslo" })");
  // A run that has started offers a cancel function, unlike the calls that fail at once.
  ASSERT_TRUE(task.cancel);
  ASSERT_TRUE(testsupport::waitUntil([&] { return task.future.isFinished(); }, std::chrono::seconds(30)));
  const auto result = task.future.result();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->content, "found Oslo in no units");
  EXPECT_FALSE(result->displayText);
  // The run is gone: a late cancel does nothing.
  testsupport::settle(std::chrono::milliseconds(50));
  // Delivers the pending deletions, so that the cancel below really meets a run that no longer
  // exists and not one that is merely finished.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  task.cancel();
  // The future keeps its first result; a late cancel must not turn the success into an error.
  EXPECT_EQ(task.future.result()->content, "found Oslo in no units");

  const std::unique_ptr<AI::AbstractTool> wait = tools.instantiate(*tools.find("weather_wait"));
  AI::ToolTask<AI::ToolOutput> waiting = wait->runRaw("{}");
  // Gives the run time to get under way, so that what is cancelled is a run in progress.
  testsupport::settle(std::chrono::milliseconds(200));
  EXPECT_FALSE(waiting.future.isFinished());
  waiting.cancel();
  ASSERT_TRUE(testsupport::waitUntil([&] { return waiting.future.isFinished(); }));
  // Cancelling ends the call with an ordinary error value. A future that was itself cancelled
  // would have no result to read on the next line, which is why this check comes first and stops
  // the test.
  ASSERT_FALSE(waiting.future.isCanceled());
  EXPECT_EQ(waiting.future.result().error(), "The tool was cancelled.");
}

} // namespace
