// The frame calls of window_frame.h on the windows of SimulatedWindows.
#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"
#include "win32/window_class.h"
#include "win32/window_frame.h"
#include "win32/window_list.h"
#include "win32/message_window.h"

#include "platform/win32/src/popup_menus.h"

#ifndef _WIN32

#include <algorithm>
#include <cstring>
#include <utility>

namespace win32sim {

// Holds the state of simulated windows and runs the frame, subclass, message and DWM calls against
// it. The Win32 functions reach a window through simulated(), while message-only windows are told
// apart first where that matters. A message enters at send(), runs through the subclasses from
// newest to oldest by way of DefSubclassProc, and ends at the window procedure or DefWindowProcW.
// The accessors call followReset() first, so a desktop reset takes effect at the next use.
SimulatedWindows &SimulatedWindows::instance() {
  static SimulatedWindows windows;
  return windows;
}

void SimulatedWindows::followReset() {
  // A reset of the desktop is a fresh log-on: no window survives it.
  const unsigned generation = SimulatedDesktop::instance().generation();
  if (generation != m_generation) {
    m_windows.clear();
    m_made.clear();
    m_topLevel.clear();
    // m_madeCount is left alone, so a handle from before the reset is not given out again.
    m_generation = generation;
  }
}

std::vector<HWND> &SimulatedWindows::topLevel() {
  followReset();
  return m_topLevel;
}

// Looking up an unknown handle creates a default entry, so this does not fail and cannot tell
// whether a window exists; madeWindows() lists the created ones.
SimulatedWindow &SimulatedWindows::window(HWND handle) {
  followReset();
  return m_windows[handle];
}

HWND SimulatedWindows::makeWindow() {
  followReset();
  // Far from the small values tests pick for windows of their own.
  const HWND handle = reinterpret_cast<HWND>(std::uintptr_t(0x7E000000) + 16 * ++m_madeCount);
  m_made.push_back(handle);
  return handle;
}

void SimulatedWindows::forget(HWND handle) {
  followReset();
  m_windows.erase(handle);
  std::erase(m_made, handle);
}

std::vector<HWND> SimulatedWindows::madeWindows() {
  followReset();
  return m_made;
}

void SimulatedWindows::broadcast(UINT message, WPARAM wParam, LPARAM lParam) {
  // A window may go while it handles the message; the others still get it.
  for (const HWND handle : madeWindows()) {
    // The loop runs over a copy, so handlers may create or destroy windows. Windows made meanwhile
    // are not in that copy and miss this message.
    if (std::ranges::find(m_made, handle) != m_made.end())
      send(handle, message, wParam, lParam);
  }
}

LRESULT SimulatedWindows::send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  return callChain(handle, window(handle).subclasses.size(), message, wParam, lParam);
}

// below is the number of subclasses still to be asked. With two of them, send() starts at 2 and
// runs chain[1]; its DefSubclassProc comes back with 1 and runs chain[0]; the next comes back with
// 0 and reaches the window procedure.
LRESULT SimulatedWindows::callChain(HWND handle, std::size_t below, UINT message, WPARAM wParam, LPARAM lParam) {
  const SimulatedWindow &state = window(handle);
  const std::vector<SimulatedSubclass> &chain = state.subclasses;
  if (below == 0 || below > chain.size())
    return state.procedure ? state.procedure(handle, message, wParam, lParam)
                           : DefWindowProcW(handle, message, wParam, lParam);
  // Copied because the procedure may add or remove subclasses, which would invalidate a reference
  // into the vector.
  const SimulatedSubclass subclass = chain[below - 1];
  // Remembers which subclass is running, so passOn() knows where to go on. As a stack it also
  // serves messages sent from inside a handler: the inner call pops its entry and the outer
  // position is on top again.
  m_running.push_back(below - 1);
  const LRESULT result = subclass.procedure(handle, message, wParam, lParam, subclass.id, subclass.refData);
  m_running.pop_back();
  return result;
}

// The running subclass's index equals the number of subclasses below it, so it can be passed on
// unchanged.
LRESULT SimulatedWindows::passOn(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  return callChain(handle, m_running.empty() ? 0 : m_running.back(), message, wParam, lParam);
}

} // namespace win32sim

