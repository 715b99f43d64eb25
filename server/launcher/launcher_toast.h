// The toast the launcher's footer shows, the launcher window's part "Launcher.toast": whether one
// is up, and its title, message and style as the toast service last activated one.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>

class Toast;
class ToastService;

class LauncherToast : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(bool active READ active NOTIFY activeChanged)
  Q_PROPERTY(QString title READ title NOTIFY contentChanged)
  Q_PROPERTY(QString message READ message NOTIFY contentChanged)
  Q_PROPERTY(int style READ style NOTIFY contentChanged)

public:
  explicit LauncherToast(QObject *parent = nullptr);

  // Follows the service's toasts from now on.
  void follow(ToastService &toasts);

  bool active() const { return m_active; }
  QString title() const { return m_title; }
  QString message() const { return m_message; }
  int style() const { return m_style; }

signals:
  // A toast comes up, before anything hears of its content.
  void arriving();
  void activeChanged();
  void contentChanged();

private:
  void onActivated(const Toast *toast);

  bool m_active = false;
  QString m_title;
  QString m_message;
  int m_style = 0;
};
