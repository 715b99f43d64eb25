#include "server/commands/command_controller.h"

#include "server/commands/abstract_cmd.h"
#include "server/commands/commands_logging.h"

#include <utility>

CommandController::CommandController(ApplicationContext *context, AbstractCmd *command, LaunchProps props)
    : m_context(context), m_command(command), m_props(std::move(props)) {}

PreferenceValues CommandController::preferenceValues() const { return {}; }

void CommandController::setPreferenceValues(const PreferenceValues &values) {
  static_cast<void>(values);
  // The values themselves stay out of the log: they can hold passwords.
  qCWarning(lcCommands).noquote() << "CommandController: no root item manager to store the preference values of"
                                  << QString::fromStdString(m_command ? m_command->uniqueId().toString() : std::string());
}
