// COM's per-thread state, task memory, known folders, shell links, shell items and item
// identifier lists over the simulated desktop.
//
// An item identifier list here is one SHITEMID whose bytes are a kind byte (1: a file-system
// path, 0: an item outside the file system) and the item's name in UTF-16, then the terminating
// zero-length SHITEMID; it lives in task memory like the real ones.
#include "win32/shell.h"
#include "win32/window_list.h"
#include "win32/simulated_desktop.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/shell_objects.h"
#include "win32/data_object.h"
#include "win32/shell_launch.h"
#include "win32/ui_automation.h"
#include "win32/oledb.h"
#include "win32/system_services.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Implements COM start-up, object creation, shell links, shell items and identifier lists, taking
// shell data from the simulated desktop. Objects start with one reference, are asked for the
// wanted interface and are then released by their creator, so a refused interface destroys them at
// once. Parsing names travel from ShellItem into an identifier list, from lists into a
// ShellItemArray, and from there into a DataObject, where helper functions read them back.
// CoInitializeEx must succeed on a thread before CoCreateInstance or SHCreateItemFromParsingName
// works there. Strings and identifier lists handed out are task memory that the caller frees.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellItem = {0x43826d1e, 0xe718, 0x42ee, {0xbc, 0x55, 0xa1, 0xe2, 0x61, 0xc3, 0x7b, 0xfe}};
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile = {0x0000010b, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPropertyStore = {0x886d8eeb, 0x8cf2, 0x4446, {0x8d, 0x02, 0xcd, 0xba, 0x1d, 0xbd, 0xcf, 0x99}};
const IID IID_IDataObject = {0x0000010e, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellItemArray = {0xb63ea76d, 0x1f85, 0x456f, {0xa1, 0x9c, 0x48, 0x15, 0x9e, 0xfa, 0x85, 0x8b}};
const GUID BHID_DataObject = {0xb8c0bd9f, 0xed24, 0x455c, {0x83, 0xe6, 0xd5, 0x39, 0x0c, 0x4f, 0xe8, 0xc4}};
const PROPERTYKEY PKEY_AppUserModel_ID = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

const KNOWNFOLDERID FOLDERID_CommonPrograms = {
    0x0139D44E, 0x6AFE, 0x49F2, {0x86, 0x90, 0x3D, 0xAF, 0xCA, 0xE6, 0xFF, 0xB8}};
const KNOWNFOLDERID FOLDERID_Programs = {0xA77F5D77, 0x2E2B, 0x44C3, {0xA6, 0xA2, 0xAB, 0xA6, 0x01, 0x05, 0x4A, 0x51}};
const KNOWNFOLDERID FOLDERID_Desktop = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
const KNOWNFOLDERID FOLDERID_Recent = {0xAE50C081, 0xEBD2, 0x438A, {0x86, 0x55, 0x8A, 0x09, 0x2E, 0x34, 0x98, 0x7A}};
const KNOWNFOLDERID FOLDERID_PublicDesktop = {
    0xC4AA340D, 0xF20F, 0x4863, {0xAF, 0xEF, 0xF8, 0x7E, 0xF2, 0xE6, 0xBA, 0x25}};

namespace {

using win32sim::Counted;

// Count is the number of successful CoInitializeEx calls not yet balanced. The model has meaning
// only while the count is above zero, as it is not reset afterwards.
struct ComThread {
  unsigned count = 0;
  DWORD model = COINIT_MULTITHREADED;
};
thread_local ComThread comThread;

// A copy of `text` with its zero in task memory.
PWSTR taskText(std::u16string_view text) {
  // Task memory, because the receiver frees the text with CoTaskMemFree. Null means the allocation
  // failed, which callers turn into E_OUTOFMEMORY.
  auto *copy = static_cast<PWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (copy)
    win32sim::copyWide(text, copy, text.size() + 1);
  return copy;
}

// For the name "C:\a" the item takes 2 + 1 + 8 = 11 bytes, the allocation is 13, and the closing
// zero length sits at bytes 11 and 12.
PIDLIST_ABSOLUTE makeIdList(bool fileSystem, std::u16string_view name) {
  const std::size_t itemSize = 2 + 1 + name.size() * 2;
  auto *bytes = static_cast<BYTE *>(CoTaskMemAlloc(itemSize + 2));
  if (!bytes)
    return nullptr;
  const auto cb = USHORT(itemSize);
  std::memcpy(bytes, &cb, 2);
  bytes[2] = fileSystem ? 1 : 0;
  // The name starts at the odd offset 3, so it is copied as bytes rather than written through a
  // WCHAR pointer, which would be misaligned.
  std::memcpy(bytes + 3, name.data(), name.size() * 2);
  bytes[itemSize] = bytes[itemSize + 1] = 0;
  return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

// One object behind two interfaces, each with its own base subobject. QueryInterface must cast to
// the exact base asked for, as the two pointers differ; IUnknown always maps to the IShellItem
// side, which keeps the object's identity stable.
class ShellItem final : public IShellItem, public IShellItemImageFactory {
public:
  explicit ShellItem(std::string path) : m_path(std::move(path)) {}
  const std::string &path() const { return m_path; }

  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IShellItem) {
      *object = static_cast<IShellItem *>(this);
      AddRef();
      return S_OK;
    }
    if (iid == IID_IShellItemImageFactory) {
      *object = static_cast<IShellItemImageFactory *>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  // One flat colour per parsing name, at the size asked for.
  HRESULT GetImage(SIZE size, SIIGBF, HBITMAP *bitmap) override {
    if (!bitmap)
      return E_POINTER;
    *bitmap = nullptr;
    // Rejects empty or negative sizes before a bitmap is made; the output is already null by then.
    if (size.cx <= 0 || size.cy <= 0)
      return E_INVALIDARG;
    *bitmap = win32sim::flatBitmap(size.cx, size.cy, win32sim::shellItemColour(m_path));
    return *bitmap ? S_OK : E_OUTOFMEMORY;
  }
  ULONG AddRef() override { return ++m_references; }
  ULONG Release() override {
    // Kept in a local because the member no longer exists once the object has deleted itself.
    const ULONG left = --m_references;
    if (left == 0)
      delete this;
    return left;
  }

  HRESULT GetDisplayName(SIGDN nameType, PWSTR *name) override {
    if (!name)
      return E_POINTER;
    *name = nullptr;
    if (nameType != SIGDN_NORMALDISPLAY)
      return E_INVALIDARG;
    // A name set on the desktop wins. Otherwise the last path component without its final
    // extension is shown, so "/x/Report.lnk" reads "Report". The caller frees the result.
    const auto shown = win32sim::SimulatedDesktop::instance().shellDisplayName(m_path);
    *name = taskText(win32sim::utf16(shown ? *shown : std::filesystem::path(m_path).stem().string()));
    return *name ? S_OK : E_OUTOFMEMORY;
  }

private:
  // Starts at 1 for the creator, who must release that reference after QueryInterface.
  std::atomic<ULONG> m_references = 1;
  std::string m_path;
};

// Reference counting shared by the small objects below.
template <class Interface, const IID &Iid> class SimpleObject : public Counted<Interface> {
public:
  SimpleObject() : Counted<Interface>(Iid) {}
};

// Carries parsing names only: it offers no clipboard format, so GetData refuses each request.
// dataObjectNames reads the names through a cast to this class.
class DataObject final : public SimpleObject<IDataObject, IID_IDataObject> {
public:
  explicit DataObject(std::vector<std::string> names) : names(std::move(names)) {}
  HRESULT GetData(FORMATETC *, STGMEDIUM *) override { return DV_E_FORMATETC; }
  HRESULT QueryGetData(FORMATETC *) override { return DV_E_FORMATETC; }
  const std::vector<std::string> names;
};

class ShellItemArray final : public SimpleObject<IShellItemArray, IID_IShellItemArray> {
public:
  explicit ShellItemArray(std::vector<std::string> names) : names(std::move(names)) {}

  HRESULT BindToHandler(IBindCtx *bindContext, REFGUID handler, REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    if (bindContext || !(handler == BHID_DataObject))
      return E_INVALIDARG;
    // The data object gets its own copy of the names, so it can outlive the array. Releasing after
    // QueryInterface leaves the caller with the sole reference, or destroys the object if the
    // interface was refused.
    auto *data = new DataObject(names);
    const HRESULT result = data->QueryInterface(iid, object);
    data->Release();
    return result;
  }

  const std::vector<std::string> names;
};

// One object answers all three interfaces, as the shell's link object does.
class ShellLink final : public IShellLinkW, public IPersistFile, public IPropertyStore {
public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    // The casts pick the base that matches the id, since the three interface pointers differ. The
    // reference is added once, below, after a match.
    if (iid == IID_IUnknown || iid == IID_IShellLinkW)
      *object = static_cast<IShellLinkW *>(this);
    else if (iid == IID_IPersistFile)
      *object = static_cast<IPersistFile *>(this);
    else if (iid == IID_IPropertyStore)
      *object = static_cast<IPropertyStore *>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_references; }
  ULONG Release() override {
    const ULONG left = --m_references;
    if (left == 0)
      delete this;
    return left;
  }

  // The file must exist on disk, but its contents are not parsed: the link's data comes from the
  // desktop's record for the same path. The current data is replaced only on success, so a failed
  // load keeps the earlier link.
  HRESULT Load(LPCOLESTR fileName, DWORD) override {
    const std::string path = win32sim::utf8(win32sim::wideText(fileName));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    auto data = win32sim::SimulatedDesktop::instance().shellLink(path);
    if (!data)
      return E_FAIL;
    m_data = std::move(*data);
    return S_OK;
  }

  HRESULT GetPath(LPWSTR file, int size, WIN32_FIND_DATAW *, DWORD) override {
    if (!file || size <= 0)
      return E_INVALIDARG;
    win32sim::copyWide(win32sim::utf16(m_data.path), file, std::size_t(size));
    // S_FALSE still passes SUCCEEDED, so a caller must compare with S_OK to learn that the link
    // has no path. Such a link may still name its target through GetIDList.
    return m_data.path.empty() ? S_FALSE : S_OK;
  }

  HRESULT GetIDList(PIDLIST_ABSOLUTE *idList) override {
    if (!idList)
      return E_POINTER;
    *idList = nullptr;
    // A path takes precedence over an item outside the file system, and the flag records which one
    // it was. With neither, the list stays null and the result is S_FALSE.
    if (!m_data.idListPath.empty())
      *idList = makeIdList(true, win32sim::utf16(m_data.idListPath));
    else if (!m_data.idListItem.empty())
      *idList = makeIdList(false, win32sim::utf16(m_data.idListItem));
    else
      return S_FALSE;
    return *idList ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT GetArguments(LPWSTR arguments, int size) override {
    if (!arguments || size <= 0)
      return E_INVALIDARG;
    win32sim::copyWide(win32sim::utf16(m_data.arguments), arguments, std::size_t(size));
    return S_OK;
  }

  HRESULT GetWorkingDirectory(LPWSTR directory, int size) override {
    if (!directory || size <= 0)
      return E_INVALIDARG;
    win32sim::copyWide(win32sim::utf16(m_data.workingDirectory), directory, std::size_t(size));
    return S_OK;
  }

  // A key other than the application id, or a link without one, gives S_OK with an empty value, so
  // callers must look at vt and not just the result.
  HRESULT GetValue(REFPROPERTYKEY key, PROPVARIANT *value) override {
    if (!value)
      return E_POINTER;
    PropVariantInit(value);
    if (key == PKEY_AppUserModel_ID && m_data.appUserModelId) {
      // The type is set only after the allocation succeeds. On failure the value remains empty,
      // and PropVariantClear has nothing to free.
      value->pwszVal = taskText(win32sim::utf16(*m_data.appUserModelId));
      if (!value->pwszVal)
        return E_OUTOFMEMORY;
      value->vt = VT_LPWSTR;
    }
    return S_OK;
  }

private:
  std::atomic<ULONG> m_references = 1;
  win32sim::ShellLinkData m_data;
};

} // namespace

// The first call on a thread returns S_OK and repeats with the same model return S_FALSE; both
// count and need a CoUninitialize. RPC_E_CHANGED_MODE leaves the count alone and must not be
// balanced.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit) {
  if (reserved)
    return E_INVALIDARG;
  // Keeps just the threading bit, so other flags cannot cause a mismatch: 0x6 becomes 0x2.
  // COINIT_MULTITHREADED is zero, which is what remains when the bit is absent.
  const DWORD model = coInit & COINIT_APARTMENTTHREADED;
  if (comThread.count == 0) {
    comThread = {1, model};
    return S_OK;
  }
  if (comThread.model != model)
    return RPC_E_CHANGED_MODE;
  ++comThread.count;
  return S_FALSE;
}

void CoUninitialize() {
  // The count is unsigned, so an unmatched call must stop at zero rather than wrap and make the
  // thread look initialised.
  if (comThread.count > 0)
    --comThread.count;
}

// The output is cleared first, so failures found here leave null. The thread check comes before
// the class lookup, so an uninitialised thread gets CO_E_NOTINITIALIZED even for an unknown class.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown *outer, DWORD context, REFIID iid, LPVOID *object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  if (comThread.count == 0)
    return CO_E_NOTINITIALIZED;
  // Aggregation and contexts without an in-process server are answered as if the class were not
  // registered.
  if (outer || !(context & CLSCTX_INPROC_SERVER))
    return REGDB_E_CLASSNOTREG;
  if (classId == CLSID_ApplicationActivationManager)
    return win32sim::createActivationManager(iid, object);
  if (classId == CLSID_VirtualDesktopManager)
    return win32sim::createVirtualDesktopManager(iid, object);
  if (classId == CLSID_Shell)
    return win32sim::createShellDispatch(iid, object);
  if (classId == CLSID_CUIAutomation)
    return win32sim::createUiAutomation(iid, object);
  if (classId == CLSID_DesktopWallpaper)
    return win32sim::createDesktopWallpaper(iid, object);
  if (classId == CLSID_MMDeviceEnumerator)
    return win32sim::createDeviceEnumerator(iid, object);
  if (classId == CLSID_MSDAINITIALIZE)
    return win32sim::createDataInitialize(iid, object);
  // Shell links are the one class built right here; the classes above go to their own creation
  // functions, which receive the interface id and output pointer unchanged.
  if (!(classId == CLSID_ShellLink))
    return REGDB_E_CLASSNOTREG;
  auto *link = new ShellLink();
  const HRESULT result = link->QueryInterface(iid, object);
  link->Release();
  return result;
}

// Returns nothing, so failures are silent. The document is recorded first and stays recorded even
// when no shortcut can be written.
void SHAddToRecentDocs(UINT flags, LPCVOID data) {
  if (flags != SHARD_PATHW || !data)
    return;
  auto &desktop = win32sim::SimulatedDesktop::instance();
  const std::string path = win32sim::utf8(std::u16string_view(static_cast<const WCHAR *>(data)));
  desktop.recordRecentDocument(path);
  // As the shell does: a shortcut named after the document in the Recent folder, written anew so
  // that it is the newest there.
  const auto folder = desktop.knownFolder(win32sim::KnownFolder::Recent);
  // The extension is kept and ".lnk" added, so "/docs/Notes.txt" gives "Notes.txt.lnk". Documents
  // with the same file name share one shortcut, and the latest replaces the earlier.
  const std::string name = std::filesystem::path(path).filename().string();
  if (!folder || name.empty())
    return;
  const std::filesystem::path link = std::filesystem::path(*folder) / (name + ".lnk");
  std::error_code error;
  // The error is not examined: if the folder is still missing, the stream fails to open and the
  // write below catches it.
  std::filesystem::create_directories(link.parent_path(), error);
  std::ofstream file(link, std::ios::binary | std::ios::trunc);
  // A single byte is enough, because ShellLink::Load only requires a regular file and takes the
  // content from the desktop.
  if (!(file << 'L'))
    return;
  // Closed before registering, so the byte has left the stream's buffer when the link becomes
  // known. The link is stored under the path string that Load later looks up.
  file.close();
  desktop.setShellLink(link.string(), win32sim::ShellLinkData{.path = path});
}

// malloc(0) may return null, so at least one byte is requested and null can only mean failure.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(LPVOID memory) { std::free(memory); }

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folderId, DWORD, HANDLE token, PWSTR *path) {
  if (!path)
    return E_POINTER;
  *path = nullptr;
  if (token)
    return E_INVALIDARG;
  // Stays empty for an id that is not in the list. That case and a folder the desktop does not
  // have both end in E_FAIL.
  std::optional<win32sim::KnownFolder> folder;
  if (folderId == FOLDERID_CommonPrograms)
    folder = win32sim::KnownFolder::CommonPrograms;
  else if (folderId == FOLDERID_Programs)
    folder = win32sim::KnownFolder::Programs;
  else if (folderId == FOLDERID_Desktop)
    folder = win32sim::KnownFolder::Desktop;
  else if (folderId == FOLDERID_PublicDesktop)
    folder = win32sim::KnownFolder::PublicDesktop;
  else if (folderId == FOLDERID_Recent)
    folder = win32sim::KnownFolder::Recent;
  const auto found = folder ? win32sim::SimulatedDesktop::instance().knownFolder(*folder) : std::nullopt;
  if (!found)
    return E_FAIL;
  *path = taskText(win32sim::utf16(*found));
  return *path ? S_OK : E_OUTOFMEMORY;
}

