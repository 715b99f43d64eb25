// Initialises COM on the current thread for one block, for code whose thread may not have it.
// When the thread already belongs to another apartment (RPC_E_CHANGED_MODE) the scope does
// nothing, at its start or at its end.
#pragma once

#include "win32/shell.h"

class ComApartmentScope {
public:
  explicit ComApartmentScope(DWORD threadingModel = COINIT_APARTMENTTHREADED);
  ~ComApartmentScope();
  ComApartmentScope(const ComApartmentScope &) = delete;
  ComApartmentScope &operator=(const ComApartmentScope &) = delete;

  // Whether CoInitializeEx succeeded (S_OK or S_FALSE), so the scope undoes it at its end.
  bool initialised() const { return m_initialised; }

private:
  bool m_initialised = false;
};
