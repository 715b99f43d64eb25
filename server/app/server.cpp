#include "server/app/server.h"

#include "server/app/app_config.h"
#include "server/app/app_footer_links.h"
#include "server/app/builtin_extensions.h"
#include "server/app/config_notices.h"
#include "server/app/extension_launch_guard.h"
#include "server/app/indexing_toast.h"
#include "server/app/launch_options.h"
#include "server/app/quit_signals.h"
#include "server/app/translations.h"

#include "common/paths.h"
#include "server/ai/acp/acp_provider.h"
#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/ai/chat/ai_extension.h"
#include "server/ai/chat/attachment_model.h"
#include "server/ai/chat/chat_window.h"
#include "server/ai/chat/file_attachment.h"
#include "server/ai/chat/quick_ai_availability.h"
#include "server/ai/conversation_store.h"
#include "server/ai/local/local_provider.h"
#include "server/ai/local_model_registry.h"
#include "server/ai/mcp/mcp_server.h"
#include "server/ai/provider_types.h"
#include "server/ai/providers/audiocpp_provider.h"
#include "server/ai/providers/groq_provider.h"
#include "server/ai/providers/lemonade_provider.h"
#include "server/ai/providers/llamacpp_provider.h"
#include "server/ai/providers/mistral_provider.h"
#include "server/ai/providers/ollama_provider.h"
#include "server/ai/providers/openai_compatible_provider.h"
#include "server/ai/providers/openai_provider.h"
#include "server/ai/providers/openrouter_provider.h"
#include "server/ai/tool_registry.h"
#include "server/ai/tools/builtin_tools.h"
#include "server/apps/app_service.h"
#include "server/apps/views/app_root_provider.h"
#include "server/browser/browser_extension_service.h"
#include "server/browser/browser_tab_provider.h"
#include "server/browser/views/browser_tabs_section.h"
#include "server/calculator/calculator_service.h"
#include "server/calculator/views/root_calculator.h"
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"
#include "server/clipboard/views/clipboard_extension.h"
#include "server/commands/builtin_preferences.h"
#include "server/commands/preference_sources.h"
#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/config/keybind_manager.h"
#include "server/config/keyboard_qml.h"
#include "server/core/application_context.h"
#include "server/core/database_keys.h"
#include "server/core/directories.h"
#include "server/core/file_chooser_service.h"
#include "server/core/local_storage_service.h"
#include "server/core/logging.h"
#include "server/core/main_database.h"
#include "server/core/platform_capabilities.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_power_manager.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/desktop/media_control.h"
#include "server/desktop/platform_permissions.h"
#include "server/desktop/tray_service.h"
#include "server/desktop/wallpaper_manager.h"
#include "server/desktop/window_manager.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/views/dictation_views_qml.h"
#include "server/extensions/api/extension.h"
#include "server/extensions/api/extension_interval_scheduler.h"
#include "server/extensions/core/create_extension_view_host.h"
#include "server/extensions/core/orvanta_extension.h"
#include "server/extensions/extension_registry.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/extensions/oauth/oauth_overlay_host.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/extensions/orvanta_store_service.h"
#include "server/extensions/raycast_store_service.h"
#include "server/extensions/store/store_detail_host.h"
#include "server/extensions/views/extension_views_qml.h"
#include "server/files/file_action_panel.h"
#include "server/files/file_service.h"
#include "server/files/views/file_actions.h"
#include "server/hotkeys/config_global_shortcuts.h"
#include "server/hotkeys/global_shortcut_bridge.h"
#include "server/images/favicon_service.h"
#include "server/images/image_qml.h"
#include "server/images/image_rendering.h"
#include "server/ipc/ipc_ai_service.h"
#include "server/ipc/ipc_command_server.h"
#include "server/ipc/ipc_file_search.h"
#include "server/launcher/launcher_notices.h"
#include "server/launcher/launcher_qml.h"
#include "server/launcher/launcher_window.h"
#include "server/markdown/intro_view_host.h"
#include "server/markdown/markdown_qml.h"
#include "server/pickers/glyph_service.h"
#include "server/pickers/picker_views_qml.h"
#include "server/platform/windows/everything_file_indexer.h"
#include "server/platform/windows/native_messaging_hosts.h"
#include "server/platform/windows/notification_identity.h"
#include "server/platform/windows/tray_service_windows.h"
#include "server/platform/windows/url_scheme_registration.h"
#include "server/platform/windows/wasapi_audio_control.h"
#include "server/platform/windows/win_control_panel_root_provider.h"
#include "server/platform/windows/win_recent_files_provider.h"
#include "server/platform/windows/win_settings_root_provider.h"
#include "server/platform/windows/win_window_manager.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/platform/windows/windows_app_runtime.h"
#include "server/platform/windows/windows_clipboard_server.h"
#include "server/platform/windows/windows_global_shortcut_backend.h"
#include "server/platform/windows/windows_layout_resolver.h"
#include "server/platform/windows/windows_media_control.h"
#include "server/platform/windows/windows_notification_client.h"
#include "server/platform/windows/windows_paste_service.h"
#include "server/platform/windows/windows_power_manager.h"
#include "server/platform/windows/windows_selection_service.h"
#include "server/platform/windows/windows_shell_icons.h"
#include "server/platform/windows/windows_snippet_server.h"
#include "server/platform/windows/windows_update_installer.h"
#include "server/platform/windows/windows_wallpaper_backend.h"
#include "server/platform/windows/windows_window.h"
#include "server/platform/windows/windows_window_input.h"
#include "server/quick/paste_state_watch.h"
#include "server/quick/quick_qml.h"
#include "server/quick/shortcut_inhibitor.h"
#include "server/quick/window_material.h"
#include "server/root/command_root_item.h"
#include "server/root/root_command.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_notices.h"
#include "server/root/root_qml.h"
#include "server/scripts/script_command_service.h"
#include "server/scripts/script_process.h"
#include "server/scripts/script_root_provider.h"
#include "server/scripts/script_views_qml.h"
#include "server/settings/onboarding_window.h"
#include "server/settings/settings_qml.h"
#include "server/settings/settings_window_adapter.h"
#include "server/snippets/abstract_snippet_server.h"
#include "server/snippets/shell_approval_alert.h"
#include "server/snippets/shortcut_actions.h"
#include "server/snippets/shortcut_service.h"
#include "server/snippets/snippet_qml.h"
#include "server/snippets/snippet_service.h"
#include "server/system/media_extension.h"
#include "server/system/power_management_extension.h"
#include "server/system/screenshot_service.h"
#include "server/system/window_management_extension.h"
#include "server/themes/font_service.h"
#include "server/themes/theme_qml.h"
#include "server/updates/news_service.h"
#include "server/updates/service_notices.h"
#include "server/updates/telemetry_service.h"
#include "server/updates/update_service.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"
#include "server/views/settings_controller.h"

