// The fuzzy matcher's folding: what makes a typed word meet the text it means when the two are
// not written alike. Accented and full-width Latin letters fold to their ASCII letter, Greek and
// Cyrillic capitals to their small letters (final sigma to sigma), and a Greek or Cyrillic word
// may also be spelt in Latin letters ("кот" as "kot" and "cot"); the tables behind it are
// generated (fold_tables.h). ASCII case is not folded here: the matcher compares ASCII letters
// either case as it goes.
//
// A text of ASCII bytes only is never touched, which is nearly every text, so the matcher asks
// hasHighBytes first and folds only what needs it. Folding never lengthens a text, and each byte
// it writes maps back to the code point it came from, so a match found in the folded text is
// reported at the offsets of the text as given (OffsetMapper).
//
// Bytes that are no valid UTF-8 sequence stand for themselves, one byte each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace fzf {

constexpr bool isAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool isAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
constexpr unsigned char asciiLower(unsigned char c) { return isAsciiUpper(c) ? static_cast<unsigned char>(c + 32) : c; }

inline const unsigned char *bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char *>(text.data()); }

// Whether the text has a byte of 0x80 or above, the only kind folding changes.
inline bool hasHighBytes(std::string_view text) {
  const unsigned char *p = bytesOf(text);
  const std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (word & 0x8080808080808080ull)
      return true;
  }
  for (; i < n; ++i)
    if (p[i] & 0x80)
      return true;
  return false;
}

// Greek and Cyrillic capitals to small letters, final sigma to sigma; everything else unchanged.
char32_t foldCase(char32_t codePoint);

// A Latin spelling of a Greek or Cyrillic word. Variant 1 uses the second spelling of letters that
// have one. False, with `out` cleared, when no letter was replaced or the spelling is empty.
bool transliterate(std::string_view word, int variant, std::string &out);

// Whether the word has a letter that transliterate spells in Latin letters.
bool hasTransliteration(std::string_view word);

// `text` folded into `out`, which it replaces.
void foldInto(std::string_view text, std::string &out);

// Maps ascending offsets of the folded text back to the source text by folding it again up to
// the furthest offset asked for; cheaper than keeping a map for every byte of every text.
class OffsetMapper {
public:
  explicit OffsetMapper(std::string_view source) : m_p(bytesOf(source)), m_n(source.size()) {}

  // The source offset of the folded byte at `folded`, asked for in ascending order; an offset
  // at or past the folded text's end maps to the source's length.
  int map(int folded);

private:
  void step();

  const unsigned char *m_p;
  std::size_t m_n;
  std::size_t m_source = 0;
  std::size_t m_folded = 0;
  std::size_t m_emitted = 0;
  std::size_t m_consumed = 0;
};

} // namespace fzf
