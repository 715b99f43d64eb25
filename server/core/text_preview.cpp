#include "server/core/text_preview.h"

#include "server/core/text_pieces.h"
#include "server/core/text_utils.h"

#include <QCoreApplication>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVANTA_TEXT_SSE2 1
#else
#define ORVANTA_TEXT_SSE2 0
#endif

namespace core {

#if ORVANTA_TEXT_SSE2
namespace {

// The sum of the sixteen byte lanes.
qsizetype laneSum(__m128i lanes) {
  const __m128i halves = _mm_sad_epu8(lanes, _mm_setzero_si128());
  return qsizetype(_mm_cvtsi128_si32(halves)) + qsizetype(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
}

} // namespace
#endif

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

QString shownLine(const QString &text, qsizetype maxChars) {
  if (text.size() <= maxChars)
    return text;
  return textPrefix(text, maxChars - 1) + QChar(0x2026); // room for the ellipsis
}

QString shownLine(std::string_view utf8, qsizetype maxChars) {
  // No more is converted than can be shown. Two units more tell a cut text from a whole one even
  // when the prefix ends before a surrogate pair.
  return shownLine(textPrefix(utf8, maxChars + 2), maxChars);
}

QString printableLine(std::string_view bytes, qsizetype maxChars) {
  // No more is decoded than a line can show, with room for escape sequences that go.
  const std::size_t budget = std::size_t(std::max<qsizetype>(maxChars, 0) + 2) * 8;
  const std::string_view head = utf8Prefix(bytes, budget);
  const QString text = QString::fromUtf8(head.data(), qsizetype(head.size()));
  QString line;
  line.reserve(std::min(text.size(), maxChars + 2));
  for (qsizetype i = 0; i < text.size() && line.size() <= maxChars + 1; ++i) {
    const char16_t c = text[i].unicode();
    if (c == 0x1B) {
      // ESC "[" parameters and a final byte (colours, cursor moves), or ESC and one character.
      if (i + 1 < text.size() && text[i + 1] == u'[') {
        i += 2;
        while (i < text.size() && !(text[i].unicode() >= 0x40 && text[i].unicode() <= 0x7E))
          ++i;
      } else {
        ++i;
      }
      continue;
    }
    if (c == u'\n' || c == u'\r' || c == u'\t')
      line.append(u' ');
    else if (c < 0x20 || (c >= 0x7F && c < 0xA0))
      line.append(QChar::ReplacementCharacter);
    else
      line.append(text[i]);
  }
  line = line.trimmed();
  if (head.size() < bytes.size() && line.size() <= maxChars)
    return textPrefix(line, maxChars - 1) + QChar(0x2026);
  return shownLine(line, maxChars);
}

qsizetype utf16Length(std::string_view utf8) {
  qsizetype units = 0;
  std::size_t i = 0;
#if ORVANTA_TEXT_SSE2
  // Sixteen bytes at a time where the processor has SSE2: per byte one unit, none for a
  // continuation byte, one more for a four-byte lead, summed in byte lanes that a run of 255
  // blocks cannot overflow.
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= utf8.size()) {
    const std::size_t blocks = std::min<std::size_t>((utf8.size() - i) / 16, 255);
    __m128i continuations = zero;
    __m128i fourByteLeads = zero;
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(utf8.data() + i));
      // As signed bytes: 0x80 to 0xBF are below -64, 0xF0 to 0xFF above -17 and below 0.
      continuations = _mm_sub_epi8(continuations, _mm_cmplt_epi8(bytes, _mm_set1_epi8(-64)));
      fourByteLeads = _mm_sub_epi8(
          fourByteLeads, _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-17)), _mm_cmplt_epi8(bytes, zero)));
    }
    units += qsizetype(16 * blocks) - laneSum(continuations) + laneSum(fourByteLeads);
  }
