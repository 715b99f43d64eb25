/*
 * Finds how far a byte string is well-formed UTF-8 and converts such strings to UTF-16. toUtf16
 * decodes without checks of its own, relying on validPrefix to bound each run. Where a run stops
 * early it emits one U+FFFD and scans again from the next byte.
 */
#include "common/utf8.h"

namespace utf8 {

std::size_t validPrefix(std::string_view text) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0)
        low = 0xA0;
      else if (lead == 0xED)
        high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0)
        low = 0x90;
      else if (lead == 0xF4)
        high = 0x8F;
    } else {
      return i;
    }
    // The length test must come first: it keeps bytes[i + 1] and the loop below inside the text.
    if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
      return i;
    for (std::size_t k = 2; k < length; ++k)
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
        return i;
    i += length;
  }
  return size;
}

std::u16string toUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t valid = validPrefix(text);
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (std::size_t i = 0; i < valid;) {
      const unsigned char lead = bytes[i];
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      // Keeps the lead byte's payload bits: 0xE2 with length 3 is masked by 0x0F, leaving 2.
      char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
      for (std::size_t k = 1; k < length; ++k)
        code = (code << 6) | (bytes[i + k] & 0x3F);
      if (code >= 0x10000) {
        // U+1F600 leaves 0xF600 here, giving the pair 0xD83D 0xDE00.
        code -= 0x10000;
        out.push_back(char16_t(0xD800 + (code >> 10)));
        out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
      } else {
        out.push_back(char16_t(code));
      }
      i += length;
    }
    text.remove_prefix(valid);
    if (!text.empty()) {
      out.push_back(u'\uFFFD');
      // Dropping one byte ensures progress even when valid is 0; a cut-off E2 82 thus gives two
      // replacements.
      text.remove_prefix(1);
    }
  }
  return out;
}

} // namespace utf8
