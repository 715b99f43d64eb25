#include "server/root/link_opener.h"

#include "server/apps/app_service.h"
#include "server/core/link_policy.h"
#include "server/root/root_logging.h"

#include <QUrl>

LinkOpener::LinkOpener(AppService *apps, QObject *parent) : QObject(parent), m_apps(apps) {}

bool LinkOpener::open(const QString &link) {
  const std::optional<QString> target = core::openableLink(link);
  if (!target) {
    qCWarning(lcRoot).noquote() << "LinkOpener: refusing to open link of scheme" << QUrl(link).scheme();
    return false;
  }
  if (!m_apps || !m_apps->openTarget(*target)) {
    qCWarning(lcRoot) << "LinkOpener: failed to open link";
    return false;
  }
  return true;
}
