// The id of a root item: the provider that owns it and the item's id within that provider.
// Favourites, fallbacks, visits, aliases and the manager's signals all key on it, so its text
// form and its hash stay the same from one run to the next.
#pragma once

#include <QHashFunctions>
#include <QMetaType>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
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

  // 64-bit FNV-1a over the bytes of the text form; the same in every process and on every run.
  std::uint64_t hash() const {
    constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t value = kOffsetBasis;
    const auto feed = [&value](std::string_view bytes) {
      for (const char byte : bytes) {
        value ^= static_cast<unsigned char>(byte);
        value *= kPrime;
      }
    };
    // Fed part by part so that no text form is built for a lookup.
    feed(provider);
    feed(":");
    feed(entrypoint);
    return value;
  }
};

template <> struct std::hash<EntrypointId> {
  std::size_t operator()(const EntrypointId &id) const noexcept { return static_cast<std::size_t>(id.hash()); }
};

inline std::size_t qHash(const EntrypointId &id, std::size_t seed = 0) noexcept { return qHash(id.hash(), seed); }

// The manager's signals carry ids across queued connections and into QML as "EntrypointId".
Q_DECLARE_METATYPE(EntrypointId)
