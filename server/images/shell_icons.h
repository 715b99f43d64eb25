// The desktop shell's own images: the icon its file manager shows for a file or shell item, and
// its stock icons. The platform layer supplies them; without one, file icons come from the icon
// theme and shell items and stock icons have no image.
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
  // The platform's stock icon with that identifier at size, or null. Called from image pool
  // threads.
  virtual QImage loadStockIcon(int id, QSize size) const = 0;
};
