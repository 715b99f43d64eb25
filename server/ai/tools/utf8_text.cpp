#include "server/ai/tools/utf8_text.h"

#include <QUtf8StringView>

namespace AI {

bool isPlainText(std::string_view bytes) {
  return bytes.find('\0') == std::string_view::npos && QUtf8StringView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
}

std::size_t characterBoundary(std::string_view text, std::size_t limit) {
  if (text.size() <= limit)
    return text.size();
  std::size_t cut = limit;
  while (cut > 0 && cut + 3 > limit && isContinuationByte(text[cut]))
    --cut;
  return cut;
}

} // namespace AI
