#include "server/app/service_areas.h"

#include "server/app/indexing_toast.h"
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"
#include "server/commands/builtin_preferences.h"
#include "server/commands/preference_sources.h"
#include "server/core/database_keys.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/desktop/abstract_power_manager.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/media_control.h"
#include "server/desktop/wallpaper_manager.h"
#include "server/desktop/window_manager.h"
#include "server/files/file_service.h"
#include "server/platform/windows/everything_file_indexer.h"
#include "server/platform/windows/wasapi_audio_control.h"
#include "server/platform/windows/win_recent_files_provider.h"
#include "server/platform/windows/win_window_manager.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/platform/windows/windows_app_runtime.h"
#include "server/platform/windows/windows_clipboard_server.h"
#include "server/platform/windows/windows_media_control.h"
#include "server/platform/windows/windows_paste_service.h"
#include "server/platform/windows/windows_power_manager.h"
#include "server/platform/windows/windows_selection_service.h"
#include "server/platform/windows/windows_snippet_server.h"
#include "server/platform/windows/windows_wallpaper_backend.h"
#include "server/quick/shortcut_inhibitor.h"
#include "server/quick/window_material.h"
#include "server/snippets/abstract_snippet_server.h"
#include "server/snippets/snippet_service.h"
#include "server/system/screenshot_service.h"

#include <memory>
#include <vector>

void registerDesktopServices(ServiceRegistry &registry) {
  // Windows offers no screenshot provider: the service stays empty and its browser unlisted.
  registry.setScreenshotService(std::make_unique<ScreenshotService>());
  // Before the root providers: the power commands are listed only when it exists.
  registry.setPowerManager(std::unique_ptr<AbstractPowerManager>(std::make_unique<WindowsPowerManager>()));
  // The Windows backend is the one candidate; the facade starts it, which lists the windows.
  WindowManager::Candidates windowBackends;
  windowBackends.push_back(std::make_unique<Win::WindowManager>());
  registry.setWindowManager(std::make_unique<WindowManager>(std::move(windowBackends)));
  // The application index right after it; the database's first scan runs while it is made.
  registry.setAppService(std::make_unique<AppService>([]() -> std::unique_ptr<AbstractAppDatabase> {
    return std::make_unique<WindowsAppDatabase>();
  }));
  // Running applications are those owning a listed window; the clipboard, snippets and the
  // shortcut service made later ask it.
  WindowManager *windows = registry.windowManager();
  const AppService *apps = registry.appService();
  registry.setAppRuntime(std::make_unique<AppRuntime>(*windows, [windows, apps] {
    return std::make_unique<WindowsAppRuntime>(*windows, *apps);
  }));
}

// After the application index, which names the applications that copied; a "clipboard.db" that
// cannot be used keeps what is copied until it can. Nothing is recorded before the clipboard
// extension's values switch monitoring on.
void createClipboardService(ServiceRegistry &registry, const core::DatabaseKeys &keys) {
  const std::filesystem::path path = core::dataDir() / "clipboard.db";
  ClipboardServerFactory servers;
  servers.registerServer<WindowsClipboardServer>();
  AppService *apps = registry.appService();
  auto service = std::make_unique<ClipboardService>(
      ClipboardService::Options{
          .databasePath = path,
          .databaseKey = keys.dbKey,
          .editDirectory = {},
          .findApp = [apps](const QString &key) -> std::optional<QString> {
            if (ApplicationPtr app = apps->findByIdOrClass(key))
              return app->id();
            return std::nullopt;
          },
          // A copy whose owner is not known is credited to the application in front.
          .frontmostApp = [services = &registry]() -> std::optional<QString> {
            if (AppRuntime *runtime = services->appRuntime())
              if (ApplicationPtr app = runtime->frontmostApp())
                return app->id();
            return std::nullopt;
          },
      },
      servers);
  service->setEncryptionKey(keys.clipboardKey);
  registry.setClipboard(std::move(service));
}

