// The top-level windows of the simulated desktop, as the frame calls of window_frame.h see
// them: per window handle its styles, the DWM attributes and frame margins written, the subclass
// procedures installed, and what tests set for it (DPI, rectangle, maximised, caption-button
// bounds, the default hit-test code, the system-menu command). A handle becomes a window on
// first use; windows that CreateWindowExW makes (window_class.h) also have their class's
// procedure, at the end of the chain. Like the rest of the desktop it starts over on
// SimulatedDesktop::reset.
//
// GUI thread only, as the window procedures are.
#pragma once

#ifndef _WIN32

#include "win32/shell.h"
#include "win32/window_class.h"

#include <map>
#include <optional>
#include <vector>

namespace win32sim {

struct SimulatedSubclass {
  SUBCLASSPROC procedure = nullptr;
  UINT_PTR id = 0;
  DWORD_PTR refData = 0;
};

struct SimulatedMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct SimulatedWindow {
  LONG_PTR style = 0;
  LONG_PTR exStyle = 0;
  std::map<DWORD, DWORD> attributes;      // the DWM attributes written, by number
  std::optional<MARGINS> frameMargins;    // the last frame extension
  std::vector<SimulatedSubclass> subclasses; // the last one runs first
  unsigned frameRefreshes = 0;
  UINT dpi = 96;
  RECT rect{0, 0, 800, 600};
  bool maximized = false;
  std::optional<RECT> captionButtonBounds;
  LRESULT defaultHitTest = HTCLIENT;
  int systemMenuCommand = 0;
  std::optional<POINT> systemMenuPosition; // where the menu was last shown
  std::vector<SimulatedMessage> posted;
  std::vector<SimulatedMessage> defaultCalls; // what reached DefWindowProcW
  WNDPROC procedure = nullptr;                // a made window's class procedure
  LONG_PTR userData = 0;                      // GWLP_USERDATA
  // What a window manager reads of a window placed by a test (window_list.h).
  std::u16string title{};
  std::u16string className{};
  bool visible = false;
  bool minimized = false;
  HWND owner = nullptr;
  HWND parent = nullptr;
  std::vector<HWND> children{};
  DWORD cloaked = 0;
  std::optional<RECT> frameBounds{};
  std::optional<GUID> desktop{};
  std::optional<std::u16string> appUserModelId{};
};

class SimulatedWindows {
public:
  static SimulatedWindows &instance();

  // The window of a handle, made on first use.
  SimulatedWindow &window(HWND handle);
  // Sends a message through the window's procedures, as its message loop would.
  LRESULT send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

  // A new handle for CreateWindowExW, listed among the made windows until forgotten.
  HWND makeWindow();
  // The window is gone: its state and its handle.
  void forget(HWND handle);
  // The windows CreateWindowExW made that still exist, oldest first.
  std::vector<HWND> madeWindows();
  // Sends the message to every made window, as a broadcast to the top-level windows does.
  void broadcast(UINT message, WPARAM wParam, LPARAM lParam);

  // The listed top-level windows, topmost first (EnumWindows).
  std::vector<HWND> &topLevel();

  // The chain's walk, for DefSubclassProc.
  LRESULT callChain(HWND handle, std::size_t below, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT passOn(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

private:
  SimulatedWindows() = default;

  // Drops every window of an earlier desktop.
  void followReset();

  std::map<HWND, SimulatedWindow> m_windows;
  std::vector<HWND> m_made;
  std::vector<HWND> m_topLevel;
  std::uintptr_t m_madeCount = 0;
  unsigned m_generation = 0;
  // The positions of the procedures running now, innermost last.
  std::vector<std::size_t> m_running;
};

// A message's lParam holding a screen point, as the system packs it.
constexpr LPARAM pointParam(int x, int y) {
  return LPARAM(std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16));
}

} // namespace win32sim

#endif
