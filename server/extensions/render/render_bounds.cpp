#include "server/extensions/render/render_bounds.h"

#include <cstring>
#include <format>

namespace render {

namespace {

// The UTF-8 bytes of the code unit that the four hex digits at `digits` spell, or -1 when they
// are no four hex digits. Each half of a surrogate pair counts two: four for the pair.
int escapedUnitBytes(const char *digits, std::size_t available) {
  if (available < 4)
    return -1;
  unsigned unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexDigitValue(digits[i]);
    if (digit < 0)
      return -1;
    unit = unit * 16 + unsigned(digit);
  }
  if (unit < 0x80)
    return 1;
  if (unit < 0x800)
    return 2;
  if (unit >= 0xD800 && unit <= 0xDFFF)
    return 2;
  return 3;
}

// The bytes from `text` on, eight at a time, up to the word that holds a quote or a backslash:
// most of a payload is text, and this check runs on the GUI thread.
std::size_t plainBytes(const char *text, std::size_t available) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  const auto holds = [](std::uint64_t word, std::uint8_t byte) {
    const std::uint64_t x = word ^ (kOnes * byte);
    return ((x - kOnes) & ~x & kHighBits) != 0;
  };
  std::size_t skipped = 0;
  while (available - skipped >= 8) {
    std::uint64_t word;
    std::memcpy(&word, text + skipped, sizeof word);
    if (holds(word, '"') || holds(word, '\\'))
      break;
    skipped += 8;
  }
  return skipped;
}

// The tags of the kinds that are a form's rows.
bool isFormRowTag(std::string_view tag) {
  return tag.ends_with("-field") || tag == "separator" || tag == "form-description";
}

} // namespace

std::string boundError(Bound bound, const RenderLimits &limits) {
  switch (bound) {
  case Bound::Text:
    return std::format("Text too long: at most {} bytes may stand in one text", limits.textBytes);
  case Bound::Nodes:
    return std::format("Too many nodes: at most {} may stand in one render", limits.nodes);
  case Bound::FormRows:
    return std::format("Too many form rows: at most {} fields, descriptions and separators may stand in one render",
                       limits.formRows);
  case Bound::Keywords:
    return std::format("Too many keywords: at most {} may stand on one item", limits.keywords);
  case Bound::KeywordBytes:
    return std::format("Keywords too long: at most {} bytes may stand on one item together", limits.keywordBytes);
  case Bound::RenderKeywords:
    return std::format("Too many keywords: at most {} may stand on the items of one render together",
                       limits.renderKeywords);
  case Bound::DragUrls:
    return std::format("Too many URLs to drag: at most {} may stand on one item", limits.dragUrls);
  case Bound::MetadataRows:
    return std::format("Too many metadata rows: at most {} labels, links, separators and tag lists may stand in "
                       "one detail",
                       limits.metadataRows);
  case Bound::Tags:
    return std::format("Too many tags: at most {} may stand in one tag list", limits.tags);
  case Bound::RenderTags:
    return std::format("Too many tags: at most {} may stand in the tag lists of one render together",
                       limits.renderTags);
  }
  return {};
}

std::expected<void, std::string> checkText(std::string_view text) {
  if (text.size() > kMaxTextBytes)
    return std::unexpected(boundError(Bound::Text));
  return {};
}

std::expected<void, std::string> checkRenderBounds(std::string_view payload, const RenderLimits &limits) {
  if (auto scanned = scanRender(payload, limits); !scanned)
    return std::unexpected(std::move(scanned.error()));
  return {};
}

