// Where the launcher window stands on the screen: centred on the pointer's screen or back where
// it was dropped, and the drag by the pointer that snaps it to one of nine positions of a screen
// and saves where it was let go. The launcher window's controller owns it and hands it to QML as
// its part "Launcher.placement".
//
// GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVariantList>

class QQuickWindow;
class QScreen;
class WindowSizing;

class LauncherPlacement : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_MOC_INCLUDE(<QQuickWindow>)
  Q_PROPERTY(bool canPositionWindow READ canPositionWindow CONSTANT)
  Q_PROPERTY(bool dragging READ dragging NOTIFY overlayChanged)
  Q_PROPERTY(QRect overlayGeometry READ overlayGeometry NOTIFY overlayChanged)
  Q_PROPERTY(QVariantList anchors READ anchors NOTIFY overlayChanged)
  Q_PROPERTY(QVariantList guideXs READ guideXs NOTIFY overlayChanged)
  Q_PROPERTY(QVariantList guideYs READ guideYs NOTIFY overlayChanged)
  Q_PROPERTY(int activeAnchor READ activeAnchor NOTIFY activeAnchorChanged)

public:
  // `sizing` gives the window's size when it is not compacted: a compacted window is centred as if
  // whole, so its search bar does not move when it expands.
  explicit LauncherPlacement(const WindowSizing &sizing, QObject *parent = nullptr);

  void setWindow(QQuickWindow *window);
  // False only on Wayland, where a client cannot place its windows.
  static bool canPositionWindow();

  // Full geometry of the screen under the pointer, else of the primary screen; null without any.
  Q_INVOKABLE QRect cursorScreenGeometry() const;
  // Centres the window on the pointer's screen, a third of the way down its work area.
  Q_INVOKABLE void positionOnCursorScreen();
  // The saved position, when its screen is still there and enough of the window stays on it;
  // false when there is none that fits a screen now.
  Q_INVOKABLE bool restoreWindowPosition();

  // The drag of the window by the pointer, with snapping to nine positions on release.
  Q_INVOKABLE void beginDrag();
  Q_INVOKABLE void updateDrag();
  Q_INVOKABLE void endDrag();
  // The window that draws the drag's guides.
  Q_INVOKABLE void registerGuideWindow(QQuickWindow *window) { m_guideWindow = window; }

  bool dragging() const { return m_dragging; }
  QRect overlayGeometry() const { return m_overlayGeometry; }
  QVariantList anchors() const { return m_anchors; }
  QVariantList guideXs() const { return m_guideXs; }
  QVariantList guideYs() const { return m_guideYs; }
  int activeAnchor() const { return m_activeAnchor; }
  // The nine window positions (top-left corners, global) a drop snaps to; top left first, row
  // by row.
  const QList<QPoint> &snapAnchors() const { return m_snapAnchors; }

signals:
  void overlayChanged();
  void activeAnchorChanged();

private:
  // A window exists and the platform lets it be placed.
  bool canPlace() const;
  void centreOn(QScreen *screen);
  void savePosition();
  void buildSnapAnchors(QScreen *screen);
  void updateActiveAnchor(QPoint position);

  const WindowSizing &m_sizing;
  QPointer<QQuickWindow> m_window;
  QPoint m_dragOffset;
  QPointer<QScreen> m_dragScreen;
  QList<QPoint> m_snapAnchors;
  QVariantList m_anchors;
  QVariantList m_guideXs;
  QVariantList m_guideYs;
  QRect m_overlayGeometry;
  int m_activeAnchor = -1;
  bool m_dragging = false;
  QPointer<QQuickWindow> m_guideWindow; // stored for the guide window's owner; nothing reads it
};
