#include "server/extensions/render/render_bounds.h"

#include <cstring>
#include <format>

namespace render {

namespace {

std::string textTooLong() {
  return std::format("Text too long: at most {} bytes may stand in one text", kMaxTextBytes);
}

} // namespace

std::expected<void, std::string> checkText(std::string_view text) {
  if (text.size() > kMaxTextBytes)
    return std::unexpected(textTooLong());
  return {};
}

std::expected<void, std::string> checkRenderBounds(std::string_view payload) {
  if (auto scanned = scanRender(payload); !scanned)
    return std::unexpected(std::move(scanned.error()));
  return {};
}

std::expected<RenderShape, std::string> scanRender(std::string_view payload) {
  const char *const data = payload.data();
  const std::size_t size = payload.size();
  std::size_t nodes = 0;
  std::size_t fields = 0;
  bool tagFollows = false; // the string just read was the key "$t"
  RenderShape shape;
  // Nesting outside strings, followed through the bytes between strings (punctuation, numbers and
  // literals: few of them).
  std::size_t depth = 0;
  bool viewsKey = false;   // the key just read was the envelope's "views"
  bool inViews = false;    // inside the envelope's "views" array
  bool dirtyValue = false; // the key just read was a view's "dirty"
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
    for (std::size_t i = from; i < to; ++i) {
      switch (data[i]) {
      case '{':
      case '[':
        ++depth;
        if (depth == 2 && viewsKey && data[i] == '[') {
          inViews = true; // a repeated "views" counts as the reader takes it: the last one
          shape.dirty.clear();
        } else if (depth == 3 && inViews && data[i] == '{') {
          shape.dirty.push_back(true);
        }
        break;
      case '}':
      case ']':
        if (depth == 2)
          inViews = false;
        depth -= depth > 0;
        break;
      case ' ':
      case '\t':
      case '\r':
      case '\n':
        shape.known = false;
        break;
      default:
        break;
      }
    }
    viewsKey = false;
  };
  std::size_t pos = 0;
  while (pos < size) {
    const void *quote = std::memchr(data + pos, '"', size - pos);
    if (!quote)
      break;
    const std::size_t begin = std::size_t(static_cast<const char *>(quote) - data) + 1;
    between(pos, begin - 1);
    std::size_t end = begin;
    while (end < size && data[end] != '"')
      end += data[end] == '\\' ? 2 : 1;
    end = std::min(end, size);
    const std::string_view text(data + begin, end - begin);
    if (text.size() > kMaxTextBytes)
      return std::unexpected(textTooLong());
    pos = end + 1;
    const bool key = pos < size && data[pos] == ':';
    if (tagFollows && !key) {
      if (++nodes > kMaxNodes)
        return std::unexpected(std::format("Too many nodes: at most {} may stand in one render", kMaxNodes));
      if (text.ends_with("-field") && ++fields > kMaxFormFields)
        return std::unexpected(
            std::format("Too many form fields: at most {} may stand in one render", kMaxFormFields));
    }
    tagFollows = key && text == "$t";
    if (key) {
      viewsKey = depth == 1 && text == "views";
      dirtyValue = depth == 3 && inViews && !shape.dirty.empty() && text == "dirty";
      ++pos; // the colon
    }
  }
  if (pos < size)
    between(pos, size);
  if (depth != 0 || dirtyValue)
    shape.known = false;
  return shape;
}

} // namespace render
