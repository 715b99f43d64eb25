#include "server/app/config_notices.h"

#include "server/apps/app_service.h"
#include "server/config/config_manager.h"
#include "server/core/toast_service.h"
#include "server/themes/theme_file.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>

#include <utility>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ConfigNotices", text); }

} // namespace

QString ConfigNoticeTexts::loadFailedTitle() { return tr("Failed to load config"); }

QString ConfigNoticeTexts::startMessage(const config::LoadFailure &failure) {
  return QString::fromStdString(failure.describe(true)) + QStringLiteral("\n\n") +
         tr("Until it reads, Orvanta runs on its default settings and saves no change; the file is left as it is.");
}

QString ConfigNoticeTexts::reloadMessage(const config::LoadFailure &failure) {
  return QString::fromStdString(failure.describe(true)) + QStringLiteral("\n\n") +
         tr("Until it reads, Orvanta keeps the settings it had and saves no change; the file is left as it is.");
}

QString ConfigNoticeTexts::changeRefusedTitle() { return tr("Failed to save the change"); }

ConfigNotices::ConfigNotices(config::Manager &config, ToastService *toasts, NavigationController *navigation,
                             AppService *apps, QObject *parent)
    : QObject(parent), m_config(config), m_toasts(toasts), m_navigation(navigation), m_apps(apps) {
  // A failed reload keeps the settings in force: the alert says what the file's change did not do.
  connect(&m_config, &config::Manager::configLoadingError, this, [this](std::string_view) {
    if (m_config.loadFailure())
      announce(Pending::LoadFailure);
  });
  // Callers that report their own failure show a toast of theirs; the alert carries the reason whole.
  connect(&m_config, &config::Manager::changeRefused, this, [this](std::string_view reason) {
    m_refusal = QString::fromUtf8(reason.data(), qsizetype(reason.size()));
    if (m_toasts)
      m_toasts->setToast(ConfigNoticeTexts::changeRefusedTitle(), ToastStyle::danger, m_refusal, kToastDurationMs);
    announce(Pending::Refusal);
  });
  // Fixed: what the alert says is over, and a pending one has nothing left to say.
  connect(&m_config, &config::Manager::readsAgain, this, [this] {
    if (m_pending == Pending::LoadFailure)
      m_pending = Pending::None;
    if (m_loadAlert && !m_loadAlert->isHandled())
      m_loadAlert->cancel();
  });
  if (m_navigation)
    connect(m_navigation, &NavigationController::windowVisiblityChanged, this, [this](bool visible) {
      if (!visible)
        return;
      // The file as it is now, though its watch may not have told of the last change yet (or
      // its quiet period runs): an edit just before the show is told at this show. A load that
      // fails now shows its alert itself.
      m_config.reloadIfStale();
      if (m_pending == Pending::LoadFailure && m_loadAlert && !m_loadAlert->isHandled())
        m_pending = Pending::None;
      if (m_pending == Pending::None)
        return;
      const Pending pending = std::exchange(m_pending, Pending::None);
      announce(pending);
    });
}

void ConfigNotices::announce(Pending kind) {
  if (!m_navigation)
    return;
  if (!m_navigation->isWindowVisible()) {
    // A refusal outranks a failed load: it says that a change of the person's was lost.
    if (m_pending != Pending::Refusal)
      m_pending = kind;
    return;
  }
  if (kind == Pending::Refusal) {
    showAlert(ConfigNoticeTexts::changeRefusedTitle(), m_refusal);
  } else if (const std::optional<config::LoadFailure> &failure = m_config.loadFailure()) {
    // A file that reads again by now is not told about; one that fails anew replaces the alert
    // about its last failure, which says what no longer holds.
    if (m_loadAlert && !m_loadAlert->isHandled())
      m_loadAlert->cancel();
    m_loadAlert = showAlert(ConfigNoticeTexts::loadFailedTitle(), ConfigNoticeTexts::reloadMessage(*failure));
  }
}

void ConfigNotices::announceStartFailure() {
  if (const std::optional<config::LoadFailure> &failure = m_config.loadFailure())
    m_loadAlert = showAlert(ConfigNoticeTexts::loadFailedTitle(), ConfigNoticeTexts::startMessage(*failure));
}

AlertWidget *ConfigNotices::showAlert(const QString &title, const QString &message) {
  if (!m_navigation)
    return nullptr;
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(title);
  alert->setMessage(message);
  alert->setCancelText(tr("Close"), ThemeColorRole::CoreForeground);
  const std::optional<config::LoadFailure> &failure = m_config.loadFailure();
  const QString file = QString::fromStdString(failure && !failure->file.empty() ? failure->file.string()
                                                                                : m_config.userConfigPath().string());
  alert->setConfirmText(tr("Open File"), ThemeColorRole::AccentBlue);
  alert->setConfirmCallback([apps = m_apps, file] {
    if (apps)
      apps->openTarget(file);
  });
  m_navigation->showAlert(alert);
  return alert;
}
