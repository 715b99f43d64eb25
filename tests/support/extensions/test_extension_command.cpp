#include "tests/support/extensions/test_extension_command.h"

namespace testsupport {

std::unique_ptr<CommandContext> TestExtensionCommand::createContext(const std::shared_ptr<AbstractCmd> &self) const {
  return std::make_unique<ExtensionCommandRuntime>(std::static_pointer_cast<AbstractExtensionCommand>(self));
}

} // namespace testsupport
