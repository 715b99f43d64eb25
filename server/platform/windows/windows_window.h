// The attached type "WindowsWindow": how a QML window asks the desktop window manager for its
// look. A frameless window (the launcher, the HUD) gets the Acrylic backdrop, rounded corners and
// glass over its whole client area, and cannot be resized by its borders; a decorated window
// (settings, chat) gets Mica, caption colours, dark mode and, with a title-bar height, an
// extended title bar in which QML draws while Windows keeps the caption buttons.
//
// Everything runs on the GUI thread, the installed window procedures included.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QWindow;

class WindowsWindowAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
  Q_PROPERTY(bool blurEnabled READ blurEnabled WRITE setBlurEnabled NOTIFY blurEnabledChanged)
  Q_PROPERTY(bool decorated READ decorated WRITE setDecorated NOTIFY decoratedChanged)
  Q_PROPERTY(int titlebarHeight READ titlebarHeight WRITE setTitlebarHeight NOTIFY titlebarHeightChanged)
  Q_PROPERTY(QQmlListProperty<QQuickItem> titlebarControls READ titlebarControls)
  Q_PROPERTY(QRectF captionButtonsRect READ captionButtonsRect NOTIFY captionButtonsRectChanged)
  Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
  Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
  Q_PROPERTY(QColor captionColor READ captionColor WRITE setCaptionColor NOTIFY captionColorChanged)
  Q_PROPERTY(bool captionTitleVisible READ captionTitleVisible WRITE setCaptionTitleVisible NOTIFY
                 captionTitleVisibleChanged)
  Q_PROPERTY(bool acrylicSupported READ acrylicSupported CONSTANT)
  Q_PROPERTY(bool extendedTitlebarSupported READ extendedTitlebarSupported CONSTANT)
  Q_PROPERTY(int nativeCornerRadius READ nativeCornerRadius CONSTANT)

public:
  explicit WindowsWindowAttached(QObject *attachee);
  ~WindowsWindowAttached() override;

  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled);
  bool blurEnabled() const { return m_blurEnabled; }
  void setBlurEnabled(bool enabled);
  bool decorated() const { return m_decorated; }
  void setDecorated(bool decorated);
  int titlebarHeight() const { return m_titlebarHeight; }
  void setTitlebarHeight(int height);
  QQmlListProperty<QQuickItem> titlebarControls();
  QRectF captionButtonsRect() const { return m_captionButtonsRect; }
  QString appearance() const { return m_appearance; }
  void setAppearance(const QString &appearance);
  QColor borderColor() const { return m_borderColor; }
  void setBorderColor(const QColor &color);
  QColor captionColor() const { return m_captionColor; }
  void setCaptionColor(const QColor &color);
  bool captionTitleVisible() const { return m_captionTitleVisible; }
  void setCaptionTitleVisible(bool visible);

  bool acrylicSupported() const;
  bool extendedTitlebarSupported() const;
  int nativeCornerRadius() const { return 8; }

  // The title-bar hit test at a point in client device pixels (a WM_NCHITTEST answer).
  qintptr hitTest(int x, int y) const;

signals:
  void enabledChanged();
  void blurEnabledChanged();
  void decoratedChanged();
  void titlebarHeightChanged();
  void captionButtonsRectChanged();
  void appearanceChanged();
  void borderColorChanged();
  void captionColorChanged();
  void captionTitleVisibleChanged();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  friend struct WindowsWindowProcedures;

  void trackWindow(QWindow *window);
  void changed();
  void applyAttributes();
  void removeAttributes();
  void extendFrame(double devicePixelRatio);
  void updateCaptionButtonsRect();
  bool extendedTitlebarInUse() const;
  unsigned long requiredStyles() const;
  int resizeBorder() const;
  void *windowHandle() const;

  QPointer<QQuickItem> m_item;
  QPointer<QWindow> m_window;
  bool m_enabled = false;
  bool m_blurEnabled = false;
  bool m_decorated = false;
  int m_titlebarHeight = 0;
  QList<QPointer<QQuickItem>> m_titlebarControls;
  QRectF m_captionButtonsRect;
  QString m_appearance;
  QColor m_borderColor;
  QColor m_captionColor;
  bool m_captionTitleVisible = true;
  bool m_surfaceReady = false;
  bool m_subclassed = false;
};

// Only carries the attached object; QML cannot create it.
class WindowsWindow : public QObject {
  Q_OBJECT
  QML_ATTACHED(WindowsWindowAttached)

public:
  static WindowsWindowAttached *qmlAttachedProperties(QObject *object) { return new WindowsWindowAttached(object); }
};

// Windows 11 or later: the extended title bar can be used. Asked of the system once per process.
bool isExtendedTitlebarSupported();
