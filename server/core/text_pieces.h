// Where a long paragraph may be cut so that its pieces lay out apart, each one a paragraph of a
// text item: a text item lays out, measures and draws a paragraph as a whole, so one paragraph of
// many thousand characters costs all of them however little of it shows. A cut goes where a
// wrapped line may end anyway, so the pieces read as the paragraph did, apart from the line at
// the cut, which ends early.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <utility>

namespace core {

// CJK ideographs, kana, Hangul and the full-width forms: text of fallback fonts, with a break
// opportunity between any two of them.
bool isWideCharacter(char32_t c);
// The emoji planes' pictographs, flags and modifiers included.
bool isPictograph(char32_t c);
// A character that belongs to the one before it: a break before it would tear a letter from its
// accent or an emoji from its joiner, modifier or variation.
bool extendsPrevious(char32_t c);
// Whether a piece may end between these two characters: after white space or an inserted
// break (U+200B), and between two CJK characters or two whole emoji. A joiner, a variation
// selector or a skin tone after an emoji belongs to it, and two regional indicators make one flag.
bool breakBetween(char32_t before, char32_t after);
// The code point at `i`, and how many UTF-16 units it takes.
std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype i);

// A text edit draws only the paragraphs in view once its text is past this length; below it, it
// draws the whole text, so pieces would change nothing but where lines end.
inline constexpr qsizetype kLargeTextLength = 10000;
// The pieces a plain-text view is handed: each a little more than a screenful of a detail pane,
// so that the first frame draws two or three of them. A paragraph of 16,384 characters in one
// piece took a third again as long to reach its first frame as in pieces of this length.
inline constexpr qsizetype kShownPieceLength = 2048;

// A plain text with its long paragraphs cut into pieces by inserted paragraph separators
// (U+2029), and where each went, in the text's positions, ascending.
//
// A text edit's document ends a paragraph at each "\r\n" as at a lone "\r" or "\n", with one
// position for the pair: past each CRLF its positions run one behind the text's. `crlfs` keeps
// where each pair stands in the document, ascending, to take positions back to the text.
struct TextPieces {
  QString text;
  QList<qsizetype> cuts;
  QList<qsizetype> crlfs;

  // What the original text holds between two positions of the document of the pieced one: the
  // inserted separators are left out, the text's own line ends kept as they are, CRLF included.
  QString original(qsizetype start, qsizetype end) const;
  // The position in `text` of a document position.
  qsizetype textPosition(qsizetype documentPosition) const;
  // Where the document holds each inserted separator, ascending: the blocks on either side of
  // one are the two halves of one paragraph.
  QList<qsizetype> documentCuts() const;
};

// A text past kLargeTextLength with every paragraph longer than `length` cut: at the first break
// opportunity once a piece holds `length` units, or within a word longer than any line
// (kMaxUnbrokenRun), which wraps anywhere in any case; never before a character that extends the
// one before it, unless the piece reaches twice `length`. A shorter text comes back uncut.
TextPieces plainTextPieces(QStringView text, qsizetype length = kShownPieceLength);

} // namespace core
