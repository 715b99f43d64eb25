// The generated tables behind emoji.h (emoji_table.cpp, made by tools/emoji/generate.mjs). Only the
// emoji code and its tests read them directly. They hold offsets into one block of text instead of
// pointers: a table of pointers is relocated, so written and kept resident, by every start of the
// program, though most runs never open the emoji.
#pragma once

#include "server/emoji/emoji.h"

#include <cstddef>
#include <cstdint>

namespace emoji::data {

inline constexpr std::size_t kCatalogueSize = 5059;
inline constexpr std::size_t kGroupCount = 18;
inline constexpr std::size_t kPropertyRangeCount = 264;

// `size` bytes of `text` from `offset`.
struct TextSpan {
  std::uint32_t offset;
  std::uint32_t size;
};

struct PackedEntry {
  TextSpan emoji;
  TextSpan name;
  std::uint16_t firstKeyword; // into keywordTexts
  std::uint8_t keywordCount;
  EmojiKind kind;
  EmojiGroup group;
  bool skinTones;
};

struct PackedGroup {
  EmojiGroup group;
  EmojiKind kind;
  TextSpan name;
  std::uint16_t first; // the group's first entry
  std::uint16_t count;
};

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

extern const char text[];
extern const TextSpan keywordTexts[];
extern const PackedEntry entries[kCatalogueSize];
extern const PackedGroup groups[kGroupCount];
// Catalogue positions sorted by the bytes of each entry's text; a prefix sorts first.
extern const std::uint16_t lookupIndex[kCatalogueSize];
extern const PropertyRange propertyRanges[kPropertyRangeCount];

constexpr std::string_view textOf(TextSpan span) { return {text + span.offset, span.size}; }

} // namespace emoji::data
