/*
 * Carries one run of an extension command from launch to end. load() builds the API services on a
 * channel and bus, gathers preference values, checks the command's file and asks the extension
 * manager to load it. handleLoadReply() then ties the session to m_server, which receives its
 * messages, and makes it ready. A run with a completion ends in finish(), be it by result, error,
 * timeout or crash: the completion is answered once, the session unloaded and the object's
 * deletion scheduled. A launcher run that cannot load goes through abandonLauncherRun(), while
 * runBackgroundExtensionCommand() sets up a headless run.
 */
#include "server/extensions/api/extension_command_runtime.h"

#include "common/heap.h"
#include "server/apps/app_service.h"
#include "server/browser/browser_extension_service.h"
#include "server/commands/abstract_extension_command.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/json_convert.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_selection_service.h"
#include "server/desktop/wallpaper_manager.h"
#include "server/desktop/window_manager.h"
#include "server/extensions/api/ext_application_service.h"
#include "server/extensions/api/ext_browser_extension_service.h"
#include "server/extensions/api/ext_clipboard_service.h"
#include "server/extensions/api/ext_command_service.h"
#include "server/extensions/api/ext_event_core_service.h"
#include "server/extensions/api/ext_file_search_service.h"
#include "server/extensions/api/ext_oauth_service.h"
#include "server/extensions/api/ext_storage_service.h"
#include "server/extensions/api/ext_ui_service.h"
#include "server/extensions/api/ext_window_management_service.h"
#include "server/extensions/api/extension.h"
#include "server/extensions/api/extension_ai_router.h"
#include "server/extensions/api/extension_manager_bus.h"
#include "server/extensions/api/server.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/extensions/manager/manager_service.h"
#include "server/extensions/views/extension_error_view_host.h"
#include "server/files/file_service.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <glaze/json/generic.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

Q_LOGGING_CATEGORY(lcExtensionRun, "orvanta.extensions.runtime")

using namespace Qt::StringLiterals;

namespace {

// Free functions have no tr() of their own, so the translation context is spelled out here.
QString translated(const char *text) { return QCoreApplication::translate("ExtensionCommandRuntime", text); }

std::string jsonText(const QJsonObject &object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string jsonText(const glz::generic &value) {
  const QJsonValue json = core::toQJsonValue(value);
  if (json.isObject())
    return jsonText(json.toObject());
  if (json.isArray())
    return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact).toStdString();
  // A scalar: written inside an array, then taken out of it.
  const QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
  // Cuts off the two brackets: 5 is written as [5], three bytes, and mid(1, 1) leaves 5. A string
  // keeps its quotes, so the result is still valid JSON.
  return wrapped.mid(1, wrapped.size() - 2).toStdString();
}

// Decides what counts as "not set" for a required preference: null, an empty text or an empty
// array. False and 0 are values, so a required checkbox that is off is not missing.
bool isBlank(const glz::generic &value) {
  if (value.is_null())
    return true;
  if (value.is_string())
    return value.get_string().empty();
  if (value.is_array())
    return value.get_array().empty();
  return false;
}

// An installed application as an application picker's value; null for an unknown id.
glz::generic applicationValue(const AppService *apps, const std::string &id) {
  const ApplicationPtr app = apps ? apps->findById(QString::fromStdString(id)) : nullptr;
  if (!app)
    return nullptr;
  glz::generic::object_t object;
  object["id"] = app->id().toStdString();
  object["name"] = app->name().toStdString();
  object["icon"] = app->icon().toString().toStdString();
  object["path"] = core::pathText(app->path()).toStdString();
  return object;
}

// Lets the methods below run without a context: a null context and a context without services both
// come out as null, which the callers test for.
ServiceRegistry *registryOf(const ApplicationContext *context) { return context ? context->services : nullptr; }

} // namespace

ExtensionCommandRuntime::ExtensionCommandRuntime(std::shared_ptr<AbstractExtensionCommand> command,
                                                 int headlessTimeoutMs)
    : CommandContext(command), m_extensionCommand(std::move(command)) {
  // The timer is only prepared here; setupServices() starts it, and only for a headless run. Its
  // timeout ends the run through fail(), like other errors.
  m_timeoutTimer.setSingleShot(true);
  m_timeoutTimer.setInterval(headlessTimeoutMs);
  connect(&m_timeoutTimer, &QTimer::timeout, this, [this] { fail(translated("The command timed out.").toStdString()); });
}

