// The QML singleton "TextDocumentEdit": edits the document of a QML text editor through a text
// cursor, so an edit is one undoable step, and gives all its paragraphs a proportional line
// height. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class QQuickTextDocument;
class QTextDocument;

class TextDocumentEdit : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // Replaces start..end (equal positions insert); positions outside the text are clamped to it.
  Q_INVOKABLE void replace(QQuickTextDocument *document, int start, int end, const QString &text);
  // factor × 100 % on every paragraph. A document that already has it, or a factor of 1 on one
  // that never had a line height, is left untouched, so its undo stack and signals stay quiet.
  Q_INVOKABLE void setLineHeight(QQuickTextDocument *document, double factor);
  // The same for a plain text document (one measured off screen).
  static void applyLineHeight(QTextDocument *document, double factor);
};
