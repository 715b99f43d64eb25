// Bitmaps, icons, stock icons and the All Tasks folder over the simulated desktop.
//
// A bitmap or an icon is a small tagged object holding its pixels as 0xAARRGGBB; the All Tasks
// folder's identifier list is one SHITEMID of kind 2 naming the folder, a child's is one of
// kind 3 naming the item.
#include "win32/shell_image.h"
#include "win32/shell_launch.h"
#include "win32/simulated_desktop.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"
#include "platform/win32/src/shell_objects.h"

#include <QCryptographicHash>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

const IID IID_IShellItemImageFactory = {0xbcc18b79, 0xba16, 0x442f, {0x80, 0xc4, 0x8a, 0x59, 0xc3, 0x0c, 0x46, 0x3b}};
const IID IID_IShellFolder = {0x000214E6, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

using win32sim::Counted;

constexpr std::uint32_t kBitmapKind = 0x626d7021; // "bmp!"
constexpr std::uint32_t kIconKind = 0x69636f21;   // "ico!"
constexpr std::u16string_view kAllTasksName = u"::{ED7BA470-8E54-465E-825C-99712043E01C}";
constexpr std::u16string_view kAllTasksParsing = u"shell:::{ED7BA470-8E54-465E-825C-99712043E01C}";
// The escaped backslash makes this end in two characters, a backslash and the digit 0, not in a
// NUL. SHParseDisplayName stores the same text in the folder's identifier, and SHBindToObject
// compares against it to tell the two folders apart, so both uses must keep one spelling.
constexpr std::u16string_view kControlPanelName = u"::{26EE0668-A00A-44D7-9371-BEB064C98683}\\0";
constexpr BYTE kFolderIdKind = 2;
constexpr BYTE kChildIdKind = 3;
// Stock icons of the system span identifiers 0 to 180; their images sit in imageres.dll.
constexpr int kStockIconCount = 181;
constexpr std::u16string_view kStockIconFile = u"C:\\Windows\\System32\\imageres.dll";

// Process-wide switch set through setProgramIconsMissing and read by LoadImageW. It keeps its
// value until set again, so a caller that turns it on has to turn it off for later icon loads to
// succeed.
std::atomic<bool> programIconsMissing{false};

// The object behind both HBITMAP and HICON handles. The pixels run row by row from the top with no
// padding, so the pixel at x, y is argb[y * width + x], and kind tells a bitmap from an icon.
struct Pixels {
  std::uint32_t kind;
  int width;
  int height;
  std::vector<std::uint32_t> argb;
};

// Turns a handle back into its object, giving null for a null handle or one of the other kind.
// This is how DeleteObject refuses an icon and DestroyIcon refuses a bitmap. The handle must point
// at a live Pixels, since the tag is read through it.
Pixels *pixelsOf(void *handle, std::uint32_t kind) {
  auto *pixels = static_cast<Pixels *>(handle);
  return pixels && pixels->kind == kind ? pixels : nullptr;
}

// Builds a list of one item: a two-byte size, the kind byte, the UTF-16 name, then a two-byte zero
// terminator. The name "T\n0" has three units, so the item takes 2 + 1 + 6 = 9 bytes and the
// allocation 11. The caller owns the memory and frees it with CoTaskMemFree; null means the
// allocation failed.
ITEMIDLIST *makeId(BYTE kind, std::u16string_view name) {
  const std::size_t itemSize = 2 + 1 + name.size() * 2;
  auto *bytes = static_cast<BYTE *>(CoTaskMemAlloc(itemSize + 2));
  if (!bytes)
    return nullptr;
  // The stored size counts its own two bytes but not the terminator, which is what lets itemBytes
  // step from one item to the next.
  const auto cb = USHORT(itemSize);
  std::memcpy(bytes, &cb, 2);
  bytes[2] = kind;
  // The name starts at offset 3, an odd address for two-byte characters, so it is copied as bytes
  // here and in readId rather than accessed through a wide pointer.
  std::memcpy(bytes + 3, name.data(), name.size() * 2);
  bytes[itemSize] = bytes[itemSize + 1] = 0;
  return reinterpret_cast<ITEMIDLIST *>(bytes);
}

// The kind and name of a one-item identifier list.
std::optional<std::pair<BYTE, std::u16string>> readId(const ITEMIDLIST *idList) {
  if (!idList)
    return std::nullopt;
  const auto *bytes = reinterpret_cast<const BYTE *>(idList);
  USHORT cb = 0;
  std::memcpy(&cb, bytes, 2);
  // A size of 0 is the terminator of an empty list, and below 3 there is no room for the kind
  // byte. The check also keeps the subtraction below from wrapping. A size of 9 gives (9 - 3) / 2
  // = 3 characters. Items after the first are ignored, which ShellExecuteExW relies on when it
  // reads the folder from a combined list.
  if (cb < 3)
    return std::nullopt;
  std::u16string name((cb - 3) / 2, u'\0');
  std::memcpy(name.data(), bytes + 3, name.size() * 2);
  return std::pair{bytes[2], name};
}


const IID kIIDEnumIDList = {0x000214F2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The two folders the shell stands in for, and the tag their children's identifiers carry.
enum class Folder : char { AllTasks = 'T', ControlPanel = 'C' };

// A child of either folder, as GetDisplayNameOf names it.
struct FolderChild {
  std::string parsingName; // in-folder for tasks, desktop-absolute for applets
  std::string displayName;
  // Makes GetDisplayNameOf fail for this child whichever name is asked for. Only tasks can carry
  // it, as folderChildren sets it to false for applets.
  bool nameFails = false;
};

// Reads the folder's children from the desktop anew on each call. No value means the folder itself
// is unavailable, while an empty vector is a folder that exists with nothing in it; EnumObjects
// fails for the first and succeeds for the second. The order matters, because a child's identifier
// is its position in this vector.
std::optional<std::vector<FolderChild>> folderChildren(Folder folder) {
  auto &desktop = win32sim::SimulatedDesktop::instance();
  std::vector<FolderChild> children;
  if (folder == Folder::AllTasks) {
    const auto items = desktop.allTasksItems();
    if (!items)
      return std::nullopt;
    for (const auto &item : *items)
      children.push_back({item.parsingName, item.displayName, item.nameFails});
  } else {
    const auto items = desktop.controlPanelItems();
    if (!items)
      return std::nullopt;
    for (const auto &item : *items)
      children.push_back({item.parsingName, item.displayName, false});
  }
  return children;
}

// Walks positions rather than children: it holds the folder and a count taken when EnumObjects
// ran, and hands out identifiers that childOf later resolves against the desktop.
class ItemEnumeration final : public Counted<IEnumIDList> {
public:
  ItemEnumeration(Folder folder, std::size_t count) : Counted(kIIDEnumIDList), m_folder(folder), m_count(count) {}
  // Gives at most one identifier per call, whatever count asks for. A caller asking for one gets
  // S_OK until the end; a caller asking for more gets S_FALSE along with one item, so it must look
  // at fetched to tell that from the end, where fetched is 0.
  HRESULT Next(ULONG count, PITEMID_CHILD *items, ULONG *fetched) override {
    if (!items || count == 0)
      return E_INVALIDARG;
    if (fetched)
      *fetched = 0;
    if (m_next >= m_count)
      return S_FALSE;
    // The name is the folder's tag, a newline and the decimal position, so the thirteenth task
    // becomes "T\n12". childOf parses exactly this form, and the two must change together. The
    // caller frees the identifier.
    items[0] = makeId(kChildIdKind, win32sim::utf16(std::string(1, char(m_folder)) + '\n' + std::to_string(m_next)));
    ++m_next;
    if (fetched)
      *fetched = 1;
    return count == 1 ? S_OK : S_FALSE;
  }

private:
  Folder m_folder;
  std::size_t m_count;
  std::size_t m_next = 0;
};

// A child's identifier names its folder and position, so a failing name stays failing after the
// enumeration.
std::optional<std::pair<Folder, FolderChild>> childOf(PCUITEMID_CHILD child) {
  // Only the first item is read, so a list that begins with a folder identifier is turned away
  // here by its kind.
  const auto id = readId(child);
  if (!id || id->first != kChildIdKind)
    return std::nullopt;
  const std::string text = win32sim::utf8(id->second);
  // Three characters are the least a valid name can have: tag, newline and one digit.
  if (text.size() < 3 || text[1] != '\n' || (text[0] != char(Folder::AllTasks) && text[0] != char(Folder::ControlPanel)))
    return std::nullopt;
  const Folder folder = Folder(text[0]);
  // The position is looked up in the desktop's present list, not in the one that was enumerated.
  // If the list has been changed in between, the identifier means whatever child now stands there,
  // or nothing when the position is past the end.
  const auto children = folderChildren(folder);
  const std::size_t index = std::stoul(text.substr(2));
  if (!children || index >= children->size())
    return std::nullopt;
  return std::pair{folder, (*children)[index]};
}

std::optional<win32sim::AllTasksItem> childItem(PCUITEMID_CHILD child) {
  const auto found = childOf(child);
  if (!found || found->first != Folder::AllTasks)
    return std::nullopt;
  return win32sim::AllTasksItem{found->second.parsingName, found->second.nameFails, found->second.displayName};
}

// The desktop-absolute parsing name of a child.
std::string absoluteName(Folder folder, const FolderChild &child) {
  return folder == Folder::AllTasks ? win32sim::utf8(kAllTasksName) + '\\' + child.parsingName : child.parsingName;
}

// One class serves both folders, with m_folder choosing the list and the name forms it answers. It
// keeps no children of its own, so each call sees the desktop as it is then.
class SimulatedFolder final : public Counted<IShellFolder> {
public:
  explicit SimulatedFolder(Folder folder) : Counted(IID_IShellFolder), m_folder(folder) {}
  HRESULT EnumObjects(HWND, SHCONTF flags, IEnumIDList **enumeration) override {
    if (!enumeration)
      return E_POINTER;
    *enumeration = nullptr;
    // Counted before the list is read, so an enumeration that then fails because the folder is
    // unavailable is counted too.
    if (m_folder == Folder::AllTasks)
      win32sim::SimulatedDesktop::instance().countAllTasksEnumeration();
    // Without SHCONTF_NONFOLDERS the caller still gets S_OK and an enumeration, but one with a
    // count of 0 that ends on its first Next.
    const auto children = folderChildren(m_folder);
    if (!children)
      return E_FAIL;
    // Control Panel items are all non-folders.
    *enumeration = new ItemEnumeration(m_folder, flags & SHCONTF_NONFOLDERS ? children->size() : 0);
    return S_OK;
  }
  HRESULT GetDisplayNameOf(PCUITEMID_CHILD child, SHGDNF flags, STRRET *name) override {
    if (!name)
      return E_POINTER;
    const auto found = childOf(child);
    // An identifier resolves on its own, without the folder it came from, so the folder has to be
    // compared here to refuse a child of the other one.
    if (!found || found->first != m_folder || found->second.nameFails)
      return E_FAIL;
    const FolderChild &item = found->second;
    std::string text;
    // Flags are compared as whole values, not tested bit by bit. Tasks give their parsing name for
    // SHGDN_INFOLDER | SHGDN_FORPARSING, applets for SHGDN_FORPARSING alone, matching the
    // in-folder and absolute forms each kind holds. Other combinations leave the text empty and so
    // end in E_FAIL, as does an item whose name is empty.
    if (flags == SHGDN_NORMAL)
      text = item.displayName;
    else if (m_folder == Folder::AllTasks && flags == (SHGDN_INFOLDER | SHGDN_FORPARSING))
      text = item.parsingName;
    else if (m_folder == Folder::ControlPanel && flags == SHGDN_FORPARSING)
      text = item.parsingName;
    if (text.empty())
      return E_FAIL;
    const std::u16string wide = win32sim::utf16(text);
    name->uType = STRRET_WSTR;
    // Room for the characters plus the terminator. The string passes to the caller, and
    // StrRetToBufW frees it.
    name->pOleStr = static_cast<LPWSTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(WCHAR)));
    if (!name->pOleStr)
      return E_OUTOFMEMORY;
    win32sim::copyWide(wide, name->pOleStr, wide.size() + 1);
    return S_OK;
  }

private:
  Folder m_folder;
};

