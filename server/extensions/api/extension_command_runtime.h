// One run of one command of an installed extension: a session of the extension-manager child,
// kept connected to the launcher until the command ends. Per run it builds its own API server
// with the services that exist, sends "Manager/load" (the launch options below) and, in the same
// turn as its answer, "Manager/ready", hands the API messages of its session to the server, shows
// the crash page when its session crashes, and sends "Manager/unload" when the command ends.
//
// Two owners make runs. The launcher: the command's context, loaded with the launch's
// properties, unloaded and deleted when the command's frame goes; it has no completion. A headless
// run (a command without a view run in the background, or an AI tool of the extension), made by
// runBackgroundExtensionCommand: it ends itself exactly once, by the first of its ready result,
// a load error, its session's crash, its time limit (60 s), a missing required preference or its
// owner's cancellation, reports the outcome, unloads and deletes itself.
//
// GUI thread only.
#pragma once

#include "server/commands/command_context.h"
#include "server/commands/preference.h"
#include "server/extensions/api/event_emitter.h"
#include "server/extensions/manager/manager_records.h"
#include "server/extensions/manager/manager_service.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AbstractExtensionCommand;
class ExtUIService;
class ExtensionManagerBus;
class ServiceRegistry;
namespace tsapi {
class Server;
}

class ExtensionCommandRuntime : public CommandContext {
  Q_OBJECT

public:
  // The output text of the run (possibly empty), or a message.
  using Outcome = std::expected<std::string, std::string>;
  using Completion = std::function<void(const Outcome &outcome)>;

  static constexpr int kHeadlessTimeoutMs = 60000;

  // `headlessTimeoutMs` is for tests, which do not wait a minute.
  explicit ExtensionCommandRuntime(std::shared_ptr<AbstractExtensionCommand> command,
                                   int headlessTimeoutMs = kHeadlessTimeoutMs);
  ~ExtensionCommandRuntime() override;

  // Set by a headless owner before load.
  void setCompletion(Completion completion) { m_completion = std::move(completion); }
  void setHeadless(bool headless) { m_headless = headless; }
  // The JSON text of an AI tool's arguments; a run with them is a tool run.
  void setToolArguments(std::optional<std::string> arguments) { m_toolArguments = std::move(arguments); }

  void load(const LaunchProps &props) override;
  void unload() override;
  // Completes a headless run once; nothing for a launcher run or a second time.
  void finish(const Outcome &outcome);
  void fail(const std::string &message);

  const std::string &sessionId() const { return m_sessionId; }
  bool isHeadless() const { return m_headless; }
  ExtUIService *uiService() const { return m_uiService; }
  const QTimer &timeoutTimer() const { return m_timeoutTimer; }

  // --- the pieces of load, for tests ---

  // The extension's declarations, each of the command's own laid over the one of its name or
  // appended.
  static std::vector<Preference> mergePreferenceDeclarations(const std::vector<Preference> &extension,
                                                             const std::vector<Preference> &command);
  // Application-picker values as application records ({"id", "name", "icon", "path"}): unknown
  // ids become null, or are dropped from a multiple selection (a value that is not a list
  // becomes []). Other values pass unchanged.
  static PreferenceValues completeAppPickerValues(const std::vector<Preference> &declarations,
                                                  PreferenceValues values, const ServiceRegistry *services);
  // The title of the first required declaration whose value is absent, null, "" or [].
  static std::optional<QString> findMissingRequiredPreference(const std::vector<Preference> &declarations,
                                                              const PreferenceValues &values);
  struct LoadInputs {
    const AbstractExtensionCommand *command = nullptr;
    LaunchProps props;
    PreferenceValues preferences;
    std::optional<std::string> toolArguments;
    bool headless = false;
    bool developmentSession = false;
    manager::Capabilities capabilities;
  };
  static manager::LoadOptions buildLoadOptions(const LoadInputs &inputs);

  // The most a command's file may hold; the extension-manager script holds to it as well.
  static constexpr std::uintmax_t kMaxEntrypointBytes = std::uintmax_t{64} * 1024 * 1024;
  // Whether the command's file may be handed to the extension manager, whose worker imports it: a
  // regular file (links followed) inside the extension's folder, of at most kMaxEntrypointBytes.
  // The import would wait for ever on a FIFO, holding one of the child's few file threads, and
  // read a device like /dev/zero until the memory is gone. The error says why, for the person.
  static std::expected<void, QString> checkEntrypoint(const AbstractExtensionCommand &command);

signals:
  // The run ended (finish ran with a completion); before the runtime deletes itself.
  void finished();

private:
  void setupServices();
  void handleLoadReply(const QFuture<manager::Result<manager::LoadResponse>> &future);
  void handleCrash(const std::string &sessionId, const std::string &reason);
  void abandonLauncherRun(const std::string &error);
  manager::Capabilities capabilities() const;

  std::unique_ptr<ExtensionManagerBus> m_bus;
  std::unique_ptr<tsapi::ExtensionLogger> m_logger;
  std::unique_ptr<tsapi::RpcTransport> m_channel;
  std::shared_ptr<AbstractExtensionCommand> m_extensionCommand;
  tsapi::Server *m_server = nullptr; // a child
  ExtUIService *m_uiService = nullptr; // inside the server
  std::string m_sessionId;
  bool m_developmentSession = false;
  bool m_headless = false;
  bool m_crashed = false; // a crash is handled once, whichever report comes first
  Completion m_completion;
  QTimer m_timeoutTimer;
  std::optional<std::string> m_toolArguments;
  std::filesystem::path m_assets; // added to the image search paths by load; empty before
};

// Runs an extension command without a view, on the registry's extension manager and in its
// application context: "The extension runtime is not running." at once, making nothing, when the
// extension manager does not run; else a headless run that reports to `completion`. The pointer
// is null once the run is gone.
std::expected<QPointer<ExtensionCommandRuntime>, std::string> runBackgroundExtensionCommand(
    ServiceRegistry &services, const std::shared_ptr<AbstractExtensionCommand> &command,
    ExtensionCommandRuntime::Completion completion,
    std::optional<std::string> toolArguments = std::nullopt,
    int headlessTimeoutMs = ExtensionCommandRuntime::kHeadlessTimeoutMs);