// The order matters. m_server has this object as its parent, so left alone it would be deleted by
// QObject's destructor, after the members had gone. The channel in turn holds a plain pointer to
// the bus and has to go before it.
ExtensionCommandRuntime::~ExtensionCommandRuntime() {
  // The server's services send through the channel: they go first.
  delete m_server;
  m_server = nullptr;
  m_channel.reset();
  m_bus.reset();
  // An extension may have had a lot in flight (renders, replies): what the run let go goes back
  // to the system with it.
  heap::returnFreedMemory();
}

// --- preferences ---

std::vector<Preference> ExtensionCommandRuntime::mergePreferenceDeclarations(const std::vector<Preference> &extension,
                                                                             const std::vector<Preference> &command) {
  // A command's declaration replaces the extension's of the same name in place; the others are
  // appended. Extension [key, region] and command [region, limit] give [key, the command's region,
  // limit].
  std::vector<Preference> merged = extension;
  for (const Preference &own : command) {
    const auto same = std::ranges::find_if(merged, [&](const Preference &p) { return p.name == own.name; });
    if (same != merged.end())
      *same = own;
    else
      merged.push_back(own);
  }
  return merged;
}

PreferenceValues ExtensionCommandRuntime::completeAppPickerValues(const std::vector<Preference> &declarations,
                                                                  PreferenceValues values,
                                                                  const ServiceRegistry *services) {
  // The store holds application ids, while the extension is handed objects with id, name, icon and
  // path. Without an application service no id can be found, so pickers end up null or empty.
  // Other preferences, and pickers without a value, pass through unchanged.
  const AppService *apps = services ? services->appService() : nullptr;
  for (const Preference &declaration : declarations) {
    const auto *picker = std::get_if<Preference::AppPickerData>(&declaration.data);
    const auto value = values.find(declaration.name.toStdString());
    if (!picker || value == values.end())
      continue;
    glz::generic &stored = value->second;
    if (picker->multiple) {
      glz::generic::array_t chosen;
      if (stored.is_array())
        for (const glz::generic &element : stored.get_array())
          if (element.is_string())
            if (glz::generic app = applicationValue(apps, element.get_string()); !app.is_null())
              chosen.push_back(std::move(app));
      // Ids that are not found drop out: ["a", "gone"] becomes an array with the object of "a"
      // alone. A stored value that is not an array becomes an empty one, so the extension gets an
      // array either way.
      stored = std::move(chosen);
    } else {
      // An unknown application becomes null, which findMissingRequiredPreference() then counts as
      // not set.
      stored = stored.is_string() ? applicationValue(apps, stored.get_string()) : glz::generic(nullptr);
    }
  }
  return values;
}

std::optional<QString> ExtensionCommandRuntime::findMissingRequiredPreference(
    const std::vector<Preference> &declarations, const PreferenceValues &values) {
  // The first gap in declaration order is reported, by its title, since the text is meant for the
  // user. An entry that is absent from the values counts the same as a blank one.
  for (const Preference &declaration : declarations) {
    if (!declaration.required)
      continue;
    const auto value = values.find(declaration.name.toStdString());
    if (value == values.end() || isBlank(value->second))
      return declaration.title;
  }
  return std::nullopt;
}

// --- load options ---

