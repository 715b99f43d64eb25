// A message box: what a program without a window or a console shows a person when something
// they asked for did not happen.
//
// On Windows this is the system's own. Elsewhere there is no desktop to show it on: the box is
// written to standard error as "<caption>: <text>", where a person who started the program from
// a terminal reads it, and it is recorded in this process for tests (win32sim::shownMessageBoxes).
// It returns IDOK at once, as a person would have answered.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/win32.h"

#include <string>
#include <vector>

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr int IDOK = 1;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

namespace win32sim {

struct ShownMessageBox {
  std::u16string caption;
  std::u16string text;
  UINT type = 0;
};

// Every message box shown in this process, oldest first.
std::vector<ShownMessageBox> shownMessageBoxes();

} // namespace win32sim

#endif
