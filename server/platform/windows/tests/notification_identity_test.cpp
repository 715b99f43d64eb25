// The notification identity written into a temporary profile over the simulated desktop.
#include "server/core/directories.h"
#include "server/platform/windows/notification_identity.h"
#include "tests/support/temp_profile.h"

#include "win32/shell_image.h"
#include "win32/simulated_desktop.h"

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <filesystem>

using win32sim::RegistryView;
using win32sim::SimulatedDesktop;

namespace {

const std::string kKey = R"(Software\Classes\AppUserModelId\com.vevuderiv.Orvanta)";

// Registry data comes back as raw bytes, so the size is halved to count UTF-16 units and one
// closing null is dropped: six bytes holding "Ab" and its null give three units, then two
// characters. An absent value gives nullopt, which a comparison keeps apart from an empty string.
std::optional<QString> stringValue(const std::string &name) {
  const auto value = SimulatedDesktop::instance().registryValue(RegistryView::CurrentUser, kKey, name);
  if (!value)
    return std::nullopt;
  std::u16string wide(reinterpret_cast<const char16_t *>(value->data.data()), value->data.size() / 2);
  if (!wide.empty() && wide.back() == u'\0')
    wide.pop_back();
  return QString::fromStdU16String(wide);
}

class NotificationIdentityTest : public ::testing::Test {
protected:
  void SetUp() override { SimulatedDesktop::instance().reset(); }
  // The missing-icon switch is process-wide state, so it is turned off here and cannot reach the
  // next test, even when an assertion ends this one early.
  void TearDown() override {
    win32sim::setProgramIconsMissing(false);
    SimulatedDesktop::instance().reset();
  }
  QString iconPath() const { return QString::fromStdU16String((core::dataDir() / "app-icon.png").u16string()); }

  // Google Test builds a new fixture per test, so no icon file or folder is left over from the
  // test before.
  testsupport::TempProfile profile;
};

TEST_F(NotificationIdentityTest, ExportsTheIconAndRegistersNameAndIcon) {
  std::filesystem::create_directories(core::dataDir());
  notificationidentity::registerNotificationIdentity();
  QImageReader reader(iconPath());
  EXPECT_EQ(reader.format(), "png");
  EXPECT_EQ(reader.size(), QSize(256, 256));
  EXPECT_EQ(stringValue("DisplayName"), QStringLiteral("Orvanta"));
  // The registered path has the platform's own separators, while iconPath() may hold forward
  // slashes, so it is converted before comparing.
  EXPECT_EQ(stringValue("IconUri"), QDir::toNativeSeparators(iconPath()));
}

TEST_F(NotificationIdentityTest, AnIconThatCannotBeLoadedStillRegistersBothValues) {
  std::filesystem::create_directories(core::dataDir());
  win32sim::setProgramIconsMissing(true);
  // Capturing must end with GetCapturedStderr() before the checks, or their own messages would
  // land in the captured text.
  testing::internal::CaptureStderr();
  notificationidentity::registerNotificationIdentity();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("notification: failed to export app icon to " + iconPath().toStdString()), std::string::npos)
      << log;
  EXPECT_FALSE(QFileInfo::exists(iconPath()));
  EXPECT_EQ(stringValue("DisplayName"), QStringLiteral("Orvanta"));
  EXPECT_EQ(stringValue("IconUri"), QDir::toNativeSeparators(iconPath()));
}

} // namespace
