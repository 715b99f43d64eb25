// The selectable text of a markdown block: its type and data map (see markdown_model.h) as the
// DocumentPart list that selection, copying and find in document read. The part numbers agree
// with the QML block components: a list item's text takes its item's "selectionPart", quote and
// callout paragraphs their index, table cells their row's first part plus the cell index (the
// header row first), every other block the single part 0.
//
// Text parts come from the block's HTML as plain text; an inline image stays one object
// replacement character (U+FFFC) whose substitution is the image's alternative text.
//
// Pure: any thread, on its own copy of the data.
#pragma once

#include "server/markdown/document_model.h"
#include "server/markdown/markdown_types.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace Markdown {

std::vector<DocumentPart> blockParts(BlockType type, const QVariantMap &data);

// The part of one piece of block HTML.
void appendHtmlPart(std::vector<DocumentPart> &parts, const QString &html);

// Writes "selectionPart" into every item of a list block, depth first (an item before the items
// of its nested lists), from `counter` on; every item ends up with a "children" list and every
// nested list with an "items" list.
void numberListItems(QVariantList &items, int &counter);

} // namespace Markdown
