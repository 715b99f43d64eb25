/*
 * Launches other commands for an extension, changes the subtitle of its own command and opens the
 * preferences. A launch finds its target among the extension providers, turns the raw JSON of the
 * request into launch properties and activates the target by its unique id through the navigation
 * controller. The remaining methods act on the command the service was created with.
 */
#include "server/extensions/api/ext_command_service.h"

#include "server/commands/abstract_extension_command.h"
#include "server/commands/launch_props.h"
#include "server/core/application_context.h"
#include "server/root/command_root_item.h"
#include "server/root/root_item_manager.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>

#include <glaze/glaze.hpp>

namespace {

std::string commandText(const char *source) {
  return QCoreApplication::translate("ExtCommandService", source).toStdString();
}

// Returns the first command whose extension name, author and command id all match exactly, or null
// when none does.
std::shared_ptr<AbstractCmd> findCommand(const RootItemManager &rootItems, const tsapi::LaunchCommandOptions &options) {
  const QString extensionName = QString::fromStdString(options.extensionName);
  const QString author = QString::fromStdString(options.ownerOrAuthorName);
  const QString name = QString::fromStdString(options.name);
  for (const ExtensionRootProvider *provider : rootItems.extensionProviders()) {
    const AbstractCommandRepository &extension = *provider->extension();
    if (extension.name() != extensionName || extension.author() != author)
      continue;
    // An extension of that name without the command does not end the search.
    for (const std::shared_ptr<AbstractCmd> &command : provider->commands()) {
      if (command->commandId() == name)
        return command;
    }
  }
  return nullptr;
}

// One argument per member of an "arguments" object whose value is a string; anything else is
// dropped.
ArgumentValues argumentValues(const std::string &json) {
  ArgumentValues values;
  glz::generic arguments;
  // read_json returns an error that tests true on failure. Absent, malformed and non-object
  // arguments thus all give an empty list, and the launch goes ahead without them.
  if (json.empty() || glz::read_json(arguments, json) || !arguments.is_object())
    return values;
  // For example {"q":"x","n":5} gives the single pair q and x.
  for (const auto &[key, value] : arguments.get_object()) {
    if (value.is_string())
      values.emplace_back(QString::fromStdString(key), QString::fromStdString(value.get_string()));
  }
  return values;
}

} // namespace

// The command must not be null, since later methods use it without a test. The root items and the
// context may be.
ExtCommandService::ExtCommandService(tsapi::RpcTransport *channel, std::shared_ptr<AbstractExtensionCommand> command,
                                     RootItemManager *rootItems, ApplicationContext *context)
    : tsapi::AbstractCommand(channel), m_command(std::move(command)), m_rootItems(rootItems), m_context(context) {}

tsapi::Future<void> ExtCommandService::launchCommand(tsapi::LaunchCommandOptions options) {
  const std::shared_ptr<AbstractCmd> target = m_rootItems ? findCommand(*m_rootItems, options) : nullptr;
  if (!target)
    return tsapi::failed<void>(commandText("No such command"));

  // The launch type is read but not used: the launched command starts as the user's.
  ActivationOptions activation;
  activation.props.arguments = argumentValues(options.arguments);
  // Parsed into a local first, so a context that fails to parse is dropped whole and the command
  // starts with no launch context.
  if (!options.context.empty()) {
    glz::generic context;
    if (!glz::read_json(context, options.context))
      activation.props.launchContext = std::move(context);
  }
  if (options.fallbackText)
    activation.props.fallbackText = QString::fromStdString(*options.fallbackText);
  // activateEntrypoint finds commands by their root item: a command with none is no command here.
  NavigationController *navigation = m_context ? m_context->navigation : nullptr;
  // A missing navigation controller and a refused activation give the extension the same text as
  // an unknown command.
  if (!navigation || !navigation->activateEntrypoint(target->uniqueId(), activation))
    return tsapi::failed<void>(commandText("No such command"));
  return tsapi::succeeded();
}

tsapi::Future<void> ExtCommandService::updateCommandMetadata(tsapi::CommandMetadataPayload payload) {
  // An absent subtitle and an empty one both remove the override, so {"subtitle":""} works as a
  // reset.
  if (payload.subtitle && !payload.subtitle->empty())
    m_command->setSubtitleOverride(QString::fromStdString(*payload.subtitle));
  else
    m_command->setSubtitleOverride(std::nullopt);
  // Emitted only after the override is in place, so that a directly connected slot already sees
  // the new subtitle.
  if (m_rootItems)
    emit m_rootItems->itemsChanged();
  return tsapi::succeeded();
}

// Both requests lead to the same place: the preferences are opened through the running command.
tsapi::Future<void> ExtCommandService::openExtensionPreferences() { return openCommandPreferences(); }

tsapi::Future<void> ExtCommandService::openCommandPreferences() {
  if (!m_command->openPreferences(m_context))
    return tsapi::failed<void>(commandText("Settings are not available"));
  return tsapi::succeeded();
}
