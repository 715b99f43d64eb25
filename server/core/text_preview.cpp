#include "server/core/text_preview.h"

#include "server/core/text_utils.h"

#include <QCoreApplication>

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

namespace {

bool isLineEnd(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); }

} // namespace

std::optional<HeldText> heldText(const QString &text, qsizetype shownLength) {
  const auto tr = [](const char *source) { return QCoreApplication::translate("HeldText", source); };
  const auto held = [&](const QString &note) {
    return HeldText{text.size() > shownLength ? textPrefix(text, shownLength) + QChar(0x2026) : text, note};
  };
  if (text.size() > kMaxEditedLength)
    return held(tr("This text has %L1 characters, too many to edit here. Its first %L2 are shown; saving keeps "
                   "the whole text as it is.")
                    .arg(text.size())
                    .arg(std::min(shownLength, text.size())));
  qsizetype line = 0;
  for (const QChar c : text) {
    line = isLineEnd(c) ? 0 : line + 1;
    if (line > kMaxEditedLineLength)
      return held(tr("This text has a line of more than %L1 characters, too long to edit here. It is shown from "
                     "its start, read-only; saving keeps the whole text as it is.")
                      .arg(kMaxEditedLineLength));
  }
  return std::nullopt;
}

void holdIfLong(QVariantMap &held, const QString &key, const QString &text, qsizetype shownLength) {
  if (const std::optional<HeldText> found = heldText(text, shownLength))
    held.insert(key, QVariantMap{{QStringLiteral("shown"), found->shown}, {QStringLiteral("note"), found->note}});
}

std::string_view searchedText(std::string_view utf8) { return utf8Prefix(utf8, kSearchedLength); }

std::string searchedText(const QString &text) {
  // A UTF-16 unit takes at most three bytes, so this prefix holds every byte that is read.
  const std::string utf8 = textPrefix(text, qsizetype(kSearchedLength)).toStdString();
  return std::string(searchedText(utf8));
}

} // namespace core
