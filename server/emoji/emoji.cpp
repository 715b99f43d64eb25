// Lookups over the generated catalogue, the skin tones, and the emoji test.
#include "server/emoji/emoji.h"

#include "server/emoji/emoji_data.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <vector>

namespace emoji {

namespace {

constexpr SkinToneInfo kSkinTones[] = {
    {SkinTone::Default, "default", "Default", ""},
    {SkinTone::Light, "light", "Light", "\360\237\217\273"},                      // U+1F3FB
    {SkinTone::MediumLight, "medium-light", "Medium Light", "\360\237\217\274"}, // U+1F3FC
    {SkinTone::Medium, "medium", "Medium", "\360\237\217\275"},                   // U+1F3FD
    {SkinTone::MediumDark, "medium-dark", "Medium Dark", "\360\237\217\276"},    // U+1F3FE
    {SkinTone::Dark, "dark", "Dark", "\360\237\217\277"},                         // U+1F3FF
};

constexpr std::string_view kEmojiSelector = "\357\270\217"; // U+FE0F

// The catalogue in the form emoji.h hands out, made from the generated tables the first time it is
// asked for (some 700 KB, which a run that never opens the emoji does not pay for).
struct Catalogue {
  std::vector<std::string_view> keywords;
  std::vector<EmojiInfo> entries;
  std::array<EmojiGroupInfo, data::kGroupCount> groups;
};

Catalogue makeCatalogue() {
  Catalogue made;
  std::size_t keywordCount = 0;
  for (const data::PackedEntry &entry : data::entries)
    keywordCount = std::max<std::size_t>(keywordCount, entry.firstKeyword + entry.keywordCount);
  made.keywords.reserve(keywordCount);
  for (std::size_t i = 0; i < keywordCount; ++i)
    made.keywords.push_back(data::textOf(data::keywordTexts[i]));
  made.entries.reserve(data::kCatalogueSize);
  for (const data::PackedEntry &entry : data::entries) {
    made.entries.push_back({data::textOf(entry.emoji), data::textOf(entry.name),
                            std::span<const std::string_view>(made.keywords).subspan(entry.firstKeyword,
                                                                                     entry.keywordCount),
                            entry.kind, entry.group, entry.skinTones});
  }
  for (std::size_t i = 0; i < data::kGroupCount; ++i) {
    const data::PackedGroup &group = data::groups[i];
    made.groups[i] = {group.group, group.kind, data::textOf(group.name),
                      std::span<const EmojiInfo>(made.entries).subspan(group.first, group.count)};
  }
  return made;
}

const Catalogue &catalogue() {
  static const Catalogue made = makeCatalogue();
  return made;
}

// Decodes one code point at `pos` and moves past it. An invalid sequence (bad lead byte, missing
// continuation, overlong form, surrogate, beyond U+10FFFF) gives nothing and moves past its first
// byte only, so a valid sequence right after a stray byte is still seen.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t &pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length;
  char32_t cp;
  char32_t minimum;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, minimum = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  if (text.size() - pos < length) {
    ++pos;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += length;
  return cp;
}

std::uint8_t propertyFlags(char32_t cp) {
  const auto *begin = std::begin(data::propertyRanges);
  const auto *end = std::end(data::propertyRanges);
  const auto *after = std::upper_bound(begin, end, cp, [](char32_t c, const data::PropertyRange &r) {
    return c < r.first;
  });
  if (after == begin)
    return 0;
  const auto &range = *(after - 1);
  return cp <= range.last ? range.flags : 0;
}

// What one code point means to the emoji test. The order of the checks matters: digits carry the
// Emoji property but are keycap bases first, modifiers carry Emoji_Presentation but are modifiers.
enum class Category : std::uint8_t {
  Joiner,
  CircleBackslash,
  Keycap,
  TextSelector,
  EmojiSelector,
  TagBase,
  Tag,
  CancelTag,
  ModifierBase,
  Modifier,
  KeycapBase,
  RegionalIndicator,
  EmojiPresentation,
  TextPresentation,
  Other,
};

Category categoryOf(char32_t cp) {
  switch (cp) {
  case 0x200D:
    return Category::Joiner;
  case 0x20E0:
    return Category::CircleBackslash;
  case 0x20E3:
    return Category::Keycap;
  case 0xFE0E:
    return Category::TextSelector;
  case 0xFE0F:
    return Category::EmojiSelector;
  case 0x1F3F4:
    return Category::TagBase;
  case 0xE007F:
    return Category::CancelTag;
  default:
    break;
  }
  if ((cp >= 0xE0030 && cp <= 0xE0039) || (cp >= 0xE0061 && cp <= 0xE007A))
    return Category::Tag;
  const std::uint8_t flags = propertyFlags(cp);
  if (flags & data::kEmojiModifierBase)
    return Category::ModifierBase;
  if (flags & data::kEmojiModifier)
    return Category::Modifier;
  if (cp == '#' || cp == '*' || (cp >= '0' && cp <= '9'))
    return Category::KeycapBase;
  if (cp >= 0x1F1E6 && cp <= 0x1F1FF)
    return Category::RegionalIndicator;
  if (flags & data::kEmojiPresentation)
    return Category::EmojiPresentation;
  if (flags & data::kEmoji)
    return Category::TextPresentation;
  return Category::Other;
}

bool isEmojiCharacter(std::optional<Category> c) {
  return c == Category::TextPresentation || c == Category::EmojiPresentation || c == Category::ModifierBase ||
         c == Category::KeycapBase || c == Category::TagBase;
}

} // namespace

std::span<const EmojiInfo> allEmojis() { return catalogue().entries; }

std::span<const EmojiGroupInfo> emojiGroups() { return catalogue().groups; }

std::string_view emojiGroupName(EmojiGroup group) {
  const auto index = static_cast<std::size_t>(group);
  return index < data::kGroupCount ? data::textOf(data::groups[index].name) : std::string_view();
}

const EmojiInfo *findEmoji(std::string_view text) {
  const auto *begin = std::begin(data::lookupIndex);
  const auto *end = std::end(data::lookupIndex);
  const auto *found = std::lower_bound(begin, end, text, [](std::uint16_t index, std::string_view wanted) {
    return data::textOf(data::entries[index].emoji) < wanted;
  });
  if (found == end || data::textOf(data::entries[*found].emoji) != text)
    return nullptr;
  return &catalogue().entries[*found];
}

std::span<const SkinToneInfo> skinTones() { return kSkinTones; }

const SkinToneInfo *skinTone(SkinTone tone) {
  const auto index = static_cast<std::size_t>(tone);
  return index < std::size(kSkinTones) ? &kSkinTones[index] : nullptr;
}

std::string applySkinTone(std::string_view emoji, SkinTone tone) {
  std::size_t firstEnd = 0;
  const SkinToneInfo *info = skinTone(tone);
  if (emoji.empty() || !decodeUtf8(emoji, firstEnd) || !info)
    return std::string(emoji);
  std::string result;
  result.reserve(emoji.size() + info->modifier.size());
  result.append(emoji.substr(0, firstEnd));
  result.append(info->modifier);
  std::string_view rest = emoji.substr(firstEnd);
  for (std::size_t at; (at = rest.find(kEmojiSelector)) != std::string_view::npos;) {
    result.append(rest.substr(0, at));
    rest.remove_prefix(at + kEmojiSelector.size());
  }
  result.append(rest);
  return result;
}

// Only the beginning decides, and every rule that makes a text an emoji is settled by its first
// three categories: a lone emoji-presentation character, modifier base or tag base already is one
// (a modifier or tag sequence after it changes nothing), any other emoji character needs a selector,
// an enclosing circle backslash or a joiner with a second emoji character (the keycap form starts
// with a selector too), and a flag needs its second regional indicator. The text-selector form wins
// over all of them.
bool isEmoji(std::string_view text) {
  std::optional<Category> c[3];
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size() && count < std::size(c);) {
    if (const auto cp = decodeUtf8(text, pos))
      c[count++] = categoryOf(*cp);
  }
  if (isEmojiCharacter(c[0]) && c[1] == Category::TextSelector)
    return false;
  switch (c[0].value_or(Category::Other)) {
  case Category::EmojiPresentation:
  case Category::ModifierBase:
  case Category::TagBase:
    return true;
  case Category::TextPresentation:
  case Category::KeycapBase:
    return c[1] == Category::EmojiSelector || c[1] == Category::CircleBackslash ||
           (c[1] == Category::Joiner && isEmojiCharacter(c[2]));
  case Category::RegionalIndicator:
    return c[1] == Category::RegionalIndicator;
  default:
    return false;
  }
}

} // namespace emoji
