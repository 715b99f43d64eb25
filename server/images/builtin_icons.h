// The catalogue of built-in icons: one enumerator per icon, in catalogue order, and the name of
// each, which image references, their URL form and the artwork's resource path (":icons/<name>.svg")
// use. Values are stable: settings and keybinds store them. The table is constant data, so every
// function here is safe on any thread.
#pragma once

#include <QObject>

#include <cstdint>
#include <unordered_map>

namespace BuiltinIcons {
Q_NAMESPACE

// Keys are the names in upper camel case (add-person is AddPerson), which is how QML names them.
// The enumerators and the name table both come from the one generated list.
enum class BuiltinIcon : std::uint16_t {
#define BUILTIN_ICON(key, name) key,
#include "server/images/builtin_icon_list.inc"
#undef BUILTIN_ICON
};
Q_ENUM_NS(BuiltinIcon)

inline constexpr int kBuiltinIconCount = 0
#define BUILTIN_ICON(key, name) +1
#include "server/images/builtin_icon_list.inc"
#undef BUILTIN_ICON
    ;

} // namespace BuiltinIcons

using BuiltinIcons::BuiltinIcon;

// The icon's name, or null for a value outside the catalogue. The text is static and ASCII.
const char *builtinIconName(BuiltinIcon icon);
// Every (value, name) pair once; do not rely on the order.
const std::unordered_map<BuiltinIcon, const char *> &builtinIconNames();

