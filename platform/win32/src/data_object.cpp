// Registered formats, global memory and the test's data objects of data_object.h.
#include "win32/data_object.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"
#include "platform/win32/src/shell_objects.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

// An HGLOBAL is the address of one of these blocks. The bytes are sized once at allocation and not
// resized afterwards, so an address from GlobalLock holds until GlobalFree.
struct GlobalBlock {
  std::vector<std::uint8_t> bytes;
  int locks = 0;
};

struct DataState {
  std::mutex mutex;
  std::map<std::u16string, UINT> formats; // by ASCII-lower-cased name
  // Handles are looked up here by address before they are followed, so one that was already freed
  // is refused without touching its memory.
  std::set<GlobalBlock *> blocks;
};

DataState &dataState() {
  static DataState instance;
  return instance;
}

std::u16string loweredFormatName(LPCWSTR name) {
  std::u16string text;
  for (; *name; ++name)
    text.push_back(*name >= u'A' && *name <= u'Z' ? char16_t(*name - u'A' + u'a') : char16_t(*name));
  return text;
}

// The caller must hold the mutex: this reads the set without locking, and locking here would
// deadlock because std::mutex is not recursive.
GlobalBlock *globalBlockOf(HGLOBAL memory) {
  auto *block = static_cast<GlobalBlock *>(memory);
  return dataState().blocks.contains(block) ? block : nullptr;
}

class TestDataObject final : public win32sim::Counted<IDataObject> {
public:
  explicit TestDataObject(std::vector<std::pair<CLIPFORMAT, std::vector<std::uint8_t>>> formats)
      : Counted(IID_IDataObject), m_formats(std::move(formats)) {}

  // The format, aspect and index are checked before the medium, so DV_E_TYMED means that the data
  // exists but not in the requested medium.
  HRESULT QueryGetData(FORMATETC *format) override {
    if (!format)
      return E_POINTER;
    if (!find(format->cfFormat) || format->dwAspect != DVASPECT_CONTENT || format->lindex != -1)
      return DV_E_FORMATETC;
    return (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
  }

  // Each successful call hands out a fresh copy that the caller owns. Since pUnkForRelease is
  // null, ReleaseStgMedium frees it through GlobalFree.
  HRESULT GetData(FORMATETC *format, STGMEDIUM *medium) override {
    if (!medium)
      return E_POINTER;
    if (const HRESULT answer = QueryGetData(format); answer != S_OK)
      return answer;
    const std::vector<std::uint8_t> &bytes = *find(format->cfFormat);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory)
      return E_OUTOFMEMORY;
    // With no bytes the lock is skipped too; the unlock below then finds a count of 0 and changes
    // nothing.
    if (!bytes.empty())
      std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }

private:
  // The result points into the constant m_formats, so it is valid as long as this object. With
  // duplicate formats the first one wins.
  const std::vector<std::uint8_t> *find(CLIPFORMAT format) const {
    for (const auto &[id, bytes] : m_formats)
      if (id == format)
        return &bytes;
    return nullptr;
  }

  const std::vector<std::pair<CLIPFORMAT, std::vector<std::uint8_t>>> m_formats;
};

} // namespace

UINT RegisterClipboardFormatW(LPCWSTR formatName) {
  if (!formatName || !*formatName) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DataState &data = dataState();
  std::lock_guard lock(data.mutex);
  // The size is taken before the insertion: the first name gets 0xC000, the second 0xC001. A known
  // name, in whatever ASCII case, keeps its earlier number.
  const auto [entry, added] = data.formats.try_emplace(loweredFormatName(formatName), UINT(0xC000 + data.formats.size()));
  return entry->second;
}

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes) {
  auto *block = new GlobalBlock{std::vector<std::uint8_t>(bytes), 0};
  DataState &data = dataState();
  std::lock_guard lock(data.mutex);
  data.blocks.insert(block);
  return block;
}

LPVOID GlobalLock(HGLOBAL memory) {
  DataState &data = dataState();
  std::lock_guard lock(data.mutex);
  GlobalBlock *block = globalBlockOf(memory);
  if (!block) {
    win32sim::setLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++block->locks;
  // A block of no bytes still has an address.
  return block->bytes.empty() ? static_cast<LPVOID>(block) : block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
  DataState &data = dataState();
  std::lock_guard lock(data.mutex);
  GlobalBlock *block = globalBlockOf(memory);
  if (!block || block->locks == 0)
    return FALSE;
  // After two locks the first unlock returns TRUE and the second FALSE, so FALSE also means "now
  // unlocked".
  return --block->locks > 0 ? TRUE : FALSE;
}

// The result 0 can mean an unknown handle or a block of no bytes.
SIZE_T GlobalSize(HGLOBAL memory) {
  DataState &data = dataState();
  std::lock_guard lock(data.mutex);
  GlobalBlock *block = globalBlockOf(memory);
  return block ? block->bytes.size() : 0;
}

// Null means success; on failure the handle itself comes back.
HGLOBAL GlobalFree(HGLOBAL memory) {
  DataState &data = dataState();
  std::lock_guard lock(data.mutex);
  GlobalBlock *block = globalBlockOf(memory);
  if (!block) {
    win32sim::setLastError(ERROR_INVALID_HANDLE);
    return memory;
  }
  data.blocks.erase(block);
  delete block;
  return nullptr;
}

void ReleaseStgMedium(STGMEDIUM *medium) {
  if (!medium)
    return;
  // A release object takes precedence: the memory is then left to it and not freed here.
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  // Clearing the medium makes a second release of it do nothing.
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

namespace win32sim {

IDataObject *makeDataObject(std::vector<std::pair<CLIPFORMAT, std::vector<std::uint8_t>>> formats) {
  return new TestDataObject(std::move(formats));
}

std::size_t liveGlobalBlocks() {
  DataState &data = dataState();
  std::lock_guard lock(data.mutex);
  return data.blocks.size();
}

} // namespace win32sim

#endif
