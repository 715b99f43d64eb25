/*
 * Counts the open blocks of each overlay and touches the siblings only at the two ends of the
 * count: the first block disables them, and the unblock that brings it to zero enables them.
 */
#include "server/quick/modal_guard.h"

#include <QQuickItem>

void ModalGuard::setSiblingsEnabled(QQuickItem *overlay, bool enabled) {
  QQuickItem *content = overlay->parentItem();
  if (!content)
    return;
  const QList<QQuickItem *> children = content->childItems();
  for (QQuickItem *child : children) {
    if (child != overlay)
      child->setEnabled(enabled);
  }
}

void ModalGuard::block(QQuickItem *overlay) {
  if (!overlay)
    return;
  int &count = m_counts[overlay];
  if (count++ > 0)
    return;
  connect(overlay, &QObject::destroyed, this, [this](QObject *gone) { m_counts.remove(gone); });
  setSiblingsEnabled(overlay, false);
}

void ModalGuard::unblock(QQuickItem *overlay) {
  if (!overlay)
    return;
  const auto it = m_counts.find(overlay);
  if (it == m_counts.end())
    return;
  if (--it.value() > 0)
    return;
  m_counts.erase(it);
  // The next first block connects again; without this, a handler would pile up on the overlay with
  // each round.
  disconnect(overlay, &QObject::destroyed, this, nullptr);
  setSiblingsEnabled(overlay, true);
}

int ModalGuard::blockCount(const QQuickItem *overlay) const { return m_counts.value(overlay, 0); }