// Reverses makeIdList and reads only the first item. SIGDN_DESKTOPABSOLUTEPARSING returns the name
// for either kind, SIGDN_FILESYSPATH for paths alone.
HRESULT SHGetNameFromIDList(PCIDLIST_ABSOLUTE idList, SIGDN nameType, PWSTR *name) {
  if (!name)
    return E_POINTER;
  *name = nullptr;
  if (!idList)
    return E_INVALIDARG;
  const auto *bytes = reinterpret_cast<const BYTE *>(idList);
  USHORT cb = 0;
  std::memcpy(&cb, bytes, 2);
  // Three bytes, the length and the kind, are the least an item holds; an empty list starts with a
  // zero length and is refused here. It also keeps the subtraction below from going negative.
  if (cb < 3)
    return E_INVALIDARG;
  const bool fileSystem = bytes[2] == 1;
  // An item length of 11 gives (11 - 3) / 2 = 4 UTF-16 units.
  std::u16string text((cb - 3) / 2, u'\0');
  std::memcpy(text.data(), bytes + 3, text.size() * 2);
  if (nameType == SIGDN_FILESYSPATH && !fileSystem)
    return E_INVALIDARG;
  if (nameType != SIGDN_FILESYSPATH && nameType != SIGDN_DESKTOPABSOLUTEPARSING)
    return E_INVALIDARG;
  *name = taskText(text);
  return *name ? S_OK : E_OUTOFMEMORY;
}

