// Registry reads over the simulated desktop's registry. An opened key is a small object naming
// its view and path; every call looks the key up anew, so a key removed by a reset reads as gone.
#include "win32/registry.h"
#include "win32/simulated_desktop.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Gives non-Windows builds the Win32 registry and event calls, with the simulated desktop holding
// the keys and values. keyOf accepts predefined roots as well as opened keys and serves the calls
// that open or create; openKey accepts opened keys alone and serves those that enumerate, query,
// set, watch and close. RegGetValueW is composed of the open, query and close calls. Events wrap
// an eventfd, and RegNotifyChangeKeyValue joins the two halves by giving the desktop a duplicate
// of an event's descriptor. Both object types start with a tag that is checked before use, and a
// successful open or create must be paired with a close.
constexpr std::uint32_t kKeyKind = 0x6b657921; // "key!"

// The tag has to stay the first member, since a handle is recognised by reading it through a cast
// pointer. RegCloseKey frees the object.
struct OpenKey {
  std::uint32_t kind = kKeyKind;
  win32sim::RegistryView view;
  std::string path;
};

// The view and path of a predefined root or an opened key.
std::optional<std::pair<win32sim::RegistryView, std::string>> keyOf(HKEY key, REGSAM desired) {
  // The access mask matters for this root alone: KEY_WOW64_32KEY picks the 32-bit view. A key
  // opened below it keeps the view it was opened with, whatever mask a later call passes.
  if (key == HKEY_LOCAL_MACHINE)
    return std::pair{desired & KEY_WOW64_32KEY ? win32sim::RegistryView::LocalMachine32
                                                : win32sim::RegistryView::LocalMachine64,
                     std::string()};
  if (key == HKEY_CURRENT_USER)
    return std::pair{win32sim::RegistryView::CurrentUser, std::string()};
  if (key == HKEY_CLASSES_ROOT)
    return std::pair{win32sim::RegistryView::ClassesRoot, std::string()};
  auto *open = reinterpret_cast<OpenKey *>(key);
  if (!open || open->kind != kKeyKind)
    return std::nullopt;
  return std::pair{open->view, open->path};
}

// Narrower than keyOf: predefined roots give null, so callers answer ERROR_INVALID_HANDLE for
// them. The roots are not OpenKey objects and must be ruled out before the cast pointer is read.
OpenKey *openKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT || !key)
    return nullptr;
  auto *open = reinterpret_cast<OpenKey *>(key);
  return open->kind == kKeyKind ? open : nullptr;
}

} // namespace

// On success the caller owns a new OpenKey and must pass it to RegCloseKey. Once the arguments are
// accepted the result is cleared, so later failures leave null there.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
  if (!result || options != 0)
    return LSTATUS(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  const auto parent = keyOf(key, desired);
  if (!parent)
    return LSTATUS(ERROR_INVALID_HANDLE);
  const std::string sub = win32sim::registryPath(win32sim::utf8(win32sim::wideText(subKey)));
  std::string path = parent->second;
  // Joins without a stray separator: parent "Software" and sub "Demo" give "Software\Demo", a root
  // parent gives just "Demo", and an empty sub names the parent's own path again.
  if (!sub.empty())
    path = path.empty() ? sub : path + '\\' + sub;
  // A root with an empty subkey ends with an empty path and is reported as not found; an opened
  // key with an empty subkey yields a second, independent handle to the same key.
  if (path.empty() || !win32sim::SimulatedDesktop::instance().registryKeyExists(parent->first, path))
    return LSTATUS(ERROR_FILE_NOT_FOUND);
  *result = reinterpret_cast<HKEY>(new OpenKey{kKeyKind, parent->first, path});
  return LSTATUS(ERROR_SUCCESS);
}

// Enumerates by position in a list fetched again on each call, so adding or removing subkeys
// between calls can shift what an index means. Callers count up from 0 until ERROR_NO_MORE_ITEMS.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR className,
                      LPDWORD classLength, PFILETIME lastWriteTime) {
  OpenKey *open = openKey(key);
  if (!open)
    return LSTATUS(ERROR_INVALID_HANDLE);
  if (!name || !nameLength || className || classLength || lastWriteTime)
    return LSTATUS(ERROR_INVALID_PARAMETER);
  const auto names = win32sim::SimulatedDesktop::instance().registrySubkeys(open->view, open->path);
  if (index >= names.size())
    return LSTATUS(ERROR_NO_MORE_ITEMS);
  const std::u16string wide = win32sim::utf16(names[index]);
  // The length goes in as a capacity that includes the zero and comes out without it: "Run" needs
  // at least 4 and returns 3. When the buffer is too small, the length is left as it was.
  if (wide.size() + 1 > *nameLength)
    return LSTATUS(ERROR_MORE_DATA);
  win32sim::copyWide(wide, name, *nameLength);
  *nameLength = DWORD(wide.size());
  return LSTATUS(ERROR_SUCCESS);
}

