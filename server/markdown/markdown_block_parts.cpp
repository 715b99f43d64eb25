/*
 * Turns a block's data map into the ordered parts that selection and copying read, and writes the
 * matching part numbers into list items. blockParts picks the HTML pieces for the block type and
 * passes them to appendHtmlPart, which adds exactly one part per call, even for empty HTML. The
 * vector index is the part number, so the walk over a list and the numbering in numberListItems
 * must visit items in the same order.
 */
#include "server/markdown/markdown_block_parts.h"

#include "server/markdown/markdown_inline.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextImageFormat>

#include <algorithm>

namespace Markdown {

namespace {

const QString kHtml = QStringLiteral("html");
const QString kItems = QStringLiteral("items");
const QString kChildren = QStringLiteral("children");

// Adds an item before its nested lists, the order numberListItems counts in. Items A (holding B)
// and C give parts A, B, C, which match the numbers 0, 1, 2 when the counter starts at 0.
void appendListParts(std::vector<DocumentPart> &parts, const QVariantList &items) {
  for (const QVariant &item : items) {
    const QVariantMap map = item.toMap();
    appendHtmlPart(parts, map.value(kHtml).toString());
    for (const QVariant &child : map.value(kChildren).toList())
      appendListParts(parts, child.toMap().value(kItems).toList());
  }
}

} // namespace

std::vector<DocumentPart> blockParts(BlockType type, const QVariantMap &data) {
  std::vector<DocumentPart> parts;
  switch (type) {
  case CodeBlock:
    appendHtmlPart(parts, data.value(QStringLiteral("highlightedHtml")).toString());
    break;
  case BulletList:
  case OrderedList:
    appendListParts(parts, data.value(kItems).toList());
    break;
  case Table:
    for (const QVariant &cell : data.value(QStringLiteral("headers")).toList())
      appendHtmlPart(parts, cell.toMap().value(kHtml).toString());
    for (const QVariant &row : data.value(QStringLiteral("rows")).toList())
      for (const QVariant &cell : row.toList())
        appendHtmlPart(parts, cell.toMap().value(kHtml).toString());
    break;
  case Image:
    parts.push_back({data.value(QStringLiteral("alt")).toString(), true, {}});
    break;
  case HorizontalRule:
    parts.push_back({QStringLiteral("---"), true, {}});
    break;
  case Blockquote:
  case Callout:
    for (const QVariant &paragraph : data.value(QStringLiteral("paragraphs")).toList())
      appendHtmlPart(parts, paragraph.toString());
    break;
  default:
    appendHtmlPart(parts, data.value(kHtml).toString());
    break;
  }
  return parts;
}

namespace {

// The break opportunities that inline rendering put into long words stand for nothing when the
// text is copied.
void dropInsertedBreaks(DocumentPart &part) {
  if (!part.text.contains(kInsertedBreak))
    return;
  // The break characters stay in the text and get an empty substitution, so positions still agree
  // with the text as it is laid out.
  for (qsizetype position = part.text.indexOf(kInsertedBreak); position >= 0;
       position = part.text.indexOf(kInsertedBreak, position + 1))
    part.substitutions.append({int(position), QString()});
  // Image substitutions were appended first and breaks after them, so an image at 5 and a break at
  // 2 arrive as 5, 2 and leave as 2, 5.
  std::ranges::stable_sort(part.substitutions, {}, &TextSubstitution::position);
}

} // namespace

void appendHtmlPart(std::vector<DocumentPart> &parts, const QString &html) {
  if (!html.contains(u"<img", Qt::CaseInsensitive)) {
    DocumentPart part{QTextDocumentFragment::fromHtml(html).toPlainText(), false, {}};
    dropInsertedBreaks(part);
    parts.push_back(std::move(part));
    return;
  }
  // A full document is needed here because only its fragments carry the image format with the
  // alternative text. Fragment positions count one character per block separator, as the plain
  // text does, so they index part.text directly.
  QTextDocument document;
  document.setHtml(html);
  DocumentPart part{document.toPlainText(), false, {}};
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
        continue;
      const QString alt = fragment.charFormat().stringProperty(QTextFormat::ImageAltText);
      // Neighbouring images with the same format can share one fragment, so each character of the
      // fragment gets a substitution.
      for (int position = fragment.position(); position < fragment.position() + fragment.length(); ++position)
        part.substitutions.append({position, alt});
    }
  }
  dropInsertedBreaks(part);
  parts.push_back(std::move(part));
}

void numberListItems(QVariantList &items, int &counter) {
  for (QVariant &item : items) {
    QVariantMap map = item.toMap();
    map.insert(QStringLiteral("selectionPart"), counter++);
    QVariantList children = map.value(kChildren).toList();
    for (QVariant &child : children) {
      QVariantMap childMap = child.toMap();
      QVariantList childItems = childMap.value(kItems).toList();
      numberListItems(childItems, counter);
      childMap.insert(kItems, childItems);
      child = childMap;
    }
    map.insert(kChildren, children);
    // QVariant hands out copies, so the changed map has to be stored back, as the child lists are
    // above.
    item = map;
  }
}

} // namespace Markdown
