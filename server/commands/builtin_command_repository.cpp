#include "server/commands/builtin_command_repository.h"

#include <utility>

void BuiltinCommandRepository::addCommand(std::shared_ptr<BuiltinCommand> command) {
  command->stampRepository(id(), displayName());
  m_commands.push_back(std::move(command));
}
