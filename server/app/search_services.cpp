#include "server/app/service_areas.h"

#include "server/ai/chat/ai_extension.h"
#include "server/ai/tools/builtin_tools.h"
#include "server/apps/views/app_root_provider.h"
#include "server/browser/views/browser_tab_provider.h"
#include "server/calculator/calculator_service.h"
#include "server/calculator/views/root_calculator.h"
#include "server/clipboard/views/clipboard_extension.h"
#include "server/commands/preference_store.h"
#include "server/core/directories.h"
#include "server/core/main_database.h"
#include "server/core/service_registry.h"
#include "server/dictation/views/dictation_extension.h"
#include "server/extensions/api/extension.h"
#include "server/extensions/core/core_extensions.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/extensions/orvanta_store_service.h"
#include "server/extensions/raycast_store_service.h"
#include "server/extensions/store/raycast_compat_extension.h"
#include "server/files/views/file_extension.h"
#include "server/pickers/font_extension.h"
#include "server/platform/windows/win_control_panel_root_provider.h"
#include "server/platform/windows/win_settings_root_provider.h"
#include "server/platform/windows/windows_power_manager.h"
#include "server/platform/windows/windows_update_installer.h"
#include "server/root/command_root_item.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_notices.h"
#include "server/scripts/views/script_root_provider.h"
#include "server/snippets/views/shortcut_root_provider.h"
#include "server/system/system_extensions.h"
#include "server/themes/views/theme_extension.h"
#include "server/updates/news_service.h"
#include "server/updates/service_notices.h"
#include "server/updates/telemetry_service.h"
#include "server/updates/update_service.h"

#include "build_info.h"

#include <QCoreApplication>

#include <array>
#include <memory>
#include <vector>

// It keeps password preferences in the local storage, or without the main database in the
// session's store. Command controllers read and write their preference values through it.
core::HookGuard installRootItems(ServiceRegistry &registry) {
  registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), registry.passwordStorage()));
  return scopedPreferenceStore(std::make_shared<RootPreferenceStore>(*registry.rootItemManager()));
}

// The news, the usage report and the update check, in that order. Without an installer that may
// update this installation there is no update service: no checks, no update row, no tray entry.
core::HookGuard installNewsAndUpdates(ServiceRegistry &registry) {
  registry.setNewsService(std::make_unique<NewsService>(*registry.config()));
  TelemetryService::Environment telemetry{
      .chassisType = [] { return chassisType(); },
      .statePath = core::stateDir() / "telemetry.json",
      .localAppDataDir = core::localAppDataDir(),
      .now = {},
  };
  registry.setTelemetryService(std::make_unique<TelemetryService>(std::move(telemetry)));
  auto installer = std::make_unique<WindowsUpdateInstaller>(WindowsUpdateInstaller::Options{
      .applicationId = QString::fromUtf8(build_info::installerAppId),
      .executable = QCoreApplication::applicationFilePath().toStdString(),
      .downloadFolder = updatesDownloadDir(),
      .logFile = core::stateDir() / "update-install.log",
  });
  if (installer->canSelfUpdate())
    registry.setUpdateService(std::make_unique<UpdateService>(registry.toastService(), std::move(installer)));
  // The root search and the launcher window read both through their own small interfaces.
  return scopedRootNotices(std::make_shared<ServiceRootNotices>(registry.newsService(), registry.updateService()));
}

