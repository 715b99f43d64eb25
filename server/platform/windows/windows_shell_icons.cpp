#include "server/platform/windows/windows_shell_icons.h"

#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/com_ptr.h"
#include "server/platform/windows/wide_text.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// StrRetToBufW's room for an item's parsing name.
constexpr UINT kItemNameSize = 128;

using IdBytes = QByteArray;

// The bytes of an identifier list, up to and including its terminating zero-length item.
IdBytes idListBytes(const ITEMIDLIST *idList) {
  const auto *bytes = reinterpret_cast<const char *>(idList);
  qsizetype size = 0;
  for (;;) {
    USHORT cb = 0;
    std::memcpy(&cb, bytes + size, sizeof cb);
    size += cb ? cb : qsizetype(sizeof cb);
    if (cb == 0)
      return IdBytes(bytes, size);
  }
}

const ITEMIDLIST *idList(const IdBytes &bytes) { return reinterpret_cast<const ITEMIDLIST *>(bytes.constData()); }

// The All Tasks folder, read once per process: its identifier list and, by lower-cased
// in-folder parsing name, each item's relative identifier list. Items added later are not seen
// until a restart; Control Panel items seldom change.
struct AllTasksCache {
  IdBytes folder;
  QHash<QString, IdBytes> items;

  AllTasksCache() {
    const ComApartmentScope apartment;
    PIDLIST_ABSOLUTE folderId = nullptr;
    const win::WideString parsing = win::toWide(QStringLiteral("shell:") + kAllTasksFolder.toString());
    if (FAILED(SHParseDisplayName(parsing.c_str(), nullptr, &folderId, 0, nullptr)) || !folderId)
      return;
    folder = idListBytes(folderId);
    ILFree(folderId);
    win::ComPtr<IShellFolder> shellFolder;
    if (FAILED(SHBindToObject(nullptr, idList(folder), nullptr, IID_IShellFolder, shellFolder.put())) || !shellFolder)
      return;
    win::ComPtr<IEnumIDList> enumeration;
    if (shellFolder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS,
                                 reinterpret_cast<IEnumIDList **>(enumeration.put())) != S_OK ||
        !enumeration)
      return;
    for (;;) {
      PITEMID_CHILD child = nullptr;
      ULONG fetched = 0;
      if (enumeration->Next(1, &child, &fetched) != S_OK || fetched == 0 || !child)
        break;
      STRRET name{};
      std::array<WCHAR, kItemNameSize> buffer{};
      if (SUCCEEDED(shellFolder->GetDisplayNameOf(child, SHGDN_INFOLDER | SHGDN_FORPARSING, &name)) &&
          SUCCEEDED(StrRetToBufW(&name, child, buffer.data(), kItemNameSize))) {
        // The first item with a name keeps it.
        const QString key = win::fromWide(buffer.data()).toLower();
        if (!items.contains(key))
          items.insert(key, idListBytes(child));
      }
      ILFree(child);
    }
  }
};

const AllTasksCache &allTasksCache() {
  static const AllTasksCache cache;
  return cache;
}

win::ComPtr<IShellItemImageFactory> allTasksItem(const QString &name) {
  win::ComPtr<IShellItemImageFactory> factory;
  const AllTasksCache &cache = allTasksCache();
  const auto found = cache.items.constFind(name.toLower());
  if (cache.folder.isEmpty() || found == cache.items.constEnd())
    return factory;
  win::ComPtr<IShellFolder> folder;
  if (FAILED(SHBindToObject(nullptr, idList(cache.folder), nullptr, IID_IShellFolder, folder.put())) || !folder)
    return factory;
  SHCreateItemWithParent(nullptr, folder.get(), idList(*found), IID_IShellItemImageFactory, factory.put());
  return factory;
}

} // namespace

QImage imageFromIcon(HICON icon) {
#ifdef _WIN32
  return QImage::fromHICON(icon);
#else
  int side = 0;
  std::vector<std::uint32_t> pixels;
  if (!win32sim::iconPixels(icon, &side, &pixels) || side <= 0)
    return {};
  QImage image(side, side, QImage::Format_ARGB32);
  for (int row = 0; row < side; ++row)
    std::memcpy(image.scanLine(row), pixels.data() + std::size_t(row) * side, std::size_t(side) * 4);
  return image;
#endif
}

QImage imageFromBitmap(HBITMAP bitmap) {
  BITMAP info{};
  if (GetObjectW(bitmap, sizeof(BITMAP), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
    return {};
  QImage image(info.bmWidth, info.bmHeight, QImage::Format_ARGB32);
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = info.bmWidth;
  header.bmiHeader.biHeight = -info.bmHeight; // top-down rows
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  const HDC screen = GetDC(nullptr);
  const int copied = GetDIBits(screen, bitmap, 0, UINT(info.bmHeight), image.bits(), &header, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (copied == 0)
    return {};
  // Icons drawn without transparency come with alpha 0 everywhere: show them opaque, not invisible.
  const auto *pixels = reinterpret_cast<const QRgb *>(image.constBits());
  const qsizetype count = qsizetype(image.width()) * image.height();
  if (std::none_of(pixels, pixels + count, [](QRgb pixel) { return qAlpha(pixel) != 0; })) {
    auto *writable = reinterpret_cast<QRgb *>(image.bits());
    for (qsizetype i = 0; i < count; ++i)
      writable[i] |= 0xff000000u;
  }
  return image;
}

QImage loadShellIcon(const QString &name, QSize size) {
  if (name.isEmpty() || size.isEmpty())
    return {};
  const ComApartmentScope apartment;
  win::ComPtr<IShellItemImageFactory> factory;
  const QString prefix = kAllTasksFolder.toString() + u'\\';
  if (name.startsWith(prefix, Qt::CaseSensitive))
    factory = allTasksItem(name.mid(prefix.size()));
  else
    SHCreateItemFromParsingName(win::toWide(name).c_str(), nullptr, IID_IShellItemImageFactory, factory.put());
  if (!factory)
    return {};
  HBITMAP bitmap = nullptr;
  if (FAILED(factory->GetImage(SIZE{size.width(), size.height()}, SIIGBF_BIGGERSIZEOK | SIIGBF_ICONONLY, &bitmap)) ||
      !bitmap)
    return {};
  QImage image = imageFromBitmap(bitmap);
  DeleteObject(bitmap);
  return image;
}

QImage loadStockIcon(int id, QSize size) {
  if (size.isEmpty())
    return {};
  SHSTOCKICONINFO info{};
  info.cbSize = sizeof(info);
  if (FAILED(SHGetStockIconInfo(SHSTOCKICONID(id), 0, &info)))
    return {};
  HICON icon = nullptr;
  const UINT side = UINT(std::max(size.width(), size.height()));
  if (SHDefExtractIconW(info.szPath, info.iIcon, 0, &icon, nullptr, side) != S_OK || !icon)
    return {};
  QImage image = imageFromIcon(icon);
  DestroyIcon(icon);
  return image;
}

QImage WindowsShellIcons::loadShellIcon(const QString &pathOrName, QSize size) const {
  return ::loadShellIcon(pathOrName, size);
}

QImage WindowsShellIcons::loadStockIcon(int id, QSize size) const { return ::loadStockIcon(id, size); }
