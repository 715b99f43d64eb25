// The catalogue of built-in extensions as the start-up installs them, each with its feature: the
// order of the extensions and of their commands with every descriptive value, held against a
// table written out once by hand, and the typed hooks that reach the calculator and snippet
// services.
#include "server/app/service_areas.h"

#include "server/calculator/calculator_service.h"
#include "server/calculator/views/calculator_extension.h"
#include "server/commands/abstract_cmd.h"
#include "server/commands/abstract_command_repository.h"
#include "server/config/config_manager.h"
#include "server/core/service_registry.h"
#include "server/desktop/abstract_power_manager.h"
#include "server/platform/windows/windows_power_manager.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/snippets/snippet_service.h"
#include "server/snippets/views/snippet_extension.h"
#include "server/system/screenshot_service.h"
#include "server/views/view_components.h"
#include "tests/support/log_capture.h"
#include "tests/support/snippets/fake_snippet_server.h"
#include "tests/support/temp_profile.h"

#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class IdleScreenshotProvider : public AbstractScreenshotProvider {
public:
  void refresh() override {}
};

// "name on tint badge badge", as the catalogue's tables write an icon.
std::string catalogueIcon(const ImageURL &icon) {
  const QUrl url = icon.toUrl();
  const QUrlQuery query(url.query(QUrl::FullyDecoded));
  std::string text = url.path().mid(1).toStdString();
  if (query.hasQueryItem(u"bg_tint"_s))
    text += " on " + query.queryItemValue(u"bg_tint"_s).toStdString();
  if (query.hasQueryItem(u"badge"_s))
    text += " badge " + query.queryItemValue(u"badge"_s).toStdString();
  return text;
}

std::string catalogueLine(const AbstractCommandRepository &extension) {
  std::string line = extension.id().toStdString() + " | " + extension.displayName().toStdString() + " | " +
                     extension.description().toStdString() + " | " + catalogueIcon(extension.iconUrl());
  std::vector<std::string> preferences;
  for (const Preference &preference : extension.preferences())
    preferences.push_back(preference.name.toStdString());
  if (!preferences.empty()) {
    line += " | preferences";
    for (const std::string &name : preferences)
      line += " " + name;
  }
  if (!extension.tools().empty()) {
    line += " | tools";
    for (const AI::ToolContribution &tool : extension.tools())
      line += " " + tool.id;
  }
  return line;
}

std::string catalogueLine(const AbstractCmd &command) {
  std::string line = "  " + command.uniqueId().toString() + " | " + command.name().toStdString() +
                     " | " + command.description().toStdString() + " | " + catalogueIcon(command.iconUrl()) + " | " +
                     (command.mode() == CommandMode::View ? "view" : "no-view");
  if (!command.keywords().isEmpty())
    line += " | keywords " + command.keywords().join(u", "_s).toStdString();
  if (command.supportsFallback())
    line += " | fallback";
  if (command.isDefaultDisabled())
    line += " | disabled";
  if (command.author() != u"orvanta"_s)
    line += " | author " + command.author().toStdString();
  return line;
}

std::vector<std::string> catalogueTable(const std::vector<std::shared_ptr<AbstractCommandRepository>> &extensions) {
  std::vector<std::string> lines;
  for (const auto &extension : extensions) {
    lines.push_back(catalogueLine(*extension));
    EXPECT_EQ(extension->author(), u"orvanta"_s) << extension->id().toStdString();
    for (const auto &command : extension->commands())
      lines.push_back(catalogueLine(*command));
  }
  return lines;
}

