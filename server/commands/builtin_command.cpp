#include "server/commands/builtin_command.h"

#include "server/commands/command_context.h"
#include "server/commands/commands_logging.h"

#include <QDebug>

QString builtinAuthor() { return QStringLiteral("orvanta"); }

void BuiltinCommand::stampRepository(const QString &repositoryId, const QString &repositoryDisplayName) {
  m_repositoryId = repositoryId;
  m_repositoryDisplayName = repositoryDisplayName;
}

EntrypointId BuiltinCommand::uniqueId() const { return {m_repositoryId.toStdString(), id().toStdString()}; }

QString BuiltinCommand::author() const { return builtinAuthor(); }

QString BuiltinCommand::authorHandle() const { return builtinAuthor(); }

std::unique_ptr<CommandContext> BuiltinCommand::createContext(const std::shared_ptr<AbstractCmd> &self) const {
  static_cast<void>(self);
  return nullptr;
}

std::unique_ptr<CommandContext> BuiltinCallbackCommand::createContext(const std::shared_ptr<AbstractCmd> &self) const {
  // The callback runs this command through `self`; any other pointer would run another object.
  if (self.get() != static_cast<const AbstractCmd *>(this)) {
    qCWarning(lcCommands).noquote() << "BuiltinCallbackCommand: createContext was given another command than"
                                    << QString::fromStdString(uniqueId().toString());
    return nullptr;
  }
  auto command = std::static_pointer_cast<BuiltinCallbackCommand>(self);
  return std::make_unique<CallbackContext>(self, [command](const LaunchProps &props, ApplicationContext *context) {
    const CommandController controller(context, command.get(), props);
    command->execute(controller);
  });
}
