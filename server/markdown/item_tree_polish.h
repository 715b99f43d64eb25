// Polishing a row's items at once: a row is measured, and a text position in it found, by what
// its items lay out in their polish, which would otherwise wait for the next frame. GUI thread.
#pragma once

#include <QList>
#include <QQuickItem>

// `item` and every item below it, each before its children.
inline void polishItemAndChildren(QQuickItem *item) {
  item->ensurePolished();
  const QList<QQuickItem *> children = item->childItems();
  for (QQuickItem *child : children)
    polishItemAndChildren(child);
}

// Then `item` once more, so that what its children's polish changed of it is in.
inline void polishItemTree(QQuickItem *item) {
  polishItemAndChildren(item);
  item->ensurePolished();
}
