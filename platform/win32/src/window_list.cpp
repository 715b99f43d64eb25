// The simulated answers of window_list.h over SimulatedWindows.
#include "win32/window_list.h"

#ifndef _WIN32

#include "win32/clipboard_owner.h"
#include "win32/registry.h"
#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"
#include "platform/win32/src/shell_objects.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

const CLSID CLSID_VirtualDesktopManager = {0xaa509086, 0x5ca9, 0x4c25, {0x8f, 0x95, 0x58, 0x9d, 0x3c, 0x07, 0xb4, 0x8a}};
const IID IID_IVirtualDesktopManager = {0xa5cd92ff, 0x29be, 0x454c, {0x8d, 0x04, 0xd8, 0x28, 0x79, 0xfb, 0x3f, 0x1b}};
const CLSID CLSID_Shell = {0x13709620, 0xc279, 0x11ce, {0xa4, 0x9e, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IShellDispatch5 = {0x866738b9, 0x6cf2, 0x4de8, {0x87, 0x67, 0xf7, 0x94, 0xeb, 0xe7, 0x4f, 0x4e}};

namespace {

using win32sim::SimulatedWindow;
using win32sim::SimulatedWindows;

// What the desktop holds besides the windows; it starts over with the windows' generation.
struct ListState {
  // Starts at the largest value, so the first call of state() finds a mismatch with any smaller
  // generation and takes over the desktop's number.
  unsigned generation = ~0u;
  // A registration with its event range; raiseWinEvent counts both ends of the range as inside.
  struct Hook {
    DWORD eventMin = 0;
    DWORD eventMax = 0;
    WINEVENTPROC callback = nullptr;
  };
  std::map<HWINEVENTHOOK, Hook> hooks;
  // Counts the hooks made in this generation, not the live ones. UnhookWinEvent leaves it alone,
  // so a removed hook's handle is not given out again until the state starts over.
  std::uintptr_t hookCount = 0;
  bool managerAvailable = true;
  // Empty means that no current desktop is set, and then each window counts as being on it.
  std::optional<GUID> currentDesktop;
  // Holds the moves that succeeded; MoveWindowToDesktop returns before the recording when it
  // refuses.
  std::vector<win32sim::DesktopMove> moves;
  bool foregroundRefused = false;
  std::vector<win32sim::ShowWindowCall> shows;
  unsigned switcherCalls = 0;
  // Empty makes ProcessIdToSessionId fail.
  std::optional<DWORD> sessionId = 1;
};

// The reset is lazy: nothing is told when the desktop starts over, so each access compares
// generations and replaces a stale state first. Reach the state through this function, not through
// a kept reference, or the check is skipped.
ListState &state() {
  static ListState instance;
  const unsigned generation = win32sim::SimulatedDesktop::instance().generation();
  if (instance.generation != generation) {
    instance = ListState();
    instance.generation = generation;
  }
  return instance;
}

SimulatedWindow &windowOf(HWND handle) { return SimulatedWindows::instance().window(handle); }

// Cuts the text to maxCount - 1 units, adds the terminating zero and returns the length without
// it. "Editor" with a maxCount of 4 leaves "Edi" in the buffer and returns 3.
int copyText(const std::u16string &text, LPWSTR buffer, int maxCount) {
  // Must come before the subtraction below: a maxCount of 0 would turn into a huge unsigned count
  // there.
  if (!buffer || maxCount <= 0)
    return 0;
  const std::size_t count = std::min(text.size(), std::size_t(maxCount - 1));
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = 0;
  return int(count);
}

// Overwrites what the description covers and leaves parent and children as they are, so a window
// placed again keeps its links.
void place(HWND handle, const win32sim::TopLevelWindow &window) {
  SimulatedWindow &state = windowOf(handle);
  state.title = win32sim::utf16(window.title);
  state.className = win32sim::utf16(window.className);
  state.visible = window.visible;
  state.owner = window.owner;
  state.exStyle = window.exStyle;
  state.cloaked = window.cloaked;
  state.minimized = window.minimized;
  state.maximized = window.maximized;
  state.rect = window.rect;
  state.frameBounds = window.frameBounds;
  state.desktop = window.desktop;
  // Cleared first, so that a handle placed again without an id does not keep its earlier one.
  state.appUserModelId.reset();
  if (window.appUserModelId)
    state.appUserModelId = win32sim::utf16(*window.appUserModelId);
  // A process id of 0 in the description means that the window has no process.
  win32sim::setWindowProcess(handle, window.processId ? std::optional<DWORD>(window.processId) : std::nullopt);
}

// The desktops MoveWindowToDesktop accepts: those the registry lists.
bool isListedDesktop(const GUID &desktop) {
  const auto value = win32sim::SimulatedDesktop::instance().registryValue(
      win32sim::RegistryView::CurrentUser, R"(Software\Microsoft\Windows\CurrentVersion\Explorer\VirtualDesktops)",
      "VirtualDesktopIDs");
  // A missing value, or one that is no whole number of 16-byte GUIDs, lists no desktop at all: 48
  // bytes are three desktops, 40 bytes are none.
  if (!value || value->data.size() % sizeof(GUID) != 0)
    return false;
  for (std::size_t at = 0; at < value->data.size(); at += sizeof(GUID)) {
    GUID listed{};
    // Copied instead of cast, because the bytes of a registry value need not be aligned for a
    // GUID.
    std::memcpy(&listed, value->data.data() + at, sizeof(GUID));
    if (listed == desktop)
      return true;
  }
  return false;
}

// Keeps no data of its own. Each call reads state() and the window afresh, so an object made
// earlier also sees later changes.
class VirtualDesktopManager final : public win32sim::Counted<IVirtualDesktopManager> {
public:
  VirtualDesktopManager() : Counted(IID_IVirtualDesktopManager) {}
  HRESULT IsWindowOnCurrentVirtualDesktop(HWND window, BOOL *onCurrent) override {
    if (!window || !onCurrent)
      return E_INVALIDARG;
    const SimulatedWindow &found = windowOf(window);
    // The answer is no just when both the current desktop and the window's desktop are known and
    // differ; if either is missing, the window counts as present.
    const std::optional<GUID> &current = state().currentDesktop;
    *onCurrent = !current || !found.desktop || *found.desktop == *current;
    return S_OK;
  }
  HRESULT GetWindowDesktopId(HWND window, GUID *desktopId) override {
    if (!window || !desktopId)
      return E_INVALIDARG;
    const SimulatedWindow &found = windowOf(window);
    // A window without a desktop fails here, and the caller's GUID stays untouched.
    if (!found.desktop)
      return E_FAIL;
    *desktopId = *found.desktop;
    return S_OK;
  }
  HRESULT MoveWindowToDesktop(HWND window, REFGUID desktopId) override {
    // Checked before anything changes, so a refused move neither alters the window nor appears in
    // desktopMoves().
    if (!window || !isListedDesktop(desktopId))
      return E_INVALIDARG;
    windowOf(window).desktop = desktopId;
    state().moves.push_back({window, desktopId});
    return S_OK;
  }
};

// Shows nothing; it counts the calls for windowSwitcherCalls().
class ShellDispatch final : public win32sim::Counted<IShellDispatch5> {
public:
  ShellDispatch() : Counted(IID_IShellDispatch5) {}
  HRESULT WindowSwitcher() override {
    ++state().switcherCalls;
    return S_OK;
  }
};

// Holds the id as it was when the store was made, so changing the window afterwards does not
// change a store that is already open.
class WindowPropertyStore final : public win32sim::Counted<IPropertyStore> {
public:
  explicit WindowPropertyStore(std::optional<std::u16string> id) : Counted(IID_IPropertyStore), m_id(std::move(id)) {}
  HRESULT GetValue(REFPROPERTYKEY key, PROPVARIANT *value) override {
    if (!value)
      return E_POINTER;
    PropVariantInit(value);
    // A different key or a window without an id is no error: the value stays empty as
    // PropVariantInit left it, and the caller tells the cases apart by the variant type.
    if (!(key == PKEY_AppUserModel_ID) || !m_id)
      return S_OK;
    value->vt = VT_LPWSTR;
    // One unit more than the text for the terminating zero. The memory passes to the caller, who
    // frees it with PropVariantClear or CoTaskMemFree.
    value->pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc((m_id->size() + 1) * sizeof(WCHAR)));
    if (!value->pwszVal)
      return E_OUTOFMEMORY;
    win32sim::copyWide(*m_id, value->pwszVal, m_id->size() + 1);
    return S_OK;
  }

private:
  std::optional<std::u16string> m_id;
};

// Gives 0 to 15 for a hexadecimal digit of either case, so 'b' is 1 + 10 = 11, and -1 for anything
// else.
int hexValue(char16_t unit) {
  if (unit >= u'0' && unit <= u'9')
    return unit - u'0';
  if (unit >= u'a' && unit <= u'f')
    return unit - u'a' + 10;
  if (unit >= u'A' && unit <= u'F')
    return unit - u'A' + 10;
  return -1;
}

} // namespace

BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam) {
  if (!callback)
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  // A copy: a callback may change the list.
  const std::vector<HWND> windows = SimulatedWindows::instance().topLevel();
  for (HWND window : windows)
    if (!callback(window, lParam))
      break;
  return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam) {
  if (!callback)
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  // A copy for the same reason as in EnumWindows: the callback may add children while the loop
  // runs.
  const std::vector<HWND> children = windowOf(parent).children;
  for (HWND child : children)
    if (!callback(child, lParam))
      break;
  return TRUE;
}

