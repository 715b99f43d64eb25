#include "server/desktop/abstract_desktop_notification_client.h"

#include <utility>

namespace {

DesktopNotificationClientMaker &installedMaker() {
  static DesktopNotificationClientMaker maker;
  return maker;
}

} // namespace

void setDesktopNotificationClientMaker(DesktopNotificationClientMaker maker) { installedMaker() = std::move(maker); }

std::unique_ptr<AbstractDesktopNotificationClient> makeDesktopNotificationClient() {
  const DesktopNotificationClientMaker &maker = installedMaker();
  return maker ? maker() : nullptr;
}
