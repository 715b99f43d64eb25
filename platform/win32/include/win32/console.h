// The console and C run-time calls of the command-line client: the terminal test, the output code
// page, virtual-terminal processing and binary standard input.
//
// On Windows these are the system's own. Elsewhere every terminal understands ANSI sequences, so
// a console handle is any descriptor that is a terminal, its mode always takes virtual-terminal
// processing, and text and binary mode are the same thing.
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else

#include "win32/win32.h"

inline constexpr DWORD STD_INPUT_HANDLE = DWORD(-10);
inline constexpr DWORD STD_OUTPUT_HANDLE = DWORD(-11);
inline constexpr DWORD STD_ERROR_HANDLE = DWORD(-12);
inline constexpr DWORD ENABLE_VIRTUAL_TERMINAL_PROCESSING = 0x0004;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr int _O_BINARY = 0x8000;

// Non-zero when the descriptor is a terminal.
int _isatty(int fd);
// The descriptor of a C stream.
int _fileno(FILE *stream);
// Binary or text mode of a descriptor; the same here. Returns the previous mode.
int _setmode(int fd, int mode);

// The output code page; UTF-8 is the only one here, so only CP_UTF8 succeeds.
BOOL SetConsoleOutputCP(UINT codePage);
// The descriptor's handle for one of the three STD_*_HANDLE values; INVALID_HANDLE_VALUE otherwise.
HANDLE GetStdHandle(DWORD stdHandle);
// Succeeds only for a handle that is a terminal.
BOOL GetConsoleMode(HANDLE console, LPDWORD mode);
BOOL SetConsoleMode(HANDLE console, DWORD mode);

#endif
