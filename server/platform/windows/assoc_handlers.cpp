#include "server/platform/windows/assoc_handlers.h"

#include "server/platform/windows/com_ptr.h"

std::vector<AssocHandlerInfo> enumerateAssocHandlers(const win::WideString &key, ASSOC_FILTER filter) {
  std::vector<AssocHandlerInfo> handlers;
  win::ComPtr<IEnumAssocHandlers> enumeration;
  if (FAILED(SHAssocEnumHandlers(key.c_str(), filter, reinterpret_cast<IEnumAssocHandlers **>(enumeration.put()))) ||
      !enumeration)
    return handlers;
  for (;;) {
    win::ComPtr<IAssocHandler> handler;
    ULONG fetched = 0;
    if (enumeration->Next(1, reinterpret_cast<IAssocHandler **>(handler.put()), &fetched) != S_OK || fetched == 0 ||
        !handler)
      break;
    LPWSTR name = nullptr;
    if (FAILED(handler->GetName(&name)) || !name) {
      CoTaskMemFree(name);
      continue;
    }
    AssocHandlerInfo info{win::toWide(win::fromWide(name)), {}};
    CoTaskMemFree(name);
    LPWSTR uiName = nullptr;
    if (SUCCEEDED(handler->GetUIName(&uiName)))
      info.uiName = win::fromWide(uiName);
    CoTaskMemFree(uiName);
    if (!info.executable.empty())
      handlers.push_back(std::move(info));
  }
  return handlers;
}
