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

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

#endif
