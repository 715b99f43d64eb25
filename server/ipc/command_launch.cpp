#include "server/ipc/command_launch.h"

#include "common/ipc_rpc_transport.h"
#include "common/request_limits.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/desktop/window_manager.h"
#include "server/root/root_item_manager.h"
#include "server/views/navigation_controller.h"

#include <QStringList>

#include <glaze/json/generic.hpp>

#include <algorithm>
#include <format>
#include <utility>

namespace {

RootItemManager *rootItems(const ApplicationContext &context) {
  return context.services ? context.services->rootItemManager() : nullptr;
}

// Nothing when either half would be empty.
std::optional<EntrypointId> parseEntrypoint(const std::string &text) {
  EntrypointId id = EntrypointId::fromString(text);
  if (id.provider.empty() || id.entrypoint.empty())
    return std::nullopt;
  return id;
}

} // namespace

std::string commandUsageText(const EntrypointId &entrypoint, const std::vector<CommandArgument> &declared,
                             const std::string &message) {
  std::string text = message + "\nUsage: orvanta cmd launch " + entrypoint.toString();
  for (const CommandArgument &argument : declared) {
    const std::string name = argument.name.toStdString();
    text += argument.required ? " <" + name + ">" : " [" + name + "]";
  }
  return text;
}

ipc::Result<ArgumentValues> validateLaunchArguments(const EntrypointId &entrypoint,
                                                    const std::vector<CommandArgument> &declared,
                                                    const std::vector<std::string> &given) {
  const auto refuse = [&](const std::string &message) {
    return std::unexpected(commandUsageText(entrypoint, declared, message));
  };
  if (given.size() > declared.size())
    return refuse(std::format("Too many arguments: expected at most {}, got {}", declared.size(), given.size()));

  ArgumentValues values;
  for (std::size_t i = 0; i < given.size(); ++i) {
    const CommandArgument &argument = declared[i];
    const QString value = QString::fromStdString(given[i]);
    if (argument.type == CommandArgument::Type::Dropdown && argument.data) {
      const bool offered = std::ranges::any_of(*argument.data, [&](const auto &choice) { return choice.value == value; });
      if (!offered)
        return refuse(std::format("Invalid value '{}' for argument '{}'", ipc::quotedPrefix(given[i]), argument.name.toStdString()));
    }
    values.emplace_back(argument.name, value);
  }
  for (std::size_t i = given.size(); i < declared.size(); ++i)
    if (declared[i].required)
      return refuse(std::format("Missing required argument '{}'", declared[i].name.toStdString()));
  return values;
}

ipc_gen::ListCommandsResponse listRootCommands(const ApplicationContext &context) {
  ipc_gen::ListCommandsResponse response;
  const RootItemManager *manager = rootItems(context);
  if (!manager)
    return response;
  for (const RootItemIndexEntry &entry : manager->indexedItems())
    response.commands.push_back({entry.item->uniqueId().toString(), entry.item->displayName().toStdString()});
  // std::string compares its bytes as unsigned values.
  std::ranges::sort(response.commands, {}, &ipc_gen::CommandInfo::id);
  return response;
}

ipc_gen::Outcome<void> launchRootCommand(ApplicationContext &context, const ipc_gen::LaunchCommandRequest &request) {
  using enum ipc_gen::IpcErrorCode;
  const std::optional<EntrypointId> id = parseEntrypoint(request.entrypoint);
  if (!id)
    return ipc_gen::fail(InvalidParameters,
                     std::format("Ill-formed command entrypoint: {}", ipc::quotedPrefix(request.entrypoint)));
  const RootItemManager *manager = rootItems(context);
  const std::shared_ptr<RootItem> item = manager ? manager->findItemById(*id) : nullptr;
  if (!item)
    return ipc_gen::fail(NotFound, std::format("Unknown command entrypoint: {}", ipc::quotedPrefix(request.entrypoint)));

  if (request.query)
    if (std::optional<std::string> refused = ipc::searchTextError("the query", request.query->size()))
      return ipc_gen::fail(InvalidParameters, std::move(*refused));
  ipc::Result<ArgumentValues> arguments = validateLaunchArguments(*id, item->arguments(), request.args);
  if (!arguments)
    return ipc_gen::fail(InvalidParameters, std::move(arguments.error()));

  ActivationOptions options;
  options.props.arguments = std::move(*arguments);
  options.props.launchContext = glz::generic(nullptr);
  if (request.query)
    options.props.fallbackText = QString::fromStdString(*request.query);
  if (request.cwd)
    options.props.cwd = QString::fromStdString(*request.cwd);
  options.props.launchType = LaunchType::External;
  if (!context.navigation || !context.navigation->activateEntrypoint(*id, options))
    return ipc_gen::fail(Failed, "Failed to launch command");
  return {};
}

ipc_gen::Outcome<ipc_gen::LaunchAppResponse> launchApplication(ApplicationContext &context,
                                                           const ipc_gen::LaunchAppRequest &request) {
  AppService *apps = context.services ? context.services->appService() : nullptr;
  const ApplicationPtr application = apps ? apps->findById(QString::fromStdString(request.appId)) : nullptr;
  if (!application)
    return ipc_gen::fail(ipc_gen::IpcErrorCode::NotFound, "No app with id");

  WindowManager *windows = context.services->windowManager();
  if (!request.newInstance && windows) {
    const std::vector<WindowManager::WindowPtr> open = windows->findWindows(*application);
    if (!open.empty()) {
      windows->provider()->focusWindow(*open.front());
      return ipc_gen::LaunchAppResponse{.error = std::nullopt, .focusedWindowTitle = open.front()->title().toStdString()};
    }
  }

  QStringList arguments;
  for (const std::string &argument : request.args)
    arguments.append(QString::fromStdString(argument));
  if (!apps->launch(*application, arguments))
    return ipc_gen::fail(ipc_gen::IpcErrorCode::Failed,
                     std::format("Failed to launch app with id {}", ipc::quotedPrefix(request.appId)));
  return ipc_gen::LaunchAppResponse{};
}
