/*
 * Applies edits to the document behind a QML text editor and decides beforehand whether an
 * insertion may be made. refusal() builds the text as it would be after the edit and has it judged
 * by core::editFit, fitNote() turns the verdict into a message, and an empty message means yes.
 * pasteWithin() joins the two halves: it asks refusal() first and calls replace() only on an empty
 * answer. overNote() judges the text as it already is, and the line height works apart from all
 * this. Nothing is kept between calls, and a null document is left at doing nothing.
 */
#include "server/quick/text_document_edit.h"

#include "server/core/text_preview.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickTextDocument>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

int TextDocumentEdit::editBound() const { return int(core::kMaxEditedLength); }

void TextDocumentEdit::replace(QQuickTextDocument *document, int start, int end, const QString &text) {
  QTextDocument *doc = document ? document->textDocument() : nullptr;
  if (!doc)
    return;
  // The count includes the paragraph end that a document always has, so the last cursor position
  // is one less: an empty document counts 1 and gives 0.
  const int last = std::max(0, doc->characterCount() - 1);
  QTextCursor cursor(doc);
  // The first call puts anchor and position at start; the second moves only the position, which
  // selects the range. insertText() then replaces the selection, whichever end came first.
  cursor.setPosition(std::clamp(start, 0, last));
  cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
  cursor.insertText(text);
}

namespace {

QString editText(const char *text) { return QCoreApplication::translate("TextDocumentEdit", text); }

// Line breaks become blanks, as a one-line editor's typing folds them.
QString folded(QString text) {
  // The pair comes first in the pattern so that it folds to one blank: "a\r\nb" becomes "a b", not
  // "a  b".
  static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
  return text.replace(lineBreak, QStringLiteral(" "));
}

// Why a text past the bound was not taken, and what to do.
QString fitNote(core::EditFit fit, int maxLength, bool singleLine, bool pasted) {
  switch (fit) {
  // Callers take the empty string as consent.
  case core::EditFit::Fits:
    return {};
  case core::EditFit::TooLong:
    return (pasted ? editText("Not pasted: the text would be longer than the %L1 characters this field edits. "
                              "Paste a shorter text.")
                   : editText("Not typed: this field edits at most %L1 characters. Delete some to type more."))
        .arg(maxLength);
  case core::EditFit::LineTooLong:
    // On one line the line's limit is the text's limit, so the wording speaks of the whole text
    // but gives the line's number.
    if (singleLine)
      return (pasted ? editText("Not pasted: the text would be longer than the %L1 characters this field edits. "
                                "Paste a shorter text.")
                     : editText("Not typed: this field edits at most %L1 characters. Delete some to type more."))
          .arg(core::kMaxEditedLineLength);
    return (pasted ? editText("Not pasted: a line would be longer than the %L1 characters a line holds here. Paste "
                              "a text of shorter lines.")
                   : editText("Not typed: a line holds at most %L1 characters here. Break the line or delete some "
                              "to type more."))
        .arg(core::kMaxEditedLineLength);
  // Leaves the switch for the note below, which names no number.
  case core::EditFit::WideLines:
    break;
  }
  return pasted ? editText("Not pasted: its long lines would make the text too long to edit here. Paste a text of "
                           "shorter lines.")
                : editText("Not typed: the long lines make this text as long as it can be edited here. Break a long "
                           "line or delete some to type more.");
}

} // namespace

QString TextDocumentEdit::refusal(QQuickTextDocument *document, int start, int end, const QString &insertion,
                                  bool singleLine, int maxLength, bool pasted) const {
  const QTextDocument *doc = document ? document->textDocument() : nullptr;
  // A bound of 0 or less means no bound. An empty insertion only deletes, so it is never refused
  // and a text that is too long can be shortened.
  if (!doc || maxLength <= 0 || insertion.isEmpty())
    return {};
  // Plain text has one character for each cursor position, paragraph ends included, so the
  // editor's positions can index it.
  const QString text = doc->toPlainText();
  // A selection made backwards is put in order and both ends are clamped: in a text of 10, start
  // 12 and end 4 give from 4 and to 10.
  const qsizetype from = std::clamp<qsizetype>(std::min(start, end), 0, text.size());
  const qsizetype to = std::clamp<qsizetype>(std::max(start, end), from, text.size());
  // Past the bound by its length alone: said without copying a paste of megabytes once more.
  if (text.size() - (to - from) + insertion.size() > maxLength)
    return fitNote(core::EditFit::TooLong, maxLength, singleLine, pasted);
  const QString inserted = singleLine ? folded(insertion) : insertion;
  // The whole text is needed, because the insertion joins the line it lands in: a few characters
  // can push an already long line over its limit.
  QString whole;
  whole.reserve(text.size() - (to - from) + inserted.size());
  whole.append(QStringView(text).first(from)).append(inserted).append(QStringView(text).sliced(to));
  return fitNote(core::editFit(whole, maxLength), maxLength, singleLine, pasted);
}

QString TextDocumentEdit::pasteWithin(QQuickTextDocument *document, int start, int end, bool singleLine,
                                      int maxLength) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  if (!document || !document->textDocument() || !clipboard)
    return {};
  // Read once, so the text that is checked is the text that is inserted.
  QString pasted = clipboard->text();
  if (pasted.isEmpty())
    return {};
  if (const QString refused = refusal(document, start, end, pasted, singleLine, maxLength, true); !refused.isEmpty())
    return refused;
  // Folded the same way as in refusal(), so the document receives what was judged there.
  replace(document, std::min(start, end), std::max(start, end), singleLine ? folded(std::move(pasted)) : pasted);
  return {};
}

QString TextDocumentEdit::overNote(QQuickTextDocument *document, bool singleLine, int maxLength) const {
  const QTextDocument *doc = document ? document->textDocument() : nullptr;
  if (!doc || maxLength <= 0)
    return {};
  // Uses the paste wording, since no typed key brought the text in.
  return fitNote(core::editFit(doc->toPlainText(), maxLength), maxLength, singleLine, true);
}

void TextDocumentEdit::setLineHeight(QQuickTextDocument *document, double factor) {
  applyLineHeight(document ? document->textDocument() : nullptr, factor);
}

void TextDocumentEdit::applyLineHeight(QTextDocument *doc, double factor) {
  // Also turns away NaN and infinity, which a QML number can be.
  if (!doc || !std::isfinite(factor) || factor <= 0)
    return;
  // Proportional heights are in percent: a factor of 1.5 is 150.
  const double wanted = factor * 100;
  // Looks for the first paragraph that differs, then formats the whole document in one go and
  // returns, so there is at most one undo step.
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    const QTextBlockFormat format = block.blockFormat();
    const bool hasType = format.hasProperty(QTextFormat::LineHeightType);
    if (hasType && format.lineHeightType() == QTextBlockFormat::ProportionalHeight &&
        qFuzzyCompare(format.lineHeight(), wanted))
      continue;
    // A paragraph without a line height is already drawn at 100 %.
    if (factor == 1 && !hasType)
      continue;
    QTextCursor cursor(doc);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat height;
    height.setLineHeight(wanted, QTextBlockFormat::ProportionalHeight);
    // Merging changes the line height alone; alignment, indents and the rest of each paragraph's
    // format stay.
    cursor.mergeBlockFormat(height);
    return;
  }
}
