#include "server/platform/windows/windows_paste_service.h"

#include "win32/input.h"
#include "win32/keyboard_layout.h"

#include <vector>

namespace {

INPUT pasteKeyRecord(int virtualKey, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = WORD(virtualKey);
  input.ki.wScan = WORD(MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  return input;
}

} // namespace

bool WindowsPasteService::paste(const AbstractWindowManager::AbstractWindow *, const AbstractApplication *) {
  return sendPasteKeystroke();
}

bool WindowsPasteService::sendPasteKeystroke() {
  std::vector<INPUT> inputs;
  for (int key : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU, VK_LWIN, VK_RWIN})
    if (GetAsyncKeyState(key) < 0)
      inputs.push_back(pasteKeyRecord(key, false));
  inputs.push_back(pasteKeyRecord(VK_CONTROL, true));
  inputs.push_back(pasteKeyRecord('V', true));
  inputs.push_back(pasteKeyRecord('V', false));
  inputs.push_back(pasteKeyRecord(VK_CONTROL, false));
  return SendInput(UINT(inputs.size()), inputs.data(), int(sizeof(INPUT))) == inputs.size();
}
