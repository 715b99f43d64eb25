// The desktop shell's own image of a file or shell item: the icon its file manager shows. The
// platform layer supplies it; without one, file icons come from the icon theme and shell items
// have no image.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class AbstractShellIcons {
public:
  virtual ~AbstractShellIcons() = default;
  // The image of a file path or a shell item name at size, or null when the shell has none.
  // Called from image pool threads.
  virtual QImage loadShellIcon(const QString &pathOrName, QSize size) const = 0;
};
