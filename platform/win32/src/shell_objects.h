// What the shell's objects know of each other inside the stand-in: the names an item array or
// its data object holds, and the classes CoCreateInstance makes besides the shell link.
#pragma once

#ifndef _WIN32

#include "win32/shell.h"
#include "win32/shell_image.h"

#include <atomic>
#include <string>
#include <vector>

namespace win32sim {

// A COM object of one interface besides IUnknown, deleted at its last Release.
template <class Interface> class Counted : public Interface {
public:
  explicit Counted(const IID &iid) : m_iid(iid) {}
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == m_iid) {
      *object = static_cast<Interface *>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_references; }
  ULONG Release() override {
    const ULONG left = --m_references;
    if (left == 0)
      delete this;
    return left;
  }

protected:
  virtual ~Counted() = default;

private:
  const IID &m_iid;
  std::atomic<ULONG> m_references = 1;
};

// The parsing names (paths or URLs) of the array's items, or of the data object made from one;
// empty for an object of another kind.
std::vector<std::string> itemArrayNames(IShellItemArray *array);
std::vector<std::string> dataObjectNames(IDataObject *data);

// The packaged-application activation manager (shell_launch.cpp).
HRESULT createActivationManager(REFIID iid, void **object);

// The virtual desktop manager and the shell's dispatch object (window_list.cpp).
HRESULT createVirtualDesktopManager(REFIID iid, void **object);
HRESULT createShellDispatch(REFIID iid, void **object);

// UI Automation's root object (ui_automation.cpp).
HRESULT createUiAutomation(REFIID iid, void **object);

// A bitmap of one flat colour (0xAARRGGBB), as the image factory draws (shell_image.cpp).
HBITMAP flatBitmap(int width, int height, std::uint32_t argb);

// A shell item for a parsing name that needs no check on disk (shell.cpp).
HRESULT createShellItem(const std::string &parsingName, REFIID iid, void **object);

} // namespace win32sim

#endif
