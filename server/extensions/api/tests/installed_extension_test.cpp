// Installed extensions as commands, from bundles on disk read by the real registry: their ids and
// author handles, icons with their fallbacks, the extra sections of their root items' panels, and
// the root providers that follow the registry's changes.
#include "server/extensions/api/extension.h"
#include "server/extensions/api/extension_command_runtime.h"
#include "server/extensions/api/tests/installed_world.h"

#include "server/clipboard/clipboard_selection.h"
#include "server/core/application_context.h"
#include "server/core/text_utils.h"
#include "server/root/root_item_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "tests/support/views/recording_settings_window.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;
using installedtest::InstalledWorld;

namespace {

namespace fs = std::filesystem;

// Maps each manifest's id, which is the name of the bundle's folder, to an extension built without
// services. Scan order is lost, so tests look bundles up by folder; asking for one that was not
// scanned throws.
std::map<QString, std::shared_ptr<Extension>> extensionsByFolder(const std::vector<ExtensionManifest> &manifests) {
  std::map<QString, std::shared_ptr<Extension>> extensions;
  for (const ExtensionManifest &manifest : manifests)
    extensions[manifest.id] = std::make_shared<Extension>(manifest);
  return extensions;
}

// The same manifest is put into three folders, so any difference between their ids, handles and
// origins can come only from the folder's name.
TEST(InstalledExtensions, IdsAndHandlesComeFromTheAuthorAndTheFolder) {
  InstalledWorld w;
  // The three commands cover the interval rule: a view without an interval, a no-view command with
  // one, and a view with one.
  const std::string weather = R"({"name":"weather","title":"Weather","author":"acme","description":"Skies",
    "commands":[{"name":"forecast","title":"Forecast","description":"Shows it","mode":"view"},
                {"name":"refresh","title":"Refresh","mode":"no-view","interval":"10m"},
                {"name":"poll","title":"Poll","mode":"view","interval":"10m"}]})";
  InstalledWorld::writeBundle(w.user / "weather", weather);
  InstalledWorld::writeBundle(w.user / "store.raycast.weather", weather);
  InstalledWorld::writeBundle(w.user / "store.orvanta.weather", weather);
  InstalledWorld::writeBundle(w.user / "nobody", R"({"name":"nobody","commands":[{"name":"a","mode":"view"}]})");
  const auto extensions = extensionsByFolder(w.registry->scanAll());
  ASSERT_EQ(extensions.size(), 4u);

  // The id is "@", the author, "/" and the whole folder name. The handle is the author, "@" and
  // the source that the folder's prefix tells, or "local" without a prefix. The last bundle names
  // no author, so both lose that part but keep their marks.
  const struct {
    QString folder;
    QString id;
    QString handle;
  } cases[] = {
      {u"weather"_s, u"@acme/weather"_s, u"acme@local"_s},
      {u"store.raycast.weather"_s, u"@acme/store.raycast.weather"_s, u"acme@raycast"_s},
      {u"store.orvanta.weather"_s, u"@acme/store.orvanta.weather"_s, u"acme@orvanta"_s},
      {u"nobody"_s, u"@/nobody"_s, u"@local"_s},
  };
  for (const auto &row : cases) {
    const Extension &extension = *extensions.at(row.folder);
    EXPECT_EQ(extension.id(), row.id) << row.folder.toStdString();
    const auto &commands = extension.extensionCommands();
    // Stops the test here, since front() on an empty list is undefined.
    ASSERT_FALSE(commands.empty());
    const ExtensionCommand &first = *commands.front();
    EXPECT_EQ(first.uniqueId().provider, row.id.toStdString()) << "the command's id starts with its extension's";
    EXPECT_EQ(first.authorHandle(), row.handle);
    // Two different ids are in use: the provider id with the author in it, and the bare folder
    // name checked here.
    EXPECT_EQ(first.extensionId(), row.folder) << "what the registry installs and removes under";
  }

  const Extension &local = *extensions.at(u"weather"_s);
  EXPECT_EQ(local.displayName(), u"Weather"_s);
  EXPECT_EQ(local.preferenceId(), u"weather"_s);
  const auto &commands = local.extensionCommands();
  ASSERT_EQ(commands.size(), 3u);
  const ExtensionCommand &forecast = *commands[0];
  EXPECT_EQ(forecast.uniqueId(), (EntrypointId{"@acme/weather", "forecast"}));
  EXPECT_EQ(forecast.name(), u"Forecast"_s);
  EXPECT_TRUE(forecast.description().isEmpty()) << "the manifest's description is not shown";
  EXPECT_TRUE(forecast.supportsFallback());
  EXPECT_FALSE(forecast.isInternal());
  EXPECT_EQ(forecast.repositoryDisplayName(), u"Weather"_s);
  EXPECT_EQ(forecast.entrypoint(), w.user / "weather" / "forecast.js");
  EXPECT_EQ(forecast.extensionFolder(), w.user / "weather");
  // Only a command without a view runs on an interval.
  EXPECT_EQ(forecast.interval(), std::nullopt);
  // "10m" is given in seconds, 10 * 60 = 600. The third command has the same text in its manifest
  // and still gets no interval, because its mode is "view".
  EXPECT_EQ(commands[1]->interval(), std::optional<std::int64_t>(600));
  EXPECT_EQ(commands[2]->interval(), std::nullopt);
  EXPECT_EQ(extensions.at(u"store.raycast.weather"_s)->extensionCommands()[0]->origin(), ExtensionOrigin::RaycastStore);

  // A launch is a run of the extension runtime holding the command.
  const std::shared_ptr<AbstractCmd> shared = commands[0];
  // The command is passed to its own method as a shared pointer, so that the run can hold on to
  // it; the run must hand back that same object.
  const std::unique_ptr<CommandContext> run = shared->createContext(shared);
  ASSERT_NE(dynamic_cast<ExtensionCommandRuntime *>(run.get()), nullptr);
  EXPECT_EQ(run->command(), shared);
}

