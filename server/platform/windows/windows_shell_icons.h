// File and shell-item icons from the Windows shell.
#pragma once

#include "server/images/shell_icons.h"

class WindowsShellIcons : public AbstractShellIcons {
public:
  QImage loadShellIcon(const QString &pathOrName, QSize size) const override;
};