using win32sim::SimulatedWindows;

namespace {

win32sim::SimulatedWindow &simulated(HWND window) { return SimulatedWindows::instance().window(window); }

} // namespace

// For message-only windows just the user data is kept, and other indexes read as 0.
LONG_PTR GetWindowLongPtrW(HWND window, int index) {
  if (win32sim::isMessageWindow(window))
    return index == GWLP_USERDATA ? win32sim::messageWindowUserData(window) : 0;
  if (index == GWL_STYLE)
    return simulated(window).style;
  if (index == GWL_EXSTYLE)
    return simulated(window).exStyle;
  if (index == GWLP_USERDATA)
    return simulated(window).userData;
  return 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  if (win32sim::isMessageWindow(window))
    return index == GWLP_USERDATA ? win32sim::setMessageWindowUserData(window, value) : 0;
  win32sim::SimulatedWindow &state = simulated(window);
  if (index == GWL_STYLE) {
    STYLESTRUCT change{DWORD(state.style), DWORD(value)};
    // Sent before the style is stored, so a subclass can change styleNew and have its version
    // kept. WM_STYLECHANGING is sent for GWL_STYLE only; the extended style is replaced directly.
    SimulatedWindows::instance().send(window, WM_STYLECHANGING, WPARAM(GWL_STYLE), LPARAM(&change));
    const LONG_PTR previous = state.style;
    state.style = LONG_PTR(change.styleNew);
    return previous;
  }
  if (index == GWL_EXSTYLE)
    return std::exchange(state.exStyle, value);
  if (index == GWLP_USERDATA)
    return std::exchange(state.userData, value);
  return 0;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  win32sim::SimulatedWindow &state = simulated(window);
  if (flags & SWP_FRAMECHANGED)
    ++state.frameRefreshes;
  // The frame bounds keep their insets from the window rectangle.
  const RECT before = state.rect;
  if (!(flags & SWP_NOMOVE))
    state.rect = RECT{x, y, x + (before.right - before.left), y + (before.bottom - before.top)};
  // Runs after the move so that the new size is measured from the new corner.
  if (!(flags & SWP_NOSIZE))
    state.rect = RECT{state.rect.left, state.rect.top, state.rect.left + cx, state.rect.top + cy};
  if (state.frameBounds) {
    RECT &frame = *state.frameBounds;
    // With the window at 0,0,800,600 and the frame at 7,0,793,593, a move to 100,50 puts the
    // window at 100,50,900,650 and the frame at 107,50,893,643.
    frame = RECT{state.rect.left + (frame.left - before.left), state.rect.top + (frame.top - before.top),
                 state.rect.right - (before.right - frame.right), state.rect.bottom - (before.bottom - frame.bottom)};
  }
  return TRUE;
}

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR refData) {
  std::vector<win32sim::SimulatedSubclass> &chain = simulated(window).subclasses;
  for (win32sim::SimulatedSubclass &subclass : chain) {
    // Procedure and id together identify a subclass. Setting the same pair again only updates
    // refData and keeps its place in the chain; a new pair goes on the end and is asked first.
    if (subclass.procedure == procedure && subclass.id == id) {
      subclass.refData = refData;
      return TRUE;
    }
  }
  chain.push_back({procedure, id, refData});
  return TRUE;
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
  std::vector<win32sim::SimulatedSubclass> &chain = simulated(window).subclasses;
  const auto found = std::find_if(chain.begin(), chain.end(), [&](const win32sim::SimulatedSubclass &subclass) {
    return subclass.procedure == procedure && subclass.id == id;
  });
  if (found == chain.end())
    return FALSE;
  chain.erase(found);
  return TRUE;
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SimulatedWindows::instance().passOn(window, message, wParam, lParam);
}

// Records each message that reaches the default handling of an ordinary window, which shows what
// its procedure and subclasses let through. WM_NCCREATE must give TRUE, or CreateWindowExW would
// take it as a refusal.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (win32sim::isMessageWindow(window))
    return message == WM_NCCREATE ? TRUE : 0;
  win32sim::SimulatedWindow &state = simulated(window);
  state.defaultCalls.push_back({message, wParam, lParam});
  if (message == WM_NCHITTEST)
    return state.defaultHitTest;
  // The creation of a window goes on.
  return message == WM_NCCREATE ? TRUE : 0;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Posted messages are only recorded here; no procedure is called.
  simulated(window).posted.push_back({message, wParam, lParam});
  return TRUE;
}

