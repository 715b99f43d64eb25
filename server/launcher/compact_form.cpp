// The launcher window's compact form; see the header.
#include "server/launcher/compact_form.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/launcher/abstract_launcher_notices.h"
#include "server/views/navigation_controller.h"

#include <utility>

CompactForm::CompactForm(ApplicationContext &context, std::function<bool()> keptExpanded, QObject *parent)
    : QObject(parent), m_context(context), m_keptExpanded(std::move(keptExpanded)) {}

void CompactForm::setNotices(std::shared_ptr<const AbstractLauncherNotices> notices) {
  m_notices = std::move(notices);
  update();
}

void CompactForm::update() {
  const NavigationController *navigation = m_context.navigation;
  const config::ConfigValue &config = m_context.services->config()->value();
  const bool noticeShown =
      m_notices && (m_notices->hasNews() || (config.updates.show_notice && m_notices->hasUpdate()));
  set(config.launcher_window.compact_mode.enabled && !noticeShown && !m_keptExpanded() &&
      navigation->searchText().isEmpty() && navigation->viewCount() == 1);
}

void CompactForm::set(bool active) {
  if (m_active == active)
    return;
  m_active = active;
  emit activeChanged();
}
