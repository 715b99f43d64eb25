#include "server/app/config_notices.h"

#include "server/config/config_manager.h"
#include "server/core/toast_service.h"
#include "server/root/app_service.h"
#include "server/themes/theme_file.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ConfigNotices", text); }

} // namespace

QString ConfigNoticeTexts::loadFailedTitle() { return tr("Failed to load config"); }

QString ConfigNoticeTexts::startMessage(const config::LoadFailure &failure) {
  return QString::fromStdString(failure.describe(true)) + QStringLiteral("\n\n") +
         tr("Until it reads, Orvanta runs on its default settings and saves no change; the file is left as it is.");
}

ConfigNotices::ConfigNotices(config::Manager &config, ToastService *toasts, NavigationController *navigation,
                             AppService *apps, QObject *parent)
    : QObject(parent), m_config(config), m_toasts(toasts), m_navigation(navigation), m_apps(apps) {
  // A failed reload keeps the settings in force: the toast says what the file's change did not do.
  connect(&m_config, &config::Manager::configLoadingError, this, [this](std::string_view) {
    if (!m_toasts || !m_config.loadFailure())
      return;
    m_toasts->setToast(ConfigNoticeTexts::loadFailedTitle(), ToastStyle::danger,
                       QString::fromStdString(m_config.loadFailure()->describe(false)), kToastDurationMs);
  });
  // Callers that report their own failure replace this toast with theirs, which carries the reason.
  connect(&m_config, &config::Manager::changeRefused, this, [this](std::string_view reason) {
    if (m_toasts)
      m_toasts->setToast(tr("Failed to save the change"), ToastStyle::danger,
                         QString::fromUtf8(reason.data(), qsizetype(reason.size())), kToastDurationMs);
  });
}

void ConfigNotices::announceStartFailure() {
  const std::optional<config::LoadFailure> &failure = m_config.loadFailure();
  if (!failure || !m_navigation)
    return;
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(ConfigNoticeTexts::loadFailedTitle());
  alert->setMessage(ConfigNoticeTexts::startMessage(*failure));
  alert->setCancelText(tr("Close"), ThemeColorRole::CoreForeground);
  const QString file = QString::fromStdString(failure->file.empty() ? m_config.userConfigPath().string()
                                                                    : failure->file.string());
  alert->setConfirmText(tr("Open File"), ThemeColorRole::AccentBlue);
  alert->setConfirmCallback([apps = m_apps, file] {
    if (apps)
      apps->openTarget(file);
  });
  m_navigation->showAlert(alert);
}
