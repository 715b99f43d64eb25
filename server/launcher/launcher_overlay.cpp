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
  QObject *host = m_context.overlay ? m_context.overlay->host() : nullptr;
  if (!host)
    return;
  // A host that can be given up says how (a sign-in is cancelled); any other goes with its command.
  if (host->metaObject()->indexOfMethod("abort()") >= 0) {
    QMetaObject::invokeMethod(host, "abort", Qt::DirectConnection);
    return;
  }
  m_context.navigation->popToRoot(true);
  m_context.overlay->clear();
}

void LauncherOverlay::onChanged() {
  QObject *host = m_context.overlay->host();
  m_active = host != nullptr;
  m_host = host;
  m_url = host ? host->property("qmlComponentUrl").toUrl() : QUrl();
  emit changed();
}
