// Keeping the reader in place, and moving it (document_layout.h). An anchor is the row at the
// viewport's top with the reader's offset into it, and, through the document controller, the
// character there and the place of the row of any embedded layout (a table) that the row holds.
// It is taken when a model change is announced, or at the start of a relayout, and restored after
// each of the relayout's passes, so what the reader looks at holds still while the rows above it
// change height, come or go; what stands at the top is recorded once a relayout is done, and a
// scroll of the reader forgets it. positionAt brings a text position into view, inside an embedded
// table's row too; positionAtEnd goes to the end.
#include "server/markdown/document_layout.h"

#include "server/markdown/item_tree_polish.h"

#include <QScopeGuard>

#include <algorithm>
#include <cmath>

// ---- anchors ----

DocumentLayout::ScrollAnchor DocumentLayout::captureAnchor() const {
  ScrollAnchor anchor;
  if (m_embedded || !m_laidOut || !m_viewport || !m_model || m_rows.empty())
    return anchor;
  const double x = contentY();
  const int r = rowAt(x + viewportNumber("topMargin"));
  anchor.empty = false;
  anchor.row = QPersistentModelIndex(m_model->index(r, 0));
  anchor.offset = x - m_rows[r].y;
  if (m_textAnchor && m_textAnchor->row == anchor.row)
    anchor.text = m_textAnchor;
  anchor.nested = m_nestedAnchors;
  return anchor;
}

void DocumentLayout::restoreAnchor(const ScrollAnchor &anchor) {
  double target = contentY();
  const bool usable = !anchor.empty && anchor.row.isValid() && anchor.row.row() < count();
  if (usable) {
    target = m_rows[anchor.row.row()].y + anchor.offset;
    for (const NestedAnchor &nested : anchor.nested) {
      DocumentLayout *layout = nested.layout;
      if (!layout || !nested.row.isValid() || nested.row.row() >= layout->count())
        continue;
      layout->updatePositions();
      const Row &row = layout->m_rows[nested.row.row()];
      const double d = layout->mapToItem(m_viewport, QPointF(0, row.y)).y();
      target = contentY() + d - std::max(1 - row.height, nested.offset);
    }
    if (anchor.text) {
      if (!anchor.nested.empty()) {
        scrollViewportTo(target);
        for (const NestedAnchor &nested : anchor.nested)
          if (nested.layout)
            nested.layout->relayout({});
      }
      if (DocumentController *controller = documentController())
        if (const std::optional<double> drift = controller->anchorDrift(*anchor.text))
          target = contentY() + *drift;
    }
  }
  scrollViewportTo(target);
}

void DocumentLayout::recordAnchor(const std::optional<TextAnchor> &previous) {
  m_textAnchor.reset();
  m_nestedAnchors.clear();
  if (m_embedded || !m_viewport || contentY() <= minContentY() + 1)
    return;
  const int r = rowAt(contentY() + viewportNumber("topMargin"));
  if (DocumentController *controller = documentController()) {
    std::optional<double> drift;
    if (previous)
      drift = controller->anchorDrift(*previous);
    if (previous && drift && std::abs(*drift) < 0.5)
      m_textAnchor = previous;
    else if (r >= 0)
      m_textAnchor = controller->anchorAt(r);
  }
  if (r >= 0 && m_rows[r].item)
    collectNestedAnchors(m_rows[r].item);
}

void DocumentLayout::collectNestedAnchors(QQuickItem *item) {
  auto *layout = qobject_cast<DocumentLayout *>(item);
  if (layout && layout != this && layout->m_embedded && layout->m_active && layout->m_laidOut &&
      layout->m_viewport == m_viewport && !layout->m_rows.empty() && layout->m_model) {
    const double c = layout->mapFromItem(m_viewport, QPointF(0, 0)).y();
    if (c >= 0 && c < layout->m_contentHeight) {
      const int r = layout->rowAt(c);
      const double top = layout->mapToItem(m_viewport, QPointF(0, layout->m_rows[r].y)).y();
      m_nestedAnchors.push_back({layout, QPersistentModelIndex(layout->m_model->index(r, 0)), top});
    }
  }
  const QList<QQuickItem *> children = item->childItems();
  for (QQuickItem *child : children)
    collectNestedAnchors(child);
}

DocumentLayout::ScrollAnchor DocumentLayout::takePendingAnchor() {
  ScrollAnchor anchor = std::move(m_pendingAnchor);
  m_pendingAnchor = ScrollAnchor{};
  return anchor;
}

// ---- moving the reader ----

void DocumentLayout::positionAtEnd() {
  m_atEndPending = true;
  relayout({});
}

void DocumentLayout::positionAt(int row, int part, int position, int length) {
  if (m_embedded || !m_viewport || !m_model || row < 0 || row >= count())
    return;
  m_atEndPending = false;
  m_neededRow = row;
  const auto done = qScopeGuard([this] { m_neededRow = -1; });
  QMetaObject::invokeMethod(m_viewport, "cancelFlick", Qt::DirectConnection);
  const double top = viewportNumber("topInset") + kRevealMargin;
  DocumentController *controller = documentController();
  if (controller) {
    if (const std::optional<QRectF> rect = controller->positionRect(row, part, position)) {
      controller->revealHorizontally(row, part, position, length);
      const double bottom = m_viewport->height() - viewportNumber("bottomInset") - kRevealMargin;
      if (rect->top() < top || rect->bottom() > bottom) {
        scrollViewportTo(contentY() + rect->top() - top);
        relayout({});
      }
      return;
    }
  }
  ScrollAnchor anchor;
  anchor.empty = false;
  anchor.row = QPersistentModelIndex(m_model->index(row, 0));
  anchor.offset = -top;
  relayout(anchor);
  if (QQuickItem *item = m_rows[row].item) {
    polishItemTree(item);
    const QList<DocumentLayout *> nestedLayouts = item->findChildren<DocumentLayout *>();
    for (DocumentLayout *nested : nestedLayouts) {
      QAbstractItemModel *nestedModel = nested->m_model;
      if (!nested->m_embedded || !nestedModel || nested->m_firstPartRole.isEmpty())
        continue;
      const QHash<int, QByteArray> roles = nestedModel->roleNames();
      const int role = roles.key(nested->m_firstPartRole, -1);
      if (role < 0 || !roles.contains(role))
        continue;
      // Rows ascend by their first part: count those that start at or before the part.
      int lo = 0, hi = nested->count();
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (nestedModel->data(nestedModel->index(mid, 0), role).toInt() <= part)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo >= 1) {
        nested->updatePositions();
        const double y = nested->mapToItem(m_viewport, QPointF(0, nested->m_rows[lo - 1].y)).y();
        scrollViewportTo(contentY() + y - top);
        nested->relayout({});
        polishItemTree(item);
      }
    }
  }
  if (controller) {
    controller->revealHorizontally(row, part, position, length);
    if (const std::optional<QRectF> rect = controller->positionRect(row, part, position))
      scrollViewportTo(contentY() + rect->top() - top);
  }
  relayout({});
}
