/*
 * Keeps the formats of a text document in step with search terms or with placeholder syntax. A
 * setter stores its value and asks for a rehighlight, upon which Qt calls highlightBlock() for the
 * blocks in order. Match positions are found in folded copies that keep the length of the text, so
 * an index in the copy is also an index in the original. The placeholder colouring carries its
 * parser state from one block to the next through Qt's block state.
 */
#include "server/quick/document_highlighter.h"

#include "server/search/fold_tables.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <array>

namespace {

constexpr char16_t kFirstFolded = 0xC0;
constexpr char16_t kLastFolded = 0xFF61;

// Lower-case ASCII for each folded unit in kFirstFolded..kLastFolded, 0 for units left alone.
const std::array<char, kLastFolded - kFirstFolded + 1> &foldTable() {
  static const auto table = [] {
    std::array<char, kLastFolded - kFirstFolded + 1> t{};
    for (const auto &fold : fzf::tables::latinFolds()) {
      // Entries outside the table's range, or without a replacement, keep the 0 that makes
      // foldForMatching() fall back to lower-casing.
      if (fold.key < kFirstFolded || fold.key > kLastFolded || fold.value == 0)
        continue;
      const char value = fold.value;
      t[fold.key - kFirstFolded] = (value >= 'A' && value <= 'Z') ? char(value - 'A' + 'a') : value;
    }
    return t;
  }();
  return table;
}

} // namespace

// The table is indexed from kFirstFolded, so unit 0xE9 reads entry 0xE9 - 0xC0 = 41. Each unit is
// replaced by exactly one unit; a full string lower-casing could change the length and shift every
// position after it.
QString foldForMatching(QStringView text) {
  const auto &table = foldTable();
  QString folded(text.size(), Qt::Uninitialized);
  QChar *out = folded.data();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    const char ascii = (unit >= kFirstFolded && unit <= kLastFolded) ? table[unit - kFirstFolded] : 0;
    out[i] = ascii ? QChar(char16_t(ascii)) : text[i].toLower();
  }
  return folded;
}

DocumentHighlighter::DocumentHighlighter(QObject *parent) : QSyntaxHighlighter(parent) {}

void DocumentHighlighter::setTextDocument(QQuickTextDocument *document) {
  if (m_document == document)
    return;
  // The old document has to be let go while m_document still names it, since attachedDocument()
  // reads that member. documentChanged() runs last, when the new document is already in place.
  if (QTextDocument *old = attachedDocument())
    disconnect(old, nullptr, this, nullptr);
  m_document = document;
  setDocument(attachedDocument());
  emit textDocumentChanged();
  documentChanged();
}

MatchHighlighter::~MatchHighlighter() {
  if (QTextDocument *document = attachedDocument())
    disconnect(document, nullptr, this, nullptr);
}

void MatchHighlighter::setTerms(const QStringList &terms) {
  if (terms == m_terms)
    return;
  m_terms = terms;
  m_foldedTerms.clear();
  m_longestTerm = 0;
  for (const QString &term : terms) {
    // An empty term would be found at every position, and the search loop in highlightBlock(),
    // which advances by the term's length, would never end.
    if (!term.isEmpty()) {
      m_foldedTerms.append(foldForMatching(term));
      m_longestTerm = std::max(m_longestTerm, term.size());
    }
  }
  emit termsChanged();
  // Needed even when no term is left, to remove the paint of the former ones.
  if (attachedDocument())
    rehighlight();
  updateFirstMatch();
}

void MatchHighlighter::setColor(const QColor &color) {
  if (color == m_color)
    return;
  m_color = color;
  emit colorChanged();
  if (attachedDocument() && !m_foldedTerms.isEmpty())
    rehighlight();
}

void MatchHighlighter::setPieces(PlainTextPieces *pieces) {
  if (pieces == m_pieces)
    return;
  m_pieces = pieces;
  emit piecesChanged();
  if (attachedDocument() && !m_foldedTerms.isEmpty())
    rehighlight();
  updateFirstMatch();
}

// The binary search relies on the cuts being in ascending order, as does the walk over them in
// updateFirstMatch().
bool MatchHighlighter::cutAt(qsizetype position) const {
  if (!m_pieces)
    return false;
  const QList<qsizetype> &cuts = m_pieces->documentCuts();
  return std::binary_search(cuts.begin(), cuts.end(), position);
}

void MatchHighlighter::documentChanged() {
  if (QTextDocument *document = attachedDocument())
    connect(document, &QTextDocument::contentsChanged, this, &MatchHighlighter::updateFirstMatch);
  updateFirstMatch();
}

