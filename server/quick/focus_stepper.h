// The QML type "FocusStepper": while the keyboard focus lies inside `scope`, Tab and Shift+Tab
// (without Control or Alt) are taken from the window before any item sees them and announced as
// stepRequested(forward); the owner moves the focus itself. For views that make their rows only
// while they are in view (a form on a ListView): the focus chain follows the order in which the
// rows happened to be made and knows nothing of the rows not made yet.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

class QQuickWindow;

class FocusStepper : public QObject {
  Q_OBJECT
  Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged FINAL)
  Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged FINAL)

public:
  using QObject::QObject;

  QQuickItem *scope() const { return m_scope; }
  void setScope(QQuickItem *scope);
  bool isEnabled() const { return m_enabled; }
  void setEnabled(bool enabled);

signals:
  void scopeChanged();
  void enabledChanged();
  void stepRequested(bool forward);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void watchWindow(QQuickWindow *window);

  QPointer<QQuickItem> m_scope;
  QPointer<QQuickWindow> m_window;
  QMetaObject::Connection m_windowConnection;
  bool m_enabled = true;
};
