// A text editor in another program, on the simulated desktop: a listed top-level window of its
// own process that, while it is in front, takes the keys that reach it as an editor does. Typed
// and Unicode keys insert at the caret, Return a line break, Backspace deletes before the caret,
// Left moves it, and Control+V inserts the clipboard's text as it is at that moment.
#pragma once

#include "win32/clipboard_owner.h"
#include "win32/input.h"
#include "win32/keyboard.h"
#include "win32/keyboard_layout.h"
#include "win32/window_list.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace testeditor {

class SimulatedEditor {
public:
  explicit SimulatedEditor(std::uintptr_t handle = 0x7E00, DWORD processId = 4242)
      : window(reinterpret_cast<HWND>(handle)) {
    win32sim::addTopLevelWindow(window, {.title = "Editor", .className = "Edit", .processId = processId});
    win32sim::setWindowProcess(window, processId);
    win32sim::setKeyReaction(window, [this](const win32sim::KeyArrival &key) { take(key); });
  }
  SimulatedEditor(const SimulatedEditor &) = delete;
  SimulatedEditor &operator=(const SimulatedEditor &) = delete;

  void bringToFront() const { win32sim::setForegroundWindow(window); }
  // The window manager's id of the window.
  QString id() const { return QString::number(reinterpret_cast<std::uintptr_t>(window)); }

  // Types a key as the user does: its press and its release.
  static void type(DWORD virtualKey) {
    win32sim::typeKey(virtualKey, true);
    win32sim::typeKey(virtualKey, false);
  }
  static void typeText(const std::string &letters) {
    for (char letter : letters)
      type(letter == ' ' ? DWORD(VK_SPACE) : letter == '.' ? DWORD(VK_OEM_PERIOD) : DWORD(std::toupper(letter)));
  }

  const HWND window;
  QString text;
  int caret = 0;
  // The clipboard's text at each Control+V.
  std::vector<QString> pastes;

private:
  void insert(const QString &part) {
    text.insert(caret, part);
    caret += int(part.size());
  }

  void take(const win32sim::KeyArrival &key) {
    if (!key.down)
      return;
    const bool control = GetAsyncKeyState(VK_CONTROL) < 0;
    if (key.unicode) {
      insert(QString(QChar(char16_t(key.scanCode))));
    } else if (key.virtualKey == DWORD(VK_BACK)) {
      if (caret > 0)
        text.remove(--caret, 1);
    } else if (key.virtualKey == DWORD(VK_LEFT)) {
      caret = std::max(0, caret - 1);
    } else if (key.virtualKey == DWORD(VK_RETURN)) {
      insert(QStringLiteral("\n"));
    } else if (control && key.virtualKey == DWORD('V')) {
      pastes.push_back(QGuiApplication::clipboard()->text());
      insert(pastes.back());
    } else if (!control) {
      std::array<BYTE, 256> state{};
      if (GetAsyncKeyState(VK_SHIFT) < 0)
        state[VK_SHIFT] = 0x80;
      std::array<WCHAR, 4> buffer{};
      if (ToUnicodeEx(key.virtualKey, key.scanCode, state.data(), buffer.data(), int(buffer.size()), 0,
                      GetKeyboardLayout(0)) == 1 &&
          buffer[0] >= 32)
        insert(QString(QChar(char16_t(buffer[0]))));
    }
  }
};

} // namespace testeditor
