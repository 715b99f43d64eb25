// The simulated answers of clipboard_owner.h.
#include "win32/clipboard_owner.h"

#include "platform/win32/src/last_error.h"
#include "platform/win32/src/window_owners.h"

#ifndef _WIN32

#include <map>
#include <mutex>

namespace {

struct Owner {
  DWORD thread = 0;
  DWORD process = 0;
};

struct Ownership {
  std::mutex mutex;
  HWND clipboardOwner = nullptr;
  HWND foreground = nullptr;
  std::map<HWND, Owner> owners;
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

BOOL SetForegroundWindow(HWND window) {
  if (win32sim::foregroundRefused())
    return win32sim::fail(ERROR_ACCESS_DENIED);
  win32sim::setForegroundWindow(window);
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  const auto found = state.owners.find(window);
  const Owner owner = found == state.owners.end() ? Owner{} : found->second;
  if (processId)
    *processId = owner.process;
  return owner.thread;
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
  // One thread per process for the windows tests place; its id only has to be non-zero.
  if (processId) {
    setWindowOwner(window, *processId, *processId);
    return;
  }
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  state.owners.erase(window);
}

void setWindowOwner(HWND window, DWORD threadId, DWORD processId) {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  state.owners[window] = Owner{threadId, processId};
}

void forgetWindowOwner(HWND window) {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  state.owners.erase(window);
  if (state.clipboardOwner == window)
    state.clipboardOwner = nullptr;
  if (state.foreground == window)
    state.foreground = nullptr;
}

void resetWindowOwnership() {
  Ownership &state = ownership();
  std::lock_guard lock(state.mutex);
  state.clipboardOwner = nullptr;
  state.foreground = nullptr;
  state.owners.clear();
}

} // namespace win32sim

#endif