manager::LoadOptions ExtensionCommandRuntime::buildLoadOptions(const LoadInputs &inputs) {
  // inputs.command must not be null; it is dereferenced unchecked.
  const AbstractExtensionCommand &command = *inputs.command;
  manager::LoadOptions options;
  // Tool arguments decide the mode before the command's own mode is looked at. Without them, a
  // mode other than View is sent as NoView.
  if (inputs.toolArguments)
    options.mode = manager::CommandMode::Tool;
  else
    options.mode = command.mode() == CommandMode::View ? manager::CommandMode::View : manager::CommandMode::NoView;
  options.env = inputs.developmentSession ? manager::Environment::Development : manager::Environment::Production;
  options.orvanta_path = core::pathText(core::dataDir()).toStdString();
  options.entrypoint = core::pathText(command.entrypoint()).toStdString();
  options.is_raycast = command.origin() == ExtensionOrigin::RaycastStore;
  options.command_name = command.commandId().toStdString();
  options.extension_id = command.extensionId().toStdString();
  options.extension_name = command.repositoryName().toStdString();
  options.owner_or_author_name = command.author().toStdString();
  if (inputs.toolArguments) {
    // The tool's arguments are JSON text already and go through as they are, without being parsed.
    options.arguments = *inputs.toolArguments;
  } else {
    QJsonObject arguments;
    for (const auto &[name, value] : inputs.props.arguments)
      if (!arguments.contains(name)) // a name given twice keeps its first value
        arguments.insert(name, value);
    // With the pairs (q, a), (q, b) and (n, 1), the text sent has q as a and n as 1. No arguments
    // give an empty object, not an empty text.
    options.arguments = jsonText(arguments);
  }
  options.preferences = jsonText(glz::generic(inputs.preferences));
  options.launch_context = inputs.props.launchContext ? jsonText(*inputs.props.launchContext) : std::string();
  // A working directory marks a launch from the command line and wins over headless. The runs made
  // by runBackgroundExtensionCommand() have none, so they are sent as Background.
  if (inputs.props.cwd)
    options.launch_type = manager::LaunchType::CommandLine;
  else
    options.launch_type = inputs.headless ? manager::LaunchType::Background : manager::LaunchType::User;
  options.capabilities = inputs.capabilities;
  if (inputs.props.fallbackText)
    options.fallbackText = inputs.props.fallbackText->toStdString();
  if (inputs.props.cwd)
    options.cwd = inputs.props.cwd->toStdString();
  return options;
}

// Tells the extension what this desktop can do at the moment of loading; it is asked once per
// load. A service that is absent leaves its flag at the default. For browsers the service alone is
// not enough: its list must hold at least one.
manager::Capabilities ExtensionCommandRuntime::capabilities() const {
  const ServiceRegistry *services = registryOf(context());
  manager::Capabilities capabilities;
  if (!services)
    return capabilities;
  if (const BrowserExtensionService *browsers = services->browserExtension())
    capabilities.browserExtension = !browsers->browsers().empty();
  if (const WindowManager *windows = services->windowManager())
    capabilities.windowManagement = windows->isAvailable();
  if (WallpaperManager *wallpapers = services->wallpaperManager())
    capabilities.wallpaper = wallpapers->isSupported();
  if (const FileService *files = services->fileService())
    capabilities.fileSearch = files->isIndexerAvailable();
  return capabilities;
}

// --- the command's file ---

std::expected<void, QString> ExtensionCommandRuntime::checkEntrypoint(const AbstractExtensionCommand &command) {
  namespace fs = std::filesystem;
  const fs::path folder = command.extensionFolder();
  const fs::path entrypoint = command.entrypoint();
  // Used for the messages only. The comparison is purely textual and knows nothing of links, so
  // the check that the file lies inside the folder is made further down on resolved paths. When no
  // relative path can be formed, the full one is shown.
  const fs::path relative = entrypoint.lexically_relative(folder);
  const QString shown = core::pathText(relative.empty() ? entrypoint : relative);
  const auto refuse = [&shown](const char *text) {
    return std::unexpected(translated(text).arg(shown));
  };
  std::error_code error;
  // Looked at, never opened: status follows links without opening what they lead to.
  const fs::file_status status = fs::status(entrypoint, error);
  if (!fs::exists(status))
    return refuse("the command's file %1 is missing");
  // Folders, pipes and devices stop here, before anything tries to read them as a script.
  if (!fs::is_regular_file(status))
    return refuse("the command's file %1 is not a regular file");
  const fs::path real = fs::canonical(entrypoint, error);
  // canonical() clears the error when it succeeds, so resolving the folder after a failed first
  // call could hide that failure. The folder is therefore resolved only when the file was.
  const fs::path realFolder = error ? fs::path() : fs::canonical(folder, error);
  if (error)
    return refuse("the command's file %1 cannot be read");
  // Compares whole path components, with links resolved on both sides. For the folder /x/ext, the
  // file /x/ext/a.js uses up the folder's parts and passes, while /x/ext2/a.js differs at the
  // second part and is refused, though its text begins the same. A link inside the folder that
  // leads elsewhere is refused too, as is the folder itself.
  const auto [inFolder, inFile] = std::mismatch(realFolder.begin(), realFolder.end(), real.begin(), real.end());
  if (inFolder != realFolder.end() || inFile == real.end())
    return refuse("the command's file %1 leads out of the extension's folder");
  const std::uintmax_t size = fs::file_size(real, error);
  if (error)
    return refuse("the command's file %1 cannot be read");
  // A file of exactly the limit is still accepted.
  if (size > kMaxEntrypointBytes)
    return std::unexpected(translated("the command's file %1 is larger than %2 MiB")
                               .arg(shown)
                               .arg(kMaxEntrypointBytes / (1024 * 1024)));
  return {};
}

