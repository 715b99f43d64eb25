// The settings window's controller; see the header.
#include "server/views/settings_controller.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSettingsController, "orvanta.settings.controller")

SettingsController::SettingsController(ApplicationContext *context) : m_context(context) {}

SettingsController::~SettingsController() {
  // At once: the controller goes at shut-down, after the event loop's last turn, so a deferred
  // deletion would never run.
  delete m_window.data();
}

void SettingsController::ensureWindow() {
  if (m_window && !m_closing) {
    m_closing = true;
    m_window->hide();
    m_closing = false;
  }
  if (!m_window) {
    AbstractSettingsWindow *made = m_factory ? m_factory(m_context) : nullptr;
    if (!made) {
      if (!std::exchange(m_missingLogged, true))
        qCInfo(lcSettingsController) << "Settings: no settings window to open";
      return;
    }
    m_window = made;
    // Direct, so that a close the window raises while the controller hides it meets the guard;
    // the deletion itself waits for the event loop.
    connect(made, &AbstractSettingsWindow::closeRequested, this, [this] { closeWindow(true); });
  }
  m_window->show();
}

bool SettingsController::closeWindow(bool destroy) {
  if (!m_window || m_closing)
    return false;
  m_closing = true;
  m_window->hide();
  if (destroy && m_window) {
    m_window->disconnect(this);
    m_window->deleteLater();
    m_window.clear();
  }
  m_closing = false;
  return true;
}

void SettingsController::postToWindow(std::function<void(AbstractSettingsWindow &)> select) {
  QTimer::singleShot(0, this, [this, select = std::move(select)] {
    if (m_window)
      select(*m_window);
  });
}

void SettingsController::openPage(const QString &page) {
  ensureWindow();
  postToWindow([page](AbstractSettingsWindow &window) { window.openPage(page); });
}

void SettingsController::openSubpage(const QString &page, const QString &subpage) {
  ensureWindow();
  postToWindow([page, subpage](AbstractSettingsWindow &window) { window.openSubpage(page, subpage); });
}

void SettingsController::openEntrypointSettings(const EntrypointId &id) {
  ensureWindow();
  const QString text = QString::fromStdString(id.toString());
  postToWindow([text](AbstractSettingsWindow &window) { window.selectExtension(text); });
}

bool SettingsController::openToolSettings(const QString &providerId, const QString &toolName) {
  const std::optional<QString> key = m_toolLookup ? m_toolLookup(providerId, toolName) : std::nullopt;
  if (!key) {
    qCInfo(lcSettingsController).noquote() << "Settings: no registered tool" << toolName << "of" << providerId;
    return false;
  }
  ensureWindow();
  postToWindow([providerId, key = *key](AbstractSettingsWindow &window) { window.selectTool(providerId, key); });
  return true;
}
