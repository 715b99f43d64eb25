// The popup menus of window_class.h, as TrackPopupMenu (window_frame.cpp) shows them.
#pragma once

#ifndef _WIN32

#include "win32/window_class.h"

#include <optional>

namespace win32sim {

// For a menu of CreatePopupMenu: records it as shown and answers the chosen command (with
// TPM_RETURNCMD, else TRUE). None for another menu.
std::optional<BOOL> trackPopupMenu(HMENU menu, UINT flags, POINT position, HWND owner);

} // namespace win32sim

#endif
