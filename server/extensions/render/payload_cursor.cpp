// The lexical steps of the payload reader and the plain values: strings, literals, numbers, the
// walk over skipped values and free-form JSON. No blank is skipped anywhere: the writer sends the
// compact form, and a blank where a token is due is that token's error.
#include "server/extensions/render/payload_cursor.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace render::detail {

using glz::error_code;

bool PayloadCursor::fail(error_code code) {
  if (m_error.code == error_code::none && !m_error.bound)
    m_error = {code, static_cast<std::size_t>(m_pos - m_begin)};
  return false;
}

bool PayloadCursor::refuse(Bound bound) {
  if (m_error.code == error_code::none && !m_error.bound)
    m_error = {error_code::none, static_cast<std::size_t>(m_pos - m_begin), bound};
  return false;
}

bool PayloadCursor::enter() {
  if (m_depth >= kMaxDepth)
    return fail(error_code::exceeded_max_recursive_depth);
  ++m_depth;
  return true;
}

namespace {

// Texts are most of a payload. This walks a decoded string's plain bytes eight at a time and stops
// at the word holding the first byte that needs a look: a quote, a backslash or a control
// character; the caller goes on byte by byte from there.
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Nonzero when a byte of `word` is below `limit` (limit <= 0x80).
constexpr std::uint64_t bytesBelow(std::uint64_t word, std::uint8_t limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}
constexpr std::uint64_t bytesEqual(std::uint64_t word, std::uint8_t byte) {
  return bytesBelow(word ^ (kOnes * byte), 1);
}

std::uint64_t loadWord(const char *at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

const char *skipPlainTextBytes(const char *p, const char *end) {
  while (end - p >= 8) {
    const std::uint64_t word = loadWord(p);
    if (bytesEqual(word, '"') | bytesEqual(word, '\\') | bytesBelow(word, 0x20))
      break;
    p += 8;
  }
  return p;
}

} // namespace

bool PayloadCursor::readRawString(std::string_view &raw, error_code unclosed) {
  if (peek() != '"')
    return fail(error_code::expected_quote);
  advance();
  const char *start = m_pos;
  // Eight bytes at a time up to the word holding a quote or a backslash, then byte by byte.
  while (m_end - m_pos >= 8) {
    const std::uint64_t word = loadWord(m_pos);
    if (bytesEqual(word, '"') | bytesEqual(word, '\\'))
      break;
    m_pos += 8;
  }
  while (m_pos < m_end) {
    const char byte = *m_pos;
    if (byte == '"') {
      raw = std::string_view(start, static_cast<std::size_t>(m_pos - start));
      advance();
      return true;
    }
    // A backslash takes the next byte with it, so an escaped quote does not close the string.
    m_pos += (byte == '\\' && m_end - m_pos >= 2) ? 2 : 1;
  }
  return fail(unclosed);
}

bool PayloadCursor::readKey(std::string_view &key) {
  if (!readRawString(key, error_code::expected_quote))
    return false;
  if (peek() != ':')
    return fail(error_code::expected_colon);
  advance();
  return true;
}

bool PayloadCursor::readNullWord() {
  if (m_end - m_pos < 4 || std::memcmp(m_pos, "null", 4) != 0)
    return fail(error_code::syntax_error);
  m_pos += 4;
  return true;
}

bool PayloadCursor::skipString() {
  std::string_view ignored;
  return readRawString(ignored, error_code::expected_quote);
}

namespace {

constexpr std::string_view kChildrenKey = "\"children\":";
// Arrays nested deeper than this inside one walk are counted but not learnt. Nodes nest within
// their bound, with at most one untagged level between two tagged ones, one children array each;
// arrays deeper down are skipped text that no choice of a kind looks into.
constexpr std::size_t kLearntDepth = 4 * kMaxDepth;

} // namespace

bool PayloadCursor::opensChildren(const char *at) const {
  return static_cast<std::size_t>(at - m_begin) >= kChildrenKey.size() &&
         std::memcmp(at - kChildrenKey.size(), kChildrenKey.data(), kChildrenKey.size()) == 0;
}

bool PayloadCursor::skipLearntChildren() {
  if (!m_childrenEnds || peek() != '[' || !opensChildren(m_pos))
    return false;
  const auto learnt = m_childrenEnds->find(static_cast<std::uint32_t>(m_pos - m_begin));
  if (learnt == m_childrenEnds->end())
    return false;
  m_pos = m_begin + learnt->second + 1;
  return true;
}

bool PayloadCursor::skipValue() {
  if (skipLearntChildren())
    return true;
  const char *start = m_pos;
  const bool walked = walkValue();
  m_walked += static_cast<std::size_t>(m_pos - start);
  return walked;
}

bool PayloadCursor::walkValue() {
  const int first = peek();
  if (first == kEnd)
    return fail(error_code::unexpected_end);
  if (first == '"')
    return skipString();
  if (first == '{' || first == '[') {
    // Only the kind of bracket that opened the value is counted, and only outside strings; a
    // counter, so a long run of brackets costs no stack.
    const char close = first == '{' ? '}' : ']';
    std::size_t open = 0;
    while (m_pos < m_end) {
      const char byte = *m_pos;
      if (byte == '"') {
        if (!skipString())
          return false;
        continue;
      }
      advance();
      if (byte == first)
        ++open;
      else if (byte == close && --open == 0)
        return true;
    }
    return fail(error_code::unexpected_end);
  }
  // A number or a literal, unchecked: it ends where the container goes on.
  while (m_pos < m_end) {
    const char byte = *m_pos;
    if (byte == ',' || byte == '}' || byte == ']')
      return true;
    advance();
  }
  return fail(error_code::unexpected_end);
}

bool PayloadCursor::skipValueLearning() {
  const int first = peek();
  // Offsets are learnt in 32 bits; a frame is far smaller.
  if ((first != '{' && first != '[') || m_end - m_begin >= std::ptrdiff_t(UINT32_MAX))
    return skipValue();
  if (skipLearntChildren())
    return true;
  if (!m_childrenEnds)
    m_childrenEnds = std::make_unique<std::unordered_map<std::uint32_t, std::uint32_t>>();
  const char *start = m_pos;
  const bool walked = walkValueLearning();
  m_walked += static_cast<std::size_t>(m_pos - start);
  return walked;
}

bool PayloadCursor::walkValueLearning() {
  const int first = peek();
  // As skipValue(), and besides, every array is paired with its closing bracket as a walk from it
  // would pair it, counting brackets only: where it opens a children array, that walk's end is
  // learnt. A stray closing bracket with none open, or an array left open when the value ends, is
  // what a walk from there would see differently, and is learnt nothing of.
  constexpr std::uint32_t kOther = UINT32_MAX;
  std::array<std::uint32_t, kLearntDepth> arrays; // the opening offset of each open array, or kOther
  std::size_t openArrays = 0;
  const char close = first == '{' ? '}' : ']';
  std::size_t open = 0;
  while (m_pos < m_end) {
    const char byte = *m_pos;
    if (byte == '"') {
      if (!skipString())
        return false;
      continue;
    }
    if (byte == '[') {
      if (openArrays < kLearntDepth)
        arrays[openArrays] = opensChildren(m_pos) ? static_cast<std::uint32_t>(m_pos - m_begin) : kOther;
      ++openArrays;
    } else if (byte == ']' && openArrays > 0) {
      --openArrays;
      if (openArrays < kLearntDepth && arrays[openArrays] != kOther)
        m_childrenEnds->insert_or_assign(arrays[openArrays], static_cast<std::uint32_t>(m_pos - m_begin));
    }
    advance();
    if (byte == first)
      ++open;
    else if (byte == close && --open == 0)
      return true;
  }
  return fail(error_code::unexpected_end);
}

// --- Strings ---

namespace {

void appendUtf8(std::string &out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

} // namespace

bool PayloadCursor::read(std::string &out) {
  if (peek() != '"')
    return fail(error_code::expected_quote);
  advance();
  out.clear();
  const char *run = m_pos; // bytes since the last escape, appended in one go
  // Four hex digits after "\u"; the cursor stands on the first.
  auto readHex4 = [this](char32_t &unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (m_pos >= m_end)
        return fail(error_code::unexpected_end);
      const int digit = hexDigitValue(*m_pos);
      if (digit < 0)
        return fail(error_code::unicode_escape_conversion_failure);
      unit = unit * 16 + static_cast<char32_t>(digit);
      advance();
    }
    return true;
  };
  for (;;) {
    m_pos = skipPlainTextBytes(m_pos, m_end);
    if (m_pos >= m_end)
      return fail(error_code::unexpected_end);
    const auto byte = static_cast<unsigned char>(*m_pos);
    if (byte == '"') {
      // The text as it is shown, not as the payload escapes it, is what the bound measures.
      const auto tail = static_cast<std::size_t>(m_pos - run);
      if (out.size() + tail > m_limits.textBytes)
        return refuse(Bound::Text);
      out.append(run, tail);
      advance();
      return true;
    }
    if (byte < 0x20)
      return fail(error_code::syntax_error);
    if (byte != '\\') {
      advance();
      continue;
    }
    out.append(run, static_cast<std::size_t>(m_pos - run));
    advance();
    if (m_pos >= m_end)
      return fail(error_code::unexpected_end);
    const char escape = *m_pos;
    advance();
    switch (escape) {
    case '"': out += '"'; break;
    case '\\': out += '\\'; break;
    case '/': out += '/'; break;
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    case 'u': {
      char32_t code;
      if (!readHex4(code))
        return false;
      if (code >= 0xDC00 && code <= 0xDFFF)
        return fail(error_code::unicode_escape_conversion_failure);
      if (code >= 0xD800 && code <= 0xDBFF) {
        // A high surrogate needs its low half as the very next escape.
        if (m_end - m_pos < 2)
          return fail(m_pos >= m_end || *m_pos == '\\' ? error_code::unexpected_end
                                                       : error_code::unicode_escape_conversion_failure);
        if (m_pos[0] != '\\' || m_pos[1] != 'u')
          return fail(error_code::unicode_escape_conversion_failure);
        m_pos += 2;
        char32_t low;
        if (!readHex4(low))
          return false;
        if (low < 0xDC00 || low > 0xDFFF)
          return fail(error_code::unicode_escape_conversion_failure);
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      }
      appendUtf8(out, code);
      break;
    }
    default:
      rewind(m_pos - 1);
      return fail(error_code::invalid_escape);
    }
    run = m_pos;
  }
}

bool PayloadCursor::read(std::optional<std::string> &out) {
  if (peek() == 'n') {
    out.reset();
    return readNullWord();
  }
  return read(out.emplace());
}

bool PayloadCursor::read(BoxedOptional<std::string> &out) {
  if (peek() == 'n') {
    out.reset();
    return readNullWord();
  }
  return read(out.emplace());
}

// --- Literals and numbers ---

bool PayloadCursor::read(bool &out) {
  const auto left = static_cast<std::size_t>(m_end - m_pos);
  if (left >= 4 && std::memcmp(m_pos, "true", 4) == 0) {
    m_pos += 4;
    out = true;
    return true;
  }
  // Anything else is read as far as "false" reaches; the text ending at its fifth byte is an
  // early end, not a wrong word.
  if (left == 4)
    return fail(error_code::unexpected_end);
  if (left >= 5 && std::memcmp(m_pos, "false", 5) == 0) {
    m_pos += 5;
    out = false;
    return true;
  }
  return fail(error_code::expected_true_or_false);
}

bool PayloadCursor::read(std::optional<bool> &out) {
  if (peek() == 'n') {
    out.reset();
    return readNullWord();
  }
  return read(out.emplace());
}

bool PayloadCursor::scanNumber(std::string_view &token, bool integer) {
  const char *p = m_pos;
  auto digitAt = [this](const char *at) { return at < m_end && *at >= '0' && *at <= '9'; };
  if (p < m_end && *p == '-')
    ++p;
  if (!digitAt(p))
    return fail(error_code::parse_number_failure);
  if (*p == '0')
    ++p;
  else
    while (digitAt(p))
      ++p;
  bool whole = true;
  if (p < m_end && *p == '.') {
    ++p;
    if (!digitAt(p))
      return fail(error_code::parse_number_failure);
    while (digitAt(p))
      ++p;
    whole = false;
  }
  if (p < m_end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < m_end && (*p == '+' || *p == '-'))
      ++p;
    if (!digitAt(p))
      return fail(error_code::parse_number_failure);
    while (digitAt(p))
      ++p;
    whole = false;
  }
  if (integer && !whole)
    return fail(error_code::parse_number_failure);
  token = std::string_view(m_pos, static_cast<std::size_t>(p - m_pos));
  m_pos = p;
  return true;
}