// --- set-up ---

void ExtensionCommandRuntime::setupServices() {
  // Has to run before anything else in load(): the view, the crash handling and the load reply use
  // what is made here. Services that do not exist are passed on as null.
  ServiceRegistry *services = registryOf(context());
  ExtensionManager *manager = services ? services->extensionManager() : nullptr;
  m_bus = manager ? std::make_unique<ExtensionManagerBus>(*manager) : nullptr;
  m_logger = std::make_unique<tsapi::ExtensionLogger>();
  m_channel = std::make_unique<tsapi::RpcTransport>(m_bus.get());

  m_assets = m_extensionCommand->extensionFolder() / "assets";
  // unload() takes this path out again; a filled m_assets is its sign that there is one to remove.
  ImageURL::addSearchPath(m_assets);
  m_developmentSession = manager && manager->isDevelopmentSession(m_extensionCommand->extensionId());

  NavigationController *nav = context() ? context()->navigation : nullptr;
  // Made ahead of the UI service, which takes it as an argument.
  auto *eventCore = new ExtEventCoreService(m_channel.get());
  m_uiService = new ExtUIService(m_channel.get(), nav, command(), eventCore,
                                 services ? services->toastService() : nullptr,
                                 services ? services->selectionService() : nullptr);
  // The command's fields marked storeValue, kept apart from what the extension stores itself.
  if (LocalStorageService *storage = services ? services->localStorage() : nullptr) {
    const EntrypointId id = m_extensionCommand->uniqueId();
    m_uiService->setStoredValues(
        StoredValues(storage->scope(StoredValues::namespaceFor(QString::fromStdString(id.provider))),
                     QString::fromStdString(id.entrypoint)));
  }
  // The time limit starts before the load request is sent, so waiting for the manager's reply
  // counts against it. Launcher runs have no limit.
  if (m_headless)
    m_timeoutTimer.start();

  AppService *apps = services ? services->appService() : nullptr;
  auto *application = new ExtApplicationService(m_channel.get(), apps);
  auto *windowManagement = new ExtWindowManagementService(m_channel.get(), services ? services->windowManager() : nullptr,
                                                          apps, services ? services->appRuntime() : nullptr, nav);
  auto *clipboard = new ExtClipboardService(m_channel.get(), services ? services->clipboard() : nullptr,
                                            services ? services->pasteService() : nullptr);
  // Every command of the extension shares it, and it goes with the extension's provider.
  const QString storageScope = QString::fromStdString(m_extensionCommand->uniqueId().provider) + u":data"_s;
  // The scope is built from the provider alone, without the command's name: for "@author/notes" it
  // is "@author/notes:data".
  auto *storage = new ExtStorageService(m_channel.get(), services ? services->localStorage() : nullptr, storageScope);
  auto *fileSearch = new ExtFileSearchService(m_channel.get(), services ? services->fileService() : nullptr);
  auto *commands = new ExtCommandService(m_channel.get(), m_extensionCommand,
                                         services ? services->rootItemManager() : nullptr, context());
  auto *oauth = new ExtOAuthService(m_channel.get(), m_extensionCommand->extensionId().toStdString(), context(),
                                    services ? services->oauthTokenStore() : nullptr);
  auto *wallpaper = new ExtWallpaperService(m_channel.get(), services ? services->wallpaperManager() : nullptr);
  auto *browsers = new ExtBrowserExtensionService(m_channel.get(), services ? services->browserExtension() : nullptr);
  auto *ai = new ExtensionAIRouter(m_channel.get(), services ? services->ai() : nullptr,
                                   services ? services->config() : nullptr);
  m_server = new tsapi::Server(m_channel.get(),
                               tsapi::Services{.application = application,
                                               .ui = m_uiService,
                                               .windowManagement = windowManagement,
                                               .clipboard = clipboard,
                                               .storage = storage,
                                               .fileSearch = fileSearch,
                                               .command = commands,
                                               .oauth = oauth,
                                               .wallpaper = wallpaper,
                                               .browserExtension = browsers,
                                               .eventCore = eventCore,
                                               .ai = ai},
                               this);
  // The logger is borrowed. The destructor deletes the server in its body, before m_logger goes
  // with the other members.
  m_server->setLogger(m_logger.get());
  for (tsapi::EventEmitter *service : std::initializer_list<tsapi::EventEmitter *>{
           application, m_uiService, windowManagement, clipboard, storage, fileSearch, commands, oauth, wallpaper,
           browsers, eventCore, ai})
    service->setLogger(m_logger.get());
}

