#include "server/core/text_preview.h"

#include "server/core/text_utils.h"

#include <algorithm>

namespace core {

QString textPrefix(QStringView text, qsizetype maxLength) {
  if (text.size() <= maxLength)
    return text.toString();
  qsizetype cut = std::max<qsizetype>(maxLength, 0);
  if (cut > 0 && text[cut - 1].isHighSurrogate())
    --cut;
  return text.first(cut).toString();
}

QString textPrefix(std::string_view utf8, qsizetype maxLength) {
  // A UTF-16 unit takes at most three bytes (a pair takes four for two units).
  const std::string_view head = utf8Prefix(utf8, std::size_t(std::max<qsizetype>(maxLength, 0)) * 3);
  return textPrefix(QString::fromUtf8(head.data(), qsizetype(head.size())), maxLength);
}

QString shownLine(const QString &text) {
  if (text.size() <= kMaxShownLineChars)
    return text;
  return textPrefix(text, kMaxShownLineChars - 1) + QChar(0x2026); // room for the ellipsis
}

QString shownLine(std::string_view utf8) {
  // No more is converted than can be shown. Two units more tell a cut text from a whole one even
  // when the prefix ends before a surrogate pair.
  return shownLine(textPrefix(utf8, kMaxShownLineChars + 2));
}

qsizetype utf16Length(std::string_view utf8) {
  qsizetype units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // Each lead byte starts a character; one of four bytes needs a surrogate pair.
    if ((byte & 0xC0) != 0x80)
      units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

} // namespace core
