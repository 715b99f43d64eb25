// Registry reads: opening keys, enumerating subkeys and reading values; and the two writes the
// server makes (creating a key and setting a value).
//
// On Windows these are the system's own. Elsewhere they read the simulated desktop's registry
// (simulated_desktop.h): HKEY_LOCAL_MACHINE has two separate trees, the 64-bit view (the default,
// or KEY_WOW64_64KEY) and the 32-bit view (KEY_WOW64_32KEY); HKEY_CURRENT_USER and
// HKEY_CLASSES_ROOT have one each (the classes root is its own tree, not a merged view). A key
// opened below another stays in its parent's view. Key and value names compare ignoring ASCII
// case; subkeys enumerate in that order.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/win32.h"

using HKEY = struct HKEY__ *;
using PHKEY = HKEY *;
using REGSAM = DWORD;
using LSTATUS = LONG;
using LPBYTE = BYTE *;
using PFILETIME = struct FILETIME *;

inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t(0x80000000u));
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t(0x80000002u));

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

// Opens `subKey` (null or empty: the key itself) below `key` for reading; options must be 0.
// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// The name of the subkey at `index`: ERROR_NO_MORE_ITEMS past the last; ERROR_MORE_DATA when
// the name and its zero do not fit `nameLength` units. On success `nameLength` is the name's
// length without the zero. Class and time must be null.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR className,
                      LPDWORD classLength, PFILETIME lastWriteTime);
// A value's type and bytes, as stored (strings are not given a zero they lack). With null `data`
// only the size is reported; a buffer too small gives ERROR_MORE_DATA and the size needed.
// A null or empty name is the default value. ERROR_FILE_NOT_FOUND when there is no such value.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize);
LSTATUS RegCloseKey(HKEY key);

inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens `subKey` below `key`, creating it and its missing parents; class and security must be
// null, options REG_OPTION_NON_VOLATILE. `disposition` (may be null) tells whether it was made.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR className, DWORD options, REGSAM desired,
                        LPSECURITY_ATTRIBUTES securityAttributes, PHKEY result, LPDWORD disposition);
// Stores `size` bytes as the value's data (a string with its terminating zero); a null or empty
// name is the default value. Changes reach the desktop file (simulated_desktop.h).
LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE *data, DWORD size);

inline constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
inline constexpr DWORD RRF_RT_REG_BINARY = 0x00000008;
inline constexpr DWORD RRF_RT_ANY = 0x0000ffff;
inline constexpr DWORD ERROR_UNSUPPORTED_TYPE = 1630;

// One value of `subKey` below `key`, restricted to the types `flags` allows (RRF_RT_REG_SZ,
// RRF_RT_REG_BINARY or RRF_RT_ANY): ERROR_UNSUPPORTED_TYPE for another type. A REG_SZ value is given with its
// terminating zero; the size rules are those of RegQueryValueExW.
LSTATUS RegGetValueW(HKEY key, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data,
                     LPDWORD dataSize);

// --- Change notifications ----------------------------------------------------------------------

inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr DWORD REG_NOTIFY_CHANGE_NAME = 0x1;
inline constexpr DWORD REG_NOTIFY_CHANGE_LAST_SET = 0x4;

// An unnamed event without security attributes; here an eventfd (eventDescriptor), signalled by
// SetEvent and by armed registry notifications. Auto-reset: reading the descriptor resets it;
// a manual-reset event stays signalled until ResetEvent (pipe_io.h).
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);

// Only asynchronous notifications with an event: the next change below the key (a value set or a
// key made; with `watchSubtree` also in its subkeys) signals the event once.
LSTATUS RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event, BOOL asynchronous);

namespace win32sim {
// The descriptor behind an event of CreateEventW, readable when it is signalled; -1 for another
// handle.
int eventDescriptor(HANDLE event);
bool eventIsManualReset(HANDLE event);
// CloseHandle's part for events: false when `object` is none.
bool closeEventObject(HANDLE object);
} // namespace win32sim

#endif