UINT GetDpiForWindow(HWND window) { return simulated(window).dpi; }

int GetSystemMetrics(int index) { return index == SM_CXSMICON || index == SM_CYSMICON ? 16 : 0; }

int GetSystemMetricsForDpi(int index, UINT dpi) {
  // Scales from 4 pixels at 96 dpi: 120 gives 5 and 144 gives 6.
  if (index == SM_CXSIZEFRAME || index == SM_CXPADDEDBORDER)
    return int(4 * dpi / 96);
  return 0;
}

BOOL GetWindowRect(HWND window, RECT *rect) {
  *rect = simulated(window).rect;
  return TRUE;
}

// The client area is as large as the whole window, with no room taken for borders. ScreenToClient
// matches this by subtracting just the window's top left corner.
BOOL GetClientRect(HWND window, RECT *rect) {
  const RECT &outer = simulated(window).rect;
  *rect = RECT{0, 0, outer.right - outer.left, outer.bottom - outer.top};
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT *point) {
  const RECT &outer = simulated(window).rect;
  point->x -= outer.left;
  point->y -= outer.top;
  return TRUE;
}

BOOL IsZoomed(HWND window) { return simulated(window).maximized ? TRUE : FALSE; }

// The window handle itself stands for its system menu. It is not among the menus of
// CreatePopupMenu, so TrackPopupMenu takes its second path for it.
HMENU GetSystemMenu(HWND window, BOOL) { return reinterpret_cast<HMENU>(window); }

// Popup menus made by CreatePopupMenu are answered first. Otherwise the position is noted and the
// window's preset command is returned if TPM_RETURNCMD asks for it.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND window, const RECT *) {
  if (const std::optional<BOOL> picked = win32sim::trackPopupMenu(menu, flags, POINT{x, y}, window))
    return *picked;
  win32sim::SimulatedWindow &state = simulated(window);
  state.systemMenuPosition = POINT{x, y};
  return (flags & TPM_RETURNCMD) ? state.systemMenuCommand : TRUE;
}

// Accepts any attribute number as long as the value is DWORD-sized, and keeps it under that
// number.
HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, const void *value, DWORD size) {
  if (size != sizeof(DWORD) || !value)
    return E_INVALIDARG;
  DWORD stored = 0;
  std::memcpy(&stored, value, sizeof stored);
  simulated(window).attributes[attribute] = stored;
  return S_OK;
}

HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, void *value, DWORD size) {
  const win32sim::SimulatedWindow &state = simulated(window);
  if (!value)
    return E_INVALIDARG;
  if (attribute == DWMWA_CLOAKED) {
    if (size != sizeof(DWORD))
      return E_INVALIDARG;
    std::memcpy(value, &state.cloaked, sizeof(DWORD));
    return S_OK;
  }
  // Only the two bounds attributes are answered from here on. A wrong size or another attribute is
  // E_INVALIDARG, while bounds that were not set give E_FAIL.
  const std::optional<RECT> &rect = attribute == DWMWA_EXTENDED_FRAME_BOUNDS ? state.frameBounds
                                    : attribute == DWMWA_CAPTION_BUTTON_BOUNDS ? state.captionButtonBounds
                                                                                : std::optional<RECT>();
  if ((attribute != DWMWA_EXTENDED_FRAME_BOUNDS && attribute != DWMWA_CAPTION_BUTTON_BOUNDS) || size != sizeof(RECT))
    return E_INVALIDARG;
  if (!rect)
    return E_FAIL;
  std::memcpy(value, &*rect, sizeof(RECT));
  return S_OK;
}

HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS *margins) {
  if (!margins)
    return E_INVALIDARG;
  simulated(window).frameMargins = *margins;
  return S_OK;
}

// FALSE says the message was not handled and the result is left unwritten, so callers go on with
// their own handling.
BOOL DwmDefWindowProc(HWND, UINT, WPARAM, LPARAM, LRESULT *) { return FALSE; }

#endif