#include "build_info.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocalSocket>
#include <QQmlExtensionPlugin>
#include <QLockFile>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStyleHints>
#include <QThreadPool>
#include <QUrl>

#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcServer, "orvanta.server")

// The launcher's QML module is linked in statically.
Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

// An attachment of an AI request over IPC, read as the chat's composer reads one. Runs on the
// thread pool.
ipc::Result<IpcAttachment> loadIpcAttachment(const std::string &path) {
  std::expected<FileAttachment, QString> read = readFileAttachment(QString::fromStdString(path));
  if (!read)
    return std::unexpected(read.error().toStdString());
  IpcAttachment attachment{.name = read->name.toStdString()};
  if (const auto *image = std::get_if<AttachmentImage>(&read->content)) {
    attachment.imageMimeType = image->mimeType.toStdString();
    attachment.imageBytes = QByteArray::fromBase64(image->base64);
  } else {
    attachment.text = std::get<QByteArray>(read->content).toStdString();
  }
  return attachment;
}

// The application object never sees the real command line, so no toolkit switch reaches it.
int &fixedArgumentCount() {
  static int count = 1;
  return count;
}

char **fixedArguments() {
  static char name[] = "command";
  static char *arguments[] = {name, nullptr};
  return arguments;
}

void prepareLogging() {
  core::installLogHandler();
  core::openLogFile(core::serverLogPath());
}

// Another server of this user answers on the endpoint within 100 ms. It is sent nothing. A
// listener in an endpoint folder that is not the user's own may be anyone's: it is not asked.
bool anotherInstanceRuns() {
  const std::string name = core::serverPipeName();
  if (!core::localEndpointIsPrivate(name))
    return false;
  QLocalSocket probe;
  probe.connectToServer(QString::fromStdString(core::localEndpointAddress(name)));
  const bool connected = probe.waitForConnected(100);
  if (connected)
    probe.disconnectFromServer();
  return connected;
}

// The profile's lock, held for the server's life, settles what the endpoint cannot: a server
// whose endpoint someone else's folder blocks still keeps a second one out, and of two servers
// that start at once only one goes on. A lock left by a server that died is taken over.
// True when another server holds it; a lock that cannot be made at all is logged and passed over.
bool profileLockedByAnother(QLockFile &lock) {
  if (lock.tryLock(std::chrono::milliseconds(0)))
    return false;
  if (lock.error() == QLockFile::LockFailedError)
    return true;
  qCCritical(lcServer, "Failed to lock %s: a second server of this profile is not kept out",
             qUtf8Printable(lock.fileName()));
  return false;
}

void configureApplication() {
  QGuiApplication::setApplicationName(QStringLiteral("orvanta"));
  // The configuration may switch to Qt's own rendering once it is read.
  QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
  QGuiApplication::styleHints()->setTabFocusBehavior(Qt::TabFocusAllControls);
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  QThreadPool::globalInstance()->setObjectName(QStringLiteral("Workers"));
}

std::filesystem::path chooseConfigPath(const ServerLaunchOptions &options) {
  if (!options.config.empty())
    return std::filesystem::path(options.config);
  return core::configDir() / "settings.json";
}

void registerQmlSingletons() {
  registerFileChooserQmlType();
  registerKeyboardQmlTypes();
  registerConfigQmlTypes();
  registerThemeQmlTypes();
  registerImageQmlTypes();
  registerQuickQmlTypes();
  registerLauncherQmlTypes();
  registerExtensionViewQmlTypes();
  registerMarkdownQmlTypes();
  registerChatQmlTypes();
  registerChatWindowQmlTypes();
  registerOAuthQmlTypes();
  registerIntroViewQmlType();
  registerScriptViewQmlTypes();
  registerPickerViewQmlTypes();
  registerStoreQmlTypes();
  registerRootQmlTypes();
  registerSnippetQmlTypes();
  registerDictationViewsQmlTypes();
  registerCreateExtensionQmlType();
  registerPlatformQmlType();
  registerSettingsQmlTypes();
  registerGlobalShortcutsQmlType();
  qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
  // QML uses the onboarding window's permissions object but never makes one.
  qmlRegisterAnonymousType<MacosPermissionService>("Orvanta", 1);
}

// The creator of a vendor's provider class, which knows its own type.
template <class Provider> AI::ProviderFactory::Creator vendorProvider() {
  return [](const std::string &id, std::string_view) { return std::make_unique<Provider>(id); };
}

// The pages the tray's links open, settings of the build.
QUrl trayLinkAddress(TrayService::Link link) {
  switch (link) {
  case TrayService::Link::Sponsor:
    return QUrl(QString::fromUtf8(build_info::sponsorUrl));
  case TrayService::Link::Discord:
    return QUrl(QString::fromUtf8(build_info::communityUrl));
  case TrayService::Link::Follow:
    return QUrl(QString::fromUtf8(build_info::followUrl));
  }
  return {};
}

// The version text the tray shows: the version and, in brackets, the commit.
QString trayVersionText() {
  return QStringLiteral("%1 [%2]").arg(QLatin1StringView(build_info::version), QLatin1StringView(build_info::commit));
}

