#include "server/platform/windows/com_apartment_scope.h"

ComApartmentScope::ComApartmentScope(DWORD threadingModel) {
  const HRESULT result = CoInitializeEx(nullptr, threadingModel);
  m_initialised = result == S_OK || result == S_FALSE;
}

ComApartmentScope::~ComApartmentScope() {
  if (m_initialised)
    CoUninitialize();
}
