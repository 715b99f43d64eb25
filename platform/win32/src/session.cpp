// The log-on session calls: who is logged on, which program runs on which Windows (its process,
// threads and module), the user's regional format, the thread's last error.
#include "win32/simulated_desktop.h"
#include "win32/win32.h"

#include "platform/win32/src/last_error.h"

#ifndef _WIN32

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Answers questions about the user, process, module, locale and Windows version, preferring what
// the simulated desktop supplies. The user name and module path fall back to the Linux host. The
// last error is kept per thread here, and win32sim::setLastError lets the other Win32 calls write
// to it.
thread_local DWORD lastError = ERROR_SUCCESS;

std::string hostUserName() {
  std::vector<char> scratch(16384);
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found)
    return {};
  // The entry's strings point into scratch, so the conversion to std::string must copy the name
  // before the buffer goes away.
  return found->pw_name;
}

std::string hostExecutablePath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

} // namespace

void win32sim::setLastError(DWORD code) { lastError = code; }

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  const std::string name = win32sim::SimulatedDesktop::instance().userName().value_or(hostUserName());
  // Counts the zero, both when reporting a short buffer and on success: "ann" gives 4.
  const DWORD needed = DWORD(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    lastError = ERROR_INSUFFICIENT_BUFFER;
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed;
  return TRUE;
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
  const std::string path = win32sim::SimulatedDesktop::instance().moduleFileName().value_or(hostExecutablePath());
  if (path.empty() || size == 0) {
    lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  const std::u16string wide = std::filesystem::path(path).u16string();
  // A path exactly as long as the buffer is cut too, as the zero needs a place. With size 4,
  // "/a/bc" becomes "/a/" and 4 is returned; a result equal to size therefore means truncation,
  // while a full copy returns the length without the zero.
  if (wide.size() >= size) {
    std::memcpy(buffer, wide.data(), (size - 1) * sizeof(WCHAR));
    buffer[size - 1] = 0;
    lastError = ERROR_INSUFFICIENT_BUFFER;
    return size;
  }
  std::memcpy(buffer, wide.data(), wide.size() * sizeof(WCHAR));
  buffer[wide.size()] = 0;
  lastError = ERROR_SUCCESS;
  return DWORD(wide.size());
}

DWORD GetCurrentProcessId() { return DWORD(::getpid()); }

DWORD GetCurrentThreadId() { return DWORD(::gettid()); }

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
  if (moduleName) {
    lastError = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  // Where Windows maps an executable by default; any fixed value would do.
  return reinterpret_cast<HMODULE>(std::uintptr_t(0x140000000));
}

int GetUserDefaultLocaleName(LPWSTR localeName, int size) {
  const std::string name = win32sim::SimulatedDesktop::instance().userLocaleName();
  if (name.empty()) {
    lastError = ERROR_GEN_FAILURE;
    return 0;
  }
  // Needs room for the zero, and the returned count includes it: "en-US" needs a size of 6 and
  // returns 6.
  if (!localeName || size <= 0 || name.size() >= std::size_t(size)) {
    lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  // Locale names are ASCII.
  for (std::size_t i = 0; i < name.size(); ++i)
    localeName[i] = WCHAR(static_cast<unsigned char>(name[i]));
  localeName[name.size()] = 0;
  lastError = ERROR_SUCCESS;
  return int(name.size() + 1);
}

NTSTATUS RtlGetVersion(PRTL_OSVERSIONINFOW versionInformation) {
  if (!versionInformation || versionInformation->dwOSVersionInfoSize < sizeof(RTL_OSVERSIONINFOW))
    return STATUS_INVALID_PARAMETER;
  // Saved because clearing the structure below would wipe the caller's size field.
  const ULONG size = versionInformation->dwOSVersionInfoSize;
  *versionInformation = {};
  versionInformation->dwOSVersionInfoSize = size;
  // Windows 11 also reports major version 10, so the build number is what tells releases apart.
  versionInformation->dwMajorVersion = 10;
  versionInformation->dwMinorVersion = 0;
  versionInformation->dwBuildNumber = win32sim::SimulatedDesktop::instance().windowsBuild();
  versionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return STATUS_SUCCESS;
}

#endif