// A registry with the services the catalogue asks of, in a profile of its own: a power manager
// (unless told not to), a screenshot service with or without a provider, the configuration and the
// root item manager that the features install into.
struct CatalogueWorld {
  explicit CatalogueWorld(bool screenshots = false, bool power = true) {
    // The calculator's backend is chosen when its extension is adopted; no rates are fetched here.
    qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
    if (power) {
      registry.setPowerManager(std::unique_ptr<AbstractPowerManager>(std::make_unique<WindowsPowerManager>()));
    }
    registry.setScreenshotService(
        std::make_unique<ScreenshotService>(screenshots ? new IdleScreenshotProvider : nullptr));
    registry.setConfig(std::make_unique<config::Manager>(std::filesystem::path(profile.root().toStdString()) /
                                                         "settings.json"));
  }
  ~CatalogueWorld() { qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH"); }

  testsupport::TempProfile profile;
  ServiceRegistry registry;
};

// The built-in extensions in the root search's order, as every feature installs them (the start-up's
// installFeatures) into a new root item manager of the world's.
std::vector<std::shared_ptr<AbstractCommandRepository>> makeBuiltinExtensions(CatalogueWorld &world) {
  world.registry.setRootItemManager(std::make_unique<RootItemManager>(*world.registry.config(), nullptr));
  const core::HookGuard hooks = installFeatures(world.registry);
  std::vector<std::shared_ptr<AbstractCommandRepository>> extensions;
  for (const ExtensionRootProvider *provider : world.registry.rootItemManager()->extensionProviders())
    extensions.push_back(provider->extension());
  return extensions;
}

// Written out from the catalogue's tables; only the window switcher of "wm" shows here, the
// registry holding no window manager. "#ff80848a" is the fixed grey of the media commands.
const std::vector<std::string> kCatalogue = {
    R"(clipboard | Clipboard | System clipboard integration | copy-clipboard on red | preferences monitoring ignorePasswords preserveTagged ignoredApps evictionThreshold eraseOnStartup | tools search_history read_entry)",
    R"(  clipboard:history | Clipboard History | Browse your clipboard's history, pin, edit and remove entries. | copy-clipboard on red | view)",
    R"(  clipboard:clear | Clear Current Clipboard Data | Clear the current content of the clipboard | copy-clipboard on red badge xmark | no-view)",
    R"(  clipboard:clear-history | Clear Clipboard History | Clear the clipboard history | copy-clipboard on red badge xmark | no-view)",
    R"(files | System files | Integrate with system files | magnifying-glass on yellow | preferences searchBackend everythingInstance | tools search read)",
    R"(  files:search | Search Files | Search files on your system | magnifying-glass on yellow | view | fallback)",
    R"(power | Power Management | Power off, suspend, sleep, hibernate your computer. | power on red)",
    R"(  power:power-off | Power Off System | Power off the system | power on red | no-view | keywords shutdown)",
    R"(  power:reboot | Reboot System | Reboot the system | rotate-anti-clockwise on accent | no-view | keywords restart)",
    R"(  power:sleep | Put System to Sleep | Put system to sleep | moon on accent | no-view)",
    R"(  power:lock | Lock Session | Lock the current user session | lock on accent | no-view | keywords lock)",
    R"(  power:logout | Log Out | Terminate the current user session. If you simply want to lock your session you should use 'Lock Session' instead. | logout on red | no-view | keywords logout)",
    R"(  power:hibernate | Hibernate System | Suspend the system to disk. This turns off the system completely and saves its state on disk, to be restored on next boot. | hard-drive on accent | no-view | keywords disk, suspend)",
    R"(browser-extension | Browser Extension | Browser extension related commands. | globe-01 on red)",
    R"(  browser-extension:browse-tabs | Search Browser Tabs | Search tabs from all connected browsers | app-window-sidebar-left on red | view)",
    R"(  browser-extension:browse-bookmarks | Search Browser Bookmarks | Search bookmarks from all connected browsers | bookmark on red | view)",
    R"(  browser-extension:browse-history | Search Browser History | Search browsing history from all connected browsers | clock on red | view)",
    R"(  browser-extension:clear-history | Clear Browser History | Clear the browsing history of all connected browsers that allowed history access | clock on red badge xmark | no-view)",
    R"(  browser-extension:shortcut-active-tab | Create Shortcut from Active Tab | Create an Orvanta shortcut from the currently active browser tab. May yield unexpected results if many browsers are connected at once. | link on red badge plus | view)",
    R"(raycast-compat | Raycast Compat | Raycast compatibility features | raycast on red)",
    R"(  raycast-compat:store | Raycast Store | Install compatible extensions from the Raycast store | raycast on red badge arrow-down | no-view)",
    R"(core | Orvanta | General Orvanta-related commands. | orvanta on accent | tools read_config write_config read_themes write_theme set_theme)",
    R"(  core:refresh-apps | Refresh Apps | Force a refresh of the application database. The database should normally automatically update itself on changes, but this can help working around some edge cases. | redo on accent | no-view)",
    R"(  core:manage-fallback | Configure Fallback Commands | Configure what commands are to be presented as fallback options when nothing matches the search in the root search. | undo on accent | view)",
    R"(  core:search-emojis | Search Emojis & Symbols | Search for any emoji or symbol | emoji on accent | view)",
    R"(  core:report-bug | Report an Orvanta Bug | Navigate to Orvanta issue creation page with all relevant information pre-filled. | bug on accent | no-view | keywords create issue)",
    R"(  core:settings | Open Orvanta Settings | Open the Orvanta settings window, which is an independent floating window. | cog on accent | no-view | keywords preferences)",
    R"(  core:sponsor | Donate to Orvanta | Open link to Orvanta's GitHub sponsor page | heart on accent | no-view | keywords sponsor, donate)",
    R"(  core:store | Extension Store | Install extensions from the Orvanta store | cart on accent badge arrow-down | no-view)",
    R"(  core:list-extensions | Show Installed Extensions | Show all third-party extensions that have been installed. This includes local extensions as well as extensions downloaded from the stores (orvanta and raycast). | plug on accent | view)",
    R"(  core:open-config-file | Open Config File | Open the main Orvanta configuration file | pencil on accent | no-view)",
    R"(  core:open-default-config | Open Default Config File | Open the default Orvanta configuration file | pencil on accent | no-view)",
    R"(  core:reload-scripts | Reload Script Directories | Reload script directories | code on accent | no-view)",
    R"(  core:show-logs | Show Log File | Open the Orvanta log file in your file browser | paragraph on accent | no-view)",
    R"(  core:forget-telemetry | Forget Past Orvanta Telemetry | Asks the Orvanta server to anonymize telemetry data that was sent with your Orvanta instance ID attached. The ID is only linked to your Orvanta install, which has no direct relationship with your system. | x-mark-circle on accent | no-view | disabled)",
    R"(  core:search-builtin-icons | Search Builtin Icons | Search Orvanta builtin set of icons | box on accent | view | disabled)",
    R"(  core:oauth-token-store | Manage OAuth Token Sets | Manage OAuth token sets that have been saved by extensions providing OAuth integrations. | key on accent | view | disabled)",
    R"(  core:inspect-local-storage | Inspect Local Storage | Browse data stored in Orvanta's local storage. This includes data stored for builtin extensions as well as third-party extensions making use of the LocalStorage API. | coin on accent | view | disabled)",
    R"(calculator | Calculator | Do maths, convert units or search past calculations... | plus-minus-divide-multiply on blue | preferences backend)",
    R"(  calculator:history | Calculator History | Browse past calculations. You need to copy the result of a calculation for it to be saved in history. | plus-minus-divide-multiply on blue | view)",
    R"(  calculator:refresh-rates | Refresh Exchange Rates | Refresh exchange rates used by the calculator to provide currency conversion features. Not all backends may support currency conversions or manually refreshing the rates. | globe-01 on blue | no-view)",
    R"(manage-shortcuts | Manage Shortcuts |  | bolt on purple)",
    R"(  manage-shortcuts:create | Create Shortcut |  | bolt on purple badge plus | view | keywords link, quicklink)",
    R"(  manage-shortcuts:manage | Manage Shortcuts |  | bolt on purple | view | keywords link, quicklink)",
    R"(wm | Window Management |  | app-window on blue)",
    R"(  wm:switch-windows | Switch Windows |  | switch-windows on blue | view)",
    R"(theme | Theme |  | brush on purple)",
    R"(  theme:set | Set Theme |  | brush on purple | view)",
    R"(font | Font |  | text on orange)",
    R"(  font:browse | Search Fonts |  | text on orange | view | keywords browse fonts)",
    R"(developer | Developer |  | hammer on green)",
    R"(  developer:create | Create Extension |  | hammer on green badge plus | view)",
    R"(snippets | Snippets | Text expansion and snippet management | snippets on orange | preferences enabled undo)",
    R"(  snippets:create | Create Snippet |  | snippets on orange badge plus | view)",
    R"(  snippets:manage | Manage Snippets |  | snippets on orange | view)",
    R"(dictation | Dictation |  | microphone on blue | preferences model language sound dictationAction)",
    R"(  dictation:dictate | Dictate |  | microphone on blue | no-view | keywords transcribe)",
    R"(  dictation:vocab | Vocabulary |  | book-antique on blue | view)",
    R"(  dictation:add-vocab | Add Word to Vocabulary |  | book-antique on blue badge plus | view)",
    R"(  dictation:history | Dictation History |  | microphone on blue badge magnifying-glass | view)",
    R"(  dictation:styles | Manage Dictation Styles | Have AI rewrite what you dictate, with a different style for each app. | wand on blue | view | keywords rewrite, tone, prompt)",
    R"(  dictation:create-style | Create Dictation Style |  | wand on blue badge plus | view | keywords rewrite, tone, prompt)",
    R"(ai | AI |  | stars on accent | preferences providers defaultModel instructions enableTools)",
    R"(  ai:quick | Quick AI |  | stars on accent | view | keywords ask, chat | fallback)",
    R"(  ai:chat | AI Chat | Open your AI conversations in a dedicated window. | speech-bubble-active on accent | no-view | keywords chat, conversation, window)",
    R"(  ai:last-chat | Open Last AI Chat | Pick up your most recent AI conversation. | speech-bubble-active on accent badge rotate-anti-clockwise | view | keywords resume, continue, recent, conversation)",
    R"(  ai:conversations | Browse AI Conversations | Reopen and continue previous AI conversations. | speech-bubble on accent badge magnifying-glass | view | keywords chat, history)",
    R"(media | Media | Control media playback and system audio | music on #ff80848a)",
    R"(  media:now-playing | Now Playing | Browse and control running media players | music on #ff80848a | view | keywords media, music, player, mpris)",
    R"(  media:play-pause | Play / Pause | Toggle playback of the active media player | play on #ff80848a | no-view | keywords media, music, play, pause, resume)",
    R"(  media:next-track | Next Track | Skip to the next track | forward on #ff80848a | no-view | keywords media, music, skip, forward)",
    R"(  media:previous-track | Previous Track | Skip to the previous track | rewind on #ff80848a | no-view | keywords media, music, back, rewind)",
    R"(  media:volume-up | Turn Volume Up | Increase system volume | speaker-up on #ff80848a | no-view | keywords audio, sound, louder)",
    R"(  media:volume-down | Turn Volume Down | Decrease system volume | speaker-down on #ff80848a | no-view | keywords audio, sound, quieter)",
    R"(  media:volume-100 | Set Volume to 100% | Set system volume to 100% | speaker-high on #ff80848a | no-view | keywords audio, sound, volume)",
    R"(  media:volume-75 | Set Volume to 75% | Set system volume to 75% | speaker-high on #ff80848a | no-view | keywords audio, sound, volume)",
    R"(  media:volume-50 | Set Volume to 50% | Set system volume to 50% | speaker-low on #ff80848a | no-view | keywords audio, sound, volume)",
    R"(  media:volume-25 | Set Volume to 25% | Set system volume to 25% | speaker-low on #ff80848a | no-view | keywords audio, sound, volume)",
    R"(  media:volume-0 | Set Volume to 0% | Set system volume to 0% | speaker-off on #ff80848a | no-view | keywords audio, sound, volume)",
    R"(  media:toggle-mute | Toggle Mute | Mute or unmute system audio | speaker-off on #ff80848a | no-view | keywords audio, sound, volume, mute, unmute)",
};

TEST(BuiltinExtensions, CatalogueTable) {
  CatalogueWorld world;
  const std::vector<std::string> table = catalogueTable(makeBuiltinExtensions(world));
  EXPECT_EQ(table.size(), kCatalogue.size());
  for (std::size_t i = 0; i < std::min(table.size(), kCatalogue.size()); ++i)
    EXPECT_EQ(table[i], kCatalogue[i]) << "line " << i;
  for (std::size_t i = kCatalogue.size(); i < table.size(); ++i)
    ADD_FAILURE() << "unexpected line R\"(" << table[i] << ")\"";
}

TEST(BuiltinExtensions, ExtensionOrderFollowsTheServices) {
  const auto ids = [](const std::vector<std::shared_ptr<AbstractCommandRepository>> &extensions) {
    std::vector<std::string> result;
    for (const auto &extension : extensions)
      result.push_back(extension->id().toStdString());
    return result;
  };
  {
    SCOPED_TRACE("without a screenshot provider");
    CatalogueWorld world;
    EXPECT_EQ(ids(makeBuiltinExtensions(world)),
              (std::vector<std::string>{"clipboard", "files", "power", "browser-extension", "raycast-compat", "core", "calculator",
                                        "manage-shortcuts", "wm", "theme", "font", "developer", "snippets", "dictation",
                                        "ai", "media"}));
  }
  {
    SCOPED_TRACE("with one, screenshots sits between font and developer");
    CatalogueWorld world(true);
    const auto extensions = makeBuiltinExtensions(world);
    const std::vector<std::string> listed = ids(extensions);
    const auto font = std::ranges::find(listed, "font");
    ASSERT_NE(font, listed.end());
    ASSERT_LT(font + 2, listed.end());
    EXPECT_EQ(*(font + 1), "screenshots");
    EXPECT_EQ(*(font + 2), "developer");
    const auto &shots = *extensions[std::size_t(font + 1 - listed.begin())];
    std::vector<std::string> commands;
    for (const auto &command : shots.commands())
      commands.push_back(catalogueLine(*command));
    EXPECT_EQ(commands,
              (std::vector<std::string>{
                  "  screenshots:browse | Search Screenshots | Search and share saved screenshots and screen "
                  "recordings. | screenshot on blue | view | keywords browse screenshots, screen recordings, video "
                  "captures",
                  "  screenshots:paste-last | Paste Last Screenshot | Paste the most recent saved screenshot into the "
                  "active app. | screenshot on blue badge copy-clipboard | no-view"}));
  }
  {
    SCOPED_TRACE("without a power manager");
    CatalogueWorld world(false, false);
    const std::vector<std::string> listed = ids(makeBuiltinExtensions(world));
    EXPECT_EQ(std::ranges::count(listed, "power"), 0);
    EXPECT_EQ(listed.size(), 15u);
  }
}

// The catalogue's order names every built-in once and nothing else: an id left off would sort last
// and a stale one would hold a place for nothing.
TEST(BuiltinExtensions, TheOrderNamesEveryBuiltinOnce) {
  CatalogueWorld world(true);
  const testsupport::LogCapture log;
  std::vector<std::string> installed;
  for (const auto &extension : makeBuiltinExtensions(world))
    installed.push_back(extension->id().toStdString());
  std::vector<std::string> order;
  for (const QStringView id : builtinExtensionOrder())
    order.push_back(id.toString().toStdString());
  EXPECT_EQ(installed, order);
  EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());
  for (const std::string &line : log.texts(QtWarningMsg))
    EXPECT_EQ(line.find("has no place in the catalogue's order"), std::string::npos) << line;
}