BOOL IsWindowVisible(HWND window) { return window && windowOf(window).visible ? TRUE : FALSE; }

// Answers the owner query alone. A null result has two meanings: with the last error set here the
// call was wrong, otherwise the window has no owner.
HWND GetWindow(HWND window, UINT command) {
  if (!window || command != GW_OWNER) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return windowOf(window).owner;
}

// Climbs the parent links that addChildWindow sets, and does not follow owners. For a button in a
// panel in a dialog it returns the dialog; a window without a parent is its own root.
HWND GetAncestor(HWND window, UINT flags) {
  if (!window || flags != GA_ROOT)
    return nullptr;
  HWND root = window;
  while (HWND parent = windowOf(root).parent)
    root = parent;
  return root;
}

// Does not count the terminating zero, so a caller needs a buffer one unit larger to get the whole
// title from GetWindowTextW.
int GetWindowTextLengthW(HWND window) { return window ? int(windowOf(window).title.size()) : 0; }

int GetWindowTextW(HWND window, LPWSTR text, int maxCount) {
  return window ? copyText(windowOf(window).title, text, maxCount) : 0;
}

int GetClassNameW(HWND window, LPWSTR className, int maxCount) {
  return window ? copyText(windowOf(window).className, className, maxCount) : 0;
}

BOOL IsIconic(HWND window) { return window && windowOf(window).minimized ? TRUE : FALSE; }