// The snippet server first, with its keyboard hook, then the service over "snippets.json".
void createSnippetService(ServiceRegistry &registry) {
  registry.setSnippetServer(std::unique_ptr<AbstractSnippetServer>(std::make_unique<WindowsSnippetServer>()));
  registry.setSnippetService(std::make_unique<SnippetService>(
      core::dataDir() / "snippets" / "snippets.json", registry.snippetServer(), registry.windowManager(),
      registry.appRuntime(), registry.appService(), registry.clipboard(), registry.toastService()));
}

// The wallpaper, the paste and selection services and the audio and media controls, each over
// its Windows backend. Pasting and reading the selection both go through the clipboard history:
// without it there is neither, and callers offer copying instead.
core::HookGuard installDesktopFacades(ServiceRegistry &registry) {
  registry.setWallpaperManager(std::make_unique<WallpaperManager>([] {
    std::vector<std::unique_ptr<AbstractWallpaperBackend>> backends;
    backends.push_back(std::make_unique<WindowsWallpaperBackend>());
    return backends;
  }));
  if (ClipboardService *clipboard = registry.clipboard()) {
    AppService *apps = registry.appService();
    WindowManager &windows = *registry.windowManager();
    registry.setPasteService(std::make_unique<PasteService>(
        *clipboard, windows, [apps](const QString &windowClass) { return apps->findByWindowClass(windowClass); },
        std::make_unique<WindowsPasteService>()));
    registry.setSelectionService(std::unique_ptr<AbstractSelectionService>(
        std::make_unique<WindowsSelectionService>(*clipboard, windows, [apps](const QString &windowClass) {
          const ApplicationPtr app = apps->findByWindowClass(windowClass);
          return app && app->isTerminalEmulator();
        })));
  }
  registry.setAudioControl(std::unique_ptr<AbstractAudioControl>(std::make_unique<WasapiAudioControl>()));
  // Its session manager is requested on a thread of its own; the list fills in when it answers.
  registry.setMediaControl(std::unique_ptr<AbstractMediaControl>(std::make_unique<WindowsMediaControl>()));
  ServiceRegistry *services = &registry;
  core::HookGuard hooks;
  hooks.assign(preferenceSources().supportsPaste, [services] {
    const PasteService *paste = services->pasteService();
    return paste && paste->supportsPaste();
  });
  hooks.assign(preferenceSources().mediaBackends, [services] {
    MediaBackends backends;
    if (const AbstractMediaControl *media = services->mediaControl()) {
      backends.mediaControlId = media->id();
      backends.mediaControlUsable = media->isUsable();
    }
    if (const AbstractAudioControl *audio = services->audioControl())
      backends.audioControlId = audio->id();
    return backends;
  });
  return hooks;
}

// Windows has no backend for the attached window material and shortcut inhibitor: its windows
// get their look from WindowsWindow, so the null ones keep those QML types inert. The guard owns
// both holders: they go once the hooks no longer point at them.
core::HookGuard installWindowSystemBackends() {
  auto material = std::make_shared<WindowMaterialHolder>(std::make_unique<NullWindowMaterialBackend>());
  auto inhibitor = std::make_shared<ShortcutInhibitorHolder>(std::make_unique<DummyShortcutInhibitManager>());
  core::HookGuard hooks([material, inhibitor] {});
  hooks.add(scopedWindowMaterialHolder(material.get()));
  hooks.add(scopedShortcutInhibitorHolder(inhibitor.get()));
  return hooks;
}

// File search and the recent files. Until the file search preferences are applied the selector
// chooses automatically and talks to Everything's default instance.
void createFileService(ServiceRegistry &registry) {
  auto indexer = std::make_unique<WinFileIndexerSelector>();
  indexer->setPreferences(FilePreferences{});
  registry.setFileService(
      std::make_unique<FileService>(std::move(indexer), std::make_unique<WinRecentFilesProvider>()));
  connectIndexingToast(*registry.fileService()->indexer(), *registry.toastService());
}
