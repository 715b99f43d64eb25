// The WinRT toast classes that desktop notifications need, under the names of the C++/WinRT
// projection: an XML document, a toast made from it with its priority, and the notifier of an
// application user model id.
//
// On Windows this is the projection itself. Elsewhere LoadXml keeps the text (malformed XML raises
// hresult_error), and Show records the AUMID, the XML and the priority for tests to read
// (win32sim::shownToasts); win32sim::setToastsFail makes Show raise instead.
#pragma once

#ifdef _WIN32
#include <winrt/Windows.Data.Xml.Dom.h>
#include <winrt/Windows.UI.Notifications.h>
#else

#include "win32/winrt.h"

#include <cstdint>
#include <string>
#include <vector>

namespace winrt::Windows::Data::Xml::Dom {

class XmlDocument {
public:
  XmlDocument() = default;
  // Raises hresult_error for text that is not well-formed XML.
  void LoadXml(const hstring &xml);
  hstring GetXml() const { return m_xml; }

private:
  hstring m_xml;
};

} // namespace winrt::Windows::Data::Xml::Dom

namespace winrt::Windows::UI::Notifications {

enum class ToastNotificationPriority : std::int32_t { Default = 0, High = 1 };

class ToastNotification {
public:
  explicit ToastNotification(const Data::Xml::Dom::XmlDocument &content) : m_content(content) {}
  Data::Xml::Dom::XmlDocument Content() const { return m_content; }
  ToastNotificationPriority Priority() const { return m_priority; }
  void Priority(ToastNotificationPriority priority) { m_priority = priority; }

private:
  Data::Xml::Dom::XmlDocument m_content;
  ToastNotificationPriority m_priority = ToastNotificationPriority::Default;
};

class ToastNotifier {
public:
  explicit ToastNotifier(hstring applicationId) : m_applicationId(std::move(applicationId)) {}
  // Raises hresult_error while win32sim::setToastsFail is on.
  void Show(const ToastNotification &notification) const;

private:
  hstring m_applicationId;
};

class ToastNotificationManager {
public:
  static ToastNotifier CreateToastNotifier(const hstring &applicationId) { return ToastNotifier(applicationId); }
};

} // namespace winrt::Windows::UI::Notifications

namespace win32sim {

struct ShownToast {
  std::u16string applicationId;
  std::u16string xml;
  std::int32_t priority = 0;
};

// Every toast shown in this process, oldest first.
std::vector<ShownToast> shownToasts();
void clearShownToasts();
// While on, Show raises an error with the message "The notification platform is unavailable.".
void setToastsFail(bool fail);

} // namespace win32sim

#endif