// Serves three uses: type alone (no size pointer), size alone (no data pointer) and a full read.
// Sizes are in bytes, and the data comes back exactly as stored, with no terminator added;
// RegGetValueW does that.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  OpenKey *open = openKey(key);
  if (!open)
    return LSTATUS(ERROR_INVALID_HANDLE);
  if (data && !dataSize)
    return LSTATUS(ERROR_INVALID_PARAMETER);
  const auto value = win32sim::SimulatedDesktop::instance().registryValue(
      open->view, open->path, win32sim::utf8(win32sim::wideText(valueName)));
  if (!value)
    return LSTATUS(ERROR_FILE_NOT_FOUND);
  // Written before any size check, so the type is known even when the call ends in
  // ERROR_MORE_DATA.
  if (type)
    *type = value->type;
  if (!dataSize)
    return LSTATUS(ERROR_SUCCESS);
  const DWORD needed = DWORD(value->data.size());
  // Nothing is copied when the buffer is short; the size reports what is needed so that the caller
  // can retry.
  if (data && *dataSize < needed) {
    *dataSize = needed;
    return LSTATUS(ERROR_MORE_DATA);
  }
  if (data)
    std::memcpy(data, value->data.data(), needed);
  *dataSize = needed;
  return LSTATUS(ERROR_SUCCESS);
}

// Opens the key, creating it first if absent, with the same path joining as RegOpenKeyExW. An
// empty path is an invalid parameter here, because a root itself cannot be created.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR className, DWORD options, REGSAM desired,
                        LPSECURITY_ATTRIBUTES securityAttributes, PHKEY result, LPDWORD disposition) {
  if (!result || className || securityAttributes || options != REG_OPTION_NON_VOLATILE)
    return LSTATUS(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  const auto parent = keyOf(key, desired);
  if (!parent)
    return LSTATUS(ERROR_INVALID_HANDLE);
  const std::string sub = win32sim::registryPath(win32sim::utf8(win32sim::wideText(subKey)));
  std::string path = parent->second;
  if (!sub.empty())
    path = path.empty() ? sub : path + '\\' + sub;
  if (path.empty())
    return LSTATUS(ERROR_INVALID_PARAMETER);
  auto &desktop = win32sim::SimulatedDesktop::instance();
  // Has to be asked before the creation below, or the disposition would report each new key as an
  // existing one.
  const bool existed = desktop.registryKeyExists(parent->first, path);
  if (!existed)
    desktop.createRegistryKey(parent->first, path);
  if (disposition)
    *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = reinterpret_cast<HKEY>(new OpenKey{kKeyKind, parent->first, path});
  return LSTATUS(ERROR_SUCCESS);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE *data, DWORD size) {
  OpenKey *open = openKey(key);
  if (!open)
    return LSTATUS(ERROR_INVALID_HANDLE);
  // Guards the pointer range built below. Null data with size 0 is accepted and stores an empty
  // value.
  if (size > 0 && !data)
    return LSTATUS(ERROR_INVALID_PARAMETER);
  win32sim::RegistryValue value{type, data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>()};
  win32sim::SimulatedDesktop::instance().setRegistryValue(open->view, open->path,
                                                          win32sim::utf8(win32sim::wideText(valueName)), std::move(value));
  return LSTATUS(ERROR_SUCCESS);
}

// Predefined roots own no object, so closing one succeeds and frees nothing.
LSTATUS RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT)
    return LSTATUS(ERROR_SUCCESS);
  OpenKey *open = openKey(key);
  if (!open)
    return LSTATUS(ERROR_INVALID_HANDLE);
  open->kind = 0;
  delete open;
  return LSTATUS(ERROR_SUCCESS);
}

