#include "server/app/server.h"

#include "server/app/app_config.h"
#include "server/app/app_controllers.h"
#include "server/app/app_endpoint.h"
#include "server/app/app_footer_links.h"
#include "server/app/app_tray.h"
#include "server/app/config_notices.h"
#include "server/app/display_loss.h"
#include "server/app/launch_options.h"
#include "server/app/qml_types.h"
#include "server/app/quit_signals.h"
#include "server/app/service_areas.h"
#include "server/app/translations.h"

#include "common/paths.h"
#include "server/ai/ai_service.h"
#include "server/ai/chat/quick_ai_availability.h"
#include "server/browser/browser_extension_service.h"
#include "server/calculator/calculator_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/database_keys.h"
#include "server/core/directories.h"
#include "server/core/file_chooser_service.h"
#include "server/core/hook_guard.h"
#include "server/core/state_file.h"
#include "server/core/local_storage_service.h"
#include "server/core/logging.h"
#include "server/core/main_database.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_desktop_notification_client.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/desktop/tray_service.h"
#include "server/dictation/audio_device.h"
#include "server/extensions/api/extension_interval_scheduler.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/hotkeys/config_global_shortcuts.h"
#include "server/images/favicon_service.h"
#include "server/images/image_rendering.h"
#include "server/ipc/ipc_command_server.h"
#include "server/launcher/abstract_foreground_input.h"
#include "server/launcher/abstract_launcher_notices.h"
#include "server/launcher/ask_ai_offer.h"
#include "server/launcher/compact_form.h"
#include "server/launcher/footer_menu.h"
#include "server/launcher/launcher_window.h"
#include "server/pickers/glyph_service.h"
#include "server/platform/windows/native_messaging_hosts.h"
#include "server/platform/windows/notification_identity.h"
#include "server/platform/windows/url_scheme_registration.h"
#include "server/platform/windows/windows_global_shortcut_backend.h"
#include "server/platform/windows/windows_layout_resolver.h"
#include "server/platform/windows/windows_notification_client.h"
#include "server/platform/windows/windows_shell_icons.h"
#include "server/platform/windows/windows_foreground_input.h"
#include "server/quick/paste_state_watch.h"
#include "server/quick/window_keyboard.h"
#include "server/quick/work_area_fit.h"
#include "server/root/root_command.h"
#include "server/root/root_item_manager.h"
#include "server/scripts/script_command_service.h"
#include "server/scripts/script_process.h"
#include "server/settings/onboarding_window.h"
#include "server/snippets/shortcut_service.h"
#include "server/themes/font_service.h"
#include "server/themes/theme_service.h"
#include "server/updates/service_notices.h"
#include "server/updates/telemetry_service.h"
#include "server/updates/update_service.h"
#include "server/views/list_stepping.h"
#include "server/views/navigation_controller.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocalSocket>
#include <QQmlExtensionPlugin>
#include <QLockFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStyleHints>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcServer, "orvanta.server")

// The launcher's QML module is linked in statically.
Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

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

