// The launcher's own built-in extension "core": its housekeeping commands (configuration and log
// files, the bug-report and sponsor pages, refreshing the application index and the script
// folders, the own extension store) and the views of the launcher's inner workings (fallback
// commands, emoji, built-in icons, installed extensions, OAuth token sets, local storage), and the
// AI tools that read and change the configuration and the themes, handed in by start-up.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command_repository.h"
#include "server/commands/builtin_preferences.h"
#include "server/extensions/core/local_storage_view_host.h"
#include "server/extensions/oauth/oauth_token_store_view_host.h"
#include "server/extensions/store/installed_extensions_view_host.h"
#include "server/pickers/builtin_icons_view_host.h"
#include "server/pickers/emoji_grid_model.h"
#include "server/root/builtin_url_command.h"
#include "server/root/manage_fallback_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

#include <filesystem>
#include <vector>

class OrvantaExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(OrvantaExtension)

public:
  // `tools` follow the commands in the extension's tool list, in the order given.
  explicit OrvantaExtension(std::vector<AI::ToolContribution> tools = {});

  QString id() const override { return QStringLiteral("core"); }
  QString displayName() const override { return QStringLiteral("Orvanta"); }
  QString description() const override { return tr("General Orvanta-related commands."); }
  ImageURL iconUrl() const override;
};

class ManageFallbackCommand : public BuiltinViewCommand<ManageFallbackViewHost> {
  Q_DECLARE_TR_FUNCTIONS(ManageFallbackCommand)

public:
  QString id() const override { return QStringLiteral("manage-fallback"); }
  QString name() const override { return tr("Configure Fallback Commands"); }
  QString description() const override;
  ImageURL iconUrl() const override;
};

class SearchEmojiCommand : public TypedViewCommand<EmojiGridViewHost, EmojiPreferences, NoPreferences> {
  Q_DECLARE_TR_FUNCTIONS(SearchEmojiCommand)

public:
  QString id() const override { return QStringLiteral("search-emojis"); }
  QString name() const override { return tr("Search Emojis & Symbols"); }
  QString description() const override { return tr("Search for any emoji or symbol"); }
  ImageURL iconUrl() const override;
};

class ReportOrvantaBugCommand : public BuiltinUrlCommand {
  Q_DECLARE_TR_FUNCTIONS(ReportOrvantaBugCommand)

public:
  // `osReleaseFile` names the system in the report where it exists.
  explicit ReportOrvantaBugCommand(std::filesystem::path osReleaseFile = "/etc/os-release");

  QString id() const override { return QStringLiteral("report-bug"); }
  QString name() const override { return tr("Report an Orvanta Bug"); }
  QString description() const override;
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("create issue")}; }
  // "title", an optional text.
  std::vector<CommandArgument> arguments() const override;
  // The new-issue page, titled with the first argument's value when there is one.
  QUrl url(const ArgumentValues &arguments) const override;

private:
  std::filesystem::path m_osReleaseFile;
};

// Hides the launcher and brings up the settings window.
class OpenSettingsCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(OpenSettingsCommand)

public:
  QString id() const override { return QStringLiteral("settings"); }
  QString name() const override { return tr("Open Orvanta Settings"); }
  QString description() const override {
    return tr("Open the Orvanta settings window, which is an independent floating window.");
  }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("preferences")}; }
  void execute(const CommandController &controller) override;
};

class SponsorOrvantaCommand : public BuiltinUrlCommand {
  Q_DECLARE_TR_FUNCTIONS(SponsorOrvantaCommand)

public:
  QString id() const override { return QStringLiteral("sponsor"); }
  QString name() const override { return tr("Donate to Orvanta"); }
  QString description() const override { return tr("Open link to Orvanta's GitHub sponsor page"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("sponsor"), QStringLiteral("donate")}; }
  QUrl url(const ArgumentValues &arguments) const override;
};

