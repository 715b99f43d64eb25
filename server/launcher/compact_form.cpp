// The launcher window's compact form; see the header.
#include "server/launcher/compact_form.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/launcher/abstract_launcher_notices.h"
#include "server/launcher/launcher_toast.h"
#include "server/views/action_panel_controller.h"
#include "server/views/navigation_controller.h"

#include <utility>

CompactForm::CompactForm(ApplicationContext &context, const ActionPanelController &actionPanel,
                         const LauncherToast &toast, QObject *parent)
    : QObject(parent), m_context(context), m_actionPanel(actionPanel), m_toast(toast) {}

void CompactForm::setNotices(std::shared_ptr<const AbstractLauncherNotices> notices) {
  m_notices = std::move(notices);
  update();
}

void CompactForm::update() {
  const NavigationController *navigation = m_context.navigation;
  const config::ConfigValue &config = m_context.services->config()->value();
  const bool noticeShown =
      m_notices && (m_notices->hasNews() || (config.updates.show_notice && m_notices->hasUpdate()));
  set(config.launcher_window.compact_mode.enabled && !noticeShown && !m_actionPanel.isOpen() && !m_toast.active() &&
      navigation->searchText().isEmpty() && navigation->viewCount() == 1);
}

void CompactForm::set(bool active) {
  if (m_active == active)
    return;
  m_active = active;
  emit activeChanged();
}
