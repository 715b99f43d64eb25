/*
 * Folds a place name into a plain lower-case key, so that spellings differing in case or
 * punctuation come out the same. The text is decoded from UTF-8 one code point at a time: ASCII is
 * handled inline, everything else goes through a sorted replacement table or is kept as it is.
 */
#include "server/calculator/engine/place_names.h"

#include "server/calculator/engine/number_format.h"

#include <algorithm>
#include <cstdint>

namespace tallix {

namespace {

// One space, and only between words: never first, never doubled.
void appendWordBreak(std::string &out) {
  if (!out.empty() && out.back() != ' ')
    out.push_back(' ');
}

// The lead byte's high bits give the length; 0 marks a byte that cannot start a multi-byte
// sequence.
int sequenceLength(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0)
    return 2;
  if ((lead & 0xF0) == 0xE0)
    return 3;
  if ((lead & 0xF8) == 0xF0)
    return 4;
  return 0;
}

} // namespace

std::string foldPlaceName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      if (byte == '.' || byte == '\'') // "st. john's" is "st johns"
        continue;
      if (byte >= 'A' && byte <= 'Z')
        out.push_back(char(byte - 'A' + 'a'));
      else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9'))
        out.push_back(char(byte));
      else
        appendWordBreak(out);
      continue;
    }
    const int length = sequenceLength(byte);
    // A stray continuation byte, an invalid lead, or a sequence cut by the end of the text.
    if (length == 0 || i + std::size_t(length) > text.size()) {
      // Skip one byte only, so that whatever follows a bad lead is read afresh.
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits and each later byte adds six: C3 A9 gives 3 << 6 |
    // 0x29 = 0xE9.
    std::uint32_t codePoint = byte & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    for (int k = 1; k < length; ++k)
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + std::size_t(k)]) & 0x3Fu);
    i += std::size_t(length);

    const auto &rows = detail::placeFoldRows;
    // The binary search relies on the rows being sorted by code point.
    const auto row = std::lower_bound(rows.begin(), rows.end(), char32_t(codePoint),
                                      [](const detail::PlaceFoldRow &r, char32_t c) { return r.codePoint < c; });
    if (row == rows.end() || row->codePoint != codePoint) {
      appendUtf8(out, char32_t(codePoint));
      continue;
    }
    for (const char c : row->replacement) {
      if (c == ' ')
        appendWordBreak(out);
      else
        out.push_back(c);
    }
  }
  // "York, " ends in a separator, whose space is dropped here.
  if (!out.empty() && out.back() == ' ')
    out.pop_back();
  return out;
}

} // namespace tallix