// With raw text "ab", a separator at 2 and "cd", the joined text is "abcd". The term "cd" is found
// at 2 there; the cut at 2 is not past it, so the reported position becomes 3, where "c" stands in
// the raw text. The term "bc" is found at 1 and stays at 1.
void MatchHighlighter::updateFirstMatch() {
  int first = -1;
  QTextDocument *document = attachedDocument();
  if (document && !m_foldedTerms.isEmpty()) {
    // Searched without the inserted separators, each found position taken back past those
    // before it.
    const QString raw = document->toRawText();
    const QList<qsizetype> cuts = m_pieces ? m_pieces->documentCuts() : QList<qsizetype>();
    QString joined;
    joined.reserve(raw.size());
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
      // A cut that lies outside what is left of the text is passed over, as sliced() requires a
      // range within the string.
      if (cut < from || cut >= raw.size())
        continue;
      joined += QStringView(raw).sliced(from, cut - from);
      from = cut + 1;
    }
    joined += QStringView(raw).sliced(std::min(from, raw.size()));
    const QString text = foldForMatching(joined);
    for (const QString &term : std::as_const(m_foldedTerms)) {
      const qsizetype at = text.indexOf(term);
      if (at >= 0 && (first < 0 || at < first))
        first = int(at);
    }
    // Each cut is compared with the position already moved past the earlier ones, because cuts are
    // positions in the raw text. Comparing with the joined position would miss later cuts.
    if (first >= 0)
      for (const qsizetype cut : cuts)
        if (cut <= first)
          ++first;
        else
          break;
  }
  if (first == m_firstMatch)
    return;
  m_firstMatch = first;
  emit firstMatchPositionChanged();
}

void MatchHighlighter::highlightBlock(const QString &text) {
  if (m_foldedTerms.isEmpty())
    return;
  QTextCharFormat format;
  format.setBackground(QBrush(m_color));
  // A block that a cut joins to its neighbours is searched with as much of them as a term can
  // reach into: the ends of the pieces before it and the starts of those after.
  QString before;
  QString after;
  const QTextBlock block = currentBlock();
  // An occurrence that touches this block with at least one unit can extend beyond it by the
  // longest term's length less one. With one-unit terms nothing outside the block matters.
  const qsizetype reach = m_longestTerm - 1;
  if (m_pieces && reach > 0) {
    // The position before a block is that of the separator ending the previous one; an ordinary
    // paragraph break there stops the walk. Short pieces are gathered until the reach is filled:
    // with a reach of 4, "abc" just before the block and "xy" before that give "yabc".
    for (QTextBlock previous = block; before.size() < reach && cutAt(previous.position() - 1);) {
      previous = previous.previous();
      if (!previous.isValid())
        break;
      const QString piece = previous.text();
      before.prepend(QStringView(piece).last(std::min(piece.size(), reach - before.size())));
    }
    for (QTextBlock next = block; after.size() < reach && cutAt(next.position() + next.length() - 1);) {
      next = next.next();
      if (!next.isValid())
        break;
      const QString piece = next.text();
      after += QStringView(piece).first(std::min(piece.size(), reach - after.size()));
    }
  }
  const qsizetype start = before.size();
  const qsizetype end = start + text.size();
  const QString folded = foldForMatching(before.isEmpty() && after.isEmpty() ? text : before + text + after);
  for (const QString &term : std::as_const(m_foldedTerms)) {
    for (qsizetype at = folded.indexOf(term); at >= 0; at = folded.indexOf(term, at + term.size())) {
      // Only the part inside this block is painted; the neighbour paints its own share when its
      // turn comes. With "yabc" before the block "def", the term "cd" is found at 3 to 5, is cut
      // to 4 to 5, and so colours the first unit of the block.
      const qsizetype from = std::max(at, start);
      const qsizetype to = std::min(at + term.size(), end);
      if (to > from)
        setFormat(int(from - start), int(to - from), format);
    }
  }
}

void PlaceholderHighlighter::setColorOf(QColor &member, const QColor &color) {
  if (member == color)
    return;
  member = color;
  emit colorsChanged();
  if (attachedDocument())
    rehighlight();
}

