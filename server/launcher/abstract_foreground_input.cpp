// The process-wide window input; see the header.
#include "server/launcher/abstract_foreground_input.h"

namespace {

std::shared_ptr<AbstractForegroundInput> &installed() {
  static std::shared_ptr<AbstractForegroundInput> input;
  return input;
}

} // namespace

AbstractForegroundInput *foregroundInput() { return installed().get(); }

void installForegroundInput(std::shared_ptr<AbstractForegroundInput> input) { installed() = std::move(input); }

core::HookGuard scopedForegroundInput(std::shared_ptr<AbstractForegroundInput> input) {
  installForegroundInput(std::move(input));
  return core::HookGuard([] { installForegroundInput(nullptr); });
}
