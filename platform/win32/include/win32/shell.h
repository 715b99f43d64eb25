// COM and the shell calls that reading shortcuts needs: per-thread COM initialisation, task
// memory, known folders, shell links with their property store, shell items and their display
// names, and item identifier lists.
//
// On Windows these are the system's own. Elsewhere COM keeps a real per-thread state (the first
// CoInitializeEx of a thread gives S_OK, a repeat with the same model S_FALSE, another model
// RPC_E_CHANGED_MODE) and CoCreateInstance and SHCreateItemFromParsingName fail with
// CO_E_NOTINITIALIZED on a thread without COM. The shell serves what the simulated desktop holds
// (simulated_desktop.h): known folders, the data of ".lnk" files and display names. Interfaces
// declare only the methods our code calls.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
// The property keys are defined (once, selectany) where they are included.
#include <initguid.h>
#include <propkey.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>
#else

#include "win32/win32.h"

#include <cstddef>

using USHORT = std::uint16_t;
using VARTYPE = std::uint16_t;
using PWSTR = WCHAR *;
using PCWSTR = const WCHAR *;
using LPCOLESTR = const WCHAR *;
using SIZE_T = std::size_t;


struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  bool operator==(const GUID &) const = default;
};
using IID = GUID;
using CLSID = GUID;
using KNOWNFOLDERID = GUID;
using REFIID = const IID &;
using REFGUID = const GUID &;
using REFCLSID = const CLSID &;
using REFKNOWNFOLDERID = const KNOWNFOLDERID &;

// --- COM ------------------------------------------------------------------------------------

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_ALL = 0x17;
inline constexpr DWORD STGM_READ = 0x0;

struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void **object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  ~IUnknown() = default;
};

extern const IID IID_IUnknown;

// Initialises COM on the calling thread in the given model; `reserved` must be null.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
// Undoes one successful CoInitializeEx of the calling thread.
void CoUninitialize();
// Only CLSID_ShellLink, in-process, without aggregation; REGDB_E_CLASSNOTREG for other classes.
HRESULT CoCreateInstance(REFCLSID classId, IUnknown *outer, DWORD context, REFIID iid, LPVOID *object);
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID memory);

// --- Known folders ---------------------------------------------------------------------------

inline constexpr DWORD KF_FLAG_DEFAULT = 0;

extern const KNOWNFOLDERID FOLDERID_CommonPrograms;
extern const KNOWNFOLDERID FOLDERID_Programs;
extern const KNOWNFOLDERID FOLDERID_Desktop;
extern const KNOWNFOLDERID FOLDERID_PublicDesktop;
extern const KNOWNFOLDERID FOLDERID_Recent;

// The folder's path in task memory (CoTaskMemFree it, also on failure, when not null); E_FAIL
// when the desktop has no such folder. `token` must be null.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID folderId, DWORD flags, HANDLE token, PWSTR *path);

// --- Item identifier lists and shell items --------------------------------------------------

