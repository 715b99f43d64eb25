// Toasts over the simulated desktop: documents keep their text, shown toasts are recorded.
#include "win32/toast.h"

#ifndef _WIN32

#include <QString>
#include <QXmlStreamReader>

#include <mutex>

namespace {

// Keeps a process-wide list of shown toasts that can be read back and emptied, with a switch that
// makes showing fail. A document's text must parse as XML before it is kept; Show then copies that
// text, the application id and the priority into the list. One lock guards both the list and the
// switch.
std::mutex toastLock;
std::vector<win32sim::ShownToast> toasts;
bool toastsFail = false;

constexpr std::int32_t kXmlError = std::int32_t(0xC00CE500u); // the XML parser's failure range
constexpr std::int32_t kNotificationPlatformUnavailable = std::int32_t(0x803E0105u);

} // namespace

namespace winrt::Windows::Data::Xml::Dom {

void XmlDocument::LoadXml(const hstring &xml) {
  QXmlStreamReader reader(QString::fromUtf16(xml.data(), qsizetype(xml.size())));
  // Errors turn up only as the parser moves on, so the whole text is read before the check.
  while (!reader.atEnd())
    reader.readNext();
  if (reader.hasError())
    throw hresult_error(hresult{kXmlError},
                        hstring(reader.errorString().toStdU16String()));
  // Stored only after the check, so a failed load leaves the earlier text in place.
  m_xml = xml;
}

} // namespace winrt::Windows::Data::Xml::Dom

namespace winrt::Windows::UI::Notifications {

void ToastNotifier::Show(const ToastNotification &notification) const {
  const std::lock_guard lock(toastLock);
  // Thrown before the push, so a failed show leaves no record.
  if (toastsFail)
    throw hresult_error(hresult{kNotificationPlatformUnavailable}, u"The notification platform is unavailable.");
  toasts.push_back({std::u16string(m_applicationId.c_str(), m_applicationId.size()),
                    std::u16string(notification.Content().GetXml().c_str(), notification.Content().GetXml().size()),
                    std::int32_t(notification.Priority())});
}

} // namespace winrt::Windows::UI::Notifications

namespace win32sim {

std::vector<ShownToast> shownToasts() {
  const std::lock_guard lock(toastLock);
  return toasts;
}

void clearShownToasts() {
  const std::lock_guard lock(toastLock);
  toasts.clear();
}

void setToastsFail(bool fail) {
  const std::lock_guard lock(toastLock);
  toastsFail = fail;
}

} // namespace win32sim

#endif