void PlaceholderHighlighter::colourAround(int from, int to) {
  const QTextDocument *document = attachedDocument();
  if (!document)
    return;
  // characterCount() includes the document's closing separator, which is no part of the text.
  const int length = document->characterCount() - 1;
  const bool whole = document->blockCount() > 1 || length <= kLongLine;
  if (whole) {
    if (m_colouredFrom < 0)
      return;
    // Cleared before the rehighlight, since highlightBlock() reads these members to decide whether
    // to clip.
    m_colouredFrom = m_colouredTo = -1;
    rehighlight();
    return;
  }
  from = std::clamp(std::min(from, to), 0, length);
  to = std::clamp(std::max(from, to), from, length);
  // Half the margin must remain on each side, unless the stretch already reaches that end of the
  // line. In a line of 4000, showing 1000 to 1100 colours 488 to 1612. Showing 1200 to 1300 leaves
  // 712 and 312, both at least 256, so nothing is redone; showing 1300 to 1400 leaves 212 on the
  // right and colours anew.
  const bool coloured = m_colouredFrom >= 0 && (from - m_colouredFrom >= kColouredMargin / 2 || m_colouredFrom == 0) &&
                        (m_colouredTo - to >= kColouredMargin / 2 || m_colouredTo >= length);
  if (coloured)
    return;
  m_colouredFrom = std::max(0, from - kColouredMargin);
  m_colouredTo = to + kColouredMargin;
  rehighlight();
}

// Clips a span to the stretch being coloured. Empty spans, such as the name in "{}", and colours
// never set are dropped here, so the parser need not check for them.
void PlaceholderHighlighter::colour(qsizetype start, qsizetype end, const QColor &color) {
  start = std::max(start, m_blockFrom);
  end = std::min(end, m_blockTo);
  if (end <= start || !color.isValid())
    return;
  QTextCharFormat format;
  format.setForeground(QBrush(color));
  setFormat(int(start), int(end - start), format);
}

// Scans from the start of the line even when only a stretch is coloured, because the meaning of a
// character depends on all before it. In {d a="b c"} the brace is coloured at 0, the name at 1,
// the key at 3, the equals sign at 4, the quoted value from 5 through 9 and the closing brace at
// 10.
void PlaceholderHighlighter::highlightBlock(const QString &text) {
  // A line that grew past kLongLine is coloured whole until its editor says what shows.
  m_blockFrom = 0;
  m_blockTo = text.size();
  if (m_colouredFrom >= 0 && text.size() > kLongLine) {
    const qsizetype position = currentBlock().position();
    m_blockFrom = std::max<qsizetype>(0, m_colouredFrom - position);
    m_blockTo = std::max<qsizetype>(m_blockFrom, m_colouredTo - position);
  }
  enum State { Text = 0, Escape, Name, AfterName, Key, AfterEquals, Value, Quoted };
  // Qt reports -1 when there is no earlier state, as for the first block; parsing then starts in
  // plain text.
  int state = previousBlockState() < 0 ? Text : previousBlockState();
  qsizetype spanStart = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // Some characters end one state and are read again in the next: loop until one takes them.
    for (bool again = true; again;) {
      again = false;
      switch (state) {
      case Text:
        if (c == u'\\') {
          state = Escape;
        } else if (c == u'{') {
          colour(i, i + 1, m_braceColor);
          spanStart = i + 1;
          state = Name;
        }
        break;
      case Escape:
        state = Text;
        break;
      case Name:
        if (!c.isLetterOrNumber()) {
          colour(spanStart, i, m_nameColor);
          state = AfterName;
          again = true;
        }
        break;
      case AfterName:
        if (c == u'}') {
          colour(i, i + 1, m_braceColor);
          state = Text;
        } else if (!c.isSpace()) {
          spanStart = i;
          state = Key;
          again = true;
        }
        break;
      case Key:
        // Everything up to the equals sign is the key, spaces and closing braces included.
        if (c == u'=') {
          colour(spanStart, i, m_keyColor);
          colour(i, i + 1, m_braceColor);
          state = AfterEquals;
        }
        break;
      case AfterEquals:
        if (!c.isSpace()) {
          spanStart = i;
          state = Value;
          again = true;
        }
        break;
      case Value:
        if (c == u'"') {
          colour(spanStart, i, m_stringColor);
          spanStart = i;
          state = Quoted;
        } else if (!c.isLetterOrNumber()) {
          colour(spanStart, i, m_stringColor);
          state = AfterName;
          again = true;
        }
        break;
      case Quoted:
        if (c == u'"') {
          // The closing quote belongs to the span. The state returns to Value, so text directly
          // after the quote continues the same value.
          colour(spanStart, i + 1, m_stringColor);
          spanStart = i + 1;
          state = Value;
        }
        break;
      }
    }
  }
  // An open span runs to the end of the line, and the state carries it into the next one.
  const qsizetype end = text.size();
  if (state == Name)
    colour(spanStart, end, m_nameColor);
  else if (state == Key)
    colour(spanStart, end, m_keyColor);
  else if (state == Value || state == Quoted)
    colour(spanStart, end, m_stringColor);
  // A state that differs from the stored one makes Qt go on to the next block, so an opened or
  // closed placeholder recolours the lines below.
  setCurrentBlockState(state);
}
