/*
 * Fills the built-in extension with its commands and the AI tools handed to it, and carries out
 * the commands when they run. A command that acts takes the application context from its
 * controller and reaches the window, the toasts and the other services through it; null pointers
 * on that path are tested before use. The two config commands and the log command do their work
 * first and close the launcher only on success, so a failure leaves it open under a danger toast.
 * Forgetting telemetry is the one command whose result arrives later, in a continuation on a
 * future.
 */
#include "server/extensions/core/orvanta_extension.h"

#include "build_info.h"
#include "server/apps/app_service.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/core/bug_report_url.h"
#include "server/extensions/store/orvanta_store_view_host.h"
#include "server/extensions/store/store_intro.h"
#include "server/scripts/script_command_service.h"
#include "server/system/power_management_extension.h"
#include "server/updates/telemetry_service.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

#include <QFile>

#include <system_error>
#include <utility>

namespace {

// The tint is a theme role and not a fixed colour, so an icon made here takes its colour from the
// theme.
ImageURL accentIcon(BuiltinIcon icon) { return ImageURL(icon).setBackgroundTint(ThemeColorRole::CoreAccent); }

// Null when the context, its service table or the service itself is absent, so callers need a
// single test.
ToastService *toastsOf(const ApplicationContext *context) {
  return context && context->services ? context->services->toastService() : nullptr;
}

AppService *appsOf(const ApplicationContext *context) {
  return context && context->services ? context->services->appService() : nullptr;
}

// Does nothing without a toast service. Error paths can therefore call it even when the missing
// context is itself the reason for the failure.
void dangerToast(const ApplicationContext *context, const QString &title) {
  if (ToastService *toasts = toastsOf(context))
    toasts->setToast(title, ToastStyle::danger);
}

// Closes the launcher with the configured pop-to-root and forgets the typed text.
void closeAndClear(const ApplicationContext *context) {
  // A null context becomes a null navigation controller here, so one condition covers both.
  if (NavigationController *navigation = context ? context->navigation : nullptr) {
    navigation->closeWindow();
    navigation->clearSearchText();
  }
}

} // namespace

// --- OrvantaExtension ---

OrvantaExtension::OrvantaExtension(std::vector<AI::ToolContribution> tools) {
  addCommand(std::make_shared<RefreshAppsCommand>());
  addCommand(std::make_shared<ManageFallbackCommand>());
  addCommand(std::make_shared<SearchEmojiCommand>());
  // Built with the default argument, so the report names the system from /etc/os-release where
  // that file exists.
  addCommand(std::make_shared<ReportOrvantaBugCommand>());
  addCommand(std::make_shared<OpenSettingsCommand>());
  addCommand(std::make_shared<SponsorOrvantaCommand>());
  addCommand(std::make_shared<OrvantaStoreCommand>());
  addCommand(std::make_shared<OrvantaListInstalledExtensionsCommand>());
  addCommand(std::make_shared<OpenOrvantaConfig>());
  addCommand(std::make_shared<OpenDefaultOrvantaConfig>());
  addCommand(std::make_shared<ReloadScriptDirectoriesCommand>());
  addCommand(std::make_shared<ShowLogs>());
  // The constructor owns `tools` by value, so each contribution is moved out through the non-const
  // reference. The vector holds only moved-from entries afterwards and must not be read again.
  for (AI::ToolContribution &tool : tools)
    addTool(std::move(tool));
  addCommand(std::make_shared<ForgetTelemetryCommand>());
  addCommand(std::make_shared<IconBrowserCommand>());
  addCommand(std::make_shared<OAuthTokenStoreCommand>());
  addCommand(std::make_shared<InspectLocalStorage>());
}

ImageURL OrvantaExtension::iconUrl() const { return accentIcon(BuiltinIcon::Orvanta); }

// --- view commands ---

