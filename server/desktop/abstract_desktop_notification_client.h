// The system's notifications (toasts of the Action Center on Windows): a title, a body, an
// optional icon file and an urgency. Each user of notifications makes its own client through
// makeDesktopNotificationClient(); start-up installs the platform's maker, and without one there
// is no client.
//
// GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct DesktopNotification {
  QString title;
  QString body;
  std::optional<QString> iconPath; // a local image file shown as the notification's logo
  std::int32_t urgency = 1;        // 0 low (silent), 1 normal, 2 high
};

class AbstractDesktopNotificationClient {
public:
  virtual ~AbstractDesktopNotificationClient() = default;
  // True when the system took the notification.
  virtual bool notify(const DesktopNotification &notification) = 0;
};

using DesktopNotificationClientMaker = std::function<std::unique_ptr<AbstractDesktopNotificationClient>()>;

// Replaces the maker; an empty one leaves none.
void setDesktopNotificationClientMaker(DesktopNotificationClientMaker maker);
// A new client of the installed maker, or null without one.
std::unique_ptr<AbstractDesktopNotificationClient> makeDesktopNotificationClient();