// The own store, behind a welcome page until the user once continues past it. Its intro flag
// lives in the local storage of the extension id "orvanta" while the command stays "core"'s.
class OrvantaStoreCommand : public TypedCallbackCommand<StoreIntroPreferences, NoPreferences, BuiltinCallbackCommand> {
  Q_DECLARE_TR_FUNCTIONS(OrvantaStoreCommand)

public:
  QString id() const override { return QStringLiteral("store"); }
  QString name() const override { return QStringLiteral("Extension Store"); }
  QString description() const override { return tr("Install extensions from the Orvanta store"); }
  ImageURL iconUrl() const override;
  QString extensionId() const override { return QStringLiteral("orvanta"); }
  void execute(const TypedCommandController<StoreIntroPreferences, NoPreferences> &controller) override;

  // The welcome page's markdown, translated once per process.
  static const QString &introMarkdown();
};

class OrvantaListInstalledExtensionsCommand : public BuiltinViewCommand<InstalledExtensionsViewHost> {
  Q_DECLARE_TR_FUNCTIONS(OrvantaListInstalledExtensionsCommand)

public:
  QString id() const override { return QStringLiteral("list-extensions"); }
  QString name() const override { return tr("Show Installed Extensions"); }
  QString description() const override;
  ImageURL iconUrl() const override;
};

class OpenOrvantaConfig : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(OpenOrvantaConfig)

public:
  QString id() const override { return QStringLiteral("open-config-file"); }
  QString name() const override { return tr("Open Config File"); }
  QString description() const override { return tr("Open the main Orvanta configuration file"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};

// Opens a read-only copy of the default configuration, rewritten on every use, so that the user
// reads the documented defaults without mistaking the copy for the file that counts.
class OpenDefaultOrvantaConfig : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(OpenDefaultOrvantaConfig)

public:
  QString id() const override { return QStringLiteral("open-default-config"); }
  QString name() const override { return tr("Open Default Config File"); }
  QString description() const override { return tr("Open the default Orvanta configuration file"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;

  // "default-config.jsonc" in the runtime folder.
  static std::filesystem::path copyPath();
};

class ReloadScriptDirectoriesCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(ReloadScriptDirectoriesCommand)

public:
  QString id() const override { return QStringLiteral("reload-scripts"); }
  QString name() const override { return tr("Reload Script Directories"); }
  QString description() const override { return tr("Reload script directories"); }
  ImageURL iconUrl() const override;
  // The scan runs on the pool; the toast says at once that it started.
  void execute(const CommandController &controller) override;
};

class ShowLogs : public BuiltinCallbackCommand {
public:
  QString id() const override { return QStringLiteral("show-logs"); }
  QString name() const override;
  QString description() const override;
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};

// Asks the web API to detach the usage reports sent so far from this installation's id; on
// success the report is switched off in the user configuration.
class ForgetTelemetryCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(ForgetTelemetryCommand)

public:
  QString id() const override { return QStringLiteral("forget-telemetry"); }
  QString name() const override { return tr("Forget Past Orvanta Telemetry"); }
  QString description() const override;
  ImageURL iconUrl() const override;
  bool isDefaultDisabled() const override { return true; }
  void execute(const CommandController &controller) override;
};

class IconBrowserCommand : public BuiltinViewCommand<BuiltinIconsViewHost> {
  Q_DECLARE_TR_FUNCTIONS(IconBrowserCommand)

public:
  QString id() const override { return QStringLiteral("search-builtin-icons"); }
  QString name() const override { return tr("Search Builtin Icons"); }
  QString description() const override { return tr("Search Orvanta builtin set of icons"); }
  ImageURL iconUrl() const override;
  bool isDefaultDisabled() const override { return true; }
};

class OAuthTokenStoreCommand : public BuiltinViewCommand<OAuthTokenStoreViewHost> {
  Q_DECLARE_TR_FUNCTIONS(OAuthTokenStoreCommand)

public:
  QString id() const override { return QStringLiteral("oauth-token-store"); }
  QString name() const override { return tr("Manage OAuth Token Sets"); }
  QString description() const override;
  ImageURL iconUrl() const override;
  bool isDefaultDisabled() const override { return true; }
};

class InspectLocalStorage : public BuiltinViewCommand<LocalStorageViewHost> {
  Q_DECLARE_TR_FUNCTIONS(InspectLocalStorage)

public:
  QString id() const override { return QStringLiteral("inspect-local-storage"); }
  QString name() const override { return tr("Inspect Local Storage"); }
  QString description() const override;
  ImageURL iconUrl() const override;
  bool isDefaultDisabled() const override { return true; }
};
