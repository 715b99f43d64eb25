// The attached type "PopupPositioner": gives a popup's own window the placement hints of the
// xdg-popup positioner (anchor rectangle, anchor edges, gravity, constraint adjustment) as the
// dynamic properties that Qt's Wayland integration reads, and tells a popup the screen area
// available around an anchor item. Elsewhere the hints are simply unread. GUI thread only.
//
// The attachee is a QML Popup; it is reached only through its properties ("contentItem",
// "parent", "anchorItem") and its contentItemChanged() signal.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QWindow;

class PopupPositionerAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)

public:
  explicit PopupPositionerAttached(QObject *attachee);

  Qt::Alignment alignment() const { return m_alignment; }
  void setAlignment(Qt::Alignment alignment);

  // The available area of the anchor's screen in the anchor's coordinates: the screen's
  // available rectangle with its top-left corner mapped into the item, its size kept. Null
  // without an item, window or screen.
  Q_INVOKABLE QRectF availableGeometry(QQuickItem *anchor) const;

public slots:
  void attachToContentItem();

signals:
  void alignmentChanged();

private:
  void takeWindow(QWindow *window);
  void writeHints();

  QPointer<QQuickItem> m_contentItem;
  QPointer<QWindow> m_popupWindow;
  Qt::Alignment m_alignment = Qt::AlignLeft;
};

// Only carries the attached object; QML cannot create it.
class PopupPositioner : public QObject {
  Q_OBJECT
  QML_ATTACHED(PopupPositionerAttached)

public:
  static PopupPositionerAttached *qmlAttachedProperties(QObject *object) { return new PopupPositionerAttached(object); }
};
