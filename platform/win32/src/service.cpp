// Service queries over the simulated desktop's service states. A handle is a small object whose
// first member tells its kind; a service handle holds the name it was opened with.
#include "win32/service.h"
#include "win32/simulated_desktop.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"

#include <string>

namespace {

// Lets callers open a service manager, open a service by name and ask for its state, which comes
// from the simulated desktop. Both handle types are ServiceObject instances told apart by their
// tag, so a manager handle cannot be queried and a service handle cannot open services.
// OpenServiceW checks that the service exists, and QueryServiceStatus looks it up again by the
// stored name. Each opened handle must go to CloseServiceHandle.
constexpr std::uint32_t kManagerKind = 0x4d474353; // "SCGM"
constexpr std::uint32_t kServiceKind = 0x56524553; // "SERV"

struct ServiceObject {
  std::uint32_t kind = 0;
  std::string name{};
};

ServiceObject *objectOf(SC_HANDLE handle, std::uint32_t kind) {
  auto *object = reinterpret_cast<ServiceObject *>(handle);
  return object && object->kind == kind ? object : nullptr;
}

} // namespace

SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD) {
  if (machineName || databaseName) {
    win32sim::setLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return reinterpret_cast<SC_HANDLE>(new ServiceObject{kManagerKind, {}});
}

// The new object keeps its own copy of the name and no link to the manager, so the two handles can
// be closed in either order.
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD) {
  if (!objectOf(manager, kManagerKind)) {
    win32sim::setLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!serviceName) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string name = win32sim::utf8(std::u16string_view(serviceName));
  if (!win32sim::SimulatedDesktop::instance().serviceState(name)) {
    win32sim::setLastError(ERROR_SERVICE_DOES_NOT_EXIST);
    return nullptr;
  }
  return reinterpret_cast<SC_HANDLE>(new ServiceObject{kServiceKind, std::move(name)});
}

BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
  ServiceObject *object = objectOf(service, kServiceKind);
  if (!object)
    return win32sim::fail(ERROR_INVALID_HANDLE);
  if (!status)
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  // Read afresh, so a state change after opening shows up, and a service that has since
  // disappeared fails. The other status fields stay zero.
  const auto state = win32sim::SimulatedDesktop::instance().serviceState(object->name);
  if (!state)
    return win32sim::fail(ERROR_SERVICE_DOES_NOT_EXIST);
  *status = SERVICE_STATUS{};
  status->dwCurrentState = *state;
  return TRUE;
}

BOOL CloseServiceHandle(SC_HANDLE handle) {
  ServiceObject *object = objectOf(handle, kManagerKind);
  if (!object)
    object = objectOf(handle, kServiceKind);
  if (!object)
    return win32sim::fail(ERROR_INVALID_HANDLE);
  object->kind = 0;
  delete object;
  return TRUE;
}

#endif