// The bytes of an identifier list up to its terminator, which is not counted.
std::size_t itemBytes(const ITEMIDLIST *idList) {
  // Steps over items by their sizes until it meets a size of 0. Two items of 9 bytes give 18. The
  // list must be non-null and terminated, as nothing else stops the walk; callers check for null
  // first.
  const auto *bytes = reinterpret_cast<const BYTE *>(idList);
  std::size_t size = 0;
  for (;;) {
    USHORT cb = 0;
    std::memcpy(&cb, bytes + size, 2);
    if (cb == 0)
      return size;
    size += cb;
  }
}

// A flat colour of its own for each seed, never near a grey: an icon of one grey is read as a
// symbolic one and tinted, which a file's or a program's icon in colours is not.
std::uint32_t colourOf(const std::string &seed) {
  constexpr int kLeastChroma = 64;
  const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(seed), QCryptographicHash::Sha256);
  int red = std::uint8_t(hash[0]);
  const int green = std::uint8_t(hash[1]);
  const int blue = std::uint8_t(hash[2]);
  const int most = std::max({red, green, blue});
  const int least = std::min({red, green, blue});
  // When the channels lie within 64 of each other, red is pushed 96 beyond them. With a largest
  // channel of 100 it becomes 196. With a largest of 200 and a least of 150, 296 would not fit, so
  // it becomes 54. The downward step cannot go below zero: it is taken only when the largest is at
  // least 160, which puts the least at 97 or more.
  if (most - least < kLeastChroma)
    red = most + 96 <= 255 ? most + 96 : least - 96;
  return 0xff000000u | (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | std::uint32_t(blue);
}

} // namespace