// The run of one server, from the configuration to the teardown. Members are what the start-up
// owns for the whole run; the steps are the member functions, called in order by run().
class ServerRun {
public:
  ServerRun(const ServerLaunchOptions &options, ServiceRegistry &registry, std::filesystem::path configPath,
            QuitSignals &quitSignals)
      : m_options(options), m_registry(registry), m_configPath(std::move(configPath)), m_quitSignals(quitSignals) {}
  ~ServerRun() {
    // Its QML engine and windows go before the controllers and services they show; the onboarding
    // window, made after the launcher window, goes first.
    m_onboarding.reset();
    m_launcherWindow.reset();
    installWindowInput(nullptr);
    // Clients can no longer connect, so nothing asks the controllers any more.
    m_ipcServer.reset();
    m_intervalScheduler.reset();
    // Its handles call into the navigation controller and the service.
    m_configShortcuts.reset();
    m_configNotices.reset();
    // The context's controllers, in the reverse of their creation.
    m_registry.setAppContext(std::unique_ptr<AppContextBox>());
    // An open chat window stops its answer and goes with its sessions.
    delete m_appContext.chat;
    m_appContext.chat = nullptr;
    // With its window, if one is left.
    delete m_appContext.settings;
    m_appContext.settings = nullptr;
    delete m_appContext.overlay;
    m_appContext.overlay = nullptr;
    delete m_appContext.navigation;
    m_appContext.navigation = nullptr;
    setFileActionPanelBuilder({});
    setRootNotices(nullptr);
    FaviconService::setInstance(nullptr);
    ImageRendering::setShellIcons(nullptr);
    installPreferenceStore(nullptr);
    if (SnippetService *snippets = m_registry.snippetService())
      snippets->setShellApproval({});
    preferenceSources().calculatorBackends = nullptr;
    preferenceSources().aiModels = nullptr;
    preferenceSources().aiProvider = nullptr;
    preferenceSources().supportsPaste = nullptr;
    preferenceSources().mediaBackends = nullptr;
    // The registry deletes the backends after this run; nothing reads them from here on.
    setShortcutInhibitorHolder(nullptr);
    setWindowMaterialHolder(nullptr);
  }

  int run() {
    loadConfiguration();
    openDatabases();
    startExtensionManager();
    registerServices();
    prepareControllers();
    openEndpoint();
    // Shortcuts typed on other keyboard layouts than US English match from here on.
    Keyboard::setLayoutResolver(std::make_unique<Keyboard::WindowsLayoutResolver>());
    createIntervalScheduler();
    createTray();
    connectApplicationEvents();
    bindConfiguredShortcuts();
    applyInitialConfiguration();
    registerQmlSingletons();
    // Before any window's content: no text input asks the clipboard at each copy.
    m_pasteStateWatch = std::make_unique<PasteStateWatch>();
    createLauncherWindow();
    showOnboardingWhenDue();
    announceDatabaseOutages();
    announceConfigFailure();
    announceStart();
    m_quitSignals.quitLoopOnSignal();
    const int exitCode = QGuiApplication::exec();
    // No script outlives the server, whichever view owns it, and none reports into the context and
    // services that go next.
    if (const int ended = endRunningScripts(); ended > 0)
      qCInfo(lcServer) << "Ended" << ended << "script commands still running";
    // Its runs in progress end while the extension manager still hears their unload.
    m_intervalScheduler.reset();
    // Before the windows and services go: no extension outlives the server.
    if (ClipboardService *clipboard = m_registry.clipboard())
      clipboard->server()->stop();
    if (ExtensionManager *extensions = m_registry.extensionManager())
      extensions->stop();
    return exitCode;
  }

private:
  // The manager loads the user's files while it is built; a failure there reaches no handler
  // yet: it is shown once the launcher is up (announceConfigFailure).
  void loadConfiguration() {
    m_config = std::make_unique<config::Manager>(m_configPath);
    m_startConfig = std::make_unique<config::ConfigValue>(m_config->value());
    loadTranslations(m_startConfig->language);
  }

  void openDatabases() {
    const std::filesystem::path mainPath = core::dataDir() / "orvanta.db";
    const std::filesystem::path clipboardPath = core::dataDir() / "clipboard.db";
    // Tool results in conversations hold clipboard and file contents: keyed like the others.
    m_databaseKeys = core::setupDatabaseKeys(m_startConfig->encrypt_sensitive_data,
                                             {mainPath, clipboardPath, conversationDatabasePath()});
    const core::DatabaseKeys &keys = *m_databaseKeys;
    // A database that cannot be used is left as it is; only what needs it goes without.
    m_registry.setMainDatabase(std::make_unique<core::MainDatabase>(core::openMainDatabase(mainPath, keys)));
    if (const core::MainDatabase *mainDatabase = m_registry.mainDatabase(); *mainDatabase) {
      // The first service, right after its database; without that database there is none.
      m_registry.setLocalStorage(std::make_unique<LocalStorageService>(mainDatabase->connection()));
    } else {
      m_databaseOutages.push_back(
          {QStringLiteral("the main database"), QString::fromLatin1(core::kMainDatabaseOutage)});
      // A password typed meanwhile is still used until the exit, and each time the person is told
      // that it is not kept.
      if (std::unique_ptr<LocalStorageService> passwords = LocalStorageService::inMemory()) {
        passwords->setWriteObserver([this](const QString &) {
          if (ToastService *toasts = m_registry.toastService())
            toasts->failure(QObject::tr("Failed to keep the password"),
                            QObject::tr("Without the main database it is used only until Orvanta quits"));
        });
        m_registry.setSessionPasswords(std::move(passwords));
      }
    }
    // The clipboard service is then not made at all.
    if (const std::string *error = keys.unusableError(clipboardPath)) {
      const QString consequence = QStringLiteral("the clipboard history is off");
      qCCritical(lcServer).noquote() << "Failed to open clipboard database:"
                                     << QString::fromStdString(*error) + QStringLiteral("; ") + consequence;
      m_databaseOutages.push_back({QStringLiteral("the clipboard database"), consequence});
    }
  }

  // One toast for every database the server runs without, once the window that shows toasts
  // exists; the log said why for each.
  // A settings file that did not read at the start is an alert over the launcher; later failures
  // and refused changes are toasts, from here on.
  void announceConfigFailure() {
    m_configNotices = std::make_unique<ConfigNotices>(*m_registry.config(), m_registry.toastService(),
                                                      m_appContext.navigation, m_registry.appService());
    m_configNotices->announceStartFailure();
  }

