// The overlay over the launcher's page; see the header.
#include "server/launcher/launcher_overlay.h"

#include "server/core/application_context.h"
#include "server/views/navigation_controller.h"
#include "server/views/overlay_controller.h"

LauncherOverlay::LauncherOverlay(ApplicationContext &context, QObject *parent) : QObject(parent), m_context(context) {}

void LauncherOverlay::follow() {
  if (m_context.overlay)
    connect(m_context.overlay, &OverlayController::overlayChanged, this, &LauncherOverlay::onChanged);
}

void LauncherOverlay::leave() {
  OverlayHost *host = m_context.overlay ? m_context.overlay->host() : nullptr;
  if (!host || host->abort())
    return;
  m_context.navigation->popToRoot(true);
  m_context.overlay->clear();
}

void LauncherOverlay::onChanged() {
  OverlayHost *host = m_context.overlay->host();
  m_active = host != nullptr;
  m_host = host;
  m_url = host ? host->qmlComponentUrl() : QUrl();
  emit changed();
}
