/*
 * Passes the settings controller's calls on to one SettingsWindow and turns that window's closing
 * into closeRequested(). The SettingsWindow is a child of the adapter, so it is deleted with it.
 */
#include "server/settings/settings_window_adapter.h"

#include "server/settings/settings_window.h"

SettingsWindowAdapter::SettingsWindowAdapter(ApplicationContext *context, QObject *parent)
    : SettingsWindowAdapter(context, SettingsWindow::defaultComponentUrl(), parent) {}

SettingsWindowAdapter::SettingsWindowAdapter(ApplicationContext *context, const QUrl &component, QObject *parent)
    : AbstractSettingsWindow(parent), m_settings(new SettingsWindow(context, component, this)) {
  connect(m_settings, &SettingsWindow::windowClosing, this, &AbstractSettingsWindow::closeRequested);
}

SettingsWindowAdapter::~SettingsWindowAdapter() = default;

SettingsController::WindowFactory SettingsWindowAdapter::factory() {
  // Made without a parent, so whoever calls the factory has to delete the window.
  return [](ApplicationContext *context) -> AbstractSettingsWindow * { return new SettingsWindowAdapter(context); };
}

// The first show() loads the component, so hasWindow() is asked only afterwards; before that it is
// false even for a component that would load. Each show() without a window queues another request.
void SettingsWindowAdapter::show() {
  m_settings->show();
  // Told on the next turn, so the controller has finished presenting before it lets this go.
  if (!m_settings->hasWindow())
    QMetaObject::invokeMethod(this, &AbstractSettingsWindow::closeRequested, Qt::QueuedConnection);
}

void SettingsWindowAdapter::hide() { m_settings->hide(); }

void SettingsWindowAdapter::openPage(const QString &page) { m_settings->openPage(page); }

void SettingsWindowAdapter::openSubpage(const QString &page, const QString &subpage) {
  m_settings->openSubpage(page, subpage);
}

void SettingsWindowAdapter::selectExtension(const QString &entrypointId) { m_settings->selectExtension(entrypointId); }

void SettingsWindowAdapter::selectTool(const QString &providerId, const QString &toolKey) {
  m_settings->selectTool(providerId, toolKey);
}
