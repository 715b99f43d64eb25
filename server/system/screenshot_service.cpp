// The keeper of the latest screenshot scan; see the header.
#include "server/system/screenshot_service.h"

ScreenshotService::ScreenshotService(AbstractScreenshotProvider *provider, QObject *parent)
    : QObject(parent), m_provider(provider) {
  if (!m_provider)
    return;
  if (!m_provider->parent())
    m_provider->setParent(this);
  qRegisterMetaType<ScreenshotResult>();
  // Automatic: a provider that reports from a worker thread is heard on the GUI thread.
  connect(m_provider, &AbstractScreenshotProvider::refreshed, this, &ScreenshotService::handleResult);
}

void ScreenshotService::refresh() {
  if (!m_provider || m_loading)
    return;
  m_loading = true;
  emit loadingChanged();
  m_provider->refresh();
}

void ScreenshotService::handleResult(const ScreenshotResult &result) {
  m_result.screenshots = result.screenshots;
  m_result.error = result.error;
  m_loading = false;
  emit loadingChanged();
  emit refreshed();
}