void ExtensionCommandRuntime::load(const LaunchProps &props) {
  setupServices();
  ServiceRegistry *services = registryOf(context());
  const RootItemManager *rootItems = services ? services->rootItemManager() : nullptr;
  const std::vector<Preference> declarations = mergePreferenceDeclarations(
      m_extensionCommand->extensionPreferences(), m_extensionCommand->commandPreferences());
  // An installed command knows its own values (a tool's lie over the extension's).
  PreferenceValues stored;
  // Without a root item manager the values stay empty, so every required preference counts as
  // missing. A command that is not an ExtensionCommand has its values looked up by unique id.
  if (rootItems) {
    const auto *installed = dynamic_cast<const ExtensionCommand *>(m_extensionCommand.get());
    stored = installed ? installed->preferenceValues(*rootItems) : rootItems->itemPreferenceValues(m_extensionCommand->uniqueId());
  }
  const PreferenceValues values = completeAppPickerValues(declarations, std::move(stored), services);
  // Checked after the picker values were completed, so a required picker whose application is gone
  // counts as missing. Only a headless run stops for it; a launcher run carries on to the load.
  if (const std::optional<QString> missing = findMissingRequiredPreference(declarations, values); missing && m_headless) {
    fail(translated("Set the \"%1\" preference in extension settings first.").arg(*missing).toStdString());
    // fail() only schedules the deletion, so this object lives on after it. Without the return,
    // load() would go on to start an extension whose run has ended.
    return;
  }
  // Before anything is shown or sent: the child never sees a file it must not import.
  if (const std::expected<void, QString> entrypoint = checkEntrypoint(*m_extensionCommand); !entrypoint) {
    qCWarning(lcExtensionRun).noquote() << "Failed to load extension" << m_extensionCommand->extensionId() << "-"
                                        << entrypoint.error();
    // A headless run reports to its completion. finish() does nothing without one, so a launcher
    // run is closed by way of its toast and views.
    if (m_headless)
      fail(entrypoint.error().toStdString());
    else
      abandonLauncherRun(entrypoint.error().toStdString());
    return;
  }

  NavigationController *nav = context() ? context()->navigation : nullptr;
  // The view is on the stack before the extension starts, so its first render has a place.
  if (m_extensionCommand->mode() == CommandMode::View)
    static_cast<void>(m_uiService->pushView());
  // Marks a development session in the navigation bar; unload() clears the icon again.
  if (m_developmentSession && !m_headless && nav) {
    ImageURL hammer(BuiltinIcon::Hammer);
    hammer.setFill(ColorLike(ThemeColorRole::AccentGreen));
    nav->updateNavigationSuffixIcon(hammer);
  }

  ExtensionManager *manager = services ? services->extensionManager() : nullptr;
  if (!manager) {
    fail("The extension manager is not running");
    return;
  }
  const manager::LoadOptions options = buildLoadOptions({.command = m_extensionCommand.get(),
                                                         .props = props,
                                                         .preferences = values,
                                                         .toolArguments = m_toolArguments,
                                                         .headless = m_headless,
                                                         .developmentSession = m_developmentSession,
                                                         .capabilities = capabilities()});
  auto *watcher = new QFutureWatcher<manager::Result<manager::LoadResponse>>(this);
  // The signal tells of crashes in any session, so handleCrash() compares the id with its own.
  connect(manager, &ExtensionManager::extensionCrashed, this, &ExtensionCommandRuntime::handleCrash);
  // A child that goes takes every session with it: each run ends as if its own had crashed.
  connect(manager, &ExtensionManager::crashed, this, [this] {
    if (!m_sessionId.empty())
      handleCrash(m_sessionId, translated("The extension manager stopped.").toStdString());
  });
  // Connected before setFuture(), so a reply that is already there is not missed. The future may
  // still be read after deleteLater(), which takes effect only back in the event loop.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    watcher->deleteLater();
    handleLoadReply(watcher->future());
  });
  watcher->setFuture(manager->client().service()->load({options}));
}

