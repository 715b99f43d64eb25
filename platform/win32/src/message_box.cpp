/*
 * Answers each message box at once with IDOK after printing its caption and text to stderr, and
 * keeps a record under a mutex that shownMessageBoxes copies out.
 */
#include "win32/message_box.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
std::vector<win32sim::ShownMessageBox> g_shown;

} // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  win32sim::ShownMessageBox box{win32sim::wideText(caption), win32sim::wideText(text), type};
  // Built while box still owns its strings, as the push_back below moves them away.
  const std::string line = win32sim::utf8(box.caption) + ": " + win32sim::utf8(box.text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::lock_guard lock(g_mutex);
  g_shown.push_back(std::move(box));
  return IDOK;
}

namespace win32sim {

std::vector<ShownMessageBox> shownMessageBoxes() {
  std::lock_guard lock(g_mutex);
  return g_shown;
}

} // namespace win32sim

#endif