QString ManageFallbackCommand::description() const {
  return tr("Configure what commands are to be presented as fallback options when nothing matches the search in the "
            "root search.");
}
ImageURL ManageFallbackCommand::iconUrl() const { return accentIcon(BuiltinIcon::Undo); }

ImageURL SearchEmojiCommand::iconUrl() const { return accentIcon(BuiltinIcon::Emoji); }

QString OrvantaListInstalledExtensionsCommand::description() const {
  return tr("Show all third-party extensions that have been installed. This includes local extensions as well as "
            "extensions downloaded from the stores (orvanta and raycast).");
}
ImageURL OrvantaListInstalledExtensionsCommand::iconUrl() const { return accentIcon(BuiltinIcon::Plug); }

ImageURL IconBrowserCommand::iconUrl() const { return accentIcon(BuiltinIcon::Box); }

QString OAuthTokenStoreCommand::description() const {
  return tr("Manage OAuth token sets that have been saved by extensions providing OAuth integrations.");
}
ImageURL OAuthTokenStoreCommand::iconUrl() const { return accentIcon(BuiltinIcon::Key); }

QString InspectLocalStorage::description() const {
  return tr("Browse data stored in Orvanta's local storage. This includes data stored for builtin extensions as well "
            "as third-party extensions making use of the LocalStorage API.");
}
ImageURL InspectLocalStorage::iconUrl() const { return accentIcon(BuiltinIcon::Coin); }

// --- link commands ---

ReportOrvantaBugCommand::ReportOrvantaBugCommand(std::filesystem::path osReleaseFile)
    : m_osReleaseFile(std::move(osReleaseFile)) {}

QString ReportOrvantaBugCommand::description() const {
  return tr("Navigate to Orvanta issue creation page with all relevant information pre-filled.");
}
ImageURL ReportOrvantaBugCommand::iconUrl() const { return accentIcon(BuiltinIcon::Bug); }

std::vector<CommandArgument> ReportOrvantaBugCommand::arguments() const {
  // The argument is optional, which is why url() has to cope with an empty list. url() goes by
  // position and not by the name "title": an argument placed before this one would become the
  // issue title.
  return {CommandArgument{.name = QStringLiteral("title"),
                          .type = CommandArgument::Type::Text,
                          .placeholder = tr("Title"),
                          .required = false,
                          .data = std::nullopt}};
}

QUrl ReportOrvantaBugCommand::url(const ArgumentValues &arguments) const {
  // An empty list gives a null title, and the link then carries no title item at all. A first
  // argument with the value "crash" gives a query that starts with "title=crash&body=".
  return makeBugReportUrl(arguments.empty() ? QString() : arguments.front().second, m_osReleaseFile);
}

// --- settings ---

ImageURL OpenSettingsCommand::iconUrl() const { return accentIcon(BuiltinIcon::Cog); }

void OpenSettingsCommand::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  // The launcher closes before the settings window comes up. Each step has its own null test, so a
  // missing navigation controller does not keep the settings from opening.
  if (NavigationController *navigation = context ? context->navigation : nullptr)
    navigation->closeWindow();
  if (SettingsController *settings = context ? context->settings : nullptr)
    settings->ensureWindow();
}

ImageURL SponsorOrvantaCommand::iconUrl() const { return accentIcon(BuiltinIcon::Heart); }

QUrl SponsorOrvantaCommand::url(const ArgumentValues &arguments) const {
  // The command takes no arguments; the cast marks the parameter as deliberately unused and keeps
  // compilers from warning about it.
  static_cast<void>(arguments);
  return QUrl(QString::fromUtf8(build_info::sponsorUrl));
}

// --- the store ---

ImageURL OrvantaStoreCommand::iconUrl() const { return accentIcon(BuiltinIcon::Cart).setBadge(BuiltinIcon::ArrowDown); }

