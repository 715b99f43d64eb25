// Shell and stock icons from the Windows shell, as QImage: the icon of a shell item (a path, a
// "shell:AppsFolder\<AUMID>" name, or an item of the Control Panel's All Tasks folder), the
// system's stock icons, and the conversion of a shell bitmap.
//
// Runs on the image loader's worker threads, several at once: each call opens its own
// apartment-threaded COM scope. Every failure is a null image and logs nothing; the image loader
// falls back on its own.
#pragma once

#include "server/images/shell_icons.h"

#include "win32/shell_image.h"

// The All Tasks folder's parsing name; a shell icon name that starts with it and a backslash
// (compared case-sensitively) names one of its items by its in-folder parsing name.
inline constexpr QStringView kAllTasksFolder = u"::{ED7BA470-8E54-465E-825C-99712043E01C}";

// The icon of a shell item at size (icons only, never thumbnails; a larger bitmap is accepted).
QImage loadShellIcon(const QString &name, QSize size);
// The stock icon (a SHSTOCKICONID) extracted at the larger of the two sides.
QImage loadStockIcon(int id, QSize size);
// A 32-bit ARGB copy of the bitmap, rows top-down; a bitmap without any alpha becomes opaque.
// The caller keeps and deletes the bitmap.
QImage imageFromBitmap(HBITMAP bitmap);
// A 32-bit ARGB copy of the icon; the caller keeps and destroys the icon.
QImage imageFromIcon(HICON icon);

class WindowsShellIcons : public AbstractShellIcons {
public:
  QImage loadShellIcon(const QString &pathOrName, QSize size) const override;
  QImage loadStockIcon(int id, QSize size) const override;
};
