// The kinds of markdown block: the contract between the markdown model, the block text parts, the
// QML block components and the chat transcript. QML reads them as Markdown.Heading and so on.
#pragma once

#include <QObject>

namespace Markdown {
Q_NAMESPACE

enum BlockType : qint32 {
  Heading = 0,
  Paragraph = 1,
  CodeBlock = 2,
  BulletList = 3,
  OrderedList = 4,
  Table = 5,
  Image = 6,
  HorizontalRule = 7,
  HtmlBlock = 8,
  Blockquote = 9,
  Callout = 10,
  Math = 11,
};
Q_ENUM_NS(BlockType)

} // namespace Markdown