bool PayloadCursor::readInteger(std::int64_t &out) {
  const char *start = m_pos;
  std::string_view token;
  if (!scanNumber(token, true))
    return false;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
  if (ec != std::errc() || end != token.data() + token.size()) {
    rewind(start);
    return fail(error_code::parse_number_failure);
  }
  return true;
}

bool PayloadCursor::read(double &out) {
  const char *start = m_pos;
  std::string_view token;
  if (!scanNumber(token, false))
    return false;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
  if (ec != std::errc() || end != token.data() + token.size()) {
    rewind(start);
    return fail(error_code::parse_number_failure);
  }
  return true;
}

bool PayloadCursor::read(std::optional<double> &out) {
  if (peek() == 'n') {
    out.reset();
    return readNullWord();
  }
  return read(out.emplace());
}

bool PayloadCursor::read(std::uint32_t &out) {
  const char *start = m_pos;
  std::int64_t value = 0;
  if (peek() == '-' || !readInteger(value) || value > std::numeric_limits<std::uint32_t>::max()) {
    rewind(start);
    return fail(error_code::parse_number_failure);
  }
  out = static_cast<std::uint32_t>(value);
  return true;
}

bool PayloadCursor::read(std::optional<std::int32_t> &out) {
  if (peek() == 'n') {
    out.reset();
    return readNullWord();
  }
  const char *start = m_pos;
  std::int64_t value = 0;
  if (!readInteger(value) || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    rewind(start);
    return fail(error_code::parse_number_failure);
  }
  out = static_cast<std::int32_t>(value);
  return true;
}

