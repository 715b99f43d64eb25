/*
 * Follows the popup's content item to the window that holds it and, where that is a popup window,
 * writes the placement hints onto it as dynamic properties. A new content item, a new window and a
 * new alignment all lead to the same writing step, which does nothing while no popup window is
 * held.
 */
#include "server/quick/popup_positioner.h"

#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

namespace {

// Slide along x, slide along y, flip along y.
constexpr int constraintAdjustment = 11;

} // namespace

PopupPositionerAttached::PopupPositionerAttached(QObject *attachee) : QObject(attachee) {
  const QMetaObject *meta = attachee->metaObject();
  const int signal = meta->indexOfSignal("contentItemChanged()");
  if (signal >= 0) {
    const int slot = metaObject()->indexOfSlot("attachToContentItem()");
    QObject::connect(attachee, meta->method(signal), this, metaObject()->method(slot));
  }
  // The content item may be there already, and then no change signal would announce it.
  attachToContentItem();
}

void PopupPositionerAttached::setAlignment(Qt::Alignment alignment) {
  if (m_alignment == alignment)
    return;
  m_alignment = alignment;
  emit alignmentChanged();
  writeHints();
}

void PopupPositionerAttached::attachToContentItem() {
  auto *item = qvariant_cast<QQuickItem *>(parent()->property("contentItem"));
  if (item == m_contentItem)
    return;
  if (m_contentItem)
    disconnect(m_contentItem, nullptr, this, nullptr);
  m_contentItem = item;
  if (!item)
    return;
  connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) { takeWindow(window); });
  takeWindow(item->window());
}

void PopupPositionerAttached::takeWindow(QWindow *window) {
  // Qt::Popup consists of several bits, one of them shared with plain windows, so the whole mask
  // has to match.
  if (window && (window->flags() & Qt::Popup) == Qt::Popup) {
    m_popupWindow = window;
    writeHints();
  } else {
    m_popupWindow = nullptr;
  }
}

void PopupPositionerAttached::writeHints() {
  if (!m_popupWindow)
    return;
  Qt::Edges anchor;
  Qt::Edges gravity;
  // AlignLeft alone gives the anchor bottom-left and the gravity bottom-right: the popup hangs
  // below the anchor rectangle with the left edges in line. AlignVCenter names no vertical edge,
  // which centres the popup on that axis.
  if (!(m_alignment & Qt::AlignVCenter)) {
    const Qt::Edge vertical = (m_alignment & Qt::AlignTop) ? Qt::TopEdge : Qt::BottomEdge;
    anchor |= vertical;
    gravity |= vertical;
  }
  if (m_alignment & Qt::AlignLeft) {
    anchor |= Qt::LeftEdge;
    gravity |= Qt::RightEdge;
  } else if (m_alignment & Qt::AlignRight) {
    anchor |= Qt::RightEdge;
    gravity |= Qt::LeftEdge;
  }
  m_popupWindow->setProperty("_q_waylandPopupAnchor", QVariant::fromValue(anchor));
  m_popupWindow->setProperty("_q_waylandPopupGravity", QVariant::fromValue(gravity));
  m_popupWindow->setProperty("_q_waylandPopupConstraintAdjustment", constraintAdjustment);

  QRect anchorRect;
  auto *parentItem = qvariant_cast<QQuickItem *>(parent()->property("parent"));
  if (parentItem && parentItem->window()) {
    anchorRect = parentItem->mapRectToScene(parentItem->boundingRect()).toRect();
    auto *anchorItem = qvariant_cast<QQuickItem *>(parent()->property("anchorItem"));
    if (anchorItem && anchorItem->window() == parentItem->window()) {
      const QRectF anchorScene = anchorItem->mapRectToScene(anchorItem->boundingRect());
      // The parent gives x and width, the anchor item y and height. QRect::setTop() keeps the
      // bottom edge and so changes the height, which is why the height is set after it.
      anchorRect.setTop(qRound(anchorScene.top()));
      anchorRect.setHeight(qRound(anchorScene.height()));
    }
  }
  m_popupWindow->setProperty("_q_waylandPopupAnchorRect", anchorRect);
}

QRectF PopupPositionerAttached::availableGeometry(QQuickItem *anchor) const {
  if (!anchor || !anchor->window() || !anchor->window()->screen())
    return {};
  const QRect available = anchor->window()->screen()->availableGeometry();
  // With the available area starting at (0, 30) and an unscaled anchor at (100, 230), the result
  // starts at (-100, -200).
  return QRectF(anchor->mapFromGlobal(available.topLeft()), available.size());
}