const QString &OrvantaStoreCommand::introMarkdown() {
  // Initialised on the first call, so a translator installed later no longer changes this text.
  // The two-argument arg() fills %1 and %2 in one pass; with two chained calls, a percent sequence
  // inside the first URL could be taken for a placeholder.
  static const QString markdown =
      tr("\n"
         "# Welcome to the Orvanta extension store\n"
         "\n"
         "The Orvanta extension store features community-built extensions that have been approved by our core "
         "contributors.\n"
         "\n"
         "Every extension listed here has its source code available in the [vevuderiv/extensions](%1) repository.\n"
         "\n"
         "If you're looking to build your own extension, take a look at the [documentation](%2). If you think your "
         "extension would be a good fit for the store, feel free to submit it!\n")
          .arg(QString::fromUtf8(build_info::extensionsRepositoryUrl), QString::fromUtf8(build_info::extensionDocsUrl));
  return markdown;
}

void OrvantaStoreCommand::execute(const TypedCommandController<StoreIntroPreferences, NoPreferences> &controller) {
  // The listing is handed over as a factory, so no store view is constructed here; one comes into
  // being when the lambda is called. The icon is the plain cart, without the arrow badge that the
  // command's own icon wears.
  openStoreBehindIntro(controller, StoreIntro{.markdown = introMarkdown(),
                                              .icon = accentIcon(BuiltinIcon::Cart),
                                              .continueTitle = tr("Continue to store"),
                                              .makeListing = [] { return new OrvantaStoreViewHost; }});
}

// --- files ---

ImageURL OpenOrvantaConfig::iconUrl() const { return accentIcon(BuiltinIcon::Pencil); }

void OpenOrvantaConfig::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  const config::Manager *config = context && context->services ? context->services->config() : nullptr;
  AppService *apps = appsOf(context);
  // The order matters: both null tests must come before userConfigPath() and openTarget() are
  // reached. A missing service and a refused open end in the same toast.
  if (!apps || !config || !apps->openTarget(QString::fromStdString(config->userConfigPath().string()))) {
    dangerToast(context, tr("Failed to open config file"));
    return;
  }
  closeAndClear(context);
}

ImageURL OpenDefaultOrvantaConfig::iconUrl() const { return accentIcon(BuiltinIcon::Pencil); }

// Worked out anew on each call. With a runtime folder of /tmp/orvanta the result is
// /tmp/orvanta/default-config.jsonc.
std::filesystem::path OpenDefaultOrvantaConfig::copyPath() { return core::runtimeDir() / "default-config.jsonc"; }

void OpenDefaultOrvantaConfig::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  const std::filesystem::path path = copyPath();
  QFile target(QString::fromStdString(path.string()));
  // The copy of an earlier use is read-only; it is replaced, not edited.
  if (target.exists()) {
    // Windows refuses to delete a read-only file, so the owner's write permission has to come back
    // before remove(). It is added to the present permissions and does not replace them.
    target.setPermissions(target.permissions() | QFileDevice::WriteOwner);
    target.remove();
  }
  // The error code keeps create_directories() from throwing. Its value can be ignored because a
  // folder that is still missing makes the open below fail, and that is reported. An existing
  // folder is no error.
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    dangerToast(context, tr("Failed to open temporary file"));
    return;
  }
  // The leading colon addresses a Qt resource built into the program, so the defaults do not
  // depend on an installed file.
  QFile defaults(QStringLiteral(":config.jsonc"));
  if (!defaults.open(QIODevice::ReadOnly)) {
    dangerToast(context, tr("Failed to open default config file"));
    return;
  }
  target.write(defaults.readAll());
  target.flush();
  target.close();
  // Replaces the whole permission set with the owner's read bit. This comes after the content is
  // written and closed, and before the file is opened for the user, so that the editor already
  // finds it read-only.
  target.setPermissions(QFileDevice::ReadOwner);
  // fileName() still returns the path after close(), since closing does not detach the QFile from
  // its name.
  if (AppService *apps = appsOf(context); !apps || !apps->openTarget(target.fileName())) {
    dangerToast(context, tr("Failed to open default config file"));
    return;
  }
  closeAndClear(context);
}

