// The launcher window's size, the launcher window's part "Launcher.size": the configured size, a
// size or a number of list rows the current view asked for, and the height the window measured
// for those rows; always through clampWindowSize against the window's screen. A view's request
// holds until another view becomes current.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>

class ApplicationContext;
class NavigationController;
class QQuickWindow;

class WindowSizing : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(int overrideWidth READ overrideWidth NOTIFY requestChanged)
  Q_PROPERTY(int overrideHeight READ overrideHeight NOTIFY requestChanged)
  Q_PROPERTY(int requestedRows READ requestedRows NOTIFY requestChanged)
  Q_PROPERTY(int requestedHeaderRows READ requestedHeaderRows NOTIFY requestChanged)
  Q_PROPERTY(int width READ width NOTIFY sizeChanged)
  Q_PROPERTY(int height READ height NOTIFY sizeChanged)

public:
  explicit WindowSizing(ApplicationContext &context, QObject *parent = nullptr);

  // Another screen bounds the size otherwise.
  void setWindow(QQuickWindow *window);
  // Follows the views' requests from now on.
  void follow(NavigationController &navigation);
  // The current view asks for nothing (another one became current).
  void clearRequest();

  int overrideWidth() const { return m_overrideWidth; }
  int overrideHeight() const { return m_overrideHeight; }
  // List rows, and section headers above them, the current view asked room for; 0 for none.
  int requestedRows() const { return m_requestedRows; }
  int requestedHeaderRows() const { return m_requestedHeaderRows; }
  // The size the window is drawn at: the request's where one is in force, else the configured
  // one, always through clampWindowSize against the window's screen.
  QSize size() const;
  int width() const { return size().width(); }
  int height() const { return size().height(); }
  // The window height that gives the requested rows their room, as the window measured it; the
  // height drawn while rows are requested and no height is. Ignored while no rows are.
  Q_INVOKABLE void fitRows(int height);

signals:
  void requestChanged();
  // Also when the configuration changed: the configured size may have.
  void sizeChanged();

private:
  ApplicationContext &m_context;
  QPointer<QQuickWindow> m_window;
  int m_overrideWidth = 0;
  int m_overrideHeight = 0;
  int m_requestedRows = 0;
  int m_requestedHeaderRows = 0;
  int m_rowsHeight = 0;
};