// The choice for a command goes in three steps: its own icon if the file exists, else the
// extension's if that file exists, else the hammer.
TEST(InstalledExtensions, IconsFallBackToTheExtensionsAndThenToTheHammer) {
  InstalledWorld w;
  InstalledWorld::writeBundle(w.user / "drawn", R"({"name":"drawn","icon":"logo.png","commands":[
    {"name":"own","mode":"view","icon":"own.png"},
    {"name":"lost","mode":"view","icon":"lost.png"},
    {"name":"plain","mode":"view"}]})");
  // The content is not an image. Only the presence of the file matters to the choice, so these two
  // exist and "lost.png" does not.
  testsupport::writeFile(w.user / "drawn" / "assets" / "logo.png", "png");
  testsupport::writeFile(w.user / "drawn" / "assets" / "own.png", "png");
  // Neither of the two icons named here is written to disk, which leads a command to the last
  // step.
  InstalledWorld::writeBundle(w.user / "bare", R"({"name":"bare","icon":"gone.png","commands":[
    {"name":"lost","mode":"view","icon":"lost.png"}]})");
  InstalledWorld::writeBundle(w.user / "blank", R"({"name":"blank"})");
  const auto extensions = extensionsByFolder(w.registry->scanAll());
  const ImageURL hammer = defaultExtensionIcon();
  EXPECT_EQ(hammer.toString(), ImageURL(BuiltinIcon::Hammer).setBackgroundTint(ThemeColorRole::AccentCyan).toString());

  const auto &drawn = extensions.at(u"drawn"_s)->extensionCommands();
  const fs::path assets = w.user / "drawn" / "assets";
  EXPECT_EQ(drawn[0]->iconUrl().toString(), ImageURL::local(assets / "own.png").toString());
  EXPECT_EQ(drawn[1]->iconUrl().toString(), ImageURL::local(assets / "logo.png").toString()) << "own file missing";
  EXPECT_EQ(drawn[2]->iconUrl().toString(), ImageURL::local(assets / "logo.png").toString());
  EXPECT_EQ(extensions.at(u"bare"_s)->extensionCommands()[0]->iconUrl().toString(), hammer.toString())
      << "both files missing";

  // The extension's own icon is not checked: a missing file shows the fallback when drawn.
  EXPECT_EQ(extensions.at(u"bare"_s)->iconUrl().toString(),
            ImageURL::local(w.user / "bare" / "assets" / "gone.png").setFallback(hammer).toString());
  // Without an icon in the manifest there is no path to try, so the result is the hammer itself
  // and not a local file with the hammer as fallback.
  EXPECT_EQ(extensions.at(u"blank"_s)->iconUrl().toString(), hammer.toString());
  EXPECT_TRUE(extensions.at(u"blank"_s)->commands().empty()) << "an extension without commands is still one";
}

