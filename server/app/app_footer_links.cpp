// The footer menu's reach above the launcher; see the header.
#include "server/app/app_footer_links.h"

#include "server/apps/app_service.h"
#include "server/core/service_registry.h"
#include "server/extensions/core/bug_report_url.h"
#include "server/extensions/store/orvanta_store_view_host.h"

BaseView *AppFooterMenuLinks::createStoreListing() { return new OrvantaStoreViewHost; }

QUrl AppFooterMenuLinks::bugReportUrl() const { return makeBugReportUrl(QString()); }

bool AppFooterMenuLinks::openTarget(const QString &target) {
  AppService *apps = m_registry.appService();
  return apps && apps->openTarget(target);
}

// Encoded, as the report-bug command opens it: the browser gets one word, not a text with spaces.
bool AppFooterMenuLinks::openUrl(const QUrl &url) { return openTarget(QString::fromUtf8(url.toEncoded())); }
