// Desktop notifications as toasts of the Windows notification centre, under the program's own
// application user model id (registered by registerNotificationIdentity). A click opens
// "orvanta://open" through the registered URL scheme; nothing comes back to this client.
//
// GUI thread only; notify blocks until the toast has been handed to the notifier.
#pragma once

#include "server/desktop/abstract_desktop_notification_client.h"

class WindowsNotificationClient : public AbstractDesktopNotificationClient {
public:
  bool notify(const DesktopNotification &notification) override;

  // The toast's XML: escaped texts, an optional logo, a silent toast at urgency 0.
  static QString toastXml(const DesktopNotification &notification);
};