std::expected<RenderShape, std::string> scanRender(std::string_view payload, const RenderLimits &limits) {
  const char *const data = payload.data();
  const std::size_t size = payload.size();
  std::size_t nodes = 0;
  std::size_t formRows = 0;
  bool tagFollows = false; // the string just read was the key "$t", written plainly
  RenderShape shape;
  // The arrays and objects open outside strings, followed through the bytes between strings
  // (punctuation, numbers and literals: few of them), each by its opening bracket.
  std::string open;
  bool inWord = false;     // the byte before was part of a number or literal
  bool ended = false;      // the envelope's closing brace was met; the reader looks no further
  bool viewsKey = false;   // the key just read was the envelope's "views"
  bool inViews = false;    // inside the envelope's "views" array
  bool dirtyValue = false; // the key just read was a view's "dirty"
  // The reader walks a skipped value by counting the bracket that opened it, and a skipped word
  // to the next comma or closing bracket, but reads the values it declares strictly; this pass
  // cannot tell which is which. As long as every bracket closes the one opened last and no word
  // holds a quote or a bracket, both readings are the same; otherwise nothing is concluded of the
  // shape.
  const auto between = [&](std::size_t from, std::size_t to) {
    if (dirtyValue) {
      const std::string_view value(data + from, to - from);
      if (value.starts_with("true"))
        shape.dirty.back() = true;
      else if (value.starts_with("false"))
        shape.dirty.back() = false;
      else
        shape.known = false;
      dirtyValue = false;
    }
    for (std::size_t i = from; i < to && !ended; ++i) {
      const char byte = data[i];
      switch (byte) {
      case '{':
      case '[':
        if (inWord)
          shape.known = false;
        inWord = false;
        open += byte;
        if (open.size() == 2 && viewsKey && byte == '[') {
          inViews = true; // a repeated "views" counts as the reader takes it: the last one
          shape.dirty.clear();
        } else if (open.size() == 3 && inViews && byte == '{') {
          shape.dirty.push_back(true);
          ++nodes; // a view and its root are one model, as the reader counts them
        }
        break;
      case '}':
      case ']':
        inWord = false;
        if (open.empty() || open.back() != (byte == '}' ? '{' : '['))
          shape.known = false;
        if (open.size() == 2)
          inViews = false;
        if (!open.empty())
          open.pop_back();
        ended = open.empty();
        break;
      case ',':
      case ':':
        inWord = false;
        break;
      case ' ':
      case '\t':
      case '\r':
      case '\n':
        inWord = false;
        shape.known = false;
        break;
      default:
        inWord = true;
        break;
      }
    }
    viewsKey = false;
  };
  std::size_t pos = 0;
  while (pos < size) {
    // Between two texts stand a few bytes of punctuation: walked, not searched.
    std::size_t quote = pos;
    while (quote < size && data[quote] != '"')
      ++quote;
    if (quote == size)
      break;
    const std::size_t begin = quote + 1;
    between(pos, quote);
    if (nodes > limits.nodes)
      return std::unexpected(boundError(Bound::Nodes, limits));
    if (ended)
      break;
    if (inWord)
      shape.known = false; // a quote inside a word, which the reader may walk as the word's
    inWord = false;
    // A backslash takes the next byte with it, as in the reader, so the text ends where the
    // reader's does; its length is that of the text the escapes stand for.
    std::size_t end = begin;
    std::size_t decoded = 0;
    while (end < size && data[end] != '"') {
      if (const std::size_t plain = plainBytes(data + end, size - end)) {
        end += plain;
        decoded += plain;
      } else if (data[end] != '\\') {
        ++end;
        ++decoded;
      } else if (end + 1 < size && data[end + 1] == 'u') {
        const int bytes = escapedUnitBytes(data + end + 2, size - end - 2);
        // Hex digits are neither quote nor backslash: stepping over them keeps the text's end.
        end += bytes < 0 ? 2 : 6;
        decoded += bytes < 0 ? 1 : std::size_t(bytes);
      } else {
        end += 2;
        ++decoded;
      }
    }
    end = std::min(end, size);
    if (decoded > limits.textBytes)
      return std::unexpected(boundError(Bound::Text, limits));
    const std::string_view text(data + begin, end - begin);
    pos = end + 1;
    const bool key = pos < size && data[pos] == ':';
    // The tag of a view's root: the view counted for it already.
    const bool rootTag = inViews && open.size() == 4;
    if (tagFollows && !key && !rootTag) {
      if (++nodes > limits.nodes)
        return std::unexpected(boundError(Bound::Nodes, limits));
      if (isFormRowTag(text) && ++formRows > limits.formRows)
        return std::unexpected(boundError(Bound::FormRows, limits));
    }
    tagFollows = key && text == "$t";
    if (key) {
      viewsKey = open.size() == 1 && text == "views";
      dirtyValue = open.size() == 3 && inViews && !shape.dirty.empty() && text == "dirty";
      ++pos; // the colon
    }
  }
  if (pos < size && !ended)
    between(pos, size);
  if (nodes > limits.nodes)
    return std::unexpected(boundError(Bound::Nodes, limits));
  if (!ended || dirtyValue)
    shape.known = false;
  return shape;
}

} // namespace render
