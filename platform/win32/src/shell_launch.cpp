// Shell execution, the association store, the program search and packaged activation over the
// simulated desktop: calls are recorded, answers come from what tests set.
#include "win32/shell_launch.h"
#include "win32/simulated_desktop.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"
#include "platform/win32/src/shell_objects.h"

#include <atomic>
#include <filesystem>
#include <string>

#include <unistd.h>

const IID IID_IAssocHandlerInvoker = {0x92218cab, 0xecaa, 0x4335, {0x81, 0x33, 0x80, 0x7f, 0xd2, 0x34, 0xc2, 0xee}};
const CLSID CLSID_ApplicationActivationManager = {
    0x45BA127D, 0x10A8, 0x46EA, {0x8A, 0xB7, 0x56, 0xEA, 0x90, 0x78, 0x94, 0x3C}};
const IID IID_IApplicationActivationManager = {
    0x2e941141, 0x7f97, 0x4756, {0xba, 0x1d, 0x9d, 0xec, 0xde, 0x89, 0x4a, 0x3d}};

namespace {

using win32sim::Counted;

const IID kIIDAssocHandler = {0xF04061AC, 0x1659, 0x4a3f, {0xA9, 0x54, 0x77, 0x5A, 0xA5, 0x7F, 0xC0, 0x83}};
const IID kIIDEnumAssocHandlers = {0x973810ae, 0x9599, 0x4b88, {0x9e, 0x4d, 0x6e, 0xe9, 0x8c, 0x95, 0x52, 0xda}};

// Keeps a null string distinct from an empty one, so a record can show that parameters or a
// directory were not passed at all. Callers that don't need the difference fall back to "".
std::optional<std::string> text(LPCWSTR wide) {
  if (!wide)
    return std::nullopt;
  return win32sim::utf8(wide);
}

// Copies text into task memory with room for the terminator. The receiver frees it with
// CoTaskMemFree; null means the allocation failed.
PWSTR launchTaskText(const std::string &utf8) {
  const std::u16string wide = win32sim::utf16(utf8);
  auto *copy = static_cast<PWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
  if (copy)
    win32sim::copyWide(wide, copy, wide.size() + 1);
  return copy;
}


// Holds everything to be recorded from the moment it is made. The names were read from the data
// object in CreateInvoker, so Invoke doesn't need that object any more.
class Invoker final : public Counted<IAssocHandlerInvoker> {
public:
  Invoker(win32sim::AssocInvocation invocation, bool fails)
      : Counted(IID_IAssocHandlerInvoker), m_invocation(std::move(invocation)), m_fails(fails) {}
  HRESULT Invoke() override {
    // Recorded before the result is chosen, so an invocation set to fail is still seen.
    win32sim::SimulatedDesktop::instance().recordAssocInvocation(m_invocation);
    return m_fails ? E_FAIL : S_OK;
  }

private:
  win32sim::AssocInvocation m_invocation;
  bool m_fails;
};

// One program offered for an association. It has its own copy of the key and the settings, so it
// stays valid after the enumeration that made it is released.
class Handler final : public Counted<IAssocHandler> {
public:
  Handler(std::string key, win32sim::SimulatedAssocHandler handler)
      : Counted(kIIDAssocHandler), m_key(std::move(key)), m_handler(std::move(handler)) {}

  HRESULT GetName(LPWSTR *name) override { return give(m_handler.executable, name); }
  HRESULT GetUIName(LPWSTR *name) override { return give(m_handler.uiName, name); }

  HRESULT CreateInvoker(IDataObject *data, REFIID iid, void **invoker) override {
    if (!invoker)
      return E_POINTER;
    *invoker = nullptr;
    if (!data)
      return E_INVALIDARG;
    auto *made = new Invoker({m_key, m_handler.executable, win32sim::dataObjectNames(data)}, m_handler.invokeFails);
    const HRESULT result = made->QueryInterface(iid, invoker);
    // The creating reference is given up in either case; after a successful query the caller's own
    // reference keeps the invoker alive.
    made->Release();
    return result;
  }

private:
  // Shared by both name getters. The output is cleared before anything can fail, so the caller
  // never sees a stale pointer, and an empty value counts as a name that can't be had.
  static HRESULT give(const std::string &value, LPWSTR *name) {
    if (!name)
      return E_POINTER;
    *name = nullptr;
    if (value.empty())
      return E_FAIL;
    *name = launchTaskText(value);
    return *name ? S_OK : E_OUTOFMEMORY;
  }

