// The fuzzy matcher's folding (fuzzy_folding.h): UTF-8 read a code point at a time, each folded
// through the generated tables or by case, and written back.
#include "server/search/fuzzy_folding.h"

#include "server/search/fold_tables.h"

#include <algorithm>

namespace fzf {

namespace {

// One code point. A lead byte announces 2, 3 or 4 bytes; a sequence that runs past the end or has
// a bad continuation byte is its first byte alone, whose value is taken as the code point.
struct Decoded {
  char32_t codePoint;
  int length;
};

Decoded decode(const unsigned char *p, std::size_t available) {
  const unsigned char lead = p[0];
  if (lead < 0x80)
    return {lead, 1};
  int length = 1;
  char32_t value = lead;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  }
  if (length == 1 || static_cast<std::size_t>(length) > available)
    return {lead, 1};
  for (int k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80)
      return {lead, 1};
    value = (value << 6) | (p[k] & 0x3F);
  }
  return {value, length};
}

int encode(char32_t codePoint, char *out) {
  if (codePoint < 0x80) {
    out[0] = static_cast<char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
  out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
  return 4;
}

const tables::LatinFold *findLatinFold(char32_t codePoint) {
  const auto table = tables::latinFolds();
  const auto it = std::lower_bound(table.begin(), table.end(), codePoint,
                                   [](const tables::LatinFold &entry, char32_t key) { return entry.key < key; });
  return it != table.end() && it->key == codePoint ? &*it : nullptr;
}

const tables::Transliteration *findTransliteration(char32_t codePoint) {
  const auto table = tables::transliterations();
  const auto it = std::lower_bound(table.begin(), table.end(), codePoint,
                                   [](const tables::Transliteration &entry, char32_t key) { return entry.key < key; });
  return it != table.end() && it->key == codePoint ? &*it : nullptr;
}

// Folds the code point at p into out (at most 4 bytes) and returns how many bytes it emitted;
// `consumed` receives the source length. Every emitted byte maps back to the code point's offset
// plus its own index in the emitted sequence.
int foldCodePoint(const unsigned char *p, std::size_t available, char *out, int &consumed) {
  const Decoded d = decode(p, available);
  consumed = d.length;
  if (d.length == 1 && d.codePoint < 0x80) {
    out[0] = static_cast<char>(d.codePoint);
    return 1;
  }
  if (d.codePoint >= 0xC0 && d.codePoint <= 0xFF61) {
    if (const tables::LatinFold *fold = findLatinFold(d.codePoint)) {
      out[0] = fold->value;
      return 1;
    }
  }
  const char32_t folded = foldCase(d.codePoint);
  if (folded != d.codePoint)
    return encode(folded, out);
  std::memcpy(out, p, static_cast<std::size_t>(d.length));
  return d.length;
}

} // namespace

void foldInto(std::string_view text, std::string &out) {
  out.clear();
  out.reserve(text.size()); // folding never lengthens a text
  const unsigned char *p = bytesOf(text);
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) { // runs of ASCII go straight through
      std::size_t j = i + 1;
      while (j < n && p[j] < 0x80)
        ++j;
      out.append(text.data() + i, j - i);
      i = j;
      continue;
    }
    char buffer[4];
    int consumed = 1;
    const int emitted = foldCodePoint(p + i, n - i, buffer, consumed);
    out.append(buffer, static_cast<std::size_t>(emitted));
    i += static_cast<std::size_t>(consumed);
  }
}

int OffsetMapper::map(int folded) {
  const auto target = static_cast<std::size_t>(folded);
  while (m_source < m_n) {
    if (m_emitted == 0)
      step();
    if (target < m_folded + m_emitted)
      return static_cast<int>(m_source + (target - m_folded));
    m_folded += m_emitted;
    m_source += m_consumed;
    m_emitted = 0;
  }
  return static_cast<int>(m_n); // one past the last folded byte: the text's length
}

void OffsetMapper::step() {
  char buffer[4];
  int consumed = 1;
  m_emitted = static_cast<std::size_t>(foldCodePoint(m_p + m_source, m_n - m_source, buffer, consumed));
  m_consumed = static_cast<std::size_t>(consumed);
}

char32_t foldCase(char32_t c) {
  if ((c >= 0x0391 && c <= 0x03A9) || (c >= 0x0410 && c <= 0x042F))
    return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F)
    return c + 0x50;
  switch (c) {
  case 0x03C2: return 0x03C3; // final sigma
  case 0x0490: return 0x0491;
  case 0x0386: return 0x03AC;
  case 0x0388: return 0x03AD;
  case 0x0389: return 0x03AE;
  case 0x038A: return 0x03AF;
  case 0x038C: return 0x03CC;
  case 0x038E: return 0x03CD;
  case 0x038F: return 0x03CE;
  case 0x03AA: return 0x03CA;
  case 0x03AB: return 0x03CB;
  default: return c;
  }
}

bool transliterate(std::string_view word, int variant, std::string &out) {
  out.clear();
  bool replaced = false;
  const unsigned char *p = bytesOf(word);
  std::size_t i = 0;
  while (i < word.size()) {
    const Decoded d = decode(p + i, word.size() - i);
    if (const tables::Transliteration *entry = findTransliteration(foldCase(d.codePoint))) {
      out += variant == 1 && !entry->alternative.empty() ? entry->alternative : entry->primary;
      replaced = true;
    } else {
      out.append(word.data() + i, static_cast<std::size_t>(d.length));
    }
    i += static_cast<std::size_t>(d.length);
  }
  if (replaced && !out.empty())
    return true;
  out.clear();
  return false;
}

bool hasTransliteration(std::string_view word) {
  const unsigned char *p = bytesOf(word);
  for (std::size_t i = 0; i < word.size();) {
    const Decoded d = decode(p + i, word.size() - i);
    if (findTransliteration(foldCase(d.codePoint)))
      return true;
    i += static_cast<std::size_t>(d.length);
  }
  return false;
}

} // namespace fzf