  void announceDatabaseOutages() {
    ToastService *toasts = m_registry.toastService();
    if (m_databaseOutages.empty() || !toasts)
      return;
    QStringList names, consequences;
    for (const DatabaseOutage &outage : m_databaseOutages) {
      names.append(outage.name);
      consequences.append(outage.consequence);
    }
    QString message = consequences.join(QStringLiteral("; "));
    message[0] = message[0].toUpper();
    toasts->failure(QStringLiteral("Failed to open %1").arg(names.join(QStringLiteral(" and "))), message);
  }

  // After the application index, which names the applications that copied; without a usable
  // "clipboard.db" there is no history and no service. Nothing is recorded before the clipboard
  // extension's values switch monitoring on.
  void createClipboardService() {
    const std::filesystem::path path = core::dataDir() / "clipboard.db";
    if (m_databaseKeys->unusableError(path))
      return;
    ClipboardServerFactory servers;
    servers.registerServer<WindowsClipboardServer>();
    AppService *apps = m_registry.appService();
    auto service = std::make_unique<ClipboardService>(
        ClipboardService::Options{
            .databasePath = path,
            .databaseKey = m_databaseKeys->dbKey,
            .editDirectory = {},
            .findApp = [apps](const QString &key) -> std::optional<QString> {
              if (ApplicationPtr app = apps->findByIdOrClass(key))
                return app->id();
              return std::nullopt;
            },
            // A copy whose owner is not known is credited to the application in front.
            .frontmostApp = [registry = &m_registry]() -> std::optional<QString> {
              if (AppRuntime *runtime = registry->appRuntime())
                if (ApplicationPtr app = runtime->frontmostApp())
                  return app->id();
              return std::nullopt;
            },
        },
        servers);
    service->setEncryptionKey(m_databaseKeys->clipboardKey);
    m_registry.setClipboard(std::move(service));
  }

  // The snippet server first, with its keyboard hook, then the service over "snippets.json".
  void createSnippetService() {
    m_registry.setSnippetServer(std::unique_ptr<AbstractSnippetServer>(std::make_unique<WindowsSnippetServer>()));
    m_registry.setSnippetService(std::make_unique<SnippetService>(
        core::dataDir() / "snippets" / "snippets.json", m_registry.snippetServer(), m_registry.windowManager(),
        m_registry.appRuntime(), m_registry.appService(), m_registry.clipboard()));
  }

  // The wallpaper, the paste and selection services and the audio and media controls, each over
  // its Windows backend. Pasting and reading the selection both go through the clipboard history:
  // without it there is neither, and callers offer copying instead.
  void registerDesktopFacades() {
    m_registry.setWallpaperManager(std::make_unique<WallpaperManager>([] {
      std::vector<std::unique_ptr<AbstractWallpaperBackend>> backends;
      backends.push_back(std::make_unique<WindowsWallpaperBackend>());
      return backends;
    }));
    if (ClipboardService *clipboard = m_registry.clipboard()) {
      AppService *apps = m_registry.appService();
      WindowManager &windows = *m_registry.windowManager();
      m_registry.setPasteService(std::make_unique<PasteService>(
          *clipboard, windows, [apps](const QString &windowClass) { return apps->findByWindowClass(windowClass); },
          std::make_unique<WindowsPasteService>()));
      m_registry.setSelectionService(std::unique_ptr<AbstractSelectionService>(
          std::make_unique<WindowsSelectionService>(*clipboard, windows, [apps](const QString &windowClass) {
            const ApplicationPtr app = apps->findByWindowClass(windowClass);
            return app && app->isTerminalEmulator();
          })));
    }
    m_registry.setAudioControl(std::make_unique<AudioControlHolder>(std::make_unique<WasapiAudioControl>()));
    // Its session manager is requested on a thread of its own; the list fills in when it answers.
    m_registry.setMediaControl(std::make_unique<MediaControlHolder>(std::make_unique<WindowsMediaControl>()));
    ServiceRegistry *registry = &m_registry;
    preferenceSources().supportsPaste = [registry] {
      const PasteService *paste = registry->pasteService();
      return paste && paste->supportsPaste();
    };
    preferenceSources().mediaBackends = [registry] {
      MediaBackends backends;
      if (const MediaControlHolder *media = registry->mediaControl()) {
        backends.mediaControlId = media->control().id();
        backends.mediaControlUsable = media->isUsable();
      }
      if (const AudioControlHolder *audio = registry->audioControl())
        backends.audioControlId = audio->control().id();
      return backends;
    };
  }

  // Made early, so that everything after it can tell whether extensions run.
  void startExtensionManager() {
    m_registry.setExtensionManager(std::make_unique<ExtensionManager>());
    if (m_options.noExtensionRuntime) {
      qCWarning(lcServer) << "--no-extension-runtime flag was passed, third-party Typescript extensions will not run.";
      return;
    }
    if (!m_registry.extensionManager()->start())
      qCCritical(lcServer) << "Failed to load extension manager. Extensions will not work";
  }

