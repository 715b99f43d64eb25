// The owners of windows that the stand-in itself makes (clipboard_owner.cpp).
#pragma once

#ifndef _WIN32

#include "win32/win32.h"

namespace win32sim {

// A window CreateWindowExW made on `threadId` of `processId`.
void setWindowOwner(HWND window, DWORD threadId, DWORD processId);
// A destroyed window: it owns nothing, is in front of nothing and belongs to nobody.
void forgetWindowOwner(HWND window);
// Whether SetForegroundWindow is refused now (window_list.cpp).
bool foregroundRefused();

} // namespace win32sim

#endif
