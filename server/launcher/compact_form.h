// The launcher window's compact form, the window's part "Launcher.compact": only the search band
// shows, where compact_mode is on, the root shows with no text typed, and nothing keeps the window
// expanded (a notice, or the window's own state: an open action panel, a toast). It is decided
// again as those change; a key or an open panel expands it at once.
//
// GUI thread only.
#pragma once

#include <QObject>

#include <memory>

class AbstractLauncherNotices;
class ActionPanelController;
class ApplicationContext;
class LauncherToast;

class CompactForm : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
  // An open action panel and a toast are the window's own state that keeps it expanded.
  CompactForm(ApplicationContext &context, const ActionPanelController &actionPanel, const LauncherToast &toast,
              QObject *parent = nullptr);

  bool active() const { return m_active; }
  // What keeps the window expanded besides its own state; none: nothing does.
  void setNotices(std::shared_ptr<const AbstractLauncherNotices> notices);
  // Decides again whether the window takes its compact form.
  void update();
  Q_INVOKABLE void expand() { set(false); }

signals:
  void activeChanged();

private:
  void set(bool active);

  ApplicationContext &m_context;
  const ActionPanelController &m_actionPanel;
  const LauncherToast &m_toast;
  std::shared_ptr<const AbstractLauncherNotices> m_notices;
  bool m_active = false;
};
