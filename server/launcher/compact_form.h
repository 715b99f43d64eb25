// The launcher window's compact form, the window's part "Launcher.compact": only the search band
// shows, where compact_mode is on, the root shows with no text typed, and nothing keeps the window
// expanded (a notice, or the window's own state: an open action panel, a toast). It is decided
// again as those change; a key or an open panel expands it at once.
//
// GUI thread only.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class AbstractLauncherNotices;
class ApplicationContext;

class CompactForm : public QObject {
  Q_OBJECT
  Q_CLASSINFO("QML.Element", "anonymous")
  Q_PROPERTY(bool active READ active NOTIFY activeChanged)

public:
  // `keptExpanded` says whether the window's own state keeps it expanded.
  CompactForm(ApplicationContext &context, std::function<bool()> keptExpanded, QObject *parent = nullptr);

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
  std::function<bool()> m_keptExpanded;
  std::shared_ptr<const AbstractLauncherNotices> m_notices;
  bool m_active = false;
};
