// The id of a root item: the provider that owns it and the item's id within that provider.
#pragma once

#include <compare>
#include <string>
#include <string_view>

struct EntrypointId {
  std::string provider;
  std::string entrypoint;

  bool operator==(const EntrypointId &) const = default;
  auto operator<=>(const EntrypointId &) const = default;

  // "clipboard:history": how favourites, fallbacks and the visit store name an item.
  std::string toString() const { return provider + ':' + entrypoint; }

  // Splits at the first ":"; the entrypoint may hold further colons. A text without ":"
  // gives two empty halves, which name no item.
  static EntrypointId fromString(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
      return {};
    return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
  }
};
