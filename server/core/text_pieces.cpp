#include "server/core/text_pieces.h"

#include "server/core/text_preview.h"

#include <algorithm>

namespace core {

namespace {

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool isSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool isLineEnd(char32_t c) { return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029; }

} // namespace

bool isWideCharacter(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool isPictograph(char32_t c) { return c >= 0x1F000 && c <= 0x1FAFF; }

bool extendsPrevious(char32_t c) {
  if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || isSkinTone(c) || (c >= 0xE0020 && c <= 0xE007F) ||
      (c >= 0xE0100 && c <= 0xE01EF))
    return true;
  switch (QChar::category(c)) {
  case QChar::Mark_NonSpacing:
  case QChar::Mark_SpacingCombining:
  case QChar::Mark_Enclosing:
    return true;
  default:
    return false;
  }
}

bool breakBetween(char32_t before, char32_t after) {
  if (before == kInsertedBreak.unicode() || (before <= 0xFFFF && QChar(char16_t(before)).isSpace()))
    return true;
  if (isWideCharacter(before) && isWideCharacter(after))
    return true;
  return isPictograph(before) && !isRegionalIndicator(before) && isPictograph(after) &&
         !isRegionalIndicator(after) && !isSkinTone(after);
}

std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype i) {
  const QChar c = text[i];
  if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
    return {QChar::surrogateToUcs4(c, text[i + 1]), 2};
  return {c.unicode(), 1};
}

qsizetype TextPieces::textPosition(qsizetype documentPosition) const {
  // The pairs before the position each took one unit more in the text.
  const auto before = std::lower_bound(crlfs.begin(), crlfs.end(), documentPosition) - crlfs.begin();
  return documentPosition + before;
}

QList<qsizetype> TextPieces::documentCuts() const {
  QList<qsizetype> found;
  found.reserve(cuts.size());
  // The pairs before a cut, in the text: pair k stands at text position crlfs[k] + k.
  qsizetype pairs = 0;
  for (const qsizetype cut : cuts) {
    while (pairs < crlfs.size() && crlfs[pairs] + pairs < cut)
      ++pairs;
    found.append(cut - pairs);
  }
  return found;
}

QString TextPieces::original(qsizetype start, qsizetype end) const {
  start = std::clamp<qsizetype>(textPosition(std::max<qsizetype>(start, 0)), 0, text.size());
  end = std::clamp<qsizetype>(textPosition(std::max<qsizetype>(end, 0)), start, text.size());
  QString out;
  out.reserve(end - start);
  qsizetype from = start;
  for (auto cut = std::lower_bound(cuts.begin(), cuts.end(), start); cut != cuts.end() && *cut < end; ++cut) {
    out += QStringView(text).sliced(from, *cut - from);
    from = *cut + 1;
  }
  out += QStringView(text).sliced(from, end - from);
  return out;
}

namespace {

// Where the document of `text` holds each of its CRLF pairs.
QList<qsizetype> crlfPositions(QStringView text) {
  QList<qsizetype> found;
  for (qsizetype i = text.indexOf(u'\r'); i >= 0 && i + 1 < text.size(); i = text.indexOf(u'\r', i + 1))
    if (text[i + 1] == u'\n')
      found.append(i - found.size());
  return found;
}

} // namespace

TextPieces plainTextPieces(QStringView text, qsizetype length) {
  TextPieces pieces;
  if (text.size() <= kLargeTextLength || length <= 0) {
    pieces.text = text.toString();
    pieces.crlfs = crlfPositions(pieces.text);
    return pieces;
  }
  pieces.text.reserve(text.size() + text.size() / length + 1);
  qsizetype piece = 0; // units since the paragraph or the piece began
  qsizetype run = 0;   // units since the last break opportunity
  for (qsizetype i = 0; i < text.size();) {
    const auto [code, units] = codePointAt(text, i);
    pieces.text += text.sliced(i, units);
    i += units;
    if (isLineEnd(code)) {
      piece = run = 0;
      continue;
    }
    piece += units;
    run += units;
    if (i >= text.size())
      break;
    const char32_t next = codePointAt(text, i).first;
    const bool opportunity = breakBetween(code, next);
    const bool inLongWord = run >= kMaxUnbrokenRun && code != 0x200D && !extendsPrevious(next);
    if (piece >= length && !isLineEnd(next) && (opportunity || inLongWord || piece >= 2 * length)) {
      pieces.cuts.append(pieces.text.size());
      pieces.text += QChar(QChar::ParagraphSeparator);
      piece = run = 0;
    } else if (opportunity) {
      run = 0;
    }
  }
  pieces.crlfs = crlfPositions(pieces.text);
  return pieces;
}

} // namespace core
