// The thread's last error code inside the stand-in: the calls of win32.h set it when they fail,
// GetLastError reads it.
#pragma once

#ifndef _WIN32

#include "win32/win32.h"

namespace win32sim {

void setLastError(DWORD code);

} // namespace win32sim

#endif
