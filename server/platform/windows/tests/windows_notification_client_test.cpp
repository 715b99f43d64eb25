// Toasts through the simulated notifier: the XML it was handed, its priority and its AUMID.
#include "server/platform/windows/windows_notification_client.h"

#include "win32/toast.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The start shared by all expected toasts. It leaves the binding, visual and toast elements open,
// so each case has to close them itself.
const QString kOpen = QStringLiteral(
    R"(<toast activationType="protocol" launch="orvanta://open"><visual><binding template="ToastGeneric">)");

// The list of shown toasts and the failure switch outlive a test, so both are put back here and do
// not leak into the next one.
class WindowsNotificationClientTest : public ::testing::Test {
protected:
  void SetUp() override { win32sim::clearShownToasts(); }
  void TearDown() override {
    win32sim::setToastsFail(false);
    win32sim::clearShownToasts();
  }
  WindowsNotificationClient client;
};

TEST_F(WindowsNotificationClientTest, ToastsCarryEscapedTextsTheirSoundAndPriority) {
  const QString icon = QStringLiteral("/tmp/icons/a b&c.png");
  struct Case {
    DesktopNotification notification;
    QString xml;
    std::int32_t priority;
  };
  // Each case holds the complete XML, so the order of elements counts too: image before texts,
  // audio after the visual part. Urgency 0 adds the silent audio element, urgency 2 raises the
  // priority to 1, and urgency 1 does neither. The title with %2 and %5 must come through
  // unchanged, which it would not if texts were filled in by chained QString::arg calls.
  const std::vector<Case> cases = {
      {{.title = "A & B", .body = "1 < 2", .iconPath = std::nullopt, .urgency = 1},
       kOpen + "<text>A &amp; B</text><text>1 &lt; 2</text></binding></visual></toast>", 0},
      {{.title = "t", .body = "b", .iconPath = std::nullopt, .urgency = 0},
       kOpen + R"(<text>t</text><text>b</text></binding></visual><audio silent="true"/></toast>)", 0},
      {{.title = "t", .body = "b", .iconPath = std::nullopt, .urgency = 2},
       kOpen + "<text>t</text><text>b</text></binding></visual></toast>", 1},
      {{.title = "%2 and %5", .body = "\"quoted\"", .iconPath = std::nullopt, .urgency = 1},
       kOpen + "<text>%2 and %5</text><text>&quot;quoted&quot;</text></binding></visual></toast>", 0},
      {{.title = "t", .body = "b", .iconPath = icon, .urgency = 1},
       kOpen + R"(<image placement="appLogoOverride" src=")" + QUrl::fromLocalFile(icon).toString().toHtmlEscaped() +
           R"("/><text>t</text><text>b</text></binding></visual></toast>)",
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.notification.title.toStdString());
    // Cleared for each case, so that exactly one toast can be expected and shown[0] belongs to
    // this case.
    win32sim::clearShownToasts();
    ASSERT_TRUE(client.notify(c.notification));
    const auto shown = win32sim::shownToasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(QString::fromStdU16String(shown[0].xml), c.xml);
    EXPECT_EQ(shown[0].priority, c.priority);
    EXPECT_EQ(shown[0].applicationId, u"com.vevuderiv.Orvanta");
  }
  // The icon case above builds its expected address with Qt's own calls. This one spells it out:
  // the space stays as it is and only the ampersand is escaped.
  EXPECT_TRUE(WindowsNotificationClient::toastXml({.title = "t", .body = "b", .iconPath = icon, .urgency = 1})
                  .contains("src=\"file:///tmp/icons/a b&amp;c.png\""));
}

TEST_F(WindowsNotificationClientTest, AFailingNotifierIsFalseAndWarned) {
  win32sim::setToastsFail(true);
  // Captured around the one call, since the warning is looked for on the standard error stream.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(client.notify({.title = "t", .body = "b", .iconPath = std::nullopt, .urgency = 1}));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("notification: failed to show toast: The notification platform is unavailable."),
            std::string::npos)
      << log;
  EXPECT_TRUE(win32sim::shownToasts().empty());
}

} // namespace
