#include "server/core/text_pieces.h"
#include "server/core/text_preview.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

constexpr qsizetype kLength = core::kShownPieceLength;
const QChar kCut(QChar::ParagraphSeparator);

// The pieces between the inserted separators, checking on the way that each cut is where the
// pieced text holds a separator and that nothing else changed.
QStringList piecesOf(const QString &text) {
  const core::TextPieces pieces = core::plainTextPieces(text);
  EXPECT_EQ(pieces.text.size(), text.size() + pieces.cuts.size());
  EXPECT_EQ(pieces.original(0, pieces.text.size()), text);
  QStringList out;
  qsizetype from = 0;
  for (const qsizetype cut : pieces.cuts) {
    EXPECT_EQ(pieces.text[cut], kCut);
    out.append(pieces.text.sliced(from, cut - from));
    from = cut + 1;
  }
  out.append(pieces.text.sliced(from));
  return out;
}

QString words(qsizetype length) {
  QString text;
  for (int i = 0; text.size() < length; ++i)
    text += QStringLiteral("word%1 ").arg(i % 10);
  return text.left(length);
}

// Where a long paragraph is cut, and what is never cut: short texts, short lines, a character
// from what extends it, a surrogate pair.
TEST(PlainTextPiecesTest, CutsLongParagraphsWhereALineMayEnd) {
  // A text a text edit draws whole is left as it is, however long its one paragraph.
  EXPECT_EQ(piecesOf(words(core::kLargeTextLength)).size(), 1);
  // So is a long text of short lines.
  QString lines;
  while (lines.size() <= 3 * core::kLargeTextLength)
    lines += words(kLength - 1) + u'\n';
  EXPECT_EQ(piecesOf(lines).size(), 1);
  // A line end just past the length is where the piece ends, without a cut before it.
  EXPECT_EQ(piecesOf((QString(kLength, u'x') + u'\n').repeated(6)).size(), 1);

  // Words: after the first space once a piece holds the length.
  const QStringList prose = piecesOf(words(8 * kLength));
  ASSERT_GE(prose.size(), 7);
  for (qsizetype i = 0; i + 1 < prose.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(prose[i].endsWith(u' '));
    EXPECT_GE(prose[i].size(), kLength);
    EXPECT_LE(prose[i].size(), kLength + 7);
  }
  // One word of 20,000 letters wraps anywhere: cut at the length.
  const QStringList word = piecesOf(QString(20'000, u'x'));
  ASSERT_EQ(word.size(), 10);
  for (qsizetype i = 0; i + 1 < word.size(); ++i)
    EXPECT_EQ(word[i].size(), kLength);
  // CJK text breaks between any two characters.
  const QStringList cjk = piecesOf(QString(12'000, QChar(0x6F22)));
  ASSERT_EQ(cjk.size(), 6);
  EXPECT_EQ(cjk[0].size(), kLength);
  // A letter keeps its accent, however the piece ends.
  const QString accented = QStringLiteral("e\u0301").repeated(6'000);
  for (const QString &piece : piecesOf(accented)) {
    EXPECT_EQ(piece[0], u'e');
    EXPECT_EQ(piece.back(), QChar(0x0301));
  }
  // Accents alone cut at twice the length.
  const QStringList marks = piecesOf(QString(11'000, QChar(0x0301)));
  ASSERT_EQ(marks.size(), 3);
  EXPECT_EQ(marks[0].size(), 2 * kLength);
  // Emoji break between each other, never inside one.
  const QString rocket = QString::fromUcs4(U"\U0001F680");
  for (const QString &piece : piecesOf(rocket.repeated(6'000))) {
    EXPECT_TRUE(piece[0].isHighSurrogate());
    EXPECT_TRUE(piece.back().isLowSurrogate());
  }
}

// A copy of a selection of the pieced text is the original text it covers.
TEST(PlainTextPiecesTest, TheOriginalOfARangeLeavesTheCutsOut) {
  const QString text = words(3 * kLength) + u'\n' + words(3 * kLength) + u'\n' + QString(kLength * 4, u'y');
  const core::TextPieces pieces = core::plainTextPieces(text);
  ASSERT_GE(pieces.cuts.size(), 4);
  // The second cut: one cut before it, so its position less two is the original's.
  const qsizetype cut = pieces.cuts[1];
  const qsizetype lineEnd = pieces.text.indexOf(u'\n');
  const qsizetype originalLineEnd = text.indexOf(u'\n');
  struct Case {
    const char *name;
    qsizetype start;
    qsizetype end;
    QString expected;
  };
  const Case cases[] = {
      {"across a cut", cut - 5, cut + 6, text.mid(cut - 6, 10)},
      {"the cut alone", cut, cut + 1, QString()},
      {"up to a cut", cut - 1, cut, text.mid(cut - 2, 1)},
      {"from a cut", cut, cut + 3, text.mid(cut - 1, 2)},
      {"across the text's own line end", lineEnd - 1, lineEnd + 2, text.mid(originalLineEnd - 1, 3)},
      {"past the ends", -10, pieces.text.size() + 10, text},
      {"empty", 30, 30, QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pieces.original(c.start, c.end), c.expected);
  }
}

} // namespace
