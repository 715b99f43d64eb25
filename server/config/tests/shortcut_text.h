// How the shortcut tests print a shortcut in their failure messages.
#pragma once

#include "server/config/keyboard_shortcut.h"

#include <QString>

#include <string>

inline std::string describe(const Keyboard::Shortcut &s) {
  return QStringLiteral("{key 0x%1, modifiers 0x%2, %3}")
      .arg(s.key, 0, 16)
      .arg(s.modifiers.toInt(), 0, 16)
      .arg(s.valid ? u"valid" : u"not valid")
      .toStdString();
}
