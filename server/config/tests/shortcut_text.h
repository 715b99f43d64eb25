// How the shortcut tests write modifiers, compare shortcuts and print them in their failure messages.
#pragma once

#include "server/config/keyboard_shortcut.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

inline std::string describe(const Keyboard::Shortcut &s) {
  return QStringLiteral("{key 0x%1, modifiers 0x%2, %3}")
      .arg(s.key, 0, 16)
      .arg(s.modifiers.toInt(), 0, 16)
      .arg(s.valid ? u"valid" : u"not valid")
      .toStdString();
}

inline constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
inline constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Field by field, the Keypad bit and validity included.
inline void expectSame(const Keyboard::Shortcut &actual, const Keyboard::Shortcut &expected, const std::string &context) {
  EXPECT_EQ(actual.key, expected.key) << context << ": got " << describe(actual);
  EXPECT_EQ(actual.modifiers, expected.modifiers) << context << ": got " << describe(actual);
  EXPECT_EQ(actual.valid, expected.valid) << context << ": got " << describe(actual);
}
