#include "server/core/text_pieces.h"
#include "server/core/text_preview.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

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

// A text edit's document holds a CRLF as one paragraph end: positions it gives past one are the
// text's less one per pair. The original of a range of the document's positions is the text it
// covers, CRLFs, lone CRs and LFs kept, also with the cuts of a long paragraph among them.
TEST(PlainTextPiecesTest, TheOriginalOfADocumentRangeKeepsTheLineEndsAsStored) {
  using namespace Qt::StringLiterals;
  const QString lines = u"one\r\ntwo\nthree\rfour\r\n\r\nfive\n\rsix"_s;
  // Where each paragraph begins and ends in the text, read from its line ends.
  std::vector<std::pair<qsizetype, qsizetype>> paragraphs;
  qsizetype begin = 0;
  static const QRegularExpression lineEnd(u"\r\n|\r|\n"_s);
  for (const QRegularExpressionMatch &end : lineEnd.globalMatch(lines)) {
    paragraphs.emplace_back(begin, end.capturedStart());
    begin = end.capturedEnd();
  }
  paragraphs.emplace_back(begin, lines.size());

  const core::TextPieces pieces = core::plainTextPieces(lines);
  QTextDocument document;
  document.setPlainText(pieces.text);
  ASSERT_EQ(document.blockCount(), qsizetype(paragraphs.size()));
  EXPECT_EQ(pieces.original(0, document.characterCount() - 1), lines);
  std::vector<std::pair<qsizetype, qsizetype>> edges; // document position, text position
  int i = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next(), ++i) {
    edges.emplace_back(block.position(), paragraphs[i].first);
    edges.emplace_back(block.position() + block.length() - 1, paragraphs[i].second);
  }
  for (const auto &[from, textFrom] : edges)
    for (const auto &[to, textTo] : edges) {
      if (from <= to) {
        EXPECT_EQ(pieces.original(from, to), lines.mid(textFrom, textTo - textFrom)) << from << ".." << to;
      }
    }

  // A long paragraph between them, cut into pieces: the document has more paragraphs than the text.
  const QString text = lines + words(6 * kLength) + u"\r\n"_s + lines;
  const core::TextPieces cut = core::plainTextPieces(text);
  ASSERT_FALSE(cut.cuts.isEmpty());
  document.setPlainText(cut.text);
  EXPECT_EQ(cut.original(0, document.characterCount() - 1), text);
  const QTextBlock last = document.lastBlock();
  const qsizetype tail = text.lastIndexOf(u"six"_s);
  EXPECT_EQ(cut.original(last.position(), last.position() + 3), u"six"_s);
  const QTextCursor two = document.find(u"two"_s, cut.text.lastIndexOf(u"two"_s) - 20);
  ASSERT_FALSE(two.isNull());
  EXPECT_EQ(cut.original(two.selectionStart(), last.position() + 3), text.mid(text.lastIndexOf(u"two"_s)));
  EXPECT_EQ(cut.original(0, two.selectionStart()).size(), text.lastIndexOf(u"two"_s));
  EXPECT_EQ(tail + 3, text.size());

  // Where the document holds each inserted separator, past the CRLF pairs before it.
  const QList<qsizetype> documentCuts = cut.documentCuts();
  ASSERT_EQ(documentCuts.size(), cut.cuts.size());
  const QString raw = document.toRawText();
  for (const qsizetype at : documentCuts)
    EXPECT_EQ(raw[at], QChar(QChar::ParagraphSeparator)) << at;
  for (qsizetype k = 0; k < documentCuts.size(); ++k) {
    const QTextBlock after = document.findBlock(int(documentCuts[k]) + 1);
    EXPECT_EQ(after.position(), documentCuts[k] + 1);
    EXPECT_EQ(cut.textPosition(documentCuts[k]), cut.cuts[k]);
  }
}

} // namespace
