/*
 * Pins the behaviour of the emoji functions with tables of inputs and expected results, and checks
 * the generated tables for the rules their readers rely on. The catalogue tests go through the
 * public spans and compare counts, order and addresses; two of them also read the raw lookup index
 * and property ranges, whose order cannot be seen from outside. The remaining tests run rows of
 * text through lookup, skin toning and the emoji test. No test changes shared state, so they can
 * run in any order. New catalogue data may require the fixed counts and names here to change with
 * it.
 */
#include "server/emoji/emoji.h"
#include "server/emoji/emoji_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace emoji;

namespace {

// Spells each byte as two hex digits and a space, so U+1F44D gives "F0 9F 91 8D " with the space
// at the end. Two texts give the same result exactly when their bytes are equal, which lets it
// stand in for the text itself in a comparison.
std::string hexBytes(std::string_view text) {
  std::string out;
  // The bytes must be read as unsigned: where char is signed, 0x9F would be negative and its shift
  // would index before the start of digits. As unsigned, 0x9F gives 9 and 15, hence "9F".
  for (unsigned char c : text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// The expected sizes add up to 5059, so a group that gains or loses entries needs its row and the
// total changed together.
TEST(EmojiCatalogue, GroupsAreContiguousSlicesInOrder) {
  const struct {
    EmojiGroup group;
    EmojiKind kind;
    std::string_view name;
    std::size_t size;
  } expected[] = {
      {EmojiGroup::SmileysEmotion, EmojiKind::Emoji, "Smileys & Emotion", 171},
      {EmojiGroup::PeopleBody, EmojiKind::Emoji, "People & Body", 388},
      {EmojiGroup::AnimalsNature, EmojiKind::Emoji, "Animals & Nature", 160},
      {EmojiGroup::FoodDrink, EmojiKind::Emoji, "Food & Drink", 131},
      {EmojiGroup::TravelPlaces, EmojiKind::Emoji, "Travel & Places", 219},
      {EmojiGroup::Activities, EmojiKind::Emoji, "Activities", 85},
      {EmojiGroup::Objects, EmojiKind::Emoji, "Objects", 266},
      {EmojiGroup::Symbols, EmojiKind::Emoji, "Symbols", 224},
      {EmojiGroup::Flags, EmojiKind::Emoji, "Flags", 270},
      {EmojiGroup::Math, EmojiKind::Symbol, "Math", 694},
      {EmojiGroup::Arrows, EmojiKind::Symbol, "Arrows", 427},
      {EmojiGroup::Currency, EmojiKind::Symbol, "Currency", 39},
      {EmojiGroup::Punctuation, EmojiKind::Symbol, "Punctuation", 190},
      {EmojiGroup::Shapes, EmojiKind::Symbol, "Shapes", 344},
      {EmojiGroup::MiscSymbols, EmojiKind::Symbol, "Misc Symbols", 967},
      {EmojiGroup::Greek, EmojiKind::Symbol, "Greek", 129},
      {EmojiGroup::NumberForms, EmojiKind::Symbol, "Number Forms", 108},
      {EmojiGroup::FancyLetters, EmojiKind::Symbol, "Fancy Letters", 247},
  };
  const auto all = allEmojis();
  const auto groups = emojiGroups();
  // Both size checks are fatal because the loop below indexes expected by the position in groups;
  // a differing count would read past its end.
  ASSERT_EQ(all.size(), 5059u);
  ASSERT_EQ(groups.size(), std::size(expected));

  // Catalogue position at which the next group has to begin.
  std::size_t start = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const EmojiGroupInfo &group = groups[i];
    EXPECT_EQ(group.group, expected[i].group);
    EXPECT_EQ(group.kind, expected[i].kind);
    EXPECT_EQ(group.name, expected[i].name);
    EXPECT_EQ(emojiGroupName(expected[i].group), expected[i].name);
    ASSERT_EQ(group.entries.size(), expected[i].size);
    // Comparing addresses proves that the group is a view into the catalogue and not a copy, and
    // that no gap or overlap precedes it. For example, PeopleBody must begin at 171 and
    // AnimalsNature at 171 + 388 = 559.
    EXPECT_EQ(group.entries.data(), all.data() + start);
    for (const EmojiInfo &entry : group.entries) {
      EXPECT_EQ(entry.group, expected[i].group) << entry.name;
      EXPECT_EQ(entry.kind, expected[i].kind) << entry.name;
    }
    start += group.entries.size();
  }
  // With every slice starting where the one before it ended, reaching the full size shows that no
  // entry is left outside a group.
  EXPECT_EQ(start, all.size());
}

TEST(EmojiCatalogue, GroupNameOutsideTheEnumerationIsEmpty) {
  // 18 is the first value past FancyLetters, which is 17, and 255 is the largest the underlying
  // type holds. The enumeration has a fixed underlying type, so both casts are well defined.
  EXPECT_EQ(emojiGroupName(static_cast<EmojiGroup>(18)), "");
  EXPECT_EQ(emojiGroupName(static_cast<EmojiGroup>(255)), "");
}

// Catches a group whose size is right but whose contents have shifted. Twelve of the eighteen
// groups are listed.
TEST(EmojiCatalogue, EachGroupOpensWithItsKnownEntry) {
  const struct {
    EmojiGroup group;
    std::string_view text;
    std::string_view name;
  } openers[] = {
      {EmojiGroup::SmileysEmotion, "\U0001F600", "grinning face"},
      {EmojiGroup::PeopleBody, "\U0001F44B", "waving hand"},
      {EmojiGroup::Flags, "\U0001F3C1", "chequered flag"},
      {EmojiGroup::Math, "+", "plus sign"},
      {EmojiGroup::Arrows, "\u2190", "left-pointing arrow"},
      {EmojiGroup::Currency, "$", "dollar"},
      {EmojiGroup::Punctuation, "!", "exclamation mark"},
      {EmojiGroup::Shapes, "\u2500", "box drawings light horizontal"},
      {EmojiGroup::MiscSymbols, "\u00A1", "inverted exclamation mark"},
      {EmojiGroup::Greek, "\u0370", "greek capital letter heta"},
      {EmojiGroup::NumberForms, "\u00B2", "superscript two"},
      {EmojiGroup::FancyLetters, "\U0001D49C", "mathematical script capital a"},
  };
  for (const auto &opener : openers) {
    // The enumerator's value serves as the index, which holds only while the groups come in
    // enumeration order.
    const EmojiInfo &first = emojiGroups()[static_cast<std::size_t>(opener.group)].entries.front();
    EXPECT_EQ(first.emoji, opener.text) << opener.name;
    EXPECT_EQ(first.name, opener.name);
  }

  const EmojiInfo &grinning = allEmojis().front();
  // std::span has no equality operator, so the keywords are copied into a vector; the comparison
  // then covers their order and number too.
  const std::vector<std::string_view> keywords(grinning.keywords.begin(), grinning.keywords.end());
  EXPECT_EQ(keywords, (std::vector<std::string_view>{"cheerful", "cheery", "face", "grin", "grinning", "happy",
                                                      "laugh", "nice", "smile", "smiling", "teeth"}));
  EXPECT_FALSE(grinning.skinTones);
  EXPECT_TRUE(emojiGroups()[1].entries.front().skinTones);
}

// The total is fixed as well as the kind, so a change that drops or adds flags is noticed even
// when the sample rows below still match.
TEST(EmojiCatalogue, SkinToneFlagsBelongToEmojiEntries) {
  const auto all = allEmojis();
  const auto toned = std::count_if(all.begin(), all.end(), [](const EmojiInfo &e) { return e.skinTones; });
  EXPECT_EQ(toned, 360);
  for (const EmojiInfo &entry : all) {
    if (entry.skinTones) {
      EXPECT_EQ(entry.kind, EmojiKind::Emoji) << entry.name;
    }
  }
  const struct {
    std::string_view text;
    bool skinTones;
  } rows[] = {
      {"\U0001F44D", true},                       // thumbs up
      {"\u261D\uFE0F", true},                     // index pointing up: a text-default base
      {"\U0001F46A", true},                       // family
      {"\U0001F9D1\u200D\U0001F91D\u200D\U0001F9D1", true}, // people holding hands
      {"\U0001F600", false},
      {"\u2764\uFE0F", false},
  };
  for (const auto &row : rows) {
    const EmojiInfo *entry = findEmoji(row.text);
    // Fatal, because the next line dereferences the entry.
    ASSERT_NE(entry, nullptr) << hexBytes(row.text);
    EXPECT_EQ(entry->skinTones, row.skinTones) << entry->name;
  }
}

TEST(EmojiCatalogue, EntriesAreWellFormedAndUnique) {
  // Holding views is enough, since the catalogue's text lives as long as the process. The set
  // compares contents, not addresses, so two entries with equal text collide.
  std::set<std::string_view> texts;
  for (const EmojiInfo &entry : allEmojis()) {
    SCOPED_TRACE(std::string(entry.name));
    EXPECT_FALSE(entry.emoji.empty());
    EXPECT_FALSE(entry.name.empty());
    EXPECT_TRUE(texts.insert(entry.emoji).second) << "duplicate text " << hexBytes(entry.emoji);
    EXPECT_GE(entry.keywords.size(), 1u);
    EXPECT_LE(entry.keywords.size(), 19u);
    for (std::string_view keyword : entry.keywords) {
      EXPECT_FALSE(keyword.empty());
      // Only the ASCII capitals are ruled out; a capital letter outside ASCII would pass.
      EXPECT_TRUE(std::none_of(keyword.begin(), keyword.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
          << keyword;
    }
  }
}

// The emoji part is Unicode's list as written there: emoji-presentation characters bare, the others
// with their selector. Every one passes the emoji test; of the symbols, only the text-default
// modifier bases do (a modifier base counts on its own).
TEST(EmojiCatalogue, EmojiPartPassesTheEmojiTestAndSymbolsDoNot) {
  std::vector<std::string_view> emojiSymbols;
  for (const EmojiInfo &entry : allEmojis()) {
    if (entry.kind == EmojiKind::Emoji) {
      EXPECT_TRUE(isEmoji(entry.emoji)) << entry.name;
    } else if (isEmoji(entry.emoji)) {
      emojiSymbols.push_back(entry.emoji);
    }
  }
  // The comparison fixes the order as well as the members: the symbols are gathered in catalogue
  // order. All four are bare characters without a selector.
  EXPECT_EQ(emojiSymbols, (std::vector<std::string_view>{"\u261D", "\u26F9", "\u270C", "\u270D"}));
}

TEST(EmojiCatalogue, LookupIndexIsTheCatalogueSortedByBytes) {
  std::vector<bool> seen(data::kCatalogueSize);
  for (std::size_t i = 0; i < data::kCatalogueSize; ++i) {
    const std::uint16_t index = data::lookupIndex[i];
    // Must come before seen is indexed, as the vector's operator[] does not check its bounds.
    // In-range positions with no repeats, as many as there are entries, mean that every entry
    // appears in the index exactly once.
    ASSERT_LT(index, data::kCatalogueSize);
    EXPECT_FALSE(seen[index]);
    seen[index] = true;
    if (i > 0) {
      // string_view compares chars as unsigned bytes and puts a prefix first, so bare U+263A (E2
      // 98 BA) comes before the same character with its selector (E2 98 BA EF B8 8F). Strictly
      // less also rules out equal neighbours.
      EXPECT_LT(allEmojis()[data::lookupIndex[i - 1]].emoji, allEmojis()[index].emoji);
    }
  }
  // Looks up every entry, not a sample, and expects the address of the catalogue's own element, so
  // a match on a copy or on a neighbour fails.
  for (const EmojiInfo &entry : allEmojis())
    EXPECT_EQ(findEmoji(entry.emoji), &entry) << entry.name;
}

// The order and the gaps are what a search by code point needs; merging keeps the table at its
// smallest.
TEST(EmojiCatalogue, PropertyRangesAreSortedDisjointAndMerged) {
  const auto &ranges = data::propertyRanges;
  for (std::size_t i = 0; i < std::size(ranges); ++i) {
    EXPECT_LE(ranges[i].first, ranges[i].last);
    EXPECT_NE(ranges[i].flags, 0);
    // Only the four defined property bits may be set.
    EXPECT_EQ(ranges[i].flags & ~0x0F, 0);
    if (i == 0)
      continue;
    // Cast to a plain integer so that a failure prints the code point as a hex number; C++20
    // deletes the stream operator for char32_t on narrow streams.
    const auto first = static_cast<std::uint32_t>(ranges[i].first);
    EXPECT_GT(ranges[i].first, ranges[i - 1].last) << std::hex << first;
    // Ranges that touch must differ in flags, or they should have been one: 10 to 19 followed by
    // 20 to 29 with equal flags would fail.
    if (ranges[i].first == ranges[i - 1].last + 1) {
      EXPECT_NE(ranges[i].flags, ranges[i - 1].flags) << std::hex << first;
    }
  }
}

TEST(FindEmoji, MatchesWholeTextsByteForByte) {
  const struct {
    std::string_view text;
    std::string_view name; // empty: nothing found
  } cases[] = {
      {"\U0001F44D", "thumbs up"},
      {"\U0001F44D\U0001F3FB", ""}, // toned forms are not in the catalogue
      {"\U0001F44D\uFE0F", ""},     // a selector the list does not write
      {"", ""},
      {"\xF0\x9F\x91", ""}, // the beginning of an entry's bytes
      {"\U0001F44D ", ""},
      {"\U0001F3F3\uFE0F\u200D\U0001F308", "rainbow flag"},
      {"\U0001F3F3\u200D\U0001F308", ""}, // minimally qualified
      {"#\uFE0F\u20E3", "keycap: #"},
      {"\U0001F1EB\U0001F1F7", "flag: France"},
      {"\u263A\uFE0F", "smiling face"},
      {"\u263A", "white smiling face"}, // the bare character is a symbol
      {"+", "plus sign"},
      {"\u03A9", "greek capital letter omega"},
  };
  for (const auto &c : cases) {
    const EmojiInfo *found = findEmoji(c.text);
    if (c.name.empty()) {
      // The streamed message is evaluated only when the expectation fails, and found is not null
      // then, so reading its name is valid.
      EXPECT_EQ(found, nullptr) << hexBytes(c.text) << "found " << found->name;
    } else {
      ASSERT_NE(found, nullptr) << hexBytes(c.text);
      EXPECT_EQ(found->name, c.name);
    }
  }
  // The pointer needs no check of its own: the loop has a row for this text, and its fatal
  // assertion would have ended the test had nothing been found.
  EXPECT_EQ(findEmoji("\u263A")->kind, EmojiKind::Symbol);
}

TEST(SkinTones, SixTonesWithTheirModifiers) {
  const struct {
    std::string_view id;
    std::string_view displayName;
    std::string_view modifier;
  } expected[] = {
      {"default", "Default", ""},
      {"light", "Light", "\U0001F3FB"},
      {"medium-light", "Medium Light", "\U0001F3FC"},
      {"medium", "Medium", "\U0001F3FD"},
      {"medium-dark", "Medium Dark", "\U0001F3FE"},
      {"dark", "Dark", "\U0001F3FF"},
  };
  const auto tones = skinTones();
  ASSERT_EQ(tones.size(), std::size(expected));
  for (std::size_t i = 0; i < tones.size(); ++i) {
    // A tone's value is its position in the span, and the lookup below has to return that same
    // element, not a copy.
    EXPECT_EQ(tones[i].tone, static_cast<SkinTone>(i));
    EXPECT_EQ(tones[i].id, expected[i].id);
    EXPECT_EQ(tones[i].displayName, expected[i].displayName);
    EXPECT_EQ(tones[i].modifier, expected[i].modifier);
    EXPECT_EQ(skinTone(static_cast<SkinTone>(i)), &tones[i]);
  }
  // One past Dark, which is 5.
  EXPECT_EQ(skinTone(static_cast<SkinTone>(6)), nullptr);
}

// Default adds no modifier yet still drops selectors, while a value outside the enumeration leaves
// even the selector in place. With MediumLight, U+1F575 U+FE0F U+200D U+2640 U+FE0F loses both
// selectors, not just the one after the first character. Invalid bytes matter only at the start: a
// stray 0xFF later on is carried over.
TEST(ApplySkinTone, PutsTheModifierAfterTheFirstCodePointAndDropsSelectors) {
  const struct {
    std::string_view text;
    SkinTone tone;
    std::string_view expected;
  } cases[] = {
      {"\U0001F44B", SkinTone::Medium, "\U0001F44B\U0001F3FD"},
      {"\U0001F44B", SkinTone::Default, "\U0001F44B"},
      {"\u261D\uFE0F", SkinTone::Dark, "\u261D\U0001F3FF"}, // the modifier takes the selector's place
      {"\U0001F575\uFE0F\u200D\u2640\uFE0F", SkinTone::MediumLight, "\U0001F575\U0001F3FC\u200D\u2640"},
      {"\u2764\uFE0F\u200D\U0001F525", SkinTone::Default, "\u2764\u200D\U0001F525"},
      {"a", SkinTone::Light, "a\U0001F3FB"}, // no check whether the emoji takes a tone
      {"\U0001F44B\xFF", SkinTone::Light, "\U0001F44B\U0001F3FB\xFF"},
      {"", SkinTone::Light, ""},
      // No valid first code point: the text comes back as it was.
      {"\x80\U0001F44B", SkinTone::Light, "\x80\U0001F44B"},
      {"\xC0\x80", SkinTone::Light, "\xC0\x80"},             // never a lead byte
      {"\xE0\x81\x81", SkinTone::Light, "\xE0\x81\x81"},     // overlong "A"
      {"\xED\xA0\x80", SkinTone::Light, "\xED\xA0\x80"},     // surrogate
      {"\xF4\x90\x80\x80", SkinTone::Light, "\xF4\x90\x80\x80"}, // beyond U+10FFFF
      {"\xF0\x9F\x91", SkinTone::Light, "\xF0\x9F\x91"},     // cut short
      {"\U0001F44B\uFE0F", static_cast<SkinTone>(6), "\U0001F44B\uFE0F"}, // no such tone
  };
  // Comparing hex makes a mismatch readable where the texts hold invalid UTF-8 or invisible
  // selectors and joiners.
  for (const auto &c : cases)
    EXPECT_EQ(hexBytes(applySkinTone(c.text, c.tone)), hexBytes(c.expected)) << hexBytes(c.text);
}

// Skipped bytes do not separate what surrounds them: U+2764, 0xFF, U+FE0F reads as the character
// with its selector and passes. The text selector U+FE0E settles the matter at once, so a U+FE0F
// after it changes nothing.
TEST(IsEmoji, OnlyTheBeginningDecides) {
  const struct {
    std::string_view text;
    bool expected;
    // Names the row in a failure, since many of these texts are invisible or look alike when
    // printed.
    const char *what;
  } cases[] = {
      {"\U0001F600", true, "emoji-presentation character"},
      {"\U0001F600abc", true, "emoji then text"},
      {"a\U0001F600", false, "letter then emoji"},
      {"", false, "empty"},
      {"#", false, "keycap base alone"},
      {"#\uFE0F\u20E3", true, "keycap sequence"},
      {"#\u20E3", false, "keycap without selector"},
      {"1\uFE0F", true, "keycap base with selector"},
      {"1\U0001F3FB", false, "keycap base with modifier"},
      {"\u2764", false, "text-presentation character alone"},
      {"\u2764\uFE0F", true, "text-presentation character with selector"},
      {"\u2764\uFE0E", false, "text selector"},
      {"\u2764\uFE0E\uFE0F", false, "text selector, whatever follows"},
      {"\U0001F600\uFE0E", false, "emoji-presentation character with text selector"},
      {"\u00A9\u20E0", true, "enclosing circle backslash"},
      {"\u00A9\U0001F3FB", false, "text-presentation character with modifier"},
      {"\U0001F1EB\U0001F1F7", true, "flag"},
      {"\U0001F1EB", false, "lone regional indicator"},
      {"\U0001F1EBa", false, "regional indicator then letter"},
      {"\U0001F3FB", false, "lone modifier"},
      {"\u261D", true, "text-default modifier base"},
      {"\u261D\uFE0E", false, "modifier base with text selector"},
      {"\U0001F44B\U0001F3FD", true, "modifier sequence"},
      {"\U0001F3F4", true, "tag base"},
      {"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", true, "tag sequence"},
      {"\u2764\u200D\U0001F525", true, "joiner sequence of text and emoji presentation"},
      {"\u00A9\u200D\u00A9", true, "joiner sequence of text-presentation characters"},
      {"\u00A9\u200D\u200D\u00A9", false, "double joiner"},
      {"\u00A9\u200Da", false, "joiner then letter"},
      {"\u200D\U0001F600", false, "starts with a joiner"},
      {"\uFE0F", false, "lone emoji selector"},
      {"\x80\U0001F600", true, "stray byte before an emoji"},
      {"\xFF\xC0\x80\U0001F600", true, "invalid bytes before an emoji"},
      {"\u2764\xFF\uFE0F", true, "invalid byte between a character and its selector"},
      {"\xF0\x9F\x98", false, "only a cut-off sequence"},
      {" \U0001F600", false, "space first"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(isEmoji(c.text), c.expected) << c.what;
}

} // namespace
