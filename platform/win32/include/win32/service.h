// The service control manager, as far as asking whether a service runs.
//
// On Windows these are the system's own. Elsewhere the services and their states are the
// simulated desktop's (SimulatedDesktop::setServiceState); no service is installed at first.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/win32.h"

using SC_HANDLE = struct SC_HANDLE__ *;

inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;

inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_START_PENDING = 2;
inline constexpr DWORD SERVICE_STOP_PENDING = 3;
inline constexpr DWORD SERVICE_RUNNING = 4;

inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;

struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS *;

// Only the local machine (null name) and its active database (null).
SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess);
// ERROR_SERVICE_DOES_NOT_EXIST for a service the desktop does not have.
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess);
// The service's state as the desktop holds it now (dwCurrentState; the rest is zero).
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
BOOL CloseServiceHandle(SC_HANDLE handle);

#endif
