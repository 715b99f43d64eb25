// The overlay over the launcher's page, the launcher window's part "Launcher.overlay": whether one
// shows, the component it is drawn with and its host, as the overlay controller holds them; and
// Escape in it, which gives it up.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

class ApplicationContext;

class LauncherOverlay : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(bool active READ active NOTIFY changed)
  Q_PROPERTY(QUrl url READ url NOTIFY changed)
  Q_PROPERTY(QObject *host READ host NOTIFY changed)

public:
  explicit LauncherOverlay(ApplicationContext &context, QObject *parent = nullptr);

  // Follows the overlay controller from now on; without one no overlay ever shows.
  void follow();

  bool active() const { return m_active; }
  QUrl url() const { return m_url; }
  QObject *host() const { return m_host.data(); }
  // Escape in the overlay: it is given up, and the command that showed it goes.
  void leave();

signals:
  void changed();
  // The overlay's item takes the keyboard: a key reached the page under it.
  void focusRequested();

private:
  void onChanged();

  ApplicationContext &m_context;
  bool m_active = false;
  QUrl m_url;
  QPointer<QObject> m_host;
};
