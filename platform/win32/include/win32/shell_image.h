// Shell images: a shell item's image factory, stock icons, icon extraction, device-independent
// bitmap reads, and the Control Panel's All Tasks folder (parsing, binding, enumerating its
// items and naming them).
//
// On Windows these are the system's own. Elsewhere the simulated shell draws each image as one
// flat colour that tests can predict: a shell item's from its parsing name (shellItemColour), a
// stock icon's from its identifier (stockIconColour). Bitmaps and icons are plain objects of the
// stand-in; CreateBitmap lets tests make a bitmap of their own pixels. The All Tasks folder holds
// the items the simulated desktop is given.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>
#else

#include "win32/shell.h"

#include <cstdint>
#include <string>
#include <vector>

using HBITMAP = struct HBITMAP__ *;
using HICON = struct HICON__ *;
using HDC = struct HDC__ *;
using HGDIOBJ = void *;
using LPBITMAPINFO = struct BITMAPINFO *;

struct SIZE {
  LONG cx;
  LONG cy;
};

// --- Bitmaps ------------------------------------------------------------------------------

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight; // negative: rows top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

// A 32-bit bitmap of the given pixels (BGRA bytes, rows top-down); only 1 plane, 32 bits.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits);
// For a bitmap: fills a BITMAP when `size` is sizeof(BITMAP); the bytes written, 0 on failure.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
// Copies rows of a bitmap as 32-bit BGRA (the header's height negative: top-down); the rows
// copied, 0 on failure. Only 32 bits per pixel, BI_RGB, DIB_RGB_COLORS.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
BOOL DeleteObject(HGDIOBJ object);
// The screen's device context for a null window.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// --- Shell item images ----------------------------------------------------------------------

using SIIGBF = int;
inline constexpr SIIGBF SIIGBF_RESIZETOFIT = 0x0;
inline constexpr SIIGBF SIIGBF_BIGGERSIZEOK = 0x1;
inline constexpr SIIGBF SIIGBF_ICONONLY = 0x4;

struct IShellItemImageFactory : IUnknown {
  // A bitmap of the item's image; the caller deletes it with DeleteObject.
  virtual HRESULT GetImage(SIZE size, SIIGBF flags, HBITMAP *bitmap) = 0;
};

extern const IID IID_IShellItemImageFactory;

// --- Stock icons ----------------------------------------------------------------------------

using SHSTOCKICONID = int;
inline constexpr SHSTOCKICONID SIID_SHIELD = 77;

struct SHSTOCKICONINFO {
  DWORD cbSize;
  HICON hIcon;
  int iSysImageIndex;
  int iIcon;
  WCHAR szPath[MAX_PATH];
};

// The icon's source file and index; E_INVALIDARG for an unknown identifier or a wrong cbSize.
HRESULT SHGetStockIconInfo(SHSTOCKICONID id, UINT flags, SHSTOCKICONINFO *info);
// The icon at `index` of `file`, square at the low word of `size` (the large icon). Destroy it
// with DestroyIcon. S_FALSE when the file has no such icon.
HRESULT SHDefExtractIconW(LPCWSTR file, int index, UINT flags, HICON *large, HICON *small, UINT size);
BOOL DestroyIcon(HICON icon);

using HINSTANCE = struct HINSTANCE__ *;
inline constexpr UINT IMAGE_ICON = 1;
inline constexpr UINT LR_DEFAULTCOLOR = 0x0000;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Only an icon resource, by name, of the running executable (GetModuleHandleW of null), at the
// size asked; destroy it with DestroyIcon. The simulated executable carries an icon of every name
// unless a test says its icons are missing, and draws it in one flat colour (iconResourceColour).
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT flags);

// --- The All Tasks folder and shell folders -------------------------------------------------

