// The generated tables behind emoji.h (emoji_table.cpp, made by tools/emoji/generate.mjs). Only the
// emoji code and its tests read them directly.
#pragma once

#include "server/emoji/emoji.h"

#include <cstddef>
#include <cstdint>

namespace emoji::data {

inline constexpr std::size_t kCatalogueSize = 5059;
inline constexpr std::size_t kGroupCount = 18;
inline constexpr std::size_t kPropertyRangeCount = 264;

// Unicode's emoji properties of one run of code points.
enum PropertyFlag : std::uint8_t {
  kEmoji = 1,
  kEmojiPresentation = 2,
  kEmojiModifier = 4,
  kEmojiModifierBase = 8,
};

// Sorted and non-overlapping; neighbouring code points with equal flags share a range, and code
// points in no range have none of the properties.
struct PropertyRange {
  char32_t first;
  char32_t last;
  std::uint8_t flags;
};

extern const EmojiInfo catalogue[kCatalogueSize];
extern const EmojiGroupInfo groups[kGroupCount];
// Catalogue positions sorted by the bytes of each entry's text; a prefix sorts first.
extern const std::uint16_t lookupIndex[kCatalogueSize];
extern const PropertyRange propertyRanges[kPropertyRangeCount];

} // namespace emoji::data