// Accepts one plane of 32 bits per pixel only, so rows need no padding and bits can be copied in
// one go; it must hold width * height * 4 bytes. With null bits the pixels stay 0, fully
// transparent. DeleteObject frees the result.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits) {
  if (width <= 0 || height <= 0 || planes != 1 || bitsPerPixel != 32)
    return nullptr;
  auto *bitmap = new Pixels{kBitmapKind, width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
  if (bits)
    std::memcpy(bitmap->argb.data(), bits, bitmap->argb.size() * 4);
  return reinterpret_cast<HBITMAP>(bitmap);
}

// Answers for bitmaps alone and wants the exact size of BITMAP, returning 0 otherwise. The pixel
// pointer is null, so pixels have to be fetched through GetDIBits; the row length is width * 4, 64
// bytes for a width of 16.
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  const Pixels *bitmap = pixelsOf(object, kBitmapKind);
  if (!bitmap || !buffer || size != int(sizeof(BITMAP)))
    return 0;
  *static_cast<BITMAP *>(buffer) = BITMAP{0, bitmap->width, bitmap->height, bitmap->width * 4, 1, 32, nullptr};
  return int(sizeof(BITMAP));
}

int GetDIBits(HDC dc, HBITMAP handle, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  const Pixels *bitmap = pixelsOf(handle, kBitmapKind);
  if (!dc || !bitmap || !bits || !info || usage != DIB_RGB_COLORS)
    return 0;
  const BITMAPINFOHEADER &header = info->bmiHeader;
  // There is no scaling or conversion, so the header must describe the bitmap's own size and
  // format. The height is compared without its sign, which carries only the row order.
  if (header.biBitCount != 32 || header.biCompression != BI_RGB || header.biPlanes != 1 ||
      header.biWidth != bitmap->width || std::abs(header.biHeight) != bitmap->height)
    return 0;
  const bool topDown = header.biHeight < 0;
  UINT copied = 0;
  for (UINT line = start; line < UINT(bitmap->height) && copied < lines; ++line, ++copied) {
    // Row `line` of the destination; bottom-up destinations count from the last row.
    const int source = topDown ? int(line) : bitmap->height - 1 - int(line);
    std::memcpy(static_cast<std::uint32_t *>(bits) + std::size_t(copied) * bitmap->width,
                bitmap->argb.data() + std::size_t(source) * bitmap->width, std::size_t(bitmap->width) * 4);
  }
  return int(copied);
}

