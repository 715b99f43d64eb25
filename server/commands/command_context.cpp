/*
 * Both constructors move what they are given. CallbackContext::load passes the launch's properties
 * on unchanged and does nothing when its callback is empty.
 */
#include "server/commands/command_context.h"

#include "server/commands/abstract_cmd.h"

#include <utility>

CommandContext::CommandContext(std::shared_ptr<AbstractCmd> command) : m_command(std::move(command)) {}

CallbackContext::CallbackContext(std::shared_ptr<AbstractCmd> command, Callback callback)
    : CommandContext(std::move(command)), m_callback(std::move(callback)) {}

void CallbackContext::load(const LaunchProps &props) {
  if (m_callback)
    m_callback(props, context());
}
