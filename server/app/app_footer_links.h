// The footer menu's reach above the launcher: the own store's listing (once its page is part of
// the program), the bug-report address, and the default applications through the application
// service. Without an application service nothing opens.
//
// GUI thread only.
#pragma once

#include "server/launcher/abstract_footer_menu_links.h"

class ServiceRegistry;

class AppFooterMenuLinks : public AbstractFooterMenuLinks {
public:
  explicit AppFooterMenuLinks(ServiceRegistry &registry) : m_registry(registry) {}

  BaseView *createStoreListing() override;
  QUrl bugReportUrl() const override;
  bool openTarget(const QString &target) override;
  bool openUrl(const QUrl &url) override;

private:
  ServiceRegistry &m_registry;
};
