/*
 * Looks up the preference store and the local storage afresh on every call instead of keeping
 * them. Preference values go by the command's unique id and storage by its extension id, so
 * commands with the same extension id share one storage namespace.
 */
#include "server/commands/command_controller.h"

#include "server/commands/abstract_cmd.h"
#include "server/commands/commands_logging.h"
#include "server/commands/preference_store.h"
#include "server/core/application_context.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"

#include <utility>

CommandController::CommandController(ApplicationContext *context, AbstractCmd *command, LaunchProps props)
    : m_context(context), m_command(command), m_props(std::move(props)) {}

PreferenceValues CommandController::preferenceValues() const {
  AbstractPreferenceStore *store = preferenceStore();
  if (!store || !m_command)
    return {};
  return store->preferenceValues(m_command->uniqueId());
}

void CommandController::setPreferenceValues(const PreferenceValues &values) const {
  // Worked out before the checks because both warnings print it; without a command it is empty
  // text.
  const QString id = QString::fromStdString(m_command ? m_command->uniqueId().toString() : std::string());
  AbstractPreferenceStore *store = preferenceStore();
  if (!store || !m_command) {
    // The values themselves stay out of the log: they can hold passwords.
    qCWarning(lcCommands).noquote() << "CommandController: no preference store to keep the values of" << id;
    return;
  }
  if (!store->setPreferenceValues(m_command->uniqueId(), values))
    qCWarning(lcCommands).noquote() << "CommandController: could not store the preference values of" << id;
}

LocalStorageScope CommandController::storage() const {
  // The order matters, since services is reached through the context. If one of the three is null,
  // the caller gets a default-constructed scope.
  if (!m_command || !m_context || !m_context->services)
    return {};
  return LocalStorageScope(m_context->services->localStorage(), m_command->extensionId());
}