BOOL ShowWindow(HWND window, int command) {
  if (!window)
    return FALSE;
  // Recorded before the command is looked at, so showWindowCalls() also lists commands that change
  // nothing below.
  state().shows.push_back({window, command});
  SimulatedWindow &found = windowOf(window);
  // Read before the command takes effect, because the result tells the earlier visibility and not
  // the new one.
  const BOOL wasVisible = found.visible ? TRUE : FALSE;
  if (command == SW_RESTORE) {
    found.minimized = false;
    found.maximized = false;
    found.visible = true;
  } else if (command == SW_HIDE) {
    found.visible = false;
  } else if (command == SW_SHOWNOACTIVATE) {
    found.visible = true;
  }
  return wasVisible;
}

HRESULT SHGetPropertyStoreForWindow(HWND window, REFIID iid, void **store) {
  if (!store)
    return E_POINTER;
  *store = nullptr;
  if (!window)
    return E_INVALIDARG;
  // The new object holds one reference for this function. QueryInterface adds the caller's, and
  // Release then gives up the first; if the interface is refused, that Release is the last one and
  // frees the object.
  auto *made = new WindowPropertyStore(windowOf(window).appUserModelId);
  const HRESULT result = made->QueryInterface(iid, store);
  made->Release();
  return result;
}