TEST(BuiltinExtensions, OnlyThePairIsUnique) {
  CatalogueWorld world(true);
  std::set<std::string> unique;
  std::multiset<std::string> shortIds;
  std::size_t count = 0;
  for (const auto &extension : makeBuiltinExtensions(world))
    for (const auto &command : extension->commands()) {
      SCOPED_TRACE(command->uniqueId().toString());
      // The stamp names the extension; "core:store" keeps its storage under "orvanta" of its own.
      EXPECT_EQ(QString::fromStdString(command->uniqueId().toString()), extension->id() + u":"_s + command->commandId());
      EXPECT_EQ(command->repositoryName(), extension->id());
      EXPECT_EQ(command->repositoryDisplayName(), extension->displayName());
      unique.insert(command->uniqueId().toString());
      shortIds.insert(command->commandId().toStdString());
      ++count;
    }
  EXPECT_EQ(unique.size(), count);
  EXPECT_EQ(shortIds.count("history"), 3u);
  EXPECT_EQ(shortIds.count("create"), 3u);
  EXPECT_EQ(shortIds.count("browse"), 2u);
  EXPECT_EQ(shortIds.count("store"), 2u);
  EXPECT_EQ(shortIds.count("clear-history"), 2u);
}

class NamedBackend : public AbstractCalculatorBackend {
public:
  NamedBackend(QString id, bool starts) : m_id(std::move(id)), m_starts(starts) {}
  QString id() const override { return m_id; }
  ComputeResult compute(const QString &, const ComputeOptions &) const override {
    return std::unexpected(CalculatorError{u"no"_s});
  }
  bool isActivatable() const override { return true; }
  bool start() override { return m_starts; }

private:
  QString m_id;
  bool m_starts;
};