using SFGAOF = ULONG;
using PIDLIST_RELATIVE = ITEMIDLIST *;
using PCUIDLIST_RELATIVE = const ITEMIDLIST *;
using PITEMID_CHILD = ITEMIDLIST *;
using PCUITEMID_CHILD = const ITEMIDLIST *;

using SHCONTF = DWORD;
inline constexpr SHCONTF SHCONTF_FOLDERS = 0x20;
inline constexpr SHCONTF SHCONTF_NONFOLDERS = 0x40;

using SHGDNF = DWORD;
inline constexpr SHGDNF SHGDN_NORMAL = 0x0;
inline constexpr SHGDNF SHGDN_INFOLDER = 0x1;
inline constexpr SHGDNF SHGDN_FORPARSING = 0x8000;

struct STRRET {
  UINT uType; // STRRET_WSTR only
  union {
    LPWSTR pOleStr;
    UINT uOffset;
    char cStr[260];
  };
};
inline constexpr UINT STRRET_WSTR = 0;

struct IEnumIDList : IUnknown {
  // One child identifier list at a time (free with ILFree); S_FALSE when none is left.
  virtual HRESULT Next(ULONG count, PITEMID_CHILD *items, ULONG *fetched) = 0;
};

struct IShellFolder : IUnknown {
  virtual HRESULT EnumObjects(HWND owner, SHCONTF flags, IEnumIDList **enumeration) = 0;
  virtual HRESULT GetDisplayNameOf(PCUITEMID_CHILD item, SHGDNF flags, STRRET *name) = 0;
};

extern const IID IID_IShellFolder;

// Only "shell:::{ED7BA470-8E54-465E-825C-99712043E01C}", the All Tasks folder, and
// "::{26EE0668-A00A-44D7-9371-BEB064C98683}\0", the Control Panel items folder; `bindContext`
// must be null and the attribute arguments 0 and null. A folder the desktop holds no items for
// cannot be parsed.
HRESULT SHParseDisplayName(PCWSTR name, IBindCtx *bindContext, PIDLIST_ABSOLUTE *idList, SFGAOF attributesIn,
                           SFGAOF *attributesOut);
// Binds a folder's identifier list as an IShellFolder. Task children name themselves with
// SHGDN_NORMAL and SHGDN_INFOLDER | SHGDN_FORPARSING, applets with SHGDN_NORMAL and
// SHGDN_FORPARSING (desktop-absolute); `parent` and `bindContext`
// must be null.
HRESULT SHBindToObject(IShellFolder *parent, PCUIDLIST_RELATIVE idList, IBindCtx *bindContext, REFIID iid,
                       void **object);
// Frees the text a STRRET holds and copies it into the buffer.
HRESULT StrRetToBufW(STRRET *value, PCUITEMID_CHILD item, LPWSTR buffer, UINT size);
// The bytes of an identifier list with its terminator; 0 for null.
UINT ILGetSize(PCUIDLIST_RELATIVE idList);
// A new list (free it with ILFree) of `first`'s items followed by `second`'s.
PIDLIST_ABSOLUTE ILCombine(PCIDLIST_ABSOLUTE first, PCUIDLIST_RELATIVE second);
// A shell item for a child of the folder; `parentIdList` may be null when the folder is given.
HRESULT SHCreateItemWithParent(PCIDLIST_ABSOLUTE parentIdList, IShellFolder *parent, PCUITEMID_CHILD item,
                               REFIID iid, void **object);

namespace win32sim {

// The flat colour (0xAARRGGBB, opaque) of a shell item's image and of a stock icon.
std::uint32_t shellItemColour(const std::string &parsingName);
std::uint32_t stockIconColour(int id);
std::uint32_t iconResourceColour(const std::string &name);
// Whether LoadImageW finds no icon resource at all.
void setProgramIconsMissing(bool missing);
// The pixels of an icon (0xAARRGGBB, rows top-down) and its side; false for no icon.
bool iconPixels(HICON icon, int *side, std::vector<std::uint32_t> *pixels);

} // namespace win32sim

#endif