  // The registry's setters, in the order that fixes nothing but the log; the member order fixes
  // the teardown.
  void registerServices() {
    // Windows offers no screenshot provider: the service stays empty and its browser unlisted.
    m_registry.setScreenshotService(std::make_unique<ScreenshotService>());
    // Before the root providers: the power commands are listed only when it exists.
    auto power = std::make_unique<PowerManagerHolder>();
    power->manager = std::make_unique<WindowsPowerManager>();
    m_registry.setPowerManager(std::move(power));
    // The Windows backend is the one candidate; the facade starts it, which lists the windows.
    WindowManager::Candidates windowBackends;
    windowBackends.push_back(std::make_unique<Win::WindowManager>());
    m_registry.setWindowManager(std::make_unique<WindowManager>(std::move(windowBackends)));
    // The application index right after it; the database's first scan runs while it is made.
    m_registry.setAppService(
        std::make_unique<AppService>([]() -> std::unique_ptr<AbstractAppDatabase> {
          return std::make_unique<WindowsAppDatabase>();
        }));
    // Running applications are those owning a listed window; the clipboard, snippets and the
    // shortcut service made below ask it.
    WindowManager *windows = m_registry.windowManager();
    const AppService *apps = m_registry.appService();
    m_registry.setAppRuntime(std::make_unique<AppRuntime>(*windows, [windows, apps] {
      return std::make_unique<WindowsAppRuntime>(*windows, *apps);
    }));
    createClipboardService();
    registerDesktopFacades();
    createSnippetService();
    m_registry.setToastService(std::make_unique<ToastService>());
    m_registry.setConfig(std::move(m_config));
    // After the database: while "emojis.json" holds no record it is filled from the old table.
    m_registry.setGlyphService(
        std::make_unique<GlyphService>(core::dataDir() / "emojis" / "emojis.json", m_registry.mainDatabase()));
    registerCalculator();
    createFileService();
    m_registry.setFontService(std::make_unique<FontService>());
    // It keeps password preferences in the local storage, or without the main database in the
    // session's store.
    m_registry.setRootItemManager(
        std::make_unique<RootItemManager>(*m_registry.config(), m_registry.passwordStorage()));
    // Command controllers read and write their preference values through the manager.
    installPreferenceStore(std::make_shared<RootPreferenceStore>(*m_registry.rootItemManager()));
    // Its keyboard hook starts now; the configured shortcuts are bound once the navigation
    // controller exists.
    m_registry.setGlobalShortcuts(std::make_unique<GlobalShortcutService>(
        *m_registry.config(), m_registry.appRuntime(), createGlobalShortcutBackend()));
    registerWindowSystemBackends();
    // A new "shortcuts.json" takes the links of the main database's old table once.
    m_registry.setShortcutService(
        std::make_unique<ShortcutService>(core::dataDir() / "shortcuts" / "shortcuts.json", m_registry.mainDatabase()));
    m_registry.setFileChooser(std::make_unique<FileChooserService>());
    registerNewsAndUpdates();
    ImageRendering::setShellIcons(std::make_shared<WindowsShellIcons>());
    registerExtensionRegistry();
    // Scans nothing until the scripts' root provider hands over its folders.
    m_registry.setScriptCommands(std::make_unique<ScriptCommandService>());
    // Browser links register through the endpoint, so the registry exists before it opens; its tabs
    // are root items.
    m_registry.setBrowserExtension(std::make_unique<BrowserExtensionService>());
    registerAi();
    registerRootProviders();
    m_startConfig.reset();
  }

  // The news, the usage report and the update check, in that order. Without an installer that may
  // update this installation there is no update service: no checks, no update row, no tray entry.
  void registerNewsAndUpdates() {
    m_registry.setNewsService(std::make_unique<NewsService>(*m_registry.config()));
    TelemetryService::Environment telemetry{
        .chassisType = [] { return chassisType(); },
        .statePath = core::stateDir() / "telemetry.json",
        .localAppDataDir = core::localAppDataDir(),
        .now = {},
    };
    m_registry.setTelemetryService(std::make_unique<TelemetryService>(std::move(telemetry)));
    auto installer = std::make_unique<WindowsUpdateInstaller>(WindowsUpdateInstaller::Options{
        .applicationId = QString::fromUtf8(build_info::installerAppId),
        .executable = QCoreApplication::applicationFilePath().toStdString(),
        .downloadFolder = updatesDownloadDir(),
        .logFile = core::stateDir() / "update-install.log",
    });
    if (installer->canSelfUpdate())
      m_registry.setUpdateService(std::make_unique<UpdateService>(m_registry.toastService(), std::move(installer)));
    // The root search and the launcher window read both through their own small interfaces.
    setRootNotices(std::make_shared<ServiceRootNotices>(m_registry.newsService(), m_registry.updateService()));
  }

  // File search and the recent files. Until the file search preferences are applied the selector
  // chooses automatically and talks to Everything's default instance.
  void createFileService() {
    auto indexer = std::make_unique<WinFileIndexerSelector>();
    indexer->setPreferences(FilePreferences{});
    m_registry.setFileService(std::make_unique<FileService>(std::move(indexer), std::make_unique<WinRecentFilesProvider>()));
    connectIndexingToast(*m_registry.fileService()->indexer(), *m_registry.toastService());
  }

  // The calculator extension's root provider chooses the backend from its stored preference.
  void registerCalculator() {
    m_registry.setCalculator(std::make_unique<CalculatorService>(m_registry.mainDatabase()));
    CalculatorService *calculator = m_registry.calculator();
    m_registry.setRootCalculator(
        std::make_unique<RootCalculatorHolder>(RootCalculatorHolder{std::make_shared<ServiceRootCalculator>(*calculator)}));
    preferenceSources().calculatorBackends = [calculator] {
      std::vector<CalculatorBackendInfo> backends;
      for (const auto &backend : calculator->backends())
        backends.push_back({backend->id(), backend->displayName()});
      return backends;
    };
  }

  // The extensions' sign-ins and token sets over the main database (none without it), the store
  // clients, then the registry of installed extensions over the user's and the installation's
  // extension folders. Its first receiver, directly: every change rebuilds the installed
  // extensions' root providers before anyone else (the interval scheduler, open views) hears of
  // it. The first scan comes with the root providers.
  void registerExtensionRegistry() {
    if (const core::MainDatabase *mainDatabase = m_registry.mainDatabase(); mainDatabase && *mainDatabase)
      m_registry.setOauthTokenStore(std::make_unique<OAuthService>(mainDatabase->connection()));
    m_registry.setRaycastStore(std::make_unique<RaycastStoreService>());
    m_registry.setOrvantaStore(std::make_unique<OrvantaStoreService>());
    m_registry.setExtensionRegistry(
        std::make_unique<ExtensionRegistry>(m_registry.localStorage(), core::dataDirs("extensions")));
    ExtensionRegistry *extensions = m_registry.extensionRegistry();
    RootItemManager *rootItems = m_registry.rootItemManager();
    QObject::connect(
        extensions, &ExtensionRegistry::extensionsChanged, rootItems,
        [extensions, rootItems] { installed_extensions::reload(*extensions, *rootItems); }, Qt::DirectConnection);
  }

