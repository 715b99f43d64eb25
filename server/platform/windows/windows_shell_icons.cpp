#include "server/platform/windows/windows_shell_icons.h"

#include <win32/shell_image.h>

QImage WindowsShellIcons::loadShellIcon(const QString &pathOrName, QSize size) const {
  return win32sim::loadShellIcon(pathOrName, size);
}
