// The shell's image of a file or shell item. The stand-in has no shell, so it has no image for
// anything; callers fall back as for an item without one.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace win32sim {

inline QImage loadShellIcon(const QString &path, QSize size) {
  Q_UNUSED(path);
  Q_UNUSED(size);
  return {};
}

} // namespace win32sim
