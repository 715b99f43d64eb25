// What starting programs and asking Windows who opens what needs: ShellExecuteW, the
// association store (AssocQueryStringW, SHAssocEnumHandlers and the handlers' invokers), the
// program search (SearchPathW) and the activation of packaged applications
// (IApplicationActivationManager).
//
// On Windows these are the system's own. Elsewhere they act on the simulated desktop
// (simulated_desktop.h), which records every shell execution, handler invocation and packaged
// activation for tests to read and answers from the associations and handler lists tests set.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>
#else

#include "win32/shell.h"

using HINSTANCE = struct HINSTANCE__ *;
using INT = int;
using LPCWSTR = const WCHAR *;

// --- Shell execution --------------------------------------------------------------------------

inline constexpr INT SW_SHOWNORMAL = 1;

// Opens `file` with `verb` ("open", "runas"); the result converted to an integer is above 32 on
// success. The stand-in records the call and returns the result the desktop holds for the file.
HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand);

inline constexpr ULONG SEE_MASK_IDLIST = 0x00000004;

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void *lpIDList;
  LPCWSTR lpClass;
  HANDLE hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};

// Only SEE_MASK_IDLIST with the list of an item of a simulated shell folder (shell_image.h). The
// call is recorded as a shell execution of the item's desktop-absolute parsing name, and its
// result (hInstApp) is the one the desktop holds for that name.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW *info);

// --- File operations --------------------------------------------------------------------------

using FILEOP_FLAGS = WORD;
inline constexpr UINT FO_DELETE = 0x3;
inline constexpr FILEOP_FLAGS FOF_SILENT = 0x4;
inline constexpr FILEOP_FLAGS FOF_NOCONFIRMATION = 0x10;
inline constexpr FILEOP_FLAGS FOF_ALLOWUNDO = 0x40;
inline constexpr FILEOP_FLAGS FOF_NOERRORUI = 0x400;

struct SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom; // paths, each ended by a null character, the list by one more
  LPCWSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  void *hNameMappings;
  LPCWSTR lpszProgressTitle;
};

// Only FO_DELETE: with FOF_ALLOWUNDO the stand-in moves each path into the desktop's recycle
// folder, without it removes it for good. 0 on success; ERROR_FILE_NOT_FOUND (2) when a path
// does not exist, after moving the ones before it, as the shell does.
int SHFileOperationW(SHFILEOPSTRUCTW *operation);

// --- Association store ------------------------------------------------------------------------

using ASSOCF = DWORD;
enum ASSOCSTR : DWORD { ASSOCSTR_EXECUTABLE = 2, ASSOCSTR_FRIENDLYAPPNAME = 4 };
inline constexpr ASSOCF ASSOCF_NONE = 0;

// The executable or friendly application name registered for an association key. With room too
// small: E_POINTER and the length needed in `size`; an unknown key:
// HRESULT_FROM_WIN32(ERROR_NO_ASSOCIATION). `extra` must be null.
HRESULT AssocQueryStringW(ASSOCF flags, ASSOCSTR what, LPCWSTR association, LPCWSTR extra, LPWSTR out,
                          DWORD *size);

inline constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

enum ASSOC_FILTER : DWORD { ASSOC_FILTER_NONE = 0x0, ASSOC_FILTER_RECOMMENDED = 0x1 };

struct IAssocHandlerInvoker : IUnknown {
  virtual HRESULT Invoke() = 0;
};

struct IAssocHandler : IUnknown {
  // The handler's program path in task memory.
  virtual HRESULT GetName(LPWSTR *name) = 0;
  // The handler's display name in task memory.
  virtual HRESULT GetUIName(LPWSTR *name) = 0;
  virtual HRESULT CreateInvoker(IDataObject *data, REFIID iid, void **invoker) = 0;
};

struct IEnumAssocHandlers : IUnknown {
  // Up to `count` handlers (the stand-in gives one at a time); S_FALSE when none is left.
  virtual HRESULT Next(ULONG count, IAssocHandler **handlers, ULONG *fetched) = 0;
};

extern const IID IID_IAssocHandlerInvoker;

HRESULT SHAssocEnumHandlers(PCWSTR association, ASSOC_FILTER filter, IEnumAssocHandlers **handlers);

// --- Program search ---------------------------------------------------------------------------

// The full path of `fileName` found on the search path, its length returned (without the zero);
// 0 when not found. With `size` too small, the size needed (with the zero) and nothing copied.
// `path`, `extension` and `filePart` must be null.
DWORD SearchPathW(LPCWSTR path, LPCWSTR fileName, LPCWSTR extension, DWORD size, LPWSTR buffer, LPWSTR *filePart);

// --- Packaged applications --------------------------------------------------------------------

enum ACTIVATEOPTIONS : DWORD { AO_NONE = 0 };

struct IApplicationActivationManager : IUnknown {
  virtual HRESULT ActivateForFile(LPCWSTR appUserModelId, IShellItemArray *items, LPCWSTR verb,
                                  DWORD *processId) = 0;
  virtual HRESULT ActivateForProtocol(LPCWSTR appUserModelId, IShellItemArray *items, DWORD *processId) = 0;
};

extern const CLSID CLSID_ApplicationActivationManager;
extern const IID IID_IApplicationActivationManager;

#endif
