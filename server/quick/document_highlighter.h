// Syntax highlighters bound to the document of a QML text editor (TextEdit.textDocument):
// MatchHighlighter paints the background of every occurrence of a set of search terms, with
// accents and case folded, and reports where the first one is so a viewer can scroll to it; over
// the document of a PlainTextPieces it reads the pieces of a cut paragraph as the one text they
// are, so an occurrence that straddles a cut is painted on both sides of it;
// PlaceholderHighlighter colours the placeholder syntax of snippet and link editors
// ({name key=value key="quoted value"}, a backslash escaping the next character).
// GUI thread only.
#pragma once

#include "server/quick/plain_text_pieces.h"

#include <QColor>
#include <QPointer>
#include <QQuickTextDocument>
#include <QStringList>
#include <QSyntaxHighlighter>

class DocumentHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
  Q_PROPERTY(QQuickTextDocument *textDocument READ textDocument WRITE setTextDocument NOTIFY textDocumentChanged)

public:
  explicit DocumentHighlighter(QObject *parent = nullptr);

  QQuickTextDocument *textDocument() const { return m_document; }
  void setTextDocument(QQuickTextDocument *document);

signals:
  void textDocumentChanged();

protected:
  // After the document was replaced.
  virtual void documentChanged() {}
  QTextDocument *attachedDocument() const { return m_document ? m_document->textDocument() : nullptr; }

private:
  QPointer<QQuickTextDocument> m_document;
};

// The folded form of a text: each accented Latin letter the fuzzy matcher folds becomes its
// ASCII letter, everything lower-cased, unit for unit, so positions stay those of the text.
QString foldForMatching(QStringView text);

class MatchHighlighter : public DocumentHighlighter {
  Q_OBJECT
  Q_PROPERTY(QStringList terms READ terms WRITE setTerms NOTIFY termsChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(int firstMatchPosition READ firstMatchPosition NOTIFY firstMatchPositionChanged)
  Q_PROPERTY(PlainTextPieces *pieces READ pieces WRITE setPieces NOTIFY piecesChanged)

public:
  using DocumentHighlighter::DocumentHighlighter;
  // Cuts the document's signals first: the base destructor detaches the document, which changes
  // it, and must not call back into a half-destroyed highlighter.
  ~MatchHighlighter() override;

  QStringList terms() const { return m_terms; }
  void setTerms(const QStringList &terms);
  QColor color() const { return m_color; }
  void setColor(const QColor &color);
  // Position in the document's raw text of the earliest occurrence of any term; -1 for none.
  int firstMatchPosition() const { return m_firstMatch; }
  // What the document shows, when it shows pieces: the blocks on either side of a cut are read
  // as one text. Unset, every block is a text of its own.
  PlainTextPieces *pieces() const { return m_pieces; }
  void setPieces(PlainTextPieces *pieces);

signals:
  void termsChanged();
  void colorChanged();
  void firstMatchPositionChanged();
  void piecesChanged();

protected:
  void highlightBlock(const QString &text) override;
  void documentChanged() override;

private:
  void updateFirstMatch();
  // Whether the document holds an inserted separator at `position`.
  bool cutAt(qsizetype position) const;

  QStringList m_terms;
  QStringList m_foldedTerms;
  qsizetype m_longestTerm = 0;
  QColor m_color;
  int m_firstMatch = -1;
  QPointer<PlainTextPieces> m_pieces;
};

class PlaceholderHighlighter : public DocumentHighlighter {
  Q_OBJECT
  Q_PROPERTY(QColor braceColor READ braceColor WRITE setBraceColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor nameColor READ nameColor WRITE setNameColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor keyColor READ keyColor WRITE setKeyColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor stringColor READ stringColor WRITE setStringColor NOTIFY colorsChanged)

public:
  using DocumentHighlighter::DocumentHighlighter;

  // Of a line this long only the stretch around what shows is coloured (colourAround): each
  // coloured span of one line costs a pass over the whole line when its frame is drawn, and a
  // link of 8,191 characters holds hundreds of spans.
  static constexpr int kLongLine = 1024;
  // Units coloured beyond each side of what shows; a shown stretch that keeps this much of the
  // coloured one on each side is coloured already.
  static constexpr int kColouredMargin = 512;

  // What shows of a one-line editor, in document positions: where its line is past kLongLine only
  // the stretch around it is coloured, colouring again only once the shown part nears its edge.
  Q_INVOKABLE void colourAround(int from, int to);

  QColor braceColor() const { return m_braceColor; }
  void setBraceColor(const QColor &color) { setColorOf(m_braceColor, color); }
  QColor nameColor() const { return m_nameColor; }
  void setNameColor(const QColor &color) { setColorOf(m_nameColor, color); }
  QColor keyColor() const { return m_keyColor; }
  void setKeyColor(const QColor &color) { setColorOf(m_keyColor, color); }
  QColor stringColor() const { return m_stringColor; }
  void setStringColor(const QColor &color) { setColorOf(m_stringColor, color); }

signals:
  void colorsChanged();

protected:
  void highlightBlock(const QString &text) override;

private:
  void setColorOf(QColor &member, const QColor &color);
  void colour(qsizetype start, qsizetype end, const QColor &color);

  // The coloured stretch of a long line in the block being coloured; all of it while unset.
  int m_colouredFrom = -1;
  int m_colouredTo = -1;
  qsizetype m_blockFrom = 0;
  qsizetype m_blockTo = 0;
  QColor m_braceColor;
  QColor m_nameColor;
  QColor m_keyColor;
  QColor m_stringColor;
};