ImageURL ShowLogs::iconUrl() const { return accentIcon(BuiltinIcon::Paragraph); }

// ShowLogs declares no translation functions of its own, so its texts name the context
// "OpenOrvantaConfig" explicitly. Translations are looked up by context and source text together;
// changing the context here without the translation files would leave the text untranslated.
QString ShowLogs::name() const { return QCoreApplication::translate("OpenOrvantaConfig", "Show Log File"); }

QString ShowLogs::description() const {
  return QCoreApplication::translate("OpenOrvantaConfig", "Open the Orvanta log file in your file browser");
}

void ShowLogs::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  if (AppService *apps = appsOf(context); !apps || !apps->showInFileBrowser(core::stateDir() / "orvanta.log", true)) {
    dangerToast(context, QCoreApplication::translate("OpenOrvantaConfig", "Failed to show log file"));
    return;
  }
  // Only the window is closed here; unlike after the config commands, the typed text is not
  // cleared.
  if (NavigationController *navigation = context ? context->navigation : nullptr)
    navigation->closeWindow();
}

// --- telemetry ---

QString ForgetTelemetryCommand::description() const {
  return tr("Asks the Orvanta server to anonymize telemetry data that was sent with your Orvanta instance ID "
            "attached. The ID is only linked to your Orvanta install, which has no direct relationship with your "
            "system.");
}

ImageURL ForgetTelemetryCommand::iconUrl() const { return accentIcon(BuiltinIcon::XMarkCircle); }

void ForgetTelemetryCommand::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  // Ends without a toast, because the toast service is itself reached through the service table.
  // Past this point `services` is used without further tests.
  if (!context || !context->services)
    return;
  if (NavigationController *navigation = context->navigation) {
    // The launcher is brought up instead of closed, as the progress toast and later the result
    // follow.
    navigation->showWindow();
    navigation->setSearchText(QStringLiteral(">"));
  }
  ServiceRegistry *services = context->services;
  ToastService *toasts = services->toastService();
  if (toasts)
    toasts->dynamic(tr("Processing..."));
  TelemetryService *telemetry = services->telemetryService();
  // Without a telemetry service a finished future holding false takes its place, so the failure
  // toast below covers this case too. The continuation then runs at once, inside then(), and not
  // after execute() has returned.
  QFuture<bool> forgotten = telemetry ? telemetry->forget() : QtFuture::makeReadyValueFuture(false);
  // The reply is handled on the GUI thread, so is this.
  forgotten.then(QtFuture::Launch::Sync, [services](bool done) {
    // Looked up again when the reply arrives. The lambda holds only the raw registry pointer, so
    // the registry has to outlive the request.
    ToastService *toasts = services->toastService();
    if (!done) {
      if (toasts)
        toasts->setToast(tr("Failed to forget past telemetry data"), ToastStyle::danger);
      return;
    }
    // Reached only after the server has confirmed, so a failed request leaves the user's
    // configuration as it was.
    if (config::Manager *config = services->config()) {
      config::PartialConfig change;
      // Only system_info is set in the partial configuration; the change names no other setting.
      change.telemetry = config::Partial<config::TelemetryConfig>{.system_info = false};
      config->mergeWithUser(change);
    }
    if (toasts)
      toasts->setToast(tr("Past telemetry was successfully detached from your Orvanta user ID."), ToastStyle::success);
  });
}

// --- scripts ---

ImageURL ReloadScriptDirectoriesCommand::iconUrl() const { return accentIcon(BuiltinIcon::Code); }

void ReloadScriptDirectoriesCommand::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  if (ScriptCommandService *scripts = context && context->services ? context->services->scriptCommands() : nullptr)
    scripts->rescan();
  if (ToastService *toasts = toastsOf(context))
    toasts->setToast(tr("New scan triggered, index will update shortly"), ToastStyle::success);
}