BOOL DeleteObject(HGDIOBJ object) {
  Pixels *bitmap = pixelsOf(object, kBitmapKind);
  if (!bitmap)
    return FALSE;
  bitmap->kind = 0;
  delete bitmap;
  return TRUE;
}

// Only the screen, a null window, has a context. The value is a token that GetDIBits tests for
// being non-null; it points at nothing and must not be dereferenced.
HDC GetDC(HWND window) { return window ? nullptr : reinterpret_cast<HDC>(std::uintptr_t(0x5c4ee7)); }

int ReleaseDC(HWND, HDC dc) { return dc ? 1 : 0; }

// The caller must fill in cbSize first. No icon is made, whatever the flags: hIcon is null, and
// the caller passes szPath and iIcon to SHDefExtractIconW to get the image.
HRESULT SHGetStockIconInfo(SHSTOCKICONID id, UINT, SHSTOCKICONINFO *info) {
  if (!info || info->cbSize != sizeof(SHSTOCKICONINFO) || id < 0 || id >= kStockIconCount)
    return E_INVALIDARG;
  info->hIcon = nullptr;
  info->iSysImageIndex = id;
  info->iIcon = -(1000 + id); // a resource identifier, as the system gives
  win32sim::copyWide(kStockIconFile, info->szPath, MAX_PATH);
  return S_OK;
}

