// "PlainTextPieces" in QML: what a read-only plain-text view hands its text edit, the text with
// its long paragraphs cut into pieces (core::plainTextPieces), so that the edit lays out and
// draws only the pieces in view, and what a copy of a selection of it puts on the clipboard: the
// original text, without the cuts. GUI thread only.
#pragma once

#include "server/core/text_pieces.h"

#include <QObject>
#include <QString>

class PlainTextPieces : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QString shown READ shown NOTIFY textChanged)

public:
  using QObject::QObject;

  QString text() const { return m_text; }
  void setText(const QString &text);
  QString shown() const { return m_pieces.text; }

  // The original text between two positions of the shown text's document, as its text edit
  // gives them.
  Q_INVOKABLE QString original(int start, int end) const;
  // That text on the clipboard; nothing happens for an empty range, as a text edit's copy.
  Q_INVOKABLE void copy(int start, int end) const;
  // Where the shown text's document holds the inserted separators, ascending.
  const QList<qsizetype> &documentCuts() const { return m_documentCuts; }

signals:
  void textChanged();

private:
  QString m_text;
  core::TextPieces m_pieces;
  QList<qsizetype> m_documentCuts;
};
