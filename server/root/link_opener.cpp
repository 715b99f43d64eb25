#include "server/root/link_opener.h"

#include "server/apps/app_service.h"
#include "server/core/link_policy.h"
#include "server/core/service_registry.h"
#include "server/root/root_logging.h"

#include <QUrl>

bool LinkOpener::open(const QString &link) {
  const std::optional<QString> target = core::openableLink(link);
  if (!target) {
    qCWarning(lcRoot).noquote() << "LinkOpener: refusing to open link of scheme" << QUrl(link).scheme();
    return false;
  }
  ServiceRegistry *registry = ServiceRegistry::instance();
  AppService *apps = registry ? registry->appService() : nullptr;
  if (!apps || !apps->openTarget(*target)) {
    qCWarning(lcRoot) << "LinkOpener: failed to open link";
    return false;
  }
  return true;
}