TEST(InstalledExtensions, ARunningCommandsSubtitleShowsOnItsItemUntilCleared) {
  InstalledWorld w;
  InstalledWorld::writeBundle(w.user / "mail", R"({"name":"mail","title":"Mail","commands":[{"name":"inbox","mode":"view"}]})");
  const auto extensions = extensionsByFolder(w.registry->scanAll());
  const std::shared_ptr<ExtensionCommand> inbox = extensions.at(u"mail"_s)->extensionCommands()[0];
  // The item is made once, before the subtitle changes. The checks below pass only if it asks the
  // command each time and keeps no copy.
  const CommandRootItem item(inbox);
  EXPECT_EQ(item.subtitle(), u"Mail"_s);
  inbox->setSubtitleOverride(u"3 new"_s);
  EXPECT_EQ(item.subtitle(), u"3 new"_s);
  // An empty text is the way to clear the override; the item then shows the extension's title
  // again instead of an empty subtitle.
  inbox->setSubtitleOverride(QString());
  EXPECT_EQ(item.subtitle(), u"Mail"_s);
  EXPECT_EQ(inbox->subtitleOverride(), QString());
}

TEST(InstalledExtensions, ACommandsPreferencesOpenTheSettingsAtItsEntry) {
  InstalledWorld w;
  InstalledWorld::writeBundle(w.user / "mail", R"({"name":"mail","title":"Mail","author":"acme",
    "commands":[{"name":"inbox","mode":"view"}]})");
  const auto extensions = extensionsByFolder(w.registry->scanAll());
  const std::shared_ptr<ExtensionCommand> inbox = extensions.at(u"mail"_s)->extensionCommands()[0];
  ApplicationContext context;
  // Without a context there is nothing to open the settings with, so the call reports false, as it
  // does for a context that has no settings.
  EXPECT_FALSE(inbox->openPreferences(nullptr));
  EXPECT_FALSE(inbox->openPreferences(&context)) << "no settings controller";
  testsupport::RecordingSettings settings(&context);
  context.settings = &settings.controller;
  EXPECT_TRUE(inbox->openPreferences(&context));
  QCoreApplication::processEvents();
  // The entry is named by the provider id, a colon and the command's name.
  EXPECT_EQ(settings.take(), (std::vector<std::string>{"show", "extension @acme/mail:inbox"}));
}

// "section: action, action" per section of the panel, the danger style marked "!".
std::vector<std::string> panelLines(ActionPanelState &panel) {
  std::vector<std::string> lines;
  // An untitled section gives a line that begins with ":", and an empty one gives ":" alone, so
  // sections that hold nothing still show up in the comparison.
  for (const auto &section : panel.sections()) {
    std::string line = section->title().toStdString() + ":";
    for (const auto &action : section->actions())
      line += " " + action->title().toStdString() + (action->style == AbstractAction::Style::Danger ? "!" : "");
    lines.push_back(line);
  }
  return lines;
}

TEST(InstalledExtensions, AnInstalledCommandsPanelCopiesItsFolderAndUninstallsIt) {
  InstalledWorld w;
  // The accent, the space and the symbol check that the folder's name survives the way from the
  // path to the copied text and to the id used for removal.
  const fs::path folder = w.user / "wëather ☂";
  InstalledWorld::writeBundle(folder, R"({"name":"w","commands":[{"name":"now","mode":"view"}]})");
  const auto extensions = extensionsByFolder(w.registry->scanAll());
  // Only one bundle was written, so the first entry of the map is the one wanted.
  const CommandRootItem installed(extensions.begin()->second->extensionCommands()[0]);
  const std::unique_ptr<ActionPanelState> panel = installed.actionPanel(nullptr);
  // The panel has four sections even though the second is empty, which is what makes the positions
  // 2 and 3 below fixed.
  EXPECT_EQ(panelLines(*panel), (std::vector<std::string>{": Open command", ":", ": Copy extension path",
                                                          ": Uninstall Extension!"}));
  // The casts are not checked at run time; the titles compared above are what tells which action
  // stands at each position.
  const auto &copy = static_cast<const CopyToClipboardAction &>(*panel->sections()[2]->actions()[0]);
  EXPECT_EQ(std::get<ClipboardText>(copy.content()).text, core::pathText(folder));
  const auto &uninstall = static_cast<const UninstallExtensionAction &>(*panel->sections()[3]->actions()[0]);
  EXPECT_EQ(uninstall.extensionId(), u"wëather ☂"_s) << "the folder name, which the registry removes";

  // A built-in command's two sections stay empty.
  const CommandRootItem builtin(std::make_shared<installedtest::CoreExtension::Command>());
  EXPECT_EQ(panelLines(*builtin.actionPanel(nullptr)), (std::vector<std::string>{": Open command", ":", ":", ":"}));
}

