#include "server/quick/text_document_edit.h"

#include "server/core/text_preview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QRegularExpression>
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

QVariant TextDocumentEdit::pasteOrHold(QQuickTextDocument *document, int start, int end, bool singleLine) {
  QTextDocument *doc = document ? document->textDocument() : nullptr;
  QClipboard *clipboard = QGuiApplication::clipboard();
  if (!doc || !clipboard)
    return {};
  QString pasted = clipboard->text();
  if (pasted.isEmpty())
    return {};
  if (singleLine) {
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    pasted.replace(lineBreak, QStringLiteral(" "));
  }
  const QString text = doc->toPlainText();
  const qsizetype from = std::clamp<qsizetype>(std::min(start, end), 0, text.size());
  const qsizetype to = std::clamp<qsizetype>(std::max(start, end), from, text.size());
  QString whole;
  whole.reserve(text.size() - (to - from) + pasted.size());
  whole.append(QStringView(text).first(from)).append(pasted).append(QStringView(text).sliced(to));
  if (core::heldText(whole, 0))
    return whole;
  replace(document, int(from), int(to), pasted);
  return {};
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
