// The process-wide window input of window_input.h.
#include "server/launcher/window_input.h"

namespace {

std::shared_ptr<AbstractWindowInput> &installed() {
  static std::shared_ptr<AbstractWindowInput> input;
  return input;
}

} // namespace

AbstractWindowInput *windowInput() { return installed().get(); }

void installWindowInput(std::shared_ptr<AbstractWindowInput> input) { installed() = std::move(input); }

core::HookGuard scopedWindowInput(std::shared_ptr<AbstractWindowInput> input) {
  installWindowInput(std::move(input));
  return core::HookGuard([] { installWindowInput(nullptr); });
}
