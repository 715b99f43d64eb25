// The thread's last error code inside the stand-in: the calls of win32.h set it when they fail,
// GetLastError reads it.
#pragma once

#ifndef _WIN32

#include "win32/win32.h"

namespace win32sim {

void setLastError(DWORD code);

// What a failing call of the platform does: sets the last error and returns FALSE.
inline BOOL fail(DWORD code) {
  setLastError(code);
  return FALSE;
}

} // namespace win32sim

#endif
