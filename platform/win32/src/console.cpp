/*
 * Answers the Windows console calls on other systems by letting the handles 0, 1 and 2 stand for
 * the file descriptors of the standard streams. GetStdHandle makes these handles, and the mode
 * calls turn them back into descriptors and ask isatty about them; a requested mode is not stored.
 */
#ifndef _WIN32
#include <cstdio>

#include "win32/console.h"

#include <unistd.h>

#include <cstdint>

namespace {

// A null handle has the value 0 and so counts as standard input.
int consoleDescriptor(HANDLE console) {
  const auto value = reinterpret_cast<std::intptr_t>(console);
  return value >= 0 && value <= 2 ? int(value) : -1;
}

} // namespace

int _isatty(int fd) { return ::isatty(fd); }

int _fileno(FILE *stream) { return ::fileno(stream); }

int _setmode(int, int) { return _O_BINARY; }

BOOL SetConsoleOutputCP(UINT codePage) { return codePage == CP_UTF8 ? TRUE : FALSE; }

HANDLE GetStdHandle(DWORD stdHandle) {
  switch (stdHandle) {
  case STD_INPUT_HANDLE:
    return reinterpret_cast<HANDLE>(std::intptr_t(0));
  case STD_OUTPUT_HANDLE:
    return reinterpret_cast<HANDLE>(std::intptr_t(1));
  case STD_ERROR_HANDLE:
    return reinterpret_cast<HANDLE>(std::intptr_t(2));
  default:
    return INVALID_HANDLE_VALUE;
  }
}

BOOL GetConsoleMode(HANDLE console, LPDWORD mode) {
  const int fd = consoleDescriptor(console);
  if (fd < 0 || !::isatty(fd))
    return FALSE;
  *mode = ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  return TRUE;
}

BOOL SetConsoleMode(HANDLE console, DWORD) {
  const int fd = consoleDescriptor(console);
  return fd >= 0 && ::isatty(fd) ? TRUE : FALSE;
}
#endif
