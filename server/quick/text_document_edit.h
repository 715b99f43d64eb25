// The QML singleton "TextDocumentEdit": edits the document of a QML text editor through a text
// cursor, so an edit is one undoable step; keeps an editor's edits within what it edits whole
// (core::editFit), refusing a key or a paste that would go past it with a note that says why; and
// gives all its paragraphs a proportional line height. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QQuickTextDocument;
class QTextDocument;

class TextDocumentEdit : public QObject {
  Q_OBJECT
  // What an editor edits whole unless its owner says otherwise (core::kMaxEditedLength).
  Q_PROPERTY(int editBound READ editBound CONSTANT)

public:
  using QObject::QObject;

  int editBound() const;

  // Replaces start..end (equal positions insert); positions outside the text are clamped to it.
  Q_INVOKABLE void replace(QQuickTextDocument *document, int start, int end, const QString &text);
  // Nothing when putting `insertion` over start..end keeps the text within `maxLength`
  // (core::editFit); else what the editor says as it refuses it: the key (`pasted` false) or the
  // paste was not taken, why, and what to do. A one-line editor folds line breaks to blanks.
  Q_INVOKABLE QString refusal(QQuickTextDocument *document, int start, int end, const QString &insertion,
                              bool singleLine, int maxLength, bool pasted) const;
  // The editor's paste of the clipboard's text over start..end, as one undoable edit, unless
  // refusal() refuses it: then the document is left alone and its note comes back. Nothing when
  // pasted, or when there was nothing to paste.
  Q_INVOKABLE QString pasteWithin(QQuickTextDocument *document, int start, int end, bool singleLine, int maxLength);
  // The note of a document that went past `maxLength` by an edit no key made (a drop, an input
  // method's text); nothing while it fits.
  Q_INVOKABLE QString overNote(QQuickTextDocument *document, bool singleLine, int maxLength) const;
  // factor × 100 % on every paragraph. A document that already has it, or a factor of 1 on one
  // that never had a line height, is left untouched, so its undo stack and signals stay quiet.
  Q_INVOKABLE void setLineHeight(QQuickTextDocument *document, double factor);
  // The same for a plain text document (one measured off screen).
  static void applyLineHeight(QTextDocument *document, double factor);
};