  // The provider classes of the configurable types; an entry of any other type is logged as of an
  // unknown type.
  static AI::ProviderFactory aiProviderFactory() {
    AI::ProviderFactory factory;
    factory.add("openai-compatible", [](const std::string &id, std::string_view type) {
      return std::make_unique<AI::OpenAICompatibleProvider>(id, type, QString());
    });
    factory.add("ollama", vendorProvider<AI::OllamaProvider>());
    factory.add("mistral", vendorProvider<AI::MistralProvider>());
    factory.add("openai", vendorProvider<AI::OpenAIProvider>());
    factory.add("groq", vendorProvider<AI::GroqProvider>());
    factory.add("llama-cpp", vendorProvider<AI::LlamaCppProvider>());
    factory.add("lemonade", vendorProvider<AI::LemonadeProvider>());
    factory.add("audio-cpp", vendorProvider<AI::AudioCppProvider>());
    factory.add("openrouter", vendorProvider<AI::OpenRouterProvider>());
    // Every agent type: the presets and the custom agent.
    for (const AI::ProviderTypeInfo &row : AI::providerTypes())
      if (row.category == AI::ProviderTypeInfo::Category::Agent)
        factory.add(std::string(row.id), [](const std::string &id, std::string_view type) {
          return std::make_unique<AI::AcpProvider>(id, std::string(type));
        });
    return factory;
  }

  static std::filesystem::path conversationDirectory() { return core::dataDir() / "conversations"; }
  static std::filesystem::path conversationDatabasePath() { return conversationDirectory() / "conversations.db"; }

  // Without a usable "conversations.db" there is no store: chats are then not kept.
  void createConversationStore() {
    if (const std::string *error = m_databaseKeys->unusableError(conversationDatabasePath())) {
      const QString consequence = QStringLiteral("conversations are not kept");
      qCCritical(lcServer).noquote() << "Failed to open conversation database:"
                                     << QString::fromStdString(*error) + QStringLiteral("; ") + consequence;
      m_databaseOutages.push_back({QStringLiteral("the conversation database"), consequence});
      return;
    }
    m_registry.setConversationStore(
        std::make_unique<AI::ConversationStore>(conversationDirectory(), m_databaseKeys->dbKey));
    ToastService *toasts = m_registry.toastService();
    QObject::connect(m_registry.conversationStore(), &AI::ConversationStore::errorOccurred, toasts,
                     [toasts](const QString &error) {
                       qCWarning(lcServer).noquote() << "Conversation storage:" << error;
                       toasts->setToast(QCoreApplication::translate("ConversationStore", "Could not save conversation."),
                                        ToastStyle::danger, QString(), ToastService::kDefaultDurationMs);
                     });
  }

  // The AI service, the local model registry, the conversation store, then the tool registry last.
  // The provider entries come from the AI extension's preferences hook, from the registration of
  // its root provider on. The tool registry collects the root providers' tools once they are
  // registered and reloaded.
  void registerAi() {
    m_registry.setAi(std::make_unique<AI::Service>(m_registry.passwordStorage(), aiProviderFactory()));
    AI::Service *ai = m_registry.ai();
    config::Manager *config = m_registry.config();
    preferenceSources().aiModels = [ai](std::uint32_t mask) { return AI::modelInfos(*ai, mask); };
    preferenceSources().aiProvider = [ai](const QString &providerId) { return AI::providerInfo(*ai, providerId); };
    // The built-in local provider stands on the catalogue and its downloads; it lives in the AI
    // service, which goes before the registry.
    m_registry.setLocalModelRegistry(std::make_unique<LocalModelRegistry>());
    ai->addProvider(std::make_unique<AI::LocalProvider>(*m_registry.localModelRegistry()));
    registerDictation();
    createConversationStore();
    m_registry.setToolRegistry(std::make_unique<AI::ToolRegistry>(*config, *m_registry.rootItemManager()));
  }

  // Dictation over the AI service and its local provider. Its settings come from the dictation
  // extension's preference hook, from the registration of its root provider on.
  void registerDictation() {
    m_registry.setDictation(std::make_unique<DictationService>(core::dataDir(), *m_registry.ai(),
                                                               m_registry.mediaControl(), m_registry));
  }

  // Windows has no backend for the attached window material and shortcut inhibitor: its windows
  // get their look from WindowsWindow, so the null ones keep those QML types inert.
  void registerWindowSystemBackends() {
    m_registry.setWindowMaterial(
        std::make_unique<WindowMaterialHolder>(std::make_unique<NullWindowMaterialBackend>()));
    setWindowMaterialHolder(m_registry.windowMaterial());
    m_registry.setShortcutInhibitor(
        std::make_unique<ShortcutInhibitorHolder>(std::make_unique<DummyShortcutInhibitManager>()));
    setShortcutInhibitorHolder(m_registry.shortcutInhibitor());
  }

  // The root providers in their fixed order (built-in extensions, installed extensions,
  // applications, shortcuts, scripts, browser tabs, Windows Settings pages, Control Panel items)
  // as each comes to exist, then one reload indexes them all.
  void registerRootProviders() {
    RootItemManager *manager = m_registry.rootItemManager();
    // Adopting each applies its stored values: clipboard monitoring starts, the calculator's and
    // the file search's backends are chosen, the AI service gets its configured providers.
    for (std::shared_ptr<AbstractCommandRepository> &extension : makeBuiltinExtensions(m_registry))
      manager->addProvider(std::make_unique<ExtensionRootProvider>(std::move(extension)));
    // One scan of the installed bundles, which also logs those that do not load.
    installed_extensions::addProviders(*manager, m_registry.extensionRegistry()->scanAll());
    manager->addProvider(std::make_unique<AppRootProvider>(*m_registry.appService()));
    manager->addProvider(std::make_unique<ShortcutRootProvider>(*m_registry.shortcutService()));
    if (ScriptCommandService *scripts = m_registry.scriptCommands())
      manager->addProvider(std::make_unique<ScriptRootProvider>(*scripts));
    if (BrowserExtensionService *browsers = m_registry.browserExtension())
      manager->addProvider(std::make_unique<BrowserTabProvider>(*browsers, &BrowserTabActionGenerator::generate));
    manager->addProvider(std::make_unique<WinSettingsRootProvider>());
    manager->addProvider(std::make_unique<WinControlPanelRootProvider>());
    manager->reloadProviders();
  }