// Opens, queries twice and closes again, so the temporary key is released on each path after a
// successful open. The mask passed to the open lacks KEY_WOW64_32KEY, so a local-machine root is
// read in its 64-bit view.
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD dataSize) {
  HKEY opened = nullptr;
  if (const LSTATUS status = RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE, &opened); status != ERROR_SUCCESS)
    return status;
  DWORD valueType = REG_NONE;
  DWORD needed = 0;
  LSTATUS status = RegQueryValueExW(opened, valueName, nullptr, &valueType, nullptr, &needed);
  // RRF_RT_ANY is a mask of several bits, so it has to match whole to mean that no type
  // restriction applies.
  if (status == ERROR_SUCCESS && (flags & RRF_RT_ANY) != RRF_RT_ANY &&
      !(valueType == REG_SZ && (flags & RRF_RT_REG_SZ)) && !(valueType == REG_BINARY && (flags & RRF_RT_REG_BINARY)))
    status = LSTATUS(ERROR_UNSUPPORTED_TYPE);
  // Sized by the first query. For an empty value the data pointer may be null, which turns the
  // second query into a size query that still succeeds.
  std::vector<BYTE> bytes(needed);
  if (status == ERROR_SUCCESS)
    status = RegQueryValueExW(opened, valueName, nullptr, &valueType, bytes.data(), &needed);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS)
    return status;
  // Strings come back terminated even when stored without their zero.
  if ((valueType == REG_SZ || valueType == REG_EXPAND_SZ) &&
      (bytes.size() < 2 || bytes[bytes.size() - 1] != 0 || bytes[bytes.size() - 2] != 0)) {
    // Drops an odd last byte so that the zero lands on a UTF-16 boundary: 3 stored bytes are cut
    // to 2 and end as 4, and an empty string becomes 2 zero bytes.
    bytes.resize(bytes.size() / 2 * 2);
    bytes.insert(bytes.end(), {0, 0});
  }
  if (type)
    *type = valueType;
  if (!dataSize)
    return LSTATUS(ERROR_SUCCESS);
  // Compares against the size after termination, so the reported need can exceed the stored size
  // by two bytes.
  if (data && *dataSize < bytes.size()) {
    *dataSize = DWORD(bytes.size());
    return LSTATUS(ERROR_MORE_DATA);
  }
  if (data)
    std::memcpy(data, bytes.data(), bytes.size());
  *dataSize = DWORD(bytes.size());
  return LSTATUS(ERROR_SUCCESS);
}

namespace {

constexpr std::uint32_t kEventKind = 0x45564e54; // "EVNT"

// Owns the descriptor until closeEventObject. SetEvent pays no heed to manualReset; it is kept for
// eventIsManualReset to report to whoever waits on the descriptor.
struct EventObject {
  std::uint32_t kind = kEventKind;
  int fd = -1;
  bool manualReset = false;
};

EventObject *eventOf(HANDLE handle) {
  auto *event = static_cast<EventObject *>(handle);
  return event && event->kind == kEventKind ? event : nullptr;
}

} // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name) {
  if (attributes || name) {
    win32sim::setLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // The initial count makes the descriptor readable at once for an event created signalled.
  // Non-blocking mode keeps reads and writes from stalling the thread.
  const int fd = ::eventfd(initialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) {
    win32sim::setLastError(ERROR_GEN_FAILURE);
    return nullptr;
  }
  return new EventObject{kEventKind, fd, manualReset != FALSE};
}

BOOL SetEvent(HANDLE handle) {
  EventObject *event = eventOf(handle);
  if (!event)
    return win32sim::fail(ERROR_INVALID_HANDLE);
  // An eventfd adds each written value to its counter, so several sets before a read merge into
  // one wake-up.
  const std::uint64_t one = 1;
  return ::write(event->fd, &one, sizeof one) == ssize_t(sizeof one) ? TRUE : win32sim::fail(ERROR_GEN_FAILURE);
}

LSTATUS RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD, HANDLE handle, BOOL asynchronous) {
  OpenKey *open = openKey(key);
  EventObject *event = eventOf(handle);
  if (!open)
    return LSTATUS(ERROR_INVALID_HANDLE);
  if (!event || !asynchronous)
    return LSTATUS(ERROR_INVALID_PARAMETER);
  // The duplicate shares the event's counter but has its own lifetime, so a write through it still
  // signals the event and closing the event does not invalidate it. It is handed to the desktop
  // and not closed here.
  const int watch = ::fcntl(event->fd, F_DUPFD_CLOEXEC, 0);
  if (watch < 0)
    return LSTATUS(ERROR_GEN_FAILURE);
  win32sim::SimulatedDesktop::instance().watchRegistryKey(open->view, open->path, watchSubtree != FALSE, watch);
  return LSTATUS(ERROR_SUCCESS);
}

namespace win32sim {

int eventDescriptor(HANDLE handle) {
  const EventObject *event = eventOf(handle);
  return event ? event->fd : -1;
}

bool eventIsManualReset(HANDLE handle) {
  const EventObject *event = eventOf(handle);
  return event && event->manualReset;
}

// Returns false without touching the object when the tag is not an event's, which lets a caller
// tell that the handle is of another kind.
bool closeEventObject(HANDLE object) {
  EventObject *event = eventOf(object);
  if (!event)
    return false;
  ::close(event->fd);
  event->kind = 0;
  delete event;
  return true;
}

} // namespace win32sim

#endif
