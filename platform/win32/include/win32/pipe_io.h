// Overlapped I/O on the client end of named pipes and the waits that go with it.
//
// On Windows these are the system's own. Elsewhere a pipe opened with CreateFileW and
// FILE_FLAG_OVERLAPPED is the same local socket as one of CreateFileA (named_pipe.h). ReadFile and
// WriteFile with an OVERLAPPED record complete at once when the socket can move bytes now;
// otherwise they answer ERROR_IO_PENDING and the operation finishes while a thread waits on its
// event (WaitForMultipleObjects, or GetOverlappedResult with `wait`), which is then signalled. A
// pending operation stays tied to its OVERLAPPED record until it completes or is cancelled.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/process.h"
#include "win32/registry.h"
#include "win32/win32.h"

struct OVERLAPPED {
  ULONG_PTR Internal;     // the operation's status: STATUS_PENDING while it runs
  ULONG_PTR InternalHigh; // bytes moved once it completed
  union {
    struct {
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
};

inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

inline constexpr DWORD ERROR_OPERATION_ABORTED = 995;
inline constexpr DWORD ERROR_IO_INCOMPLETE = 996;
inline constexpr DWORD ERROR_IO_PENDING = 997;

inline constexpr DWORD WAIT_TIMEOUT = 258;

// CreateFileA's pipe open under a wide name; `flagsAndAttributes` 0 or FILE_FLAG_OVERLAPPED.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES securityAttributes,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Waits until one of `count` handles (1 to 64 events of CreateEventW) is signalled, or for
// `milliseconds` (INFINITE: no limit). `waitAll` must be FALSE. Returns WAIT_OBJECT_0 + the index
// of the first signalled handle (an auto-reset event is reset by it), WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds);

// The outcome of an overlapped operation: bytes moved in `transferred`. Still running: with
// `wait` it waits for it, else FALSE with ERROR_IO_INCOMPLETE. A cancelled operation gives FALSE
// with ERROR_OPERATION_ABORTED, a failed one its error.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);

// Cancels the calling program's pending operations on the pipe; each completes as aborted and
// signals its event.
BOOL CancelIo(HANDLE file);

// Makes a manual-reset event unsignalled.
BOOL ResetEvent(HANDLE event);

#endif
