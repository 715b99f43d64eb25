// The QML singleton "TextDocumentEdit": edits the document of a QML text editor through a text
// cursor, so an edit is one undoable step, pastes the clipboard's text unless it would make the
// text too long to edit, and gives all its paragraphs a proportional line height. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QQuickTextDocument;
class QTextDocument;

class TextDocumentEdit : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Replaces start..end (equal positions insert); positions outside the text are clamped to it.
  Q_INVOKABLE void replace(QQuickTextDocument *document, int start, int end, const QString &text);
  // The editor's paste of the clipboard's text over start..end, as one undoable edit, unless the
  // text would then be past what an edit form holds editable (core::heldText): laying out a
  // megabyte holds the GUI thread for seconds. Then the document is left alone and the whole text
  // it would hold is returned, for the form to hold as it holds a long stored text. A one-line
  // editor gets blanks for line breaks, as its typing folds them. Null when there was nothing to
  // paste or it was pasted.
  Q_INVOKABLE QVariant pasteOrHold(QQuickTextDocument *document, int start, int end, bool singleLine);
  // factor × 100 % on every paragraph. A document that already has it, or a factor of 1 on one
  // that never had a line height, is left untouched, so its undo stack and signals stay quiet.
  Q_INVOKABLE void setLineHeight(QQuickTextDocument *document, double factor);
  // The same for a plain text document (one measured off screen).
  static void applyLineHeight(QTextDocument *document, double factor);
};
