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
  const char *const data = payload.data();
  const std::size_t size = payload.size();
  std::size_t nodes = 0;
  std::size_t fields = 0;
  bool tagFollows = false; // the string just read was the key "$t"
  std::size_t pos = 0;
  while (pos < size) {
    const void *quote = std::memchr(data + pos, '"', size - pos);
    if (!quote)
      break;
    const std::size_t begin = std::size_t(static_cast<const char *>(quote) - data) + 1;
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
  }
  return {};
}

} // namespace render