  std::string m_key;
  win32sim::SimulatedAssocHandler m_handler;
};

// Holds the list already filtered by SHAssocEnumHandlers, as its own copy, so later changes to the
// desktop's handlers don't disturb a walk under way.
class HandlerEnumeration final : public Counted<IEnumAssocHandlers> {
public:
  HandlerEnumeration(std::string key, std::vector<win32sim::SimulatedAssocHandler> handlers)
      : Counted(kIIDEnumAssocHandlers), m_key(std::move(key)), m_handlers(std::move(handlers)) {}

  // Hands out one handler per call even if more are asked for, then reports S_FALSE because the
  // request was not filled. Callers asking for more than one must go by fetched; at the end it is
  // 0.
  HRESULT Next(ULONG count, IAssocHandler **handlers, ULONG *fetched) override {
    if (!handlers || count == 0)
      return E_INVALIDARG;
    if (fetched)
      *fetched = 0;
    if (m_next >= m_handlers.size())
      return S_FALSE;
    handlers[0] = new Handler(m_key, m_handlers[m_next++]);
    if (fetched)
      *fetched = 1;
    return count == 1 ? S_OK : S_FALSE;
  }

private:
  std::string m_key;
  std::vector<win32sim::SimulatedAssocHandler> m_handlers;
  std::size_t m_next = 0;
};

class ActivationManager final : public Counted<IApplicationActivationManager> {
public:
  ActivationManager() : Counted(IID_IApplicationActivationManager) {}

  HRESULT ActivateForFile(LPCWSTR appUserModelId, IShellItemArray *items, LPCWSTR verb, DWORD *processId) override {
    return activate(win32sim::PackagedActivation::Kind::File, appUserModelId, items, text(verb).value_or(""),
                    processId);
  }
  HRESULT ActivateForProtocol(LPCWSTR appUserModelId, IShellItemArray *items, DWORD *processId) override {
    return activate(win32sim::PackagedActivation::Kind::Protocol, appUserModelId, items, {}, processId);
  }

private:
  // Both activation kinds end here and differ in kind and verb, which is empty for a protocol. The
  // attempt is recorded before the failure setting is consulted, but a call with a null id or null
  // items is refused unrecorded.
  static HRESULT activate(win32sim::PackagedActivation::Kind kind, LPCWSTR appUserModelId, IShellItemArray *items,
                          std::string verb, DWORD *processId) {
    if (!appUserModelId || !items)
      return E_INVALIDARG;
    auto &desktop = win32sim::SimulatedDesktop::instance();
    desktop.recordPackagedActivation(
        {kind, win32sim::utf8(appUserModelId), win32sim::itemArrayNames(items), std::move(verb)});
    if (desktop.packagedActivationFails())
      return E_FAIL;
    // The process id is optional for the caller. It is written on success alone and is the same
    // number each time, as no process is started.
    if (processId)
      *processId = 4242;
    return S_OK;
  }
};

} // namespace

// A null verb or file is recorded as empty, while null parameters and directory stay absent in the
// record. The desktop's result is returned as it is, with values of 32 or less meaning failure;
// the last error is left alone.
HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT showCommand) {
  auto &desktop = win32sim::SimulatedDesktop::instance();
  const std::string fileText = text(file).value_or("");
  desktop.recordShellExecution({text(verb).value_or(""), fileText, text(parameters), text(directory), showCommand});
  return reinterpret_cast<HINSTANCE>(desktop.shellExecuteResult(fileText));
}

int SHFileOperationW(SHFILEOPSTRUCTW *operation) {
  if (!operation || operation->wFunc != FO_DELETE || !operation->pFrom)
    return int(ERROR_INVALID_PARAMETER);
  auto &desktop = win32sim::SimulatedDesktop::instance();
  std::filesystem::path bin = desktop.recycleFolder();
  // With no recycle folder set, one named after the process id is chosen in the temporary
  // directory and stored back on the desktop, so later calls and whoever inspects the results use
  // the same place.
  if (bin.empty()) {
    bin = std::filesystem::temp_directory_path() / ("orvanta-recycle-" + std::to_string(::getpid()));
    desktop.setRecycleFolder(bin.string());
  }
  // pFrom holds paths one after another, each ended by a NUL, with an extra NUL closing the list:
  // "a\0b\0\0" is two paths. The first failure ends the call, and items handled before it stay
  // deleted.
  for (LPCWSTR item = operation->pFrom; *item; item += std::char_traits<WCHAR>::length(item) + 1) {
    const std::filesystem::path path = win32sim::utf8(item);
    std::error_code error;
    // The status of the link itself is asked for, so a symbolic link whose target is gone still
    // counts as present and can be deleted.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)))
      return int(ERROR_FILE_NOT_FOUND);
    // Without FOF_ALLOWUNDO the item is removed for good, and no recycling is recorded for it.
    if (!(operation->fFlags & FOF_ALLOWUNDO)) {
      std::filesystem::remove_all(path, error);
      if (error)
        return int(ERROR_ACCESS_DENIED);
      continue;
    }
    std::filesystem::create_directories(bin, error);
    std::filesystem::path target = bin / path.filename();
    // Finds a free name, since a rename could replace a file recycled earlier. With "notes.txt"
    // taken, the next tries are "notes.txt (1)" and "notes.txt (2)". Dangling links count as taken
    // too.
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(target, error)); ++n)
      target = bin / (path.filename().string() + " (" + std::to_string(n) + ")");
    std::filesystem::rename(path, target, error);
    if (error == std::errc::cross_device_link) {
      // The recycle folder lies on another file system: copy, then remove the original.
      error.clear();
      std::filesystem::copy(path, target, std::filesystem::copy_options::recursive, error);
      // The original goes only after a copy without error, so a failed copy leaves it in place.
      if (!error)
        std::filesystem::remove_all(path, error);
    }
    if (error)
      return int(ERROR_ACCESS_DENIED);
    desktop.recordRecycled({path.string(), target.string()});
  }
  return 0;
}

