// The QML singleton "ModalGuard": while at least one modal popup is open on an overlay, every
// other child of the overlay's parent (the window's content) is disabled; the last one to close
// enables them again. GUI thread only.
#pragma once

#include <QHash>
#include <QObject>

class QQuickItem;

class ModalGuard : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  Q_INVOKABLE void block(QQuickItem *overlay);
  // For an overlay that was never blocked, nothing happens.
  Q_INVOKABLE void unblock(QQuickItem *overlay);

  int blockCount(const QQuickItem *overlay) const;

private:
  static void setSiblingsEnabled(QQuickItem *overlay, bool enabled);

  // Only overlays with a positive count are here; a destroyed overlay's entry goes at once, so
  // an item later made at the same address starts unblocked.
  QHash<const QObject *, int> m_counts;
};
