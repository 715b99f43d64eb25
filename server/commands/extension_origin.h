// Where an installed extension came from. The manifest reader decides it from the bundle's folder
// name; the command runtime tells the extension manager whether it runs a Raycast extension, and
// the views tag each extension with it.
#pragma once

#include <cstdint>

enum class ExtensionOrigin : std::uint8_t {
  Local = 0,        // developed or copied in by hand
  OrvantaStore = 1, // the program's own store: "store.orvanta." + name
  RaycastStore = 2, // "store.raycast." + name
};
