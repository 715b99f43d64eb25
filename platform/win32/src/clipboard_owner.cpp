// The simulated answers of clipboard_owner.h.
#include "win32/clipboard_owner.h"

#ifndef _WIN32

#include <map>
#include <mutex>

namespace {

struct Ownership {
  std::mutex mutex;
  HWND clipboardOwner = nullptr;
  HWND foreground = nullptr;
  std::map<HWND, DWORD> processes;
};

Ownership &ownership() {
  static Ownership instance;
  return instance;
}

} // namespace

HWND GetClipboardOwner() {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  return state.clipboardOwner;
}

HWND GetForegroundWindow() {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  return state.foreground;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  const auto found = state.processes.find(window);
  const DWORD process = found == state.processes.end() ? 0 : found->second;
  if (processId)
    *processId = process;
  // One thread per process here; its id only has to be non-zero for a known window.
  return process;
}

namespace win32sim {

void setClipboardOwner(HWND window) {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  state.clipboardOwner = window;
}

void setForegroundWindow(HWND window) {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  state.foreground = window;
}

void setWindowProcess(HWND window, std::optional<DWORD> processId) {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  if (processId)
    state.processes[window] = *processId;
  else
    state.processes.erase(window);
}

void resetWindowOwnership() {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  state.clipboardOwner = nullptr;
  state.foreground = nullptr;
  state.processes.clear();
}

} // namespace win32sim

#endif