HWINEVENTHOOK SetWinEventHook(DWORD eventMin, DWORD eventMax, HMODULE module, WINEVENTPROC callback,
                              DWORD processId, DWORD threadId, DWORD) {
  // Accepts just hooks without a module that watch all processes and threads. An empty range,
  // where the minimum is above the maximum, is refused as well.
  if (module || !callback || processId || threadId || eventMin > eventMax)
    return nullptr;
  ListState &list = state();
  // The count is raised before it is added, so the first hook of a generation is 0x4E000001 and no
  // handle is null.
  const auto hook = reinterpret_cast<HWINEVENTHOOK>(std::uintptr_t(0x4E000000) + ++list.hookCount);
  list.hooks[hook] = {eventMin, eventMax, callback};
  return hook;
}

// Erasing a handle that is unknown or already removed finds nothing, so a second call returns
// FALSE.
BOOL UnhookWinEvent(HWINEVENTHOOK hook) { return state().hooks.erase(hook) ? TRUE : FALSE; }

int StringFromGUID2(REFGUID guid, LPWSTR text, int size) {
  // The text takes 32 digits, 4 hyphens and 2 braces, which is 38 units, and the terminating zero
  // makes 39. A smaller buffer gets nothing rather than a part.
  if (!text || size < 39)
    return 0;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1),
                unsigned(guid.Data2), unsigned(guid.Data3), unsigned(guid.Data4[0]), unsigned(guid.Data4[1]),
                unsigned(guid.Data4[2]), unsigned(guid.Data4[3]), unsigned(guid.Data4[4]), unsigned(guid.Data4[5]),
                unsigned(guid.Data4[6]), unsigned(guid.Data4[7]));
  // Runs over the terminating zero too, and the returned 39 includes it.
  for (int i = 0; i < 39; ++i)
    text[i] = WCHAR(buffer[i]);
  return 39;
}

// The reverse of StringFromGUID2, taking digits of either case. The result is built aside and
// stored at the end, so a malformed text leaves the caller's value unchanged.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID *classId) {
  if (!classId)
    return E_INVALIDARG;
  const std::u16string value = win32sim::wideText(text);
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (value.size() != 38 || value.front() != u'{' || value.back() != u'}')
    return CO_E_CLASSSTRING;
  std::vector<int> nibbles;
  for (std::size_t i = 1; i < 37; ++i) {
    // The hyphens follow groups of 8, 4, 4 and 4 digits that begin at index 1 behind the brace: 1
    // + 8 = 9, then 14, 19 and 24.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (value[i] != u'-')
        return CO_E_CLASSSTRING;
      continue;
    }
    const int nibble = hexValue(value[i]);
    if (nibble < 0)
      return CO_E_CLASSSTRING;
    // The 36 places between the braces less 4 hyphens leave exactly 32 digits, which the fixed
    // offsets below rely on.
    nibbles.push_back(nibble);
  }
  // Joins digits with the highest first: 5 and 12 become 5 * 16 + 12 = 0x5C. Eight digits fill the
  // 32 bits, so no caller may ask for more.
  const auto number = [&](std::size_t from, std::size_t count) {
    std::uint32_t result = 0;
    for (std::size_t i = from; i < from + count; ++i)
      result = (result << 4) | std::uint32_t(nibbles[i]);
    return result;
  };
  GUID parsed{};
  parsed.Data1 = number(0, 8);
  parsed.Data2 = std::uint16_t(number(8, 4));
  parsed.Data3 = std::uint16_t(number(12, 4));
  // The last eight bytes take two digits each from digit 16 on; byte 7 uses digits 30 and 31.
  for (std::size_t i = 0; i < 8; ++i)
    parsed.Data4[i] = std::uint8_t(number(16 + 2 * i, 2));
  *classId = parsed;
  return S_OK;
}