HRESULT SHDefExtractIconW(LPCWSTR file, int index, UINT, HICON *large, HICON *small, UINT size) {
  if (small)
    *small = nullptr;
  if (!large || !file)
    return E_INVALIDARG;
  *large = nullptr;
  // Undoes the numbering of SHGetStockIconInfo: identifier 5 is given out as -1005, and -(-1005) -
  // 1000 is 5 again. An ordinary index such as 0 gives -1000 and falls out of range, which reports
  // S_FALSE with no icon. The path must match character for character, case included.
  const int id = -index - 1000;
  if (std::u16string_view(file) != kStockIconFile || id < 0 || id >= kStockIconCount)
    return S_FALSE;
  // The low word holds the side of the large icon, so 0x00100030 asks for 48 pixels. The high word
  // is for the small icon, which is never produced.
  const int side = int(size & 0xffff);
  if (side <= 0)
    return E_INVALIDARG;
  *large = reinterpret_cast<HICON>(new Pixels{
      kIconKind, side, side, std::vector<std::uint32_t>(std::size_t(side) * side, win32sim::stockIconColour(id))});
  return S_OK;
}

BOOL DestroyIcon(HICON icon) {
  Pixels *pixels = pixelsOf(icon, kIconKind);
  if (!pixels)
    return FALSE;
  pixels->kind = 0;
  delete pixels;
  return TRUE;
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int width, int height, UINT) {
  // Icons load only from the running program's own module. The arguments are checked before the
  // missing-icons switch, so a bad call reports ERROR_INVALID_PARAMETER even while icons are
  // missing.
  if (!instance || instance != GetModuleHandleW(nullptr) || !name || type != IMAGE_ICON || width <= 0 ||
      height <= 0) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (programIconsMissing) {
    win32sim::setLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The colour follows from the resource name alone, so one name loaded at several sizes shows one
  // colour. The caller frees the icon with DestroyIcon.
  const std::uint32_t colour = win32sim::iconResourceColour(win32sim::utf8(win32sim::wideText(name)));
  return new Pixels{kIconKind, width, height, std::vector<std::uint32_t>(std::size_t(width) * height, colour)};
}

HRESULT SHParseDisplayName(PCWSTR name, IBindCtx *bindContext, PIDLIST_ABSOLUTE *idList, SFGAOF attributesIn,
                           SFGAOF *attributesOut) {
  if (!idList)
    return E_POINTER;
  *idList = nullptr;
  if (!name || bindContext || attributesIn || attributesOut)
    return E_INVALIDARG;
  auto &desktop = win32sim::SimulatedDesktop::instance();
  const std::u16string_view text(name);
  // A folder parses only while the desktop has a list for it, even an empty one. All Tasks is
  // asked for with its "shell:" prefix but stored without it, in the form absoluteName puts before
  // a task's name.
  if (text == kAllTasksParsing && desktop.allTasksItems())
    *idList = makeId(kFolderIdKind, kAllTasksName);
  else if (text == kControlPanelName && desktop.controlPanelItems())
    *idList = makeId(kFolderIdKind, kControlPanelName);
  else
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return *idList ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHBindToObject(IShellFolder *parent, PCUIDLIST_RELATIVE idList, IBindCtx *bindContext, REFIID iid,
                       void **object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  const auto id = readId(idList);
  if (parent || bindContext || !id || id->first != kFolderIdKind)
    return E_INVALIDARG;
  // An identifier that is not Control Panel's counts as All Tasks, since SHParseDisplayName makes
  // no third kind of folder.
  auto *folder = new SimulatedFolder(id->second == kControlPanelName ? Folder::ControlPanel : Folder::AllTasks);
  const HRESULT result = folder->QueryInterface(iid, object);
  // Drops the creating reference whether or not the query succeeded: on success the caller's
  // reference keeps the folder alive, and for an unknown interface the folder goes away here.
  folder->Release();
  return result;
}

// Consumes the string as well as copying it: the text is copied first, then freed and its pointer
// cleared. A STRRET filled by GetDisplayNameOf is therefore good for one call.
HRESULT StrRetToBufW(STRRET *value, PCUITEMID_CHILD, LPWSTR buffer, UINT size) {
  if (!value || !buffer || size == 0 || value->uType != STRRET_WSTR)
    return E_INVALIDARG;
  win32sim::copyWide(win32sim::wideText(value->pOleStr), buffer, size);
  CoTaskMemFree(value->pOleStr);
  value->pOleStr = nullptr;
  return S_OK;
}

HRESULT SHCreateItemWithParent(PCIDLIST_ABSOLUTE parentIdList, IShellFolder *parent, PCUITEMID_CHILD child,
                               REFIID iid, void **object) {
  if (!object)
    return E_POINTER;
  *object = nullptr;
  // A parent must be given in one form or the other but is not read further, because the child's
  // identifier already names its folder. The item is then made from the absolute name.
  if (!parent && !parentIdList)
    return E_INVALIDARG;
  const auto found = childOf(child);
  if (!found)
    return E_INVALIDARG;
  return win32sim::createShellItem(absoluteName(found->first, found->second), iid, object);
}

// The terminator's two bytes are added here because itemBytes leaves them out: a single item of 9
// bytes has a size of 11.
UINT ILGetSize(PCUIDLIST_RELATIVE idList) { return idList ? UINT(itemBytes(idList) + 2) : 0; }

// Joins two lists by dropping the first one's terminator, so the second one's items follow
// directly. Items of 9 and 9 bytes give 20 with the new terminator. A null list counts as empty,
// and two nulls give a bare terminator. The caller frees the result.
PIDLIST_ABSOLUTE ILCombine(PCIDLIST_ABSOLUTE first, PCUIDLIST_RELATIVE second) {
  const std::size_t firstSize = first ? itemBytes(first) : 0;
  const std::size_t secondSize = second ? itemBytes(second) : 0;
  auto *bytes = static_cast<BYTE *>(CoTaskMemAlloc(firstSize + secondSize + 2));
  if (!bytes)
    return nullptr;
  if (firstSize)
    std::memcpy(bytes, first, firstSize);
  if (secondSize)
    std::memcpy(bytes + firstSize, second, secondSize);
  bytes[firstSize + secondSize] = bytes[firstSize + secondSize + 1] = 0;
  return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW *info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW) || info->fMask != SEE_MASK_IDLIST || !info->lpIDList) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A folder's list followed by one child of it.
  const auto *bytes = static_cast<const BYTE *>(info->lpIDList);
  const auto folderId = readId(reinterpret_cast<const ITEMIDLIST *>(bytes));
  USHORT cb = 0;
  std::memcpy(&cb, bytes, 2);
  std::optional<std::pair<Folder, FolderChild>> child;
  // The first item's size is also the offset of the second, which is where ILCombine placed the
  // child. An empty list has no folder to read and is refused.
  if (folderId && folderId->first == kFolderIdKind && cb)
    child = childOf(reinterpret_cast<const ITEMIDLIST *>(bytes + cb));
  if (!child) {
    win32sim::setLastError(ERROR_FILE_NOT_FOUND);
    info->hInstApp = reinterpret_cast<HINSTANCE>(std::intptr_t(2));
    return FALSE;
  }
  auto &desktop = win32sim::SimulatedDesktop::instance();
  const std::string file = absoluteName(child->first, child->second);
  // Recorded before the outcome is known, so a launch set to fail still shows up. One whose
  // identifier does not resolve has returned above and leaves no record.
  desktop.recordShellExecution({info->lpVerb ? win32sim::utf8(win32sim::wideText(info->lpVerb)) : std::string(), file,
                                std::nullopt, std::nullopt, info->nShow});
  const std::intptr_t result = desktop.shellExecuteResult(file);
  info->hInstApp = reinterpret_cast<HINSTANCE>(result);
  // As with ShellExecuteW, values up to 32 are errors and larger ones mean success. hInstApp gets
  // the value either way.
  if (result <= 32) {
    win32sim::setLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

namespace win32sim {

HBITMAP flatBitmap(int width, int height, std::uint32_t argb) {
  auto *bitmap = new Pixels{kBitmapKind, width, height, std::vector<std::uint32_t>(std::size_t(width) * height, argb)};
  return reinterpret_cast<HBITMAP>(bitmap);
}

// The prefix here and in the next two functions keeps their seeds apart, so an item named "5" and
// stock icon 5 hash different strings. The same name gives the same colour in every run, which
// lets a caller work out the colour to expect.
std::uint32_t shellItemColour(const std::string &parsingName) { return colourOf("item:" + parsingName); }

std::uint32_t stockIconColour(int id) { return colourOf("stock:" + std::to_string(id)); }

std::uint32_t iconResourceColour(const std::string &name) { return colourOf("resource:" + name); }

void setProgramIconsMissing(bool missing) { programIconsMissing = missing; }

// Copies the pixels out, so they outlast the icon. The side is the width, which describes a square
// icon. On failure neither output is touched.
bool iconPixels(HICON icon, int *side, std::vector<std::uint32_t> *pixels) {
  const Pixels *found = pixelsOf(icon, kIconKind);
  if (!found || !side || !pixels)
    return false;
  *side = found->width;
  *pixels = found->argb;
  return true;
}

} // namespace win32sim

#endif