TEST(InstalledExtensions, ProvidersFollowTheRegistryAndBuiltInsStay) {
  InstalledWorld w;
  InstalledWorld::writeBundle(w.user / "weather", R"({"name":"weather","author":"acme","commands":[{"name":"now","mode":"view"}]})");
  // An installed extension whose author is the product's name is still an installed one.
  InstalledWorld::writeBundle(w.user / "store.orvanta.notes",
                              R"({"name":"notes","author":"orvanta","commands":[{"name":"list","mode":"view"}]})");
  const EntrypointId aboutId{"core", "about"};

  // Returns the ids of the providers it added. Their order is that of the scan, which the test
  // does not presume: the list is used as it is for the comparison with the root items, and sorted
  // only to check its content.
  const QStringList added = installed_extensions::addProviders(*w.rootItems, nullptr, w.registry->scanAll());
  w.rootItems->reloadProviders();
  EXPECT_EQ(w.providerIds(), QStringList{u"core"_s} + added) << "built-ins first, then the bundles in scan order";
  QStringList sorted = added;
  sorted.sort();
  EXPECT_EQ(sorted, (QStringList{u"@acme/weather"_s, u"@orvanta/store.orvanta.notes"_s}));
  EXPECT_TRUE(w.rootItems->findItemById({"@acme/weather", "now"}));
  ASSERT_TRUE(w.rootItems->findItemById(aboutId));

  // The start-up's handler, first and direct.
  QObject::connect(
      w.registry.get(), &ExtensionRegistry::extensionsChanged, w.rootItems.get(),
      [&w] { installed_extensions::reload(*w.registry, *w.rootItems, nullptr); }, Qt::DirectConnection);
  // The direct connection runs the reload inside the registry's signal, before uninstall returns,
  // so the checks can follow at once without running events.
  ASSERT_TRUE(w.registry->uninstall(u"weather"_s));
  EXPECT_EQ(w.providerIds(), (QStringList{u"core"_s, u"@orvanta/store.orvanta.notes"_s}));
  // Both the provider and its command must be gone; a command left in the index would still be
  // found although its bundle is removed.
  EXPECT_FALSE(w.rootItems->findItemById({"@acme/weather", "now"}));
  EXPECT_TRUE(w.rootItems->findItemById(aboutId)) << "the built-in extension's command stays";

  ASSERT_TRUE(w.registry->uninstall(u"store.orvanta.notes"_s));
  // With the last bundle removed the list goes back to the built-in provider alone, so an empty
  // scan also clears what was added before.
  EXPECT_EQ(w.providerIds(), QStringList{u"core"_s});
  EXPECT_FALSE(w.rootItems->findItemById({"@orvanta/store.orvanta.notes", "list"}));

  // A new bundle after a change: registered after the others, its command in the index.
  InstalledWorld::writeBundle(w.user / "later", R"({"name":"later","author":"b","commands":[{"name":"go","mode":"view"}]})");
  // Writing a folder does not go through the registry, so the test raises the signal itself. The
  // handler scans again and finds the new bundle, whose author "b" gives the id "@b/later".
  emit w.registry->extensionsChanged();
  EXPECT_EQ(w.providerIds(), (QStringList{u"core"_s, u"@b/later"_s}));
  EXPECT_TRUE(w.rootItems->findItemById({"@b/later", "go"}));
}

} // namespace
