// The full-window overlay of the launcher (an OAuth sign-in, for one), shown above the views in
// place of the page stack. The controller holds the current overlay host, whose qmlComponentUrl
// names the component the window loads with the host as "host". It owns the host:
// one that is replaced or cleared, and the one still held when the controller goes, is deleted on
// a later turn of the event loop, so a host may replace or clear itself from its own code.
//
// GUI thread only.
#pragma once

#include "server/views/overlay_host.h"

#include <QObject>
#include <QPointer>

class ApplicationContext;

class OverlayController : public QObject {
  Q_OBJECT

public:
  explicit OverlayController(ApplicationContext *context, QObject *parent = nullptr);
  ~OverlayController() override;

  ApplicationContext *context() const { return m_context; }
  // The current overlay host, or null when no overlay is shown.
  OverlayHost *host() const { return m_host.data(); }
  // Shows `host` (taken over; null clears), deleting the previous one later.
  void setHost(OverlayHost *host);
  void clear() { setHost(nullptr); }

signals:
  // After every change of the host.
  void overlayChanged();

private:
  ApplicationContext *m_context;
  QPointer<OverlayHost> m_host;
};
