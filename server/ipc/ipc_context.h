// What the IPC methods reach of the rest of the program. The start-up fills in what exists;
// a member left empty stands for a part of the program that is not there, and the methods that
// need it report it as absent rather than pretending. Copied into every connection's service.
#pragma once

#include <functional>
#include <string>

class BrowserExtensionService;

// The launcher window as "Ipc/describe" reports it.
struct IpcLauncherState {
  bool open = false;
  // The active command's entrypoint id in its text form; empty when there is none.
  std::string entrypoint;
};

struct IpcContext {
  // Always called from the GUI thread. Unset while the launcher window does not exist: the
  // window then counts as closed, with no active command.
  std::function<IpcLauncherState()> launcherState;
  // The browser registry, not owned; it outlives the endpoint. The start-up always sets it.
  BrowserExtensionService *browserExtension = nullptr;
};
