// The simulated notification area of notify_icon.h.
#include "win32/notify_icon.h"

#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"

#include "platform/win32/src/last_error.h"

#ifndef _WIN32

#include <algorithm>
#include <cstring>

namespace {

// Answers Shell_NotifyIconW from an in-memory list of icons. A call with a well-formed record goes
// through apply, which finds the icon and changes the list, and is then logged with its outcome.
// The win32sim functions read the list and the log, force failures and act out a shell restart.
// All of them reach the shared state through area(), which starts afresh once the desktop's
// generation has changed.
constexpr DWORD ERROR_TIMEOUT = 1460;

// The record as the 64-bit system lays it out.
static_assert(sizeof(void *) != 8 || sizeof(NOTIFYICONDATAW) == 976);

struct NotificationArea {
  unsigned generation = 0;
  std::vector<NOTIFYICONDATAW> icons;
  std::vector<win32sim::NotifyIconCall> calls;
  bool fails = false;
};

NotificationArea &area() {
  static NotificationArea instance;
  const unsigned generation = win32sim::SimulatedDesktop::instance().generation();
  // A new desktop generation drops the icons, the log and the forced failure together.
  if (instance.generation != generation) {
    instance = NotificationArea();
    instance.generation = generation;
  }
  return instance;
}

bool sameIcon(const NOTIFYICONDATAW &a, const NOTIFYICONDATAW &b) {
  // A GUID on either side decides the match alone, so a GUID on just one side is no match even
  // when window and id agree.
  if ((a.uFlags & NIF_GUID) || (b.uFlags & NIF_GUID))
    return (a.uFlags & NIF_GUID) && (b.uFlags & NIF_GUID) && a.guidItem == b.guidItem;
  return a.hWnd == b.hWnd && a.uID == b.uID;
}

// Changes what the flags name, as NIM_MODIFY does.
void update(NOTIFYICONDATAW &icon, const NOTIFYICONDATAW &change) {
  if (change.uFlags & NIF_MESSAGE)
    icon.uCallbackMessage = change.uCallbackMessage;
  if (change.uFlags & NIF_ICON)
    icon.hIcon = change.hIcon;
  if (change.uFlags & NIF_TIP)
    std::memcpy(icon.szTip, change.szTip, sizeof icon.szTip);
  // Flags add up: a record with message and icon set that is given a tip ends with all three.
  icon.uFlags |= change.uFlags;
}

BOOL apply(NotificationArea &state, DWORD message, const NOTIFYICONDATAW &data) {
  if (state.fails)
    return win32sim::fail(ERROR_TIMEOUT);
  const auto found =
      std::ranges::find_if(state.icons, [&](const NOTIFYICONDATAW &icon) { return sameIcon(icon, data); });
  const bool present = found != state.icons.end();
  switch (message) {
  case NIM_ADD:
    if (present)
      return win32sim::fail(ERROR_GEN_FAILURE);
    state.icons.push_back(data);
    return TRUE;
  case NIM_MODIFY:
    if (!present)
      return win32sim::fail(ERROR_GEN_FAILURE);
    update(*found, data);
    return TRUE;
  case NIM_DELETE:
    if (!present)
      return win32sim::fail(ERROR_GEN_FAILURE);
    state.icons.erase(found);
    return TRUE;
  case NIM_SETVERSION:
    if (!present)
      return win32sim::fail(ERROR_GEN_FAILURE);
    found->uVersion = data.uVersion;
    return TRUE;
  default:
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  }
}

} // namespace

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW *data) {
  if (!data || data->cbSize != sizeof(NOTIFYICONDATAW))
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  NotificationArea &state = area();
  const BOOL result = apply(state, message, *data);
  // Refused changes are logged too, with false; a null or wrongly sized record returned earlier
  // and leaves no entry.
  state.calls.push_back({message, *data, result == TRUE});
  return result;
}

namespace win32sim {

std::vector<NotifyIconCall> notifyIconCalls() { return area().calls; }

std::vector<NOTIFYICONDATAW> notifyIcons() { return area().icons; }

void setNotifyIconFails(bool fails) { area().fails = fails; }

void restartExplorer() {
  // Cleared before the broadcast, so a window that adds its icon again in reply is not refused as
  // a duplicate.
  area().icons.clear();
  SimulatedWindows::instance().broadcast(RegisterWindowMessageW(u"TaskbarCreated"), 0, 0);
}

} // namespace win32sim

#endif
