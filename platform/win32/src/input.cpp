// The simulated input queue and key state of input.h.
#include "win32/input.h"

#include "platform/win32/src/last_error.h"

#ifndef _WIN32

#include <bitset>
#include <mutex>

namespace {

struct InputState {
  std::mutex mutex;
  std::vector<INPUT> sent;
  std::bitset<256> down;
};

InputState &state() {
  static InputState instance;
  return instance;
}

} // namespace

UINT SendInput(UINT count, LPINPUT inputs, int size) {
  if (size != int(sizeof(INPUT)) || (count > 0 && !inputs)) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  input.sent.insert(input.sent.end(), inputs, inputs + count);
  return count;
}

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey <= 0 || virtualKey > 254)
    return 0;
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  return input.down.test(std::size_t(virtualKey)) ? SHORT(0x8000) : SHORT(0);
}

namespace win32sim {

std::vector<INPUT> sentInputs() {
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  return input.sent;
}

void resetInput() {
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  input.sent.clear();
  input.down.reset();
}

void setKeyDown(int virtualKey, bool down) {
  if (virtualKey <= 0 || virtualKey > 254)
    return;
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  input.down.set(std::size_t(virtualKey), down);
}

} // namespace win32sim

#endif
