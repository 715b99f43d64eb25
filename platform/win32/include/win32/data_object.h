// Clipboard data in COM's form, as Qt's Windows clipboard layer hands it to format converters:
// registered clipboard formats, global memory blocks, format descriptions (FORMATETC), storage
// (STGMEDIUM) and the data object that serves them.
//
// On Windows these are the system's own. Elsewhere registered formats are numbered from 0xC000
// in the order first asked (names compare ignoring ASCII case), global memory is the host's heap,
// and tests make data objects that hold bytes per format (makeDataObject). Only global-memory
// storage (TYMED_HGLOBAL) is simulated.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <objidl.h>
#else

#include "win32/shell.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

using CLIPFORMAT = WORD;
using HGLOBAL = HANDLE;

inline constexpr CLIPFORMAT CF_TEXT = 1;
inline constexpr CLIPFORMAT CF_DIB = 8;
inline constexpr CLIPFORMAT CF_UNICODETEXT = 13;

// Registers (or finds) the format of that name; 0 with ERROR_INVALID_PARAMETER for an empty name.
UINT RegisterClipboardFormatW(LPCWSTR formatName);

inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's memory; each lock wants an unlock. Null for a block that is not one.
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);
// Null on success, the block itself on failure.
HGLOBAL GlobalFree(HGLOBAL memory);

inline constexpr DWORD DVASPECT_CONTENT = 1;
inline constexpr DWORD TYMED_NULL = 0;
inline constexpr DWORD TYMED_HGLOBAL = 1;

struct DVTARGETDEVICE;

struct FORMATETC {
  CLIPFORMAT cfFormat;
  DVTARGETDEVICE *ptd;
  DWORD dwAspect;
  LONG lindex;
  DWORD tymed;
};

struct STGMEDIUM {
  DWORD tymed;
  union {
    HGLOBAL hGlobal;
  };
  IUnknown *pUnkForRelease;
};

inline constexpr HRESULT DV_E_FORMATETC = HRESULT(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = HRESULT(0x80040069u);

// Frees what the storage holds (its global block, or through its release interface).
void ReleaseStgMedium(STGMEDIUM *medium);

namespace win32sim {

// A data object serving each format's bytes in a new global block (TYMED_HGLOBAL, DVASPECT_CONTENT,
// index -1); the caller holds its one reference.
IDataObject *makeDataObject(std::vector<std::pair<CLIPFORMAT, std::vector<std::uint8_t>>> formats);
// Global blocks allocated and not yet freed.
std::size_t liveGlobalBlocks();

} // namespace win32sim

#endif
