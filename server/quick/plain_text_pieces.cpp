/*
 * Cuts a text once, when it changes, and keeps the result, from which the shown text, the cuts and
 * each copy are then read.
 */
#include "server/quick/plain_text_pieces.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>

void PlainTextPieces::setText(const QString &text) {
  if (text == m_text)
    return;
  m_text = text;
  m_pieces = core::plainTextPieces(text);
  m_documentCuts = m_pieces.documentCuts();
  emit textChanged();
}

QString PlainTextPieces::original(int start, int end) const {
  // A selection made backwards, such as 9 to 4, is read as 4 to 9.
  return m_pieces.original(std::min(start, end), std::max(start, end));
}

void PlainTextPieces::copy(int start, int end) const {
  if (start == end)
    return;
  QGuiApplication::clipboard()->setText(original(start, end), QClipboard::Clipboard);
}
