#include "server/platform/windows/windows_notification_client.h"

#include "server/platform/windows/notification_identity.h"
#include "server/platform/windows/winrt_text.h"

#include "win32/toast.h"

#include <QUrl>

namespace {

constexpr QStringView kTemplate = u"<toast activationType=\"protocol\" launch=\"%1\"><visual><binding "
                                  u"template=\"ToastGeneric\">%2<text>%3</text><text>%4</text></binding></visual>%5"
                                  u"</toast>";
constexpr QStringView kImage = u"<image placement=\"appLogoOverride\" src=\"%1\"/>";
constexpr QStringView kSilentAudio = u"<audio silent=\"true\"/>";
constexpr QStringView kLaunchUrl = u"orvanta://open";

} // namespace

QString WindowsNotificationClient::toastXml(const DesktopNotification &notification) {
  const QString image = notification.iconPath
                            ? kImage.toString().arg(QUrl::fromLocalFile(*notification.iconPath).toString().toHtmlEscaped())
                            : QString();
  // One pass, so a "%2" inside the title is not filled again.
  return kTemplate.toString().arg(kLaunchUrl.toString().toHtmlEscaped(), image, notification.title.toHtmlEscaped(),
                                  notification.body.toHtmlEscaped(),
                                  notification.urgency == 0 ? kSilentAudio.toString() : QString());
}

bool WindowsNotificationClient::notify(const DesktopNotification &notification) {
  namespace Dom = winrt::Windows::Data::Xml::Dom;
  namespace Notifications = winrt::Windows::UI::Notifications;
  try {
    Dom::XmlDocument document;
    document.LoadXml(qStringToHstring(toastXml(notification)));
    Notifications::ToastNotification toast(document);
    if (notification.urgency == 2)
      toast.Priority(Notifications::ToastNotificationPriority::High);
    Notifications::ToastNotificationManager::CreateToastNotifier(
        qStringToHstring(notificationidentity::kAppUserModelId.toString()))
        .Show(toast);
    return true;
  } catch (const winrt::hresult_error &error) {
    qCWarning(lcNotification).noquote() << "notification: failed to show toast:" << winrtErrorMessage(error);
    return false;
  }
}
