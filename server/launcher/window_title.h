// The launcher window's title: its own name, with the command it shows in brackets; a rename of a
// visible window waits until the new view's page has been drawn. QML reads nothing of it: the
// title is the platform window's, which the window manager and the end-to-end tests read.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class NavigationController;
class QQuickWindow;

class WindowTitle : public QObject {
  Q_OBJECT

public:
  explicit WindowTitle(const NavigationController &navigation, QObject *parent = nullptr);

  // The window's title as its QML gave it becomes the name the others are made from.
  void setWindow(QQuickWindow *window);
  QString baseTitle() const { return m_baseTitle; }
  // Names the current view's command, or only the window at the root.
  void update();

private:
  void applyPending(int framesLeft);

  const NavigationController &m_navigation;
  QPointer<QQuickWindow> m_window;
  QString m_baseTitle;
  QString m_pendingTitle;
};
