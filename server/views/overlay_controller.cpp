#include "server/views/overlay_controller.h"

OverlayController::OverlayController(ApplicationContext *context, QObject *parent)
    : QObject(parent), m_context(context) {}

OverlayController::~OverlayController() {
  if (m_host)
    m_host->deleteLater();
}

void OverlayController::setHost(OverlayHost *host) {
  if (m_host == host)
    return;
  if (m_host)
    m_host->deleteLater();
  m_host = host;
  if (host)
    host->setParent(nullptr);
  emit overlayChanged();
}
