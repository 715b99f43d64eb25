#include "server/quick/text_document_edit.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

void TextDocumentEdit::replace(QQuickTextDocument *document, int start, int end, const QString &text) {
  QTextDocument *doc = document ? document->textDocument() : nullptr;
  if (!doc)
    return;
  const int last = std::max(0, doc->characterCount() - 1);
  QTextCursor cursor(doc);
  cursor.setPosition(std::clamp(start, 0, last));
  cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
  cursor.insertText(text);
}

void TextDocumentEdit::setLineHeight(QQuickTextDocument *document, double factor) {
  applyLineHeight(document ? document->textDocument() : nullptr, factor);
}

void TextDocumentEdit::applyLineHeight(QTextDocument *doc, double factor) {
  if (!doc || !std::isfinite(factor) || factor <= 0)
    return;
  const double wanted = factor * 100;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    const bool hasType = format.hasProperty(QTextFormat::LineHeightType);
    if (hasType && format.lineHeightType() == QTextBlockFormat::ProportionalHeight &&
        qFuzzyCompare(format.lineHeight(), wanted))
      continue;
    if (factor == 1 && !hasType)
      continue;
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat height;
    height.setLineHeight(wanted, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(height);
    return;
  }
}