struct SHITEMID {
  USHORT cb;
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
using PIDLIST_ABSOLUTE = ITEMIDLIST *;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST *;

enum SIGDN : DWORD {
  SIGDN_NORMALDISPLAY = 0x00000000u,
  SIGDN_DESKTOPABSOLUTEPARSING = 0x80028000u,
  SIGDN_FILESYSPATH = 0x80058000u,
};

// A name of the item in task memory. SIGDN_FILESYSPATH fails with E_INVALIDARG for an item
// outside the file system; SIGDN_DESKTOPABSOLUTEPARSING gives its parsing name or its path.
HRESULT SHGetNameFromIDList(PCIDLIST_ABSOLUTE idList, SIGDN nameType, PWSTR *name);
void ILFree(ITEMIDLIST *idList);

struct IBindCtx;

struct IShellItem : IUnknown {
  // Only SIGDN_NORMALDISPLAY: the desktop's display name of the item, else its file name
  // without extension.
  virtual HRESULT GetDisplayName(SIGDN nameType, PWSTR *name) = 0;
};

extern const IID IID_IShellItem;

// A shell item for a path that exists on disk or for a URL (a scheme of two or more characters
// and a colon); `bindContext` must be null.
HRESULT SHCreateItemFromParsingName(PCWSTR path, IBindCtx *bindContext, REFIID iid, void **item);

// The item identifier list of a shell item (free it with ILFree).
HRESULT SHGetIDListFromObject(IUnknown *object, PIDLIST_ABSOLUTE *idList);

// Clipboard data as COM serves it; the records are in data_object.h. The items of an array make
// one too, which association handlers are invoked on; it serves no clipboard format.
struct FORMATETC;
struct STGMEDIUM;
struct IDataObject : IUnknown {
  virtual HRESULT GetData(FORMATETC *format, STGMEDIUM *medium) = 0;
  virtual HRESULT QueryGetData(FORMATETC *format) = 0;
};

extern const IID IID_IDataObject;

struct IShellItemArray : IUnknown {
  // Only BHID_DataObject with IID_IDataObject; `bindContext` must be null.
  virtual HRESULT BindToHandler(IBindCtx *bindContext, REFGUID handler, REFIID iid, void **object) = 0;
};

extern const IID IID_IShellItemArray;
extern const GUID BHID_DataObject;

// An array of the items the identifier lists name; `count` must be at least 1.
HRESULT SHCreateShellItemArrayFromIDLists(UINT count, const PCIDLIST_ABSOLUTE *idLists, IShellItemArray **array);

// --- Shell links ----------------------------------------------------------------------------

inline constexpr int MAX_PATH = 260;

// GetPath: the stored path as written, environment variables not expanded (the only form here).
inline constexpr DWORD SLGP_RAWPATH = 0x4;

// Tells the shell that a document was used. Only SHARD_PATHW with a wide path; the simulated
// desktop records the path (recentDocuments) and, when it has a Recent folder, writes the
// shortcut "<file name>.lnk" to the document there, as the shell does.
inline constexpr UINT SHARD_PATHW = 0x3;
void SHAddToRecentDocs(UINT flags, LPCVOID data);

struct WIN32_FIND_DATAW;

struct IShellLinkW : IUnknown {
  // The target path; S_FALSE and an empty text when the link has none. `findData` must be null.
  virtual HRESULT GetPath(LPWSTR file, int size, WIN32_FIND_DATAW *findData, DWORD flags) = 0;
  // The link's item identifier list (free it with ILFree); S_FALSE and null when it has none.
  virtual HRESULT GetIDList(PIDLIST_ABSOLUTE *idList) = 0;
  virtual HRESULT GetArguments(LPWSTR arguments, int size) = 0;
  virtual HRESULT GetWorkingDirectory(LPWSTR directory, int size) = 0;
};

struct IPersistFile : IUnknown {
  // Loads a ".lnk" file that exists on disk and whose data the desktop holds.
  virtual HRESULT Load(LPCOLESTR fileName, DWORD mode) = 0;
};

struct PROPERTYKEY {
  GUID fmtid;
  DWORD pid;

  bool operator==(const PROPERTYKEY &) const = default;
};
using REFPROPERTYKEY = const PROPERTYKEY &;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_LPWSTR = 31;

struct PROPVARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LPWSTR pwszVal;
    ULONG ulVal;
  };
};

inline void PropVariantInit(PROPVARIANT *value) { *value = PROPVARIANT{}; }
// Frees what the value holds and empties it.
HRESULT PropVariantClear(PROPVARIANT *value);

struct IPropertyStore : IUnknown {
  // The property's value; VT_EMPTY when the link has none.
  virtual HRESULT GetValue(REFPROPERTYKEY key, PROPVARIANT *value) = 0;
};

extern const CLSID CLSID_ShellLink;
extern const IID IID_IShellLinkW;
extern const IID IID_IPersistFile;
extern const IID IID_IPropertyStore;
extern const PROPERTYKEY PKEY_AppUserModel_ID;

namespace win32sim {
// How many CoInitializeEx calls of the calling thread are not yet undone; 0 without COM.
unsigned comInitializationCount();
// The calling thread's COM model while it has COM (COINIT_APARTMENTTHREADED or
// COINIT_MULTITHREADED).
DWORD comThreadModel();
} // namespace win32sim

#endif