// The process id is ignored: one session answers for all processes.
BOOL ProcessIdToSessionId(DWORD, DWORD *sessionId) {
  const std::optional<DWORD> session = state().sessionId;
  if (!sessionId || !session)
    return win32sim::fail(ERROR_ACCESS_DENIED);
  *sessionId = *session;
  return TRUE;
}

namespace win32sim {

HRESULT createVirtualDesktopManager(REFIID iid, void **object) {
  // Stands for a system on which the class is not registered, so callers can be run without a
  // manager.
  if (!state().managerAvailable)
    return REGDB_E_CLASSNOTREG;
  auto *made = new VirtualDesktopManager();
  const HRESULT result = made->QueryInterface(iid, object);
  made->Release();
  return result;
}

HRESULT createShellDispatch(REFIID iid, void **object) {
  auto *made = new ShellDispatch();
  const HRESULT result = made->QueryInterface(iid, object);
  made->Release();
  return result;
}

bool foregroundRefused() { return state().foregroundRefused; }

void addTopLevelWindow(HWND handle, const TopLevelWindow &window) {
  place(handle, window);
  std::vector<HWND> &list = SimulatedWindows::instance().topLevel();
  // A handle that is already listed keeps its position, so adding it again just updates its
  // description.
  if (std::ranges::find(list, handle) == list.end())
    list.push_back(handle);
}

// Links both ways: GetAncestor climbs the parent, while EnumChildWindows and IsWindow go down the
// children. The child does not enter the top-level list.
void addChildWindow(HWND parent, HWND child, const TopLevelWindow &window) {
  place(child, window);
  windowOf(child).parent = parent;
  windowOf(parent).children.push_back(child);
}

// Takes the handle out of the list that EnumWindows walks; the window's own data stays.
void removeTopLevelWindow(HWND handle) { std::erase(SimulatedWindows::instance().topLevel(), handle); }

void setWindowTitle(HWND handle, const std::string &title) { windowOf(handle).title = utf16(title); }

void setWindowMinimized(HWND handle, bool minimized) { windowOf(handle).minimized = minimized; }

void setWindowDesktop(HWND handle, std::optional<GUID> desktop) { windowOf(handle).desktop = desktop; }

// Runs the callbacks on the calling thread before it returns, in the order of the handles, which
// is the order of registration. They receive 0 for the thread and the time.
void raiseWinEvent(DWORD event, HWND window, LONG objectId, LONG childId) {
  // Gathered before the first call, because a callback may hook or unhook and so change the map. A
  // hook removed by an earlier callback still gets this event.
  std::vector<std::pair<HWINEVENTHOOK, WINEVENTPROC>> targets;
  for (const auto &[hook, entry] : state().hooks)
    if (event >= entry.eventMin && event <= entry.eventMax)
      targets.emplace_back(hook, entry.callback);
  for (const auto &[hook, callback] : targets)
    callback(hook, event, window, objectId, childId, 0, 0);
}

std::size_t winEventHookCount() { return state().hooks.size(); }

// Like the other values in state(), this falls back to its default when the desktop starts a new
// generation, so set it after a reset.
void setVirtualDesktopManagerAvailable(bool available) { state().managerAvailable = available; }

void setCurrentVirtualDesktop(std::optional<GUID> desktop) { state().currentDesktop = desktop; }

std::vector<DesktopMove> desktopMoves() { return state().moves; }

void setForegroundRefused(bool refused) { state().foregroundRefused = refused; }

std::vector<ShowWindowCall> showWindowCalls() { return state().shows; }

unsigned windowSwitcherCalls() { return state().switcherCalls; }

void setSessionId(std::optional<DWORD> sessionId) { state().sessionId = sessionId; }

} // namespace win32sim

#endif