  void prepareControllers() {
    // Kept by the run rather than leaked, so that its pending cache writes finish at teardown.
    m_favicons = std::make_unique<FaviconService>(core::dataDir() / "favicon");
    FaviconService::setInstance(m_favicons.get());
    // Closing windows never ends the server; only a quit request does.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_appContext.navigation = new NavigationController(&m_appContext);
    m_appContext.navigation->setEntrypointDirectory(
        std::make_shared<RootEntrypointDirectory>(*m_registry.rootItemManager()));
    m_appContext.navigation->setLaunchGuard(std::make_shared<ExtensionLaunchGuard>(m_registry.extensionManager()));
    m_appContext.overlay = new OverlayController(&m_appContext);
    m_appContext.services = &m_registry;
    m_appContext.settings = new SettingsController(&m_appContext);
    m_appContext.settings->setWindowFactory(SettingsWindowAdapter::factory());
    ServiceRegistry *registry = &m_registry;
    m_appContext.settings->setToolLookup(
        [registry](const QString &providerId, const QString &toolName) -> std::optional<QString> {
          const AI::ToolRegistry *tools = registry->toolRegistry();
          const AI::ToolRegistry::Entry *entry =
              tools ? tools->findByKey(providerId.toStdString(), toolName.toStdString()) : nullptr;
          return entry ? std::optional(QString::fromStdString(entry->key)) : std::nullopt;
        });
    m_appContext.chat = new ChatWindowController(&m_appContext);
    // Background work (headless extension runs) finds the controllers here.
    m_registry.setAppContext(std::make_unique<AppContextBox>(AppContextBox{&m_appContext}));
    // Shell code from outside asks in the launcher window before it runs.
    if (SnippetService *snippets = m_registry.snippetService())
      snippets->setShellApproval(shellApprovalByAlert(m_appContext.navigation));
    // The root search's file rows get the panel every file row offers.
    setFileActionPanelBuilder(fileItemActionPanel);
  }

  // A server that cannot listen runs on; the client programs then cannot reach it. The endpoint
  // says why; this line says what it means.
  void openEndpoint() {
    IpcContext context;
    // Deep links, application launches and the root item methods act on the launcher itself.
    context.application = &m_appContext;
    NavigationController *navigation = m_appContext.navigation;
    context.launcherState = [navigation] {
      IpcLauncherState state;
      state.open = navigation->isWindowVisible();
      if (const AbstractCmd *command = navigation->activeCommand())
        state.entrypoint = command->uniqueId().toString();
      if (const NavigationController::ViewState *view = navigation->currentViewState()) {
        state.navigationTitle = view->navigationTitle.toStdString();
        state.searchPlaceholder = view->searchPlaceholderText.toStdString();
        state.searchText = view->searchText.toStdString();
      }
      return state;
    };
    context.browserExtension = m_registry.browserExtension();
    if (AI::Service *ai = m_registry.ai())
      context.ai = std::make_shared<IpcAiService>(*ai, *m_registry.config(), &loadIpcAttachment);
    if (FileService *files = m_registry.fileService())
      context.fileSearch = fileSearchThrough(*files);
    // Each orvanta-mcp bridge gets an MCP server of its own over the registered tools.
    if (AI::ToolRegistry *tools = m_registry.toolRegistry())
      context.createMcpServer = [tools](QObject *parent) -> AbstractIpcMcpServer * {
        return new AI::McpServer(*tools, parent);
      };
    m_ipcServer = std::make_unique<IpcCommandServer>(std::move(context));
    if (!m_ipcServer->listen(core::serverPipeName()))
      qCCritical(lcServer, "Failed to open the IPC endpoint: orvanta and the other client programs cannot reach "
                           "this server");
  }

  // The background runs of installed commands that declare an interval, from now on; its
  // receiver of the registry's changes comes after the start-up's own.
  void createIntervalScheduler() {
    m_intervalScheduler =
        std::make_unique<ExtensionIntervalScheduler>(m_registry.extensionRegistry(), *m_registry.rootItemManager());
    m_intervalScheduler->refresh();
  }

  // The notification-area icon, shown or hidden by the configuration. Without an update service
  // the menu has no update entry.
  void createTray() {
    m_registry.setTrayHost(createTrayService());
    TrayService *tray = m_registry.trayHost();
    tray->setVersion(trayVersionText());
    NavigationController *navigation = m_appContext.navigation;
    UpdateService *updates = m_registry.updateService();
    tray->setUpdatesEnabled(updates && updates->isEnabled());
    if (updates) {
      // A known update is shown in the root search; otherwise the entry asks for a check.
      QObject::connect(tray, &TrayService::checkForUpdatesRequested, updates, [updates, navigation] {
        if (!updates->availableUpdate()) {
          updates->checkForUpdates();
          return;
        }
        navigation->popToRoot(true);
        navigation->showWindow();
      });
      QObject::connect(updates, &UpdateService::updateChanged, tray, [updates, tray] {
        tray->setAvailableUpdate(updates->availableUpdate() ? updates->availableUpdate()->tag : QString());
      });
    }
    QObject::connect(tray, &TrayService::toggleRequested, navigation, [navigation] { navigation->toggleWindow(); });
    SettingsController *settings = m_appContext.settings;
    QObject::connect(tray, &TrayService::openSettingsRequested, settings, [settings](const QString &tab) {
      if (tab.isEmpty())
        settings->ensureWindow();
      else
        settings->openPage(tab);
    });
    QObject::connect(tray, &TrayService::quitRequested, tray, [] { QCoreApplication::quit(); });
    AppService *apps = m_registry.appService();
    QObject::connect(tray, &TrayService::openLinkRequested, tray,
                     [apps](TrayService::Link link) { apps->openUrl(trayLinkAddress(link)); });
  }

