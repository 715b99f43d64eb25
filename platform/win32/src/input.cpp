// The simulated input queue, key state and tick clock of input.h.
#include "win32/input.h"

#include "platform/win32/src/key_delivery.h"
#include "platform/win32/src/last_error.h"

#ifndef _WIN32

#include <atomic>
#include <bitset>
#include <mutex>

namespace {

// One mutex guards all three fields. The list keeps events of every type sent through SendInput,
// while the key bits change only through the setters and resetInput below.
struct InputState {
  std::mutex mutex;
  std::vector<INPUT> sent;
  std::bitset<256> down;
  std::bitset<256> toggled;
};

InputState &state() {
  static InputState instance;
  return instance;
}

// Some hours after start-up, so that a deadline a little before "now" is still a valid time.
std::atomic<ULONGLONG> tickCount{36'000'000};

// The range keeps 0 and 255 out and ensures that a key is a valid index into the 256 bits.
bool validKey(int virtualKey) { return virtualKey > 0 && virtualKey <= 254; }

} // namespace

UINT SendInput(UINT count, LPINPUT inputs, int size) {
  // A null array is accepted only with a count of 0.
  if (size != int(sizeof(INPUT)) || (count > 0 && !inputs)) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<win32sim::KeyEvent> keys;
  {
    // The lock ends with this block, before deliverKeys runs, so that code reached from the
    // delivery can take the same non-recursive mutex.
    InputState &input = state();
    std::lock_guard lock(input.mutex);
    input.sent.insert(input.sent.end(), inputs, inputs + count);
  }
  for (UINT i = 0; i < count; ++i) {
    if (inputs[i].type != INPUT_KEYBOARD)
      continue;
    const KEYBDINPUT &key = inputs[i].ki;
    const bool unicode = key.dwFlags & KEYEVENTF_UNICODE;
    // A Unicode event has no virtual key of its own, so it is delivered as VK_PACKET with its
    // character in the scan code.
    keys.push_back({unicode ? DWORD(VK_PACKET) : key.wVk, key.wScan, !(key.dwFlags & KEYEVENTF_KEYUP), true,
                    key.dwExtraInfo, unicode});
  }
  win32sim::deliverKeys(keys);
  return count;
}

SHORT GetAsyncKeyState(int virtualKey) {
  if (!validKey(virtualKey))
    return 0;
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  const auto down = [&](int key) { return input.down.test(std::size_t(key)); };
  bool isDown = down(virtualKey);
  // Holding VK_LSHIFT alone also reports VK_SHIFT as down, but setting VK_SHIFT does not report
  // either side.
  if (virtualKey == VK_SHIFT)
    isDown = isDown || down(VK_LSHIFT) || down(VK_RSHIFT);
  else if (virtualKey == VK_CONTROL)
    isDown = isDown || down(VK_LCONTROL) || down(VK_RCONTROL);
  else if (virtualKey == VK_MENU)
    isDown = isDown || down(VK_LMENU) || down(VK_RMENU);
  return isDown ? SHORT(0x8000) : SHORT(0);
}

SHORT GetKeyState(int virtualKey) {
  if (!validKey(virtualKey))
    return 0;
  // This must come before the lock below: GetAsyncKeyState takes the same mutex. Its high bit
  // makes the SHORT negative, hence the comparison with 0.
  const bool isDown = GetAsyncKeyState(virtualKey) < 0;
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  // A key that is both down and toggled gives 0x8001.
  return SHORT((isDown ? 0x8000 : 0) | (input.toggled.test(std::size_t(virtualKey)) ? 1 : 0));
}

ULONGLONG GetTickCount64() { return tickCount.load(); }

namespace win32sim {

std::vector<INPUT> sentInputs() {
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  return input.sent;
}

void resetInput() {
  {
    InputState &input = state();
    std::lock_guard lock(input.mutex);
    input.sent.clear();
    input.down.reset();
    input.toggled.reset();
  }
  // Called with the mutex released. The tick count is not reset.
  resetKeyboard();
}

void setKeyDown(int virtualKey, bool down) { setKeyState(virtualKey, down); }

void setKeyState(int virtualKey, bool down) {
  if (!validKey(virtualKey))
    return;
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  input.down.set(std::size_t(virtualKey), down);
}

void setKeyToggled(int virtualKey, bool on) {
  if (!validKey(virtualKey))
    return;
  InputState &input = state();
  std::lock_guard lock(input.mutex);
  input.toggled.set(std::size_t(virtualKey), on);
}

// The clock stands still between calls; nothing else moves it.
void advanceTickCount(ULONGLONG milliseconds) { tickCount += milliseconds; }

} // namespace win32sim

#endif
