// The Windows platform calls that Orvanta makes, under their own names and types.
//
// On Windows this is the system's headers. Elsewhere it declares only the subset our code
// uses, written from what our code needs of each call, and `orvanta_win32` implements it:
// with the real thing where the host has it (files, processes, sockets, cryptography), and
// with the simulated desktop of simulated_desktop.h where it has not (input, windows,
// clipboard, registry, shell). Add a declaration here only together with its first caller.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;
using LONG = std::int32_t;
using UINT = unsigned int;
using WCHAR = char16_t;
using HANDLE = void *;
using HWND = struct HWND__ *;
using HMODULE = struct HINSTANCE__ *;
using LPSTR = char *;
using LPWSTR = WCHAR *;
using LPDWORD = DWORD *;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// The calling thread's last error code, set by the calls below when they fail.
DWORD GetLastError();

// The logged-on user's name in `buffer` (UTF-8, NUL-terminated). On input `size` is the
// buffer's size in bytes; on success it becomes the bytes written including the NUL. When
// the buffer is too small the call fails with ERROR_INSUFFICIENT_BUFFER and `size` is the
// size needed.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size);

// The running executable's full path in `buffer`, `size` UTF-16 units long. Returns the
// units written without the NUL, or 0 on failure. A path that does not fit is cut to
// `size` - 1 units and `size` is returned, with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

#endif