  void connectApplicationEvents() {
    // Calculations come from the launcher: what the first costs cold is made when the window shows,
    // not in a server that nobody opens.
    if (CalculatorService *calculator = m_registry.calculator())
      QObject::connect(m_appContext.navigation, &NavigationController::windowVisiblityChanged, calculator,
                       [calculator](bool visible) {
                         if (visible)
                           calculator->prepare();
                       });
    config::Manager *manager = m_registry.config();
    QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, manager,
                     [manager] { followColorScheme(manager->value()); });
    QObject::connect(
        KeybindManager::instance(), &KeybindManager::keybindChanged, manager,
        [manager](Keybind bind, const Keyboard::Shortcut &shortcut) { persistKeybind(*manager, bind, shortcut); });
    NavigationController *navigation = m_appContext.navigation;
    ServiceRegistry *registry = &m_registry;
    QObject::connect(
        manager, &config::Manager::configChanged, manager,
        [navigation, registry](const config::ConfigValue &next, const config::ConfigValue &prev) {
          applyConfig(next, prev, navigation, registry->trayHost());
          if (TelemetryService *telemetry = registry->telemetryService())
            telemetry->setSystemInfoEnabled(next.telemetry.system_info);
        },
        Qt::DirectConnection);
  }

  // The launcher toggle (Alt+Space unless configured otherwise) and the entrypoints' hot keys.
  void bindConfiguredShortcuts() {
    if (GlobalShortcutService *service = m_registry.globalShortcuts())
      m_configShortcuts = std::make_unique<ConfigGlobalShortcuts>(*service, *m_registry.config(),
                                                                  *m_registry.rootItemManager(),
                                                                  *m_appContext.navigation);
  }

  void applyInitialConfiguration() {
    QIcon::setFallbackSearchPaths({});
    const config::ConfigValue &current = m_registry.config()->value();
    QGuiApplication::setFont(appFontFromConfig(current.font.normal));
    applyConfig(current, config::ConfigValue{}, m_appContext.navigation, m_registry.trayHost());
    if (TelemetryService *telemetry = m_registry.telemetryService())
      telemetry->setSystemInfoEnabled(current.telemetry.system_info);
  }

  // The window loads its QML and follows the navigation controller from here on, so the root
  // view launched right after reaches it as the first view and stays at the bottom of the stack.
  // Key releases at a hide are swallowed by the global-shortcut hook.
  void createLauncherWindow() {
    installWindowInput(
        std::make_shared<WindowsWindowInput>(WindowsWindowInput::throughGlobalShortcuts(m_registry)));
    m_launcherWindow = std::make_unique<LauncherWindow>(m_appContext);
    m_launcherWindow->setFooterMenuLinks(std::make_shared<AppFooterMenuLinks>(m_registry));
    installAskAIAvailability();
    installLauncherNotices();
    m_appContext.navigation->launchCommandWithCurrentArguments(std::make_shared<RootCommand>());
  }

  // Ask AI follows the default model, the providers' models and the Quick AI item's state.
  void installAskAIAvailability() {
    AI::Service *ai = m_registry.ai();
    config::Manager *config = m_registry.config();
    RootItemManager *rootItems = m_registry.rootItemManager();
    if (!ai || !config || !rootItems)
      return;
    LauncherWindow *launcher = m_launcherWindow.get();
    launcher->setAskAIAvailability(std::make_shared<QuickAIAvailability>(*config, *rootItems, *ai));
    const auto update = [launcher] { launcher->updateAskAIAvailability(); };
    QObject::connect(ai, &AI::Service::modelsChanged, launcher, update);
    QObject::connect(config, &config::Manager::configChanged, launcher, update);
    QObject::connect(rootItems, &RootItemManager::itemsChanged, launcher, update);
  }

  // News and a shown update keep the window from its compact form; an update's change decides anew.
  void installLauncherNotices() {
    LauncherWindow *launcher = m_launcherWindow.get();
    UpdateService *updates = m_registry.updateService();
    launcher->setNotices(std::make_shared<ServiceLauncherNotices>(m_registry.newsService(), updates));
    if (updates)
      QObject::connect(updates, &UpdateService::updateChanged, launcher, [launcher] { launcher->updateCompacted(); });
  }

  // The first-run window, until its last step has been completed once. Its engine is made only
  // when it is due: otherwise nothing would ever load into it.
  void showOnboardingWhenDue() {
    if (!OnboardingWindow::isRequired())
      return;
    m_onboarding = std::make_unique<OnboardingWindow>(&m_appContext);
    m_onboarding->show();
  }

  void announceStart() {
    if (m_options.open)
      m_appContext.navigation->showWindow();
    else
      qCInfo(lcServer) << "Orvanta server successfully started. Call \"orvanta toggle\" to toggle the window";
  }

  const ServerLaunchOptions &m_options;
  ServiceRegistry &m_registry;
  std::filesystem::path m_configPath;
  QuitSignals &m_quitSignals;
  std::unique_ptr<config::Manager> m_config;
  std::unique_ptr<config::ConfigValue> m_startConfig;
  std::optional<core::DatabaseKeys> m_databaseKeys;
  struct DatabaseOutage {
    QString name;
    QString consequence;
  };
  std::vector<DatabaseOutage> m_databaseOutages;
  std::unique_ptr<FaviconService> m_favicons;
  // Its controllers are deleted by hand at teardown, after the endpoint and before the registry.
  ApplicationContext m_appContext;
  // Destroyed with the run, before the registry: clients can no longer connect once it is gone.
  std::unique_ptr<IpcCommandServer> m_ipcServer;
  std::unique_ptr<ExtensionIntervalScheduler> m_intervalScheduler;
  std::unique_ptr<PasteStateWatch> m_pasteStateWatch;
  std::unique_ptr<LauncherWindow> m_launcherWindow;
  std::unique_ptr<OnboardingWindow> m_onboarding;
  std::unique_ptr<ConfigGlobalShortcuts> m_configShortcuts;
  std::unique_ptr<ConfigNotices> m_configNotices;
};

} // namespace

int startServer(const ServerLaunchOptions &options) {
  prepareLogging();
  // Before the instance check, so a second start that exits at once still refreshes it.
  nativemessaging::installNativeMessagingHosts();
  // Released last, once everything else is gone.
  QLockFile instanceLock(QString::fromStdString((core::serverStateDir() / "server.lock").string()));
  if (anotherInstanceRuns() || profileLockedByAnother(instanceLock)) {
    qCWarning(lcServer) << "another orvanta instance is already running";
    return 0;
  }
  // After the instance check: a second instance about to exit writes nothing.
  urlschemes::registerUrlSchemes();

  QGuiApplication app(fixedArgumentCount(), fixedArguments());
  QuitSignals quitSignals;
  configureApplication();
  std::filesystem::path configPath = chooseConfigPath(options);
  core::createUserDirectories();
  notificationidentity::registerNotificationIdentity();
  // Each extension UI service makes its own client through it.
  setDesktopNotificationClientMaker([] { return std::make_unique<WindowsNotificationClient>(); });
  // Declared after the application object, so it is destroyed before it.
  ServiceRegistry registry;
  return ServerRun(options, registry, std::move(configPath), quitSignals).run();
}
