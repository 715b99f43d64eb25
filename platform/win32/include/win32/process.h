// Child processes in a job object that ends them when the job's handle closes, as the command-line
// client starts its helper programs.
//
// On Windows these are the system's own. Elsewhere only that one use is simulated: a process is
// created suspended with the standard handles given, assigned to a job whose only limit is
// kill-on-close, resumed, waited for and its exit code read. The child is bound to its parent's
// life (PR_SET_PDEATHSIG) when its job kills on close, so it never outlives a parent that is
// killed; closing the job's handle kills its children that still run. CloseHandle (win32.h)
// closes these handles too.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/win32.h"

using SIZE_T = std::size_t;
using LPSTARTUPINFOW = struct STARTUPINFOW *;
using LPPROCESS_INFORMATION = struct PROCESS_INFORMATION *;

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;
inline constexpr DWORD JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE = 0x00002000;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD STILL_ACTIVE = 259;

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE *lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

struct JOBOBJECT_BASIC_LIMIT_INFORMATION {
  std::int64_t PerProcessUserTimeLimit;
  std::int64_t PerJobUserTimeLimit;
  DWORD LimitFlags;
  SIZE_T MinimumWorkingSetSize;
  SIZE_T MaximumWorkingSetSize;
  DWORD ActiveProcessLimit;
  std::uintptr_t Affinity;
  DWORD PriorityClass;
  DWORD SchedulingClass;
};

struct IO_COUNTERS {
  ULONGLONG ReadOperationCount;
  ULONGLONG WriteOperationCount;
  ULONGLONG OtherOperationCount;
  ULONGLONG ReadTransferCount;
  ULONGLONG WriteTransferCount;
  ULONGLONG OtherTransferCount;
};

struct JOBOBJECT_EXTENDED_LIMIT_INFORMATION {
  JOBOBJECT_BASIC_LIMIT_INFORMATION BasicLimitInformation;
  IO_COUNTERS IoInfo;
  SIZE_T ProcessMemoryLimit;
  SIZE_T JobMemoryLimit;
  SIZE_T PeakProcessMemoryUsed;
  SIZE_T PeakJobMemoryUsed;
};

enum JOBOBJECTINFOCLASS { JobObjectExtendedLimitInformation = 9 };

// An unnamed job; both arguments must be null.
HANDLE CreateJobObjectW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name);
// Only JobObjectExtendedLimitInformation, whose only honoured flag is kill-on-close.
BOOL SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS infoClass, LPVOID info, DWORD infoLength);
// Starts `applicationName` (UTF-16 path) with no further arguments; the command line is not parsed.
// Only CREATE_SUSPENDED and inherited environment and folder. With STARTF_USESTDHANDLES the three
// handles must be what GetStdHandle (console.h) returns. ERROR_FILE_NOT_FOUND when the file
// cannot be run.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);
BOOL AssignProcessToJobObject(HANDLE job, HANDLE process);
// Lets a suspended process run; returns the previous suspend count (1), or DWORD(-1).
DWORD ResumeThread(HANDLE thread);
// Waits for a process to end; only INFINITE.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// The exit status, 128 + the signal for a process ended by a signal, STILL_ACTIVE while it runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);

namespace win32sim {
// CloseHandle's part for the handles above: false when `object` is none of them.
bool closeProcessObject(HANDLE object);
} // namespace win32sim

#endif