void ExtensionCommandRuntime::handleLoadReply(const QFuture<manager::Result<manager::LoadResponse>> &future) {
  // A future that was cancelled or holds no result has nothing to read, and result() must not be
  // called on it.
  if (future.isCanceled() || future.resultCount() == 0)
    return;
  const manager::Result<manager::LoadResponse> loaded = future.result();
  if (!loaded) {
    qCWarning(lcExtensionRun).noquote() << "Failed to load extension" << QString::fromStdString(loaded.error());
    // Whoever waits for the outcome gets the error; a launcher run without a completion shows it
    // and takes down its views. A headless run without a completion leaves only the log line.
    if (m_completion)
      finish(std::unexpected(loaded.error()));
    else if (!m_headless)
      abandonLauncherRun(loaded.error());
    return;
  }
  ServiceRegistry *services = registryOf(context());
  ExtensionManager *manager = services ? services->extensionManager() : nullptr;
  if (!manager)
    return;
  // The id, the bus and the route are in place before ready() is sent, because the extension may
  // start to send as soon as it is ready. The reply to ready() is the run's outcome: an error, or
  // its output, with an empty text when there is none.
  m_sessionId = loaded->session_id;
  m_bus->setSessionId(m_sessionId);
  if (!m_sessionId.empty())
    manager->routeSession(m_sessionId, this, [this](std::string_view message) {
      if (m_server)
        m_server->handleMessage(message);
    });
  // In this very turn: the child drops a session that is not made ready within a second.
  manager->client().service()->ready({m_sessionId}).then(this, [this, manager = QPointer<ExtensionManager>(manager)](
                                                                    const manager::Result<manager::LaunchResult> &result) {
    // A child that went took the run with it: said as such, not as the request's loss.
    if (!result && (!manager || !manager->isRunning()))
      handleCrash(m_sessionId, translated("The extension manager stopped.").toStdString());
    else if (!result)
      finish(std::unexpected(result.error()));
    else if (result->error)
      finish(std::unexpected(*result->error));
    else
      finish(result->output.value_or(std::string()));
  });
}

void ExtensionCommandRuntime::handleCrash(const std::string &sessionId, const std::string &reason) {
  // One end can be reported more than once: by the session's crash, by the manager's, and by the
  // ready() reply that fails with it. Only the first gets past this test. Before the load reply
  // there is no session id, and reports are ignored.
  if (m_sessionId.empty() || sessionId != m_sessionId || m_crashed)
    return;
  m_crashed = true;
  qCCritical(lcExtensionRun).noquote() << "Got crash" << QString::fromStdString(reason);
  // Comes before the views are touched, so a waiting caller has its answer first. A headless run
  // stops after this, with no error page.
  finish(std::unexpected(reason));
  NavigationController *nav = context() ? context()->navigation : nullptr;
  if (m_headless || !nav)
    return;
  // Popping to the root closes the command's views, and with them this run.
  nav->popToRoot(true);
  nav->pushView(new ExtensionErrorViewHost(QString::fromStdString(reason)));
  nav->setNavigationTitle(translated("%1 - Crash handler").arg(m_extensionCommand->name()));
  nav->setNavigationIcon(m_extensionCommand->iconUrl());
}