bool PayloadCursor::read(std::vector<std::string> &out) {
  return readElementsInto(out, [&](std::string &text) { return read(text); });
}

bool PayloadCursor::readKeywords(std::vector<std::string> &out) {
  std::size_t bytes = 0;
  return readElementsInto(out, [&](std::string &keyword) {
    if (out.size() > m_limits.keywords)
      return refuse(Bound::Keywords);
    if (++m_keywords > m_limits.renderKeywords)
      return refuse(Bound::RenderKeywords);
    if (!read(keyword))
      return false;
    bytes += keyword.size();
    return bytes <= m_limits.keywordBytes || refuse(Bound::KeywordBytes);
  });
}

// --- Free-form values ---

bool PayloadCursor::readGeneric(glz::generic &out) {
  const int first = peek();
  switch (first) {
  case kEnd:
    return fail(error_code::unexpected_end);
  case '{':
  case '[':
    return readGenericContainer(out);
  case '"': {
    std::string text;
    if (!read(text))
      return false;
    out.data = std::move(text);
    return true;
  }
  case 't':
  case 'f': {
    bool value = false;
    if (!read(value))
      return false;
    out.data = value;
    return true;
  }
  case 'n':
    out.data = nullptr;
    return readNullWord();
  default:
    if (first == '-' || (first >= '0' && first <= '9')) {
      double value = 0;
      if (!read(value))
        return false;
      out.data = value;
      return true;
    }
    return fail(error_code::syntax_error);
  }
}

// Recursion here is bounded by the nesting counter, which every array and object raises.
bool PayloadCursor::readGenericContainer(glz::generic &out) {
  if (!enter())
    return false;
  if (peek() == '[') {
    auto &array = out.data.emplace<glz::generic::array_t>();
    if (!readElements([&] { return readGeneric(array.emplace_back()); }))
      return false;
    leave();
    return true;
  }
  out.data.emplace<glz::generic::object_t>();
  advance(); // '{'
  if (peek() == '}') {
    advance();
    leave();
    return true;
  }
  for (;;) {
    std::string key;
    if (!read(key))
      return false;
    if (peek() != ':')
      return fail(error_code::expected_colon);
    advance();
    glz::generic value;
    if (!readGeneric(value))
      return false;
    out[key] = std::move(value); // a repeated key keeps its last value
    const int next = peek();
    if (next == ',') {
      advance();
      continue;
    }
    if (next != '}')
      return fail(error_code::expected_comma);
    advance();
    leave();
    return true;
  }
}

bool PayloadCursor::read(std::optional<glz::generic> &out) {
  if (peek() == 'n') {
    out.reset();
    return readNullWord();
  }
  return readGeneric(out.emplace());
}

} // namespace render::detail