// Lists come from CoTaskMemAlloc in makeIdList, so they must go back through the matching free.
void ILFree(ITEMIDLIST *idList) { CoTaskMemFree(idList); }

HRESULT SHCreateItemFromParsingName(PCWSTR path, IBindCtx *bindContext, REFIID iid, void **item) {
  if (!item)
    return E_POINTER;
  *item = nullptr;
  if (comThread.count == 0)
    return CO_E_NOTINITIALIZED;
  if (!path || bindContext)
    return E_INVALIDARG;
  const std::string utf8Path = win32sim::utf8(path);
  // A URL names an item without touching the disk; a drive letter's colon makes no scheme.
  const std::size_t colon = utf8Path.find(':');
  const bool url = colon != std::string::npos && colon > 1;
  std::error_code error;
  if (!url && !std::filesystem::exists(utf8Path, error))
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  auto *shellItem = new ShellItem(utf8Path);
  const HRESULT result = shellItem->QueryInterface(iid, item);
  shellItem->Release();
  return result;
}

// Works for ShellItem objects alone, recognised by their dynamic type; a null or foreign object
// gives E_NOINTERFACE. The caller frees the list with ILFree.
HRESULT SHGetIDListFromObject(IUnknown *object, PIDLIST_ABSOLUTE *idList) {
  if (!idList)
    return E_POINTER;
  *idList = nullptr;
  auto *item = dynamic_cast<ShellItem *>(object);
  if (!item)
    if (auto *factory = dynamic_cast<IShellItemImageFactory *>(object))
      item = dynamic_cast<ShellItem *>(factory);
  if (!item)
    return E_NOINTERFACE;
  // The same split as in SHCreateItemFromParsingName: no colon, or one at index 0 or 1, marks a
  // file-system path.
  const std::size_t colon = item->path().find(':');
  *idList = makeIdList(colon == std::string::npos || colon < 2, win32sim::utf16(item->path()));
  return *idList ? S_OK : E_OUTOFMEMORY;
}