#endif
  // Each lead byte starts a character; one of four bytes needs a surrogate pair. The rest (all of
  // it without SSE2) is counted eight bytes at a time: a text of 30 MB byte by byte held the GUI
  // thread for tens of milliseconds.
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  // How many bytes of a word of top bits have theirs set: summed in the word's top byte by a
  // multiplication, which needs no population count instruction.
  const auto bytesSet = [](std::uint64_t bits) { return qsizetype(((bits >> 7) * 0x0101010101010101ull) >> 56); };
  for (; i + 8 <= utf8.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, utf8.data() + i, 8);
    // The top bit of each byte, after shifts that bring the byte's lower bits up to it.
    const std::uint64_t continuation = word & ~(word << 1) & kHighBits;
    const std::uint64_t fourByteLead = word & (word << 1) & (word << 2) & (word << 3) & kHighBits;
    units += 8 - bytesSet(continuation) + bytesSet(fourByteLead);
  }
  for (; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    units += qsizetype((byte & 0xC0) != 0x80) + qsizetype(byte >= 0xF0);
  }
  return units;
}

namespace {

// The UTF-8 of the white space beyond ASCII: the separators (U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000) and U+0085.
std::size_t blankSequenceAt(std::string_view utf8, std::size_t i) {
  const auto at = [&](std::size_t k) { return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0u; };
  switch (at(0)) {
  case 0xC2:
    return at(1) == 0x85 || at(1) == 0xA0 ? 2 : 0;
  case 0xE1:
    return at(1) == 0x9A && at(2) == 0x80 ? 3 : 0;
  case 0xE2:
    if (at(1) == 0x80)
      return (at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF ? 3 : 0;
    return at(1) == 0x81 && at(2) == 0x9F ? 3 : 0;
  case 0xE3:
    return at(1) == 0x80 && at(2) == 0x80 ? 3 : 0;
  default:
    return 0;
  }
}

} // namespace

qsizetype wordCount(std::string_view utf8) {
  // Any other byte belongs to a character that is no blank, or to a sequence a decoder would
  // replace with U+FFFD, which is none either: only where blanks fall matters.
  qsizetype words = 0;
  bool inWord = false;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
  const auto bytesSet = [](std::uint64_t bits) { return qsizetype(((bits >> 7) * 0x0101010101010101ull) >> 56); };
  for (std::size_t i = 0; i < utf8.size();) {
#if ORVANTA_TEXT_SSE2
    // Sixteen bytes at a time where the processor has SSE2, unless one may start a blank beyond
    // ASCII: any other byte above ASCII is part of a character that is no blank (or of none), and
    // a word starts at a byte that is no blank after one that is.
    if (i + 16 <= utf8.size()) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(utf8.data() + i));
      const __m128i blankLead = _mm_or_si128(
          _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xC2))),
          _mm_cmpeq_epi8(_mm_min_epu8(_mm_sub_epi8(bytes, _mm_set1_epi8(char(0xE1))), _mm_set1_epi8(2)),
                         _mm_sub_epi8(bytes, _mm_set1_epi8(char(0xE1))))); // 0xE1 to 0xE3
      if (_mm_movemask_epi8(blankLead) == 0) {
        const __m128i fromTab = _mm_sub_epi8(bytes, _mm_set1_epi8(0x09));
        const __m128i controlBlank = _mm_cmpeq_epi8(_mm_min_epu8(fromTab, _mm_set1_epi8(4)), fromTab); // 0x09 to 0x0D
        const __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), controlBlank);
        // The lane before each, the first one's being the last byte before the block.
        const __m128i blankBefore =
            _mm_or_si128(_mm_slli_si128(blanks, 1), _mm_cvtsi32_si128(inWord ? 0 : 0xFF));
        words += laneSum(_mm_and_si128(_mm_andnot_si128(blanks, blankBefore), _mm_set1_epi8(1)));
        inWord = !(_mm_movemask_epi8(blanks) & 0x8000);
        i += 16;
        continue;
      }
    }