// Sizes are in characters and include the terminator: "abc" needs 4. A null or too small buffer
// gives E_POINTER with the needed count in size, so a caller can ask once for the size and again
// for the text. A known association with an empty value is reported like an unknown one.
HRESULT AssocQueryStringW(ASSOCF, ASSOCSTR what, LPCWSTR association, LPCWSTR extra, LPWSTR out, DWORD *size) {
  if (!association || extra || !size)
    return E_INVALIDARG;
  const auto found = win32sim::SimulatedDesktop::instance().association(win32sim::utf8(association));
  if (!found)
    return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
  std::string value;
  if (what == ASSOCSTR_EXECUTABLE)
    value = found->executable;
  else if (what == ASSOCSTR_FRIENDLYAPPNAME)
    value = found->friendlyAppName;
  else
    return E_INVALIDARG;
  if (value.empty())
    return HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION);
  const std::u16string wide = win32sim::utf16(value);
  if (!out || *size < wide.size() + 1) {
    *size = DWORD(wide.size() + 1);
    return E_POINTER;
  }
  win32sim::copyWide(wide, out, *size);
  *size = DWORD(wide.size() + 1);
  return S_OK;
}

// Under ASSOC_FILTER_RECOMMENDED only recommended handlers are kept; other filters list them all.
// Having none is not an error: the caller gets S_OK and an enumeration that ends at once.
HRESULT SHAssocEnumHandlers(PCWSTR association, ASSOC_FILTER filter, IEnumAssocHandlers **handlers) {
  if (!handlers)
    return E_POINTER;
  *handlers = nullptr;
  if (!association)
    return E_INVALIDARG;
  const std::string key = win32sim::utf8(association);
  std::vector<win32sim::SimulatedAssocHandler> listed;
  for (auto &handler : win32sim::SimulatedDesktop::instance().assocHandlers(key))
    if (filter != ASSOC_FILTER_RECOMMENDED || handler.recommended)
      listed.push_back(std::move(handler));
  *handlers = new HandlerEnumeration(key, std::move(listed));
  return S_OK;
}

DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD size, LPWSTR buffer, LPWSTR *filePart) {
  if (path || extension || filePart || !fileName) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string name = win32sim::utf8(fileName);
  // Directories are tried in the desktop's order and the first match wins, so an earlier directory
  // hides the same name in a later one.
  for (const std::string &directory : win32sim::SimulatedDesktop::instance().searchPath()) {
    const std::filesystem::path candidate = std::filesystem::path(directory) / name;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error))
      continue;
    const std::u16string wide = win32sim::utf16(candidate.lexically_normal().string());
    // The two returns count differently, and that is how a caller tells them apart. For a path of
    // 10 characters, a buffer of 11 is filled and gives 10, while a buffer of 10 is left alone and
    // gives 11. A result below the buffer's size therefore means the path was copied, and 0 means
    // it was not found.
    if (!buffer || size < wide.size() + 1)
      return DWORD(wide.size() + 1);
    win32sim::copyWide(wide, buffer, size);
    return DWORD(wide.size());
  }
  win32sim::setLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

namespace win32sim {

// Makes a fresh manager per call, which is harmless to recorded state because activations are kept
// on the desktop. Releasing the creating reference leaves the caller's as the one that counts, or
// frees the manager if the interface is not supported.
HRESULT createActivationManager(REFIID iid, void **object) {
  auto *manager = new ActivationManager();
  const HRESULT result = manager->QueryInterface(iid, object);
  manager->Release();
  return result;
}

} // namespace win32sim

#endif
