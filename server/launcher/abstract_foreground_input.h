// What the launcher window asks of the platform's input when it shows and hides. Windows lets a
// program move the foreground to its own window only right after it received input, and the
// application that gets the foreground when the launcher hides must not see the releases of keys
// that were pressed in the launcher. The composition root installs the platform's implementation;
// without one both requests do nothing.
//
// GUI thread only.
#pragma once

#include "server/core/hook_guard.h"

#include <memory>

class AbstractForegroundInput {
public:
  virtual ~AbstractForegroundInput() = default;

  // One synthesised input event whose fields are all zero; sent right before a window of the
  // program asks to be activated.
  virtual void sendEmptyInput() = 0;
  // Every key still held down, except the Shift, Control, Alt and Windows keys, has its coming
  // release swallowed.
  virtual void suppressHeldKeyReleases() = 0;
};

// The installed implementation, or null.
AbstractForegroundInput *foregroundInput();
// Replaces the installed implementation; null uninstalls it.
void installForegroundInput(std::shared_ptr<AbstractForegroundInput> input);
// Installs the input until the guard goes.
core::HookGuard scopedForegroundInput(std::shared_ptr<AbstractForegroundInput> input);