// Deletions asked for once the loop has ended (the views the controllers leave, their contexts,
// the services' watchers) happen only when asked for; each may ask for more, hence a few rounds.
void deliverDeferredDeletions() {
  for (int round = 0; round < 4; ++round)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The run of one server, from the configuration to the teardown. Members are what the start-up
// owns for the whole run, each area's hooks in a guard; the teardown is their destruction, in the
// reverse of their declaration: the windows before the controllers and services they show, the
// endpoint before the controllers its clients ask, the controllers before the hooks that reach
// them, and every hook before the registry that holds what it points at. The steps are the member
// functions, called in order by run().
class ServerRun {
public:
  ServerRun(const ServerLaunchOptions &options, ServiceRegistry &registry, std::filesystem::path configPath,
            QuitSignals &quitSignals)
      : m_options(options), m_registry(registry), m_configPath(std::move(configPath)), m_quitSignals(quitSignals) {}

  int run() {
    loadConfiguration();
    openDatabases();
    startExtensionManager();
    registerServices();
    // Kept by the run rather than leaked, so that its pending cache writes finish at teardown.
    m_favicons = std::make_unique<FaviconService>(core::dataDir() / "favicon");
    m_controllers = installControllers(m_appContext, m_registry, m_favicons.get());
    m_ipcServer = openEndpoint(m_registry, m_appContext);
    // Shortcuts typed on other keyboard layouts than US English match from here on.
    Keyboard::setLayoutResolver(std::make_unique<Keyboard::WindowsLayoutResolver>());
    createIntervalScheduler();
    m_tray = createTray(m_registry, m_appContext);
    connectApplicationEvents();
    bindConfiguredShortcuts();
    applyInitialConfiguration();
    registerQmlSingletons();
    // Before any window's content: no text input asks the clipboard at each copy.
    m_pasteStateWatch = std::make_unique<PasteStateWatch>();
    // Before the first window shows: each takes the keyboard as it shows and gives it back.
    m_windowKeyboard = windowkeyboard::install();
    createLauncherWindow();
    showOnboardingWhenDue();
    announceDatabaseOutages();
    announceConfigFailure();
    announceStart();
    m_quitSignals.quitLoopOnSignal();
    const int exitCode = QGuiApplication::exec();
    endRun();
    return exitCode;
  }

  // The first steps of the teardown, after the event loop; the rest is this object's destruction.
  // Also called from a run that ends without going back through the loop (its display lost).
  void endRun() {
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
    // The microphone and cues on the audio module's thread end there, before the dictation and
    // the application they report to go.
    Audio::stopDevice();
  }

  // A run whose display went away: its windows, the engines that made them and the controllers
  // that own them stay until the process ends, as they are. Deleting a window, or hiding it,
  // would ask its render thread to release its graphics or to stop, and wait for it, where that
  // thread is held for good at the broken display.
  // Nor are the deletions they asked for delivered: one of a window's items would run its
  // bindings against the services as they go. The process ends right after, without its exit.
  void keepWindows() {
    (void)m_onboarding.release();
    (void)m_launcherWindow.release();
    (void)new core::HookGuard(std::move(m_controllers));
    (void)new core::HookGuard(std::move(m_leftDeletions));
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
    // A database that cannot be used is left as it is; only what needs it goes without. Its
    // stores of the person's data (extension storage, the calculator history) keep what is made
    // meanwhile and open it by themselves once it can be used.
    m_registry.setMainDatabase(std::make_unique<core::MainDatabase>(core::openMainDatabase(mainPath, keys)));
    // The first service, right after its database.
    m_registry.setLocalStorage(std::make_unique<LocalStorageService>(*m_registry.mainDatabase()));
    if (!*m_registry.mainDatabase())
      m_databaseOutages.push_back(
          {QStringLiteral("the main database"), QString::fromLatin1(core::kMainDatabaseOutage)});
    // The clipboard's store keeps what is copied meanwhile and opens by itself once it can; the
    // person hears of it where copies are listed. Named here with the key setup's reason, which
    // says more of a conversion than the store's own opening.
    if (const core::WriteFailure *error = keys.unusableError(clipboardPath))
      qCCritical(lcServer).noquote() << "Failed to open clipboard database:"
                                     << QString::fromStdString(core::describeFailure(*error)) +
                                            QStringLiteral("; copies are kept until it opens");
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

  // The registry's services area by area, in the order that fixes nothing but the log; the hooks
  // an area installs are undone after the controllers and windows, before the registry goes.
  void registerServices() {
    // First, as whatever draws follows it; installed for the image code that no owner hands it to.
    m_registry.setThemeService(std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>()));
    m_serviceHooks.add(m_registry.themeService()->install());
    registerDesktopServices(m_registry);
    createClipboardService(m_registry, *m_databaseKeys);
    m_serviceHooks.add(installDesktopFacades(m_registry));
    // Before the snippets, whose store tells its writes in toasts.
    m_registry.setToastService(std::make_unique<ToastService>());
    m_serviceHooks.add(core::scopedStateFileToasts(*m_registry.toastService()));
    createSnippetService(m_registry);
    m_registry.setConfig(std::move(m_config));
    m_serviceHooks.add(scopedNavigationConfig(*m_registry.config()));
    // After the database: while "emojis.json" holds no record it is filled from the old table.
    m_registry.setGlyphService(
        std::make_unique<GlyphService>(core::dataDir() / "emojis" / "emojis.json", m_registry.mainDatabase()));
    createFileService(m_registry);
    m_registry.setFontService(std::make_unique<FontService>());
    m_serviceHooks.add(ImageRendering::scopedFontService(m_registry.fontService()));
    m_serviceHooks.add(installRootItems(m_registry));
    // Its keyboard hook starts now; the configured shortcuts are bound once the navigation
    // controller exists.
    m_registry.setGlobalShortcuts(std::make_unique<GlobalShortcutService>(
        *m_registry.config(), m_registry.appRuntime(), createGlobalShortcutBackend()));
    m_serviceHooks.add(installWindowSystemBackends());
    // A new "shortcuts.json" takes the links of the main database's old table once.
    m_registry.setShortcutService(
        std::make_unique<ShortcutService>(core::dataDir() / "shortcuts" / "shortcuts.json", m_registry.mainDatabase()));
    m_registry.setFileChooser(std::make_unique<FileChooserService>());
    m_serviceHooks.add(installNewsAndUpdates(m_registry));
    m_serviceHooks.add(ImageRendering::scopedShellIcons(std::make_shared<WindowsShellIcons>()));
    registerExtensionRegistry(m_registry);
    // Scans nothing until the scripts' root provider hands over its folders.
    m_registry.setScriptCommands(std::make_unique<ScriptCommandService>());
    // Browser links register through the endpoint, so the registry exists before it opens; its tabs
    // are root items.
    m_registry.setBrowserExtension(std::make_unique<BrowserExtensionService>());
    m_serviceHooks.add(installAi(m_registry, *m_databaseKeys));
    m_serviceHooks.add(installRootProviders(m_registry));
    m_startConfig.reset();
  }

  // The background runs of installed commands that declare an interval, from now on; its
  // receiver of the registry's changes comes after the start-up's own.
  void createIntervalScheduler() {
    m_intervalScheduler =
        std::make_unique<ExtensionIntervalScheduler>(m_registry.extensionRegistry(), *m_registry.rootItemManager(), &m_registry);
    m_intervalScheduler->refresh();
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
    ThemeService *themes = m_registry.themeService();
    QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged, manager,
                     [manager, themes] { followColorScheme(manager->value(), *themes); });
    QObject::connect(
        KeybindManager::instance(), &KeybindManager::keybindChanged, manager,
        [manager](Keybind bind, const Keyboard::Shortcut &shortcut) { persistKeybind(*manager, bind, shortcut); });
    NavigationController *navigation = m_appContext.navigation;
    ServiceRegistry *registry = &m_registry;
    // The configuration outlives the run, the tray does not.
    QPointer<TrayService> tray = m_tray.get();
    QObject::connect(
        manager, &config::Manager::configChanged, manager,
        [navigation, registry, tray](const config::ConfigValue &next, const config::ConfigValue &prev) {
          applyConfig(next, prev, navigation, tray, registry->fontService(), registry->themeService());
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
    QGuiApplication::setFont(appFontFromConfig(current.font.normal, m_registry.fontService()));
    applyConfig(current, config::ConfigValue{}, m_appContext.navigation, m_tray.get(), m_registry.fontService(),
                m_registry.themeService());
    if (TelemetryService *telemetry = m_registry.telemetryService())
      telemetry->setSystemInfoEnabled(current.telemetry.system_info);
  }

  // The window loads its QML and follows the navigation controller from here on, so the root
  // view launched right after reaches it as the first view and stays at the bottom of the stack.
  // Key releases at a hide are swallowed by the global-shortcut hook. The markdown of its views
  // acts through this registry.
  void createLauncherWindow() {
    m_windowInput =
        scopedForegroundInput(std::make_shared<WindowsForegroundInput>(WindowsForegroundInput::throughGlobalShortcuts(m_registry)));
    m_launcherWindow = std::make_unique<LauncherWindow>(m_appContext);
    m_launcherWindow->footerMenu()->setLinks(std::make_shared<AppFooterMenuLinks>(m_registry));
    presentFileDialogsOfOtherWindows();
    installAskAIAvailability();
    installLauncherNotices();
    m_appContext.navigation->launchCommandWithCurrentArguments(std::make_shared<RootCommand>());
  }

  // A file dialog asked for in the settings or the chat window (a folder to add, an attachment)
  // is shown over it, as the launcher shows its own; QML opens it right after the request.
  void presentFileDialogsOfOtherWindows() {
    FileChooserService *chooser = m_registry.fileChooser();
    if (!chooser)
      return;
    LauncherWindow *launcher = m_launcherWindow.get();
    QObject::connect(chooser, &FileChooserService::dialogOpened, launcher, [launcher] {
      QPointer<QWindow> focus = QGuiApplication::focusWindow();
      if (!focus || focus == launcher->window())
        return;
      QTimer::singleShot(0, launcher, [focus] { presentDialogsOver(focus); });
    });
  }

  // Ask AI follows the default model, the providers' models and the Quick AI item's state.
  void installAskAIAvailability() {
    AI::Service *ai = m_registry.ai();
    config::Manager *config = m_registry.config();
    RootItemManager *rootItems = m_registry.rootItemManager();
    if (!ai || !config || !rootItems)
      return;
    LauncherWindow *launcher = m_launcherWindow.get();
    launcher->askAI()->setAvailability(std::make_shared<QuickAIAvailability>(*config, *rootItems, *ai));
    const auto update = [launcher] { launcher->askAI()->updateAvailability(); };
    QObject::connect(ai, &AI::Service::modelsChanged, launcher, update);
    QObject::connect(config, &config::Manager::configChanged, launcher, update);
    QObject::connect(rootItems, &RootItemManager::itemsChanged, launcher, update);
  }

  // News and a shown update keep the window from its compact form; an update's change decides anew.
  void installLauncherNotices() {
    LauncherWindow *launcher = m_launcherWindow.get();
    UpdateService *updates = m_registry.updateService();
    launcher->compact()->setNotices(std::make_shared<ServiceLauncherNotices>(m_registry.newsService(), updates));
    if (updates)
      QObject::connect(updates, &UpdateService::updateChanged, launcher, [launcher] { launcher->compact()->update(); });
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
  std::vector<DatabaseOutage> m_databaseOutages;
  std::unique_ptr<FaviconService> m_favicons;
  std::unique_ptr<PasteStateWatch> m_pasteStateWatch;
  // Outlives every window, down to the controllers' ones.
  core::HookGuard m_windowKeyboard;
  // The hooks of the registry's areas; the registry deletes what they point at after this run.
  core::HookGuard m_serviceHooks;
  ApplicationContext m_appContext;
  // Once the controllers have gone, the views and contexts they left are deleted while the
  // services those use still exist.
  core::HookGuard m_leftDeletions{deliverDeferredDeletions};
  // The context's controllers, deleted after everything below that shows or asks them.
  core::HookGuard m_controllers;
  std::unique_ptr<TrayService> m_tray;
  std::unique_ptr<ConfigNotices> m_configNotices;
  // Its handles call into the navigation controller and the service.
  std::unique_ptr<ConfigGlobalShortcuts> m_configShortcuts;
  std::unique_ptr<ExtensionIntervalScheduler> m_intervalScheduler;
  // Clients can no longer connect once it is gone, so nothing asks the controllers any more.
  std::unique_ptr<IpcCommandServer> m_ipcServer;
  core::HookGuard m_windowInput;
  // Its QML engine and windows go before the controllers and services they show; the onboarding
  // window, made after the launcher window, goes first.
  std::unique_ptr<LauncherWindow> m_launcherWindow;
  std::unique_ptr<OnboardingWindow> m_onboarding;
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
  // What the services leave for deletion as they go is deleted before the application object.
  const core::HookGuard leftDeletions(deliverDeferredDeletions);
  // Declared after the application object, so it is destroyed before it.
  std::optional<ServiceRegistry> registry(std::in_place);
  std::optional<ServerRun> run(std::in_place, options, *registry, std::move(configPath), quitSignals);
  // A run whose display goes away ends here instead of returning: the same teardown, in order,
  // less its windows.
  const DisplayLossQuit displayLoss([&] {
    run->endRun();
    run->keepWindows();
    run.reset();
    registry.reset();
    instanceLock.unlock();
  });
  return run->run();
}