// The extensions' sign-ins and token sets over the main database (none without it), the store
// clients, then the registry of installed extensions over the user's and the installation's
// extension folders. Its first receiver, directly: every change rebuilds the installed
// extensions' root providers before anyone else (the interval scheduler, open views) hears of
// it. The first scan comes with the root providers.
void registerExtensionRegistry(ServiceRegistry &registry) {
  if (const core::MainDatabase *mainDatabase = registry.mainDatabase(); mainDatabase && *mainDatabase)
    registry.setOauthTokenStore(std::make_unique<OAuthService>(mainDatabase->connection()));
  registry.setRaycastStore(std::make_unique<RaycastStoreService>());
  registry.setOrvantaStore(std::make_unique<OrvantaStoreService>());
  registry.setExtensionRegistry(
      std::make_unique<ExtensionRegistry>(registry.localStorage(), core::dataDirs("extensions")));
  ExtensionRegistry *extensions = registry.extensionRegistry();
  RootItemManager *rootItems = registry.rootItemManager();
  ServiceRegistry *services = &registry;
  QObject::connect(
      extensions, &ExtensionRegistry::extensionsChanged, rootItems,
      [extensions, rootItems, services] { installed_extensions::reload(*extensions, *rootItems, services); },
      Qt::DirectConnection);
}

// Where the built-in extensions stand among the root providers, whichever feature adds them: the
// catalogue's order, by extension id. Every built-in stands here once (a test holds it).
constexpr std::array<QStringView, 17> kBuiltinExtensionOrder{
    u"clipboard", u"files",       u"power",     u"browser-extension", u"raycast-compat", u"core",
    u"calculator", u"manage-shortcuts", u"wm",  u"theme",             u"font",           u"screenshots",
    u"developer", u"snippets",    u"dictation", u"ai",                u"media",
};

std::span<const QStringView> builtinExtensionOrder() { return kBuiltinExtensionOrder; }

// Every feature's part of the root search, one line each, handed the services it uses. The
// built-in extensions stand first in the catalogue's order, whichever feature adds them; every
// other provider follows in the order added: the installed extensions, applications, shortcuts,
// scripts, browser tabs. Adopting each applies its stored values: clipboard monitoring starts, the
// calculator's and the file search's backends are chosen, the AI service gets its configured
// providers.
core::HookGuard installFeatures(ServiceRegistry &registry) {
  RootItemManager &rootItems = *registry.rootItemManager();
  rootItems.setBuiltinExtensionOrder({kBuiltinExtensionOrder.begin(), kBuiltinExtensionOrder.end()});
  registry.setCalculator(std::make_unique<CalculatorService>(registry.mainDatabase()));
  core::HookGuard hooks;
  hooks.add(installClipboard(rootItems, registry.clipboard(), AI::clipboardToolContributions(registry.clipboard())));
  hooks.add(installFiles(rootItems, registry.fileService(), AI::fileToolContributions(registry.fileService())));
  hooks.add(installSystem(rootItems, registry.powerManager(), registry.windowManager(), registry.screenshotService()));
  hooks.add(installStore(rootItems));
  hooks.add(installCore(rootItems, AI::coreToolContributions(registry.config(), registry.themeService())));
  hooks.add(installCalculator(rootItems, *registry.calculator()));
  hooks.add(installThemes(rootItems));
  hooks.add(installPickers(rootItems));
  hooks.add(installDictation(rootItems, registry.dictation()));
  hooks.add(installAiChat(rootItems, registry.ai()));
  // One scan of the installed bundles, which also logs those that do not load.
  if (ExtensionRegistry *extensions = registry.extensionRegistry())
    installed_extensions::addProviders(rootItems, &registry, extensions->scanAll());
  hooks.add(installApps(rootItems, registry.appService(), registry.appRuntime()));
  hooks.add(installSnippets(rootItems, registry.snippetService(), registry.shortcutService()));
  hooks.add(installScripts(rootItems, registry.scriptCommands()));
  hooks.add(installBrowser(rootItems, registry.browserExtension()));
  return hooks;
}

// The features', then the platform's (Windows Settings pages, Control Panel items), which only the
// start-up makes; one reload indexes them all.
core::HookGuard installRootProviders(ServiceRegistry &registry) {
  core::HookGuard hooks = installFeatures(registry);
  RootItemManager *manager = registry.rootItemManager();
  manager->addProvider(std::make_unique<WinSettingsRootProvider>());
  manager->addProvider(std::make_unique<WinControlPanelRootProvider>());
  manager->reloadProviders();
  return hooks;
}