#endif
    // Eight bytes of ASCII at a time: the top bit of each byte says whether it is a blank (a
    // space, or a tab to a carriage return), and a word starts at a byte that is none after one
    // that is.
    if (std::endian::native == std::endian::little && i + 8 <= utf8.size()) {
      std::uint64_t word;
      std::memcpy(&word, utf8.data() + i, 8);
      if (!(word & kHighBits)) {
        const std::uint64_t notSpace = (((word ^ 0x2020202020202020ull) & kLowBits) + kLowBits) & kHighBits;
        const std::uint64_t fromTab = (word + 0x7777777777777777ull) & kHighBits;    // 0x09 and up
        const std::uint64_t pastReturn = (word + 0x7272727272727272ull) & kHighBits; // 0x0E and up
        const std::uint64_t blanks = (~notSpace & kHighBits) | (fromTab & ~pastReturn);
        // Bytes are in memory order from the lowest: the one before each is a byte lower.
        const std::uint64_t blankBefore = (blanks << 8) | (inWord ? 0 : 0x80);
        words += bytesSet(~blanks & kHighBits & blankBefore);
        inWord = !(blanks >> 63);
        i += 8;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(utf8[i]);
    std::size_t blank = 0;
    if (byte < 0x80)
      blank = byte == ' ' || (byte >= 0x09 && byte <= 0x0D) ? 1 : 0;
    else if (byte == 0xC2 || (byte >= 0xE1 && byte <= 0xE3))
      blank = blankSequenceAt(utf8, i);
    if (!blank && !inWord)
      ++words;
    inWord = !blank;
    i += blank ? blank : 1;
  }
  return words;
}

namespace {

// Units of one character with what joins it (an emoji family is about a dozen) before a chain is
// taken for no character at all.
constexpr qsizetype kMaxJoinedRun = 32;

// The text with a break opportunity after every long run; `markup` leaves tags and entities whole.
QString withBreakOpportunities(QStringView text, bool markup) {
  QString out;
  out.reserve(text.size() + text.size() / kMaxUnbrokenRun + 1);
  qsizetype run = 0;
  bool inTag = false;
  bool inEntity = false;
  qsizetype entityLength = 0; // an ampersand that no short name follows starts none
  char32_t previous = 0;
  qsizetype joinedRun = 0; // units of the current character with all that extends or joins it
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const qsizetype width = pair ? 2 : 1;
    const char32_t code = pair ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
    if (markup && !inTag && !inEntity && c == u'<') {
      inTag = true;
    } else if (markup && !inTag && !inEntity && c == u'&') {
      inEntity = true;
      entityLength = 0;
    }
    const bool inside = inTag || inEntity;
    if (inTag && c == u'>')
      inTag = false;
    else if (inEntity && (c == u';' || c.isSpace() || ++entityLength > 10))
      inEntity = false;
    const bool joined = previous == 0x200D || extendsPrevious(code);
    joinedRun = joined ? joinedRun + width : width;
    if (c.isSpace() || c == kInsertedBreak) {
      run = 0;
    } else if (!inside) {
      // No emoji joins more than a few others; a longer chain is one unbreakable cluster as wide
      // as all of them, so it is broken after a joiner.
      const bool chain = previous == 0x200D && joinedRun > kMaxJoinedRun;
      if (chain || (run >= kMaxUnbrokenRun && (!joined || run >= 2 * kMaxUnbrokenRun))) {
        out += kInsertedBreak;
        run = 0;
        joinedRun = width;
      }
      run += width;
    }
    out += text.sliced(i, width);
    previous = code;
    i += width;
  }
  return out;
}

// The start of `text` that shows, "…" after it when cut.
QString shownStart(QStringView text, qsizetype maxLength) {
  if (text.size() <= maxLength)
    return text.toString();
  return textPrefix(text, std::max<qsizetype>(maxLength - 1, 0)) + QChar(0x2026);
}

bool isLineEnd(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); }

} // namespace

QString boundedJoinedChains(QStringView text) {
  if (!text.contains(QChar(0x200D)))
    return text.toString();
  QString out;
  out.reserve(std::min<qsizetype>(text.size(), 1 << 20));
  char32_t previous = 0;
  qsizetype joinedRun = 0;
  bool dropping = false;
  for (qsizetype i = 0; i < text.size();) {
    const QChar c = text[i];
    const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const qsizetype width = pair ? 2 : 1;
    const char32_t code = pair ? QChar::surrogateToUcs4(c, text[i + 1]) : c.unicode();
    const bool joined = previous == 0x200D || extendsPrevious(code);
    if (!joined)
      dropping = false;
    joinedRun = joined ? joinedRun + width : width;
    if (!dropping && code == 0x200D && joinedRun > kMaxShownJoinedRun) {
      dropping = true;
      out += QChar(0x2026);
    }
    if (!dropping)
      out += text.sliced(i, width);
    previous = code;
    i += width;
  }
  return out;
}

