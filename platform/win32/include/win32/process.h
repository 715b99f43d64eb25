// Child processes in a job object that ends them when the job's handle closes, as the command-line
// client starts its helper programs; and opening a running process by its id to read its
// executable's path and end it, as the server ends a child left over from an earlier run.
//
// On Windows these are the system's own. Elsewhere only these uses are simulated: a process is
// created suspended with the standard handles given, assigned to a job whose only limit is
// kill-on-close, resumed, waited for and its exit code read. The child is bound to its parent's
// life (PR_SET_PDEATHSIG) when its job kills on close, so it never outlives a parent that is
// killed; closing the job's handle kills its children that still run. A process opened by id is
// held by a pidfd, so, as on Windows, the handle names that process even after its id is reused.
// CloseHandle (win32.h) closes these handles too.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <appmodel.h>
#else

#include "win32/win32.h"

#include <optional>
#include <string>
#include <vector>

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

using PDWORD = DWORD *;

inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;

// A running process by id, with the access asked for (only the two rights above count).
// ERROR_INVALID_PARAMETER when no process has the id; `inheritHandle` must be FALSE.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// Ends the process at once (SIGKILL here, so the exit code is not what others read). Needs
// PROCESS_TERMINATE on an opened process; ERROR_ACCESS_DENIED when the process is not ours to end.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// The full path of the process's executable, `flags` 0. `size` holds the buffer's units and
// receives the length without the zero; ERROR_INSUFFICIENT_BUFFER when path and zero do not fit.
// Needs PROCESS_QUERY_LIMITED_INFORMATION; fails once the process has ended.
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR exeName, PDWORD size);

using UINT32 = std::uint32_t;
using PWSTR = WCHAR *;
inline constexpr LONG APPMODEL_ERROR_NO_APPLICATION = 15703;

// The application user model id of a packaged process. `length` holds the buffer's units and
// receives the length with the zero. APPMODEL_ERROR_NO_APPLICATION for a process that has none
// (every process here unless a test gave its id one), ERROR_INSUFFICIENT_BUFFER when it does not fit.
LONG GetApplicationUserModelId(HANDLE process, UINT32 *length, PWSTR applicationUserModelId);

namespace win32sim {
// Gives the process with this id an application user model id, or takes it away (in memory only).
void setProcessAppUserModelId(DWORD processId, std::optional<std::string> appUserModelId);
// A process of the simulated desktop, found by OpenProcess before the host's processes: its image
// path (UTF-8) is what QueryFullProcessImageNameW reports, its application user model id what
// GetApplicationUserModelId reports, and TerminateProcess records its id instead of ending
// anything. The list starts over on SimulatedDesktop::reset.
void addSimulatedProcess(DWORD processId, std::string imagePath, std::optional<std::string> appUserModelId = {});
// The simulated processes TerminateProcess was called on, in call order.
std::vector<DWORD> terminatedProcesses();
// CloseHandle's part for the handles above: false when `object` is none of them.
bool closeProcessObject(HANDLE object);
} // namespace win32sim

#endif