// One unreadable list fails the whole call and returns no array. The names are copied out, so the
// caller may free its lists afterwards.
HRESULT SHCreateShellItemArrayFromIDLists(UINT count, const PCIDLIST_ABSOLUTE *idLists, IShellItemArray **array) {
  if (!array)
    return E_POINTER;
  *array = nullptr;
  if (count == 0 || !idLists)
    return E_INVALIDARG;
  std::vector<std::string> names;
  for (UINT i = 0; i < count; ++i) {
    PWSTR name = nullptr;
    if (FAILED(SHGetNameFromIDList(idLists[i], SIGDN_DESKTOPABSOLUTEPARSING, &name)))
      return E_INVALIDARG;
    names.push_back(win32sim::utf8(win32sim::wideText(name)));
    CoTaskMemFree(name);
  }
  *array = new ShellItemArray(std::move(names));
  return S_OK;
}

// Frees text only for VT_LPWSTR, the type GetValue produces. Resetting the value afterwards means
// a second clear does not free the same text again.
HRESULT PropVariantClear(PROPVARIANT *value) {
  if (!value)
    return E_POINTER;
  if (value->vt == VT_LPWSTR)
    CoTaskMemFree(value->pwszVal);
  PropVariantInit(value);
  return S_OK;
}

namespace win32sim {

unsigned comInitializationCount() { return comThread.count; }

// Unlike SHCreateItemFromParsingName, this needs neither an initialised thread nor an existing
// file, so the name is taken as given.
HRESULT createShellItem(const std::string &parsingName, REFIID iid, void **object) {
  auto *shellItem = new ShellItem(parsingName);
  const HRESULT result = shellItem->QueryInterface(iid, object);
  shellItem->Release();
  return result;
}

// Returns a copy of the names; null or an array of another class gives an empty list.
std::vector<std::string> itemArrayNames(IShellItemArray *array) {
  auto *items = dynamic_cast<ShellItemArray *>(array);
  return items ? items->names : std::vector<std::string>();
}

std::vector<std::string> dataObjectNames(IDataObject *data) {
  auto *object = dynamic_cast<DataObject *>(data);
  return object ? object->names : std::vector<std::string>();
}

// Keeps reporting the last model after the final CoUninitialize, so read it together with
// comInitializationCount.
DWORD comThreadModel() { return comThread.model; }

} // namespace win32sim

#endif
