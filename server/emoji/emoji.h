// The built-in catalogue of emoji and symbols, the six skin tones, and the two text functions over
// them: putting a skin tone on an emoji and telling whether a text begins with one. All of it is
// constant data compiled into the program, so every function is reentrant and the spans and
// pointers handed out stay valid for the whole process. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace emoji {

enum class EmojiKind : std::uint8_t { Emoji = 0, Symbol = 1 };

// In catalogue order: the nine emoji groups of Unicode's emoji list, then the symbol groups.
enum class EmojiGroup : std::uint8_t {
  SmileysEmotion,
  PeopleBody,
  AnimalsNature,
  FoodDrink,
  TravelPlaces,
  Activities,
  Objects,
  Symbols,
  Flags,
  Math,
  Arrows,
  Currency,
  Punctuation,
  Shapes,
  MiscSymbols,
  Greek,
  NumberForms,
  FancyLetters,
};

struct EmojiInfo {
  std::string_view emoji;                      // the text: one code point or a whole sequence, selectors included
  std::string_view name;                       // short English name, "grinning face"
  std::span<const std::string_view> keywords; // lower-case search words, 1 to 19
  EmojiKind kind;
  EmojiGroup group;
  bool skinTones; // takes a skin-tone modifier after its first code point
};

struct EmojiGroupInfo {
  EmojiGroup group;
  EmojiKind kind;
  std::string_view name;             // display name, "Smileys & Emotion"
  std::span<const EmojiInfo> entries; // the group's contiguous slice of the catalogue
};

enum class SkinTone : std::uint8_t { Default, Light, MediumLight, Medium, MediumDark, Dark };

struct SkinToneInfo {
  SkinTone tone;
  std::string_view id;          // "medium-light"
  std::string_view displayName; // "Medium Light"
  std::string_view modifier;    // UTF-8 of U+1F3FB to U+1F3FF; empty for the default tone
};

// The 5,059 entries, grouped, in catalogue order. No two share a text.
std::span<const EmojiInfo> allEmojis();

// The eighteen groups in group order.
std::span<const EmojiGroupInfo> emojiGroups();

// Empty for a value outside the enumeration.
std::string_view emojiGroupName(EmojiGroup group);

// The entry whose text equals `text` byte for byte, or null. Only the catalogue's own forms are
// found: a toned emoji or one missing its variation selector is not.
const EmojiInfo *findEmoji(std::string_view text);

std::span<const SkinToneInfo> skinTones();

// Null for a value outside the enumeration.
const SkinToneInfo *skinTone(SkinTone tone);

// The first code point, the tone's modifier, then the rest of the text without any U+FE0F (a
// modifier takes the selector's place). Whether the emoji accepts a tone is not checked; its
// entry's skinTones says that. A text that does not start with a valid UTF-8 sequence, or a tone
// outside the enumeration, gives the text back unchanged.
std::string applySkinTone(std::string_view emoji, SkinTone tone);

// Whether the text begins with an emoji: only the beginning decides, so "😀abc" is one and "a😀" is
// not. Bytes that are not valid UTF-8 are skipped.
bool isEmoji(std::string_view text);

} // namespace emoji