QString shownParagraphs(QStringView text, qsizetype maxLength) {
  return withBreakOpportunities(shownStart(text, maxLength), false);
}

QString shownParagraphs(std::string_view utf8, qsizetype maxLength) {
  // Two units more tell a cut text from a whole one, as for shownLine.
  return shownParagraphs(textPrefix(utf8, maxLength + 2), maxLength);
}

QString shownStyledText(QStringView text, qsizetype maxLength) {
  QString shown = shownStart(text, maxLength);
  if (shown.size() < text.size()) {
    // A tag cut open would take the ellipsis into it.
    const qsizetype open = shown.lastIndexOf(u'<');
    if (open >= 0 && shown.indexOf(u'>', open) < 0)
      shown = shown.first(open) + QChar(0x2026);
  }
  return withBreakOpportunities(shown, true);
}

QString cutNote(qsizetype totalLength, qsizetype shownLength) {
  return QCoreApplication::translate("ShownText", "This text has %L1 characters; its first %L2 are shown.")
      .arg(totalLength)
      .arg(std::min(shownLength, totalLength));
}

EditFit editFit(QStringView text, qsizetype maxLength) {
  if (text.size() > maxLength)
    return EditFit::TooLong;
  // A wide line costs more than its length: each counts its length times its width over the wide
  // line's, so that the widest line allowed costs as much as the longest text of short lines, and
  // several wide lines together cost no more than one.
  const qsizetype wide = std::max<qsizetype>(1, kMaxEditedLineLength * kMaxEditedLineLength / std::max<qsizetype>(maxLength, 1));
  const auto cost = [wide](qsizetype length) { return length <= wide ? length : length * length / wide; };
  qsizetype line = 0;
  qsizetype total = 0;
  for (const QChar c : text) {
    if (isLineEnd(c)) {
      total += cost(line);
      line = 0;
      continue;
    }
    if (++line > kMaxEditedLineLength)
      return EditFit::LineTooLong;
  }
  return total + cost(line) > maxLength ? EditFit::WideLines : EditFit::Fits;
}

namespace {

// What a held field shows of its text: a line's start, or a wrapped start with room to break.
QString heldStart(QStringView text, qsizetype shownLength) {
  if (shownLength > kMaxShownLineChars)
    return shownParagraphs(text, shownLength + 1);
  return text.size() > shownLength ? textPrefix(text, shownLength) + QChar(0x2026) : text.toString();
}

QString tooLongNote(qsizetype length, qsizetype shownLength) {
  return QCoreApplication::translate("HeldText", "This text has %L1 characters, too many to edit here. Its first %L2 "
                                                 "are shown; saving keeps the whole text as it is.")
      .arg(length)
      .arg(std::min(shownLength, length));
}

} // namespace

std::optional<HeldText> heldText(std::string_view utf8, qsizetype shownLength, qsizetype maxLength) {
  // Within the length a text is short enough to decode and read whole.
  const qsizetype length = utf16Length(utf8);
  if (length <= maxLength)
    return heldText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), shownLength, maxLength);
  if (shownLength > kMaxShownLineChars)
    return HeldText{shownParagraphs(utf8, shownLength + 1), tooLongNote(length, shownLength)};
  return HeldText{textPrefix(utf8, shownLength) + QChar(0x2026), tooLongNote(length, shownLength)};
}

std::optional<HeldText> heldText(const QString &text, qsizetype shownLength, qsizetype maxLength) {
  const auto tr = [](const char *source) { return QCoreApplication::translate("HeldText", source); };
  const auto held = [&](const QString &note) { return HeldText{heldStart(text, shownLength), note}; };
  switch (editFit(text, maxLength)) {
  case EditFit::Fits:
    return std::nullopt;
  case EditFit::TooLong:
    return held(tooLongNote(text.size(), shownLength));
  case EditFit::LineTooLong:
    return held(tr("This text has a line of more than %L1 characters, too long to edit here. It is shown from "
                   "its start, read-only; saving keeps the whole text as it is.")
                    .arg(kMaxEditedLineLength));
  case EditFit::WideLines:
    break;
  }
  return held(tr("This text has too many long lines to edit here. It is shown from its start, read-only; saving "
                 "keeps the whole text as it is."));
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