// A launcher run that did not load leaves no empty page behind: it says so and takes its views.
void ExtensionCommandRuntime::abandonLauncherRun(const std::string &error) {
  ServiceRegistry *services = registryOf(context());
  if (ToastService *toasts = services ? services->toastService() : nullptr)
    toasts->failure(translated("Failed to load extension: %1").arg(QString::fromStdString(error)));
  NavigationController *nav = context() ? context()->navigation : nullptr;
  if (!nav)
    return;
  // Asked anew after each pop, since a frame may go with its last view and an old pointer must not
  // be used. Comparing the context keeps the loop to this run's views: the frame of a command
  // underneath ends it.
  const auto ownFrame = [&] {
    const CommandFrame *frame = nav->topFrame();
    return frame && frame->context() == this ? frame : nullptr;
  };
  for (const CommandFrame *frame = ownFrame(); frame && frame->viewCount > 0;) {
    // Noted before the pop, as the frame may not outlive it. With two views the count goes from 2
    // to 1 and the loop continues; if it stayed at 2, the loop would never end without the test
    // below.
    const std::uint64_t views = frame->viewCount;
    nav->popCurrentView();
    frame = ownFrame();
    if (frame && frame->viewCount >= views)
      break; // nothing more could be popped
  }
}

// --- the end ---

void ExtensionCommandRuntime::finish(const Outcome &outcome) {
  // An empty completion means the run has been answered already or never had one. This makes late
  // calls harmless, such as a ready() reply that comes in after the timeout.
  if (!m_completion)
    return;
  m_timeoutTimer.stop();
  // Emptied before the call, so that a completion which leads back into finish() finds nothing and
  // cannot be answered twice.
  const Completion completion = std::exchange(m_completion, {});
  completion(outcome);
  unload();
  emit finished();
  // Deferred, because finish() is called from this object's own methods, timer and reply handlers,
  // which are still running.
  deleteLater();
}

void ExtensionCommandRuntime::fail(const std::string &message) { finish(std::unexpected(message)); }

void ExtensionCommandRuntime::unload() {
  if (!m_assets.empty())
    ImageURL::removeSearchPath(m_assets);
  // Cleared so that a second unload() does not remove the search path again.
  m_assets.clear();
  ServiceRegistry *services = registryOf(context());
  // A progress toast the extension left goes with it.
  if (ToastService *toasts = services ? services->toastService() : nullptr)
    if (const Toast *shown = toasts->current(); shown && shown->style() == ToastStyle::dynamic)
      toasts->clear();
  // Without a session id the manager has nothing to unload, as when a check in load() refused the
  // run. The reply is not waited for.
  if (ExtensionManager *manager = services ? services->extensionManager() : nullptr; manager && !m_sessionId.empty())
    static_cast<void>(manager->client().service()->unload({m_sessionId}));
  if (!m_headless)
    if (NavigationController *nav = context() ? context()->navigation : nullptr)
      nav->updateNavigationSuffixIcon(std::nullopt);
}

std::expected<QPointer<ExtensionCommandRuntime>, std::string>
runBackgroundExtensionCommand(ServiceRegistry &services, const std::shared_ptr<AbstractExtensionCommand> &command,
                              ExtensionCommandRuntime::Completion completion, std::optional<std::string> toolArguments,
                              int headlessTimeoutMs) {
  // This failure is given by the return value alone and the completion is not called. Later
  // failures, even those inside load(), go to the completion instead.
  ExtensionManager *manager = services.extensionManager();
  if (!manager || !manager->isRunning())
    return std::unexpected(std::string("The extension runtime is not running."));
  // Nothing owns the object: it deletes itself through finish(), which is why a completion has to
  // be set for it to end.
  auto *runtime = new ExtensionCommandRuntime(command, headlessTimeoutMs);
  if (ApplicationContext *context = services.appContext())
    runtime->setContext(context);
  // The completion, the headless flag and the tool arguments must be in place before load(), which
  // reads them and may fail before it returns.
  runtime->setCompletion(std::move(completion));
  runtime->setHeadless(true);
  runtime->setToolArguments(std::move(toolArguments));
  // load() may already have ended the run and called the completion by the time the caller gets
  // this pointer. It turns null once the deferred deletion has happened, so callers test it before
  // each use.
  QPointer<ExtensionCommandRuntime> guarded(runtime);
  runtime->load(LaunchProps{});
  return guarded;
}