PreferenceValues catalogueValues(const std::string &json) {
  glz::generic values;
  EXPECT_FALSE(glz::read_json(values, json));
  return values.get_object();
}

TEST(BuiltinExtensions, CalculatorBackendPreference) {
  qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
  const auto world = [](bool firstStarts) {
    auto registry = std::make_unique<ServiceRegistry>();
    registry->setCalculator(std::make_unique<CalculatorService>(nullptr, [firstStarts] {
      std::vector<std::unique_ptr<AbstractCalculatorBackend>> backends;
      backends.push_back(std::make_unique<NamedBackend>(u"first"_s, firstStarts));
      backends.push_back(std::make_unique<NamedBackend>(u"second"_s, true));
      return backends;
    }));
    return registry;
  };
  const auto current = [](ServiceRegistry &registry) {
    const AbstractCalculatorBackend *backend = registry.calculator()->currentBackend();
    return backend ? backend->id().toStdString() : std::string("<none>");
  };
  {
    SCOPED_TRACE("an unknown stored id keeps the current backend and only warns");
    auto registry = world(true);
    ASSERT_TRUE(registry->calculator()->setBackend(u"second"_s));
    const auto extension = std::make_shared<CalculatorExtension>(registry->calculator());
    testsupport::LogCapture log;
    extension->applyPreferenceValues(catalogueValues(R"({"backend":"gone"})"));
    EXPECT_EQ(current(*registry), "second");
    const std::vector<std::string> warnings = log.texts(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Trying to set non existent gone as a calculator backend");
  }
  {
    SCOPED_TRACE("with none current the first that starts takes over");
    auto registry = world(false);
    const auto extension = std::make_shared<CalculatorExtension>(registry->calculator());
    extension->applyPreferenceValues(catalogueValues(R"({"backend":"gone"})"));
    EXPECT_EQ(current(*registry), "second");
  }
  {
    SCOPED_TRACE("a stored id that exists becomes current");
    auto registry = world(true);
    const auto extension = std::make_shared<CalculatorExtension>(registry->calculator());
    extension->applyPreferenceValues(catalogueValues(R"({"backend":"second"})"));
    EXPECT_EQ(current(*registry), "second");
    extension->preferenceValuesLoaded(catalogueValues(R"({"backend":"first"})"));
    EXPECT_EQ(current(*registry), "second") << "the start-up hook does nothing";
  }
  qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH");
}

TEST(BuiltinExtensions, SnippetFlagsReachTheService) {
  QTemporaryDir folder;
  testsupport::FakeSnippetServer server;
  ServiceRegistry registry;
  registry.setSnippetService(std::make_unique<SnippetService>(
      std::filesystem::path(folder.path().toStdString()) / "snippets.json", &server, nullptr, nullptr, nullptr,
      nullptr, nullptr));
  SnippetService &service = *registry.snippetService();
  const auto extension = std::make_shared<SnippetExtension>(registry.snippetService());
  extension->applyPreferenceValues(catalogueValues(R"({"enabled":false,"undo":true})"));
  EXPECT_FALSE(service.expansionEnabled());
  EXPECT_TRUE(service.undoEnabled());
  extension->preferenceValuesLoaded(catalogueValues(R"({"enabled":true,"undo":false})"));
  EXPECT_TRUE(service.expansionEnabled());
  EXPECT_FALSE(service.undoEnabled());
  extension->applyPreferenceValues(catalogueValues(R"({})"));
  EXPECT_TRUE(service.expansionEnabled() && service.undoEnabled()) << "absent values are the defaults";
}

} // namespace
