#include "server/platform/windows/windows_wallpaper_backend.h"

#include "win32/simulated_desktop.h"
#include "win32/system_services.h"

#include "tests/support/wait_until.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using win32sim::SimulatedMachine;
using win32sim::WallpaperCall;

constexpr const char *kLeftPath = R"(\\?\DISPLAY#GSM5B7F#5&1a2b3c&0&UID4352#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7})";
constexpr const char *kRightPath = R"(\\?\DISPLAY#DEL40F5#5&4d5e6f&0&UID4353#{e6f07b5f-ee97-4a90-b076-33f57bf4eaa7})";

class WallpaperBackendTest : public ::testing::Test {
protected:
  WallpaperBackendTest() {
    win32sim::SimulatedDesktop::instance().reset();
    machine().monitors = {{R"(\\.\DISPLAY1)", kLeftPath}, {R"(\\.\DISPLAY2)", kRightPath}};
  }
  ~WallpaperBackendTest() override { win32sim::SimulatedDesktop::instance().reset(); }

  static SimulatedMachine &machine() { return SimulatedMachine::instance(); }

  WallpaperResult set(WallpaperRequest request) {
    QFuture<WallpaperResult> future = m_backend.setWallpaper(request);
    future.waitForFinished();
    return future.result();
  }

  WindowsWallpaperBackend m_backend;
};

TEST_F(WallpaperBackendTest, WithoutMonitorEveryMonitorGetsTheImageThenThePosition) {
  const WallpaperResult result = set({.path = "/pictures/lake.jpg", .screen = {}, .placement = {}});

  ASSERT_TRUE(result.has_value()) << result.error().toStdString();
  EXPECT_EQ(machine().wallpaperCalls, (std::vector<WallpaperCall>{{std::nullopt, "/pictures/lake.jpg"}}));
  EXPECT_EQ(machine().positions, std::vector{DWPOS_FILL});
}

TEST_F(WallpaperBackendTest, MonitorNameFindsItsMonitorIgnoringCaseElseEveryMonitor) {
  // The wallpaper object spells the path in another case than the display devices, and its first
  // monitor cannot be read (it is skipped).
  const std::string shellSpelling = QString::fromLatin1(kRightPath).toUpper().toStdString();
  machine().monitors[1].wallpaperPath = shellSpelling;
  machine().failingMonitorIndices = {0};

  ASSERT_TRUE(set({.path = "/a.png", .screen = R"(\\.\DISPLAY2)", .placement = {}}).has_value());
  ASSERT_TRUE(set({.path = "/b.png", .screen = R"(\\.\DISPLAY7)", .placement = {}}).has_value());

  EXPECT_EQ(machine().wallpaperCalls,
            (std::vector<WallpaperCall>{{shellSpelling, "/a.png"}, {std::nullopt, "/b.png"}}));
}

TEST_F(WallpaperBackendTest, PlacementsMapToPositionsAndUnknownOnesFill) {
  const std::vector<std::pair<std::optional<WallpaperPlacement>, DESKTOP_WALLPAPER_POSITION>> cases = {
      {WallpaperPlacement::Cover, DWPOS_FILL},      {WallpaperPlacement::Contain, DWPOS_FIT},
      {WallpaperPlacement::Stretch, DWPOS_STRETCH}, {WallpaperPlacement::Center, DWPOS_CENTER},
      {WallpaperPlacement::Tile, DWPOS_TILE},       {WallpaperPlacement(7), DWPOS_FILL},
      {std::nullopt, DWPOS_FILL},
  };
  for (const auto &[placement, position] : cases) {
    machine().positions.clear();
    ASSERT_TRUE(set({.path = "/a.png", .screen = {}, .placement = placement}).has_value());
    EXPECT_EQ(machine().positions, std::vector{position});
  }
}

TEST_F(WallpaperBackendTest, FailuresNameTheStepThatFailed) {
  machine().setPositionResult = E_ACCESSDENIED;
  WallpaperResult result = set({.path = "/a.png", .screen = {}, .placement = {}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), QStringLiteral("failed to set wallpaper position: Access is denied."));
  // The image itself was set and stays.
  EXPECT_EQ(machine().wallpaperCalls, (std::vector<WallpaperCall>{{std::nullopt, "/a.png"}}));

  machine().setWallpaperResult = E_INVALIDARG;
  result = set({.path = "/b.png", .screen = {}, .placement = {}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), QStringLiteral("failed to set wallpaper: The parameter is incorrect."));

  machine().wallpaperServiceFailure = REGDB_E_CLASSNOTREG;
  result = set({.path = "/c.png", .screen = {}, .placement = {}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), QStringLiteral("failed to reach the desktop wallpaper service: Class not registered"));
  EXPECT_EQ(machine().wallpaperCalls.size(), 1u);
}

TEST_F(WallpaperBackendTest, TheManagerHandsARegularFileOnUnchanged) {
  QTemporaryDir folder;
  const QString image = folder.filePath(QStringLiteral("sea.png"));
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("png");
  file.close();
  WallpaperManager manager([] {
    std::vector<std::unique_ptr<AbstractWallpaperBackend>> backends;
    backends.push_back(std::make_unique<WindowsWallpaperBackend>());
    return backends;
  });
  ASSERT_TRUE(manager.isSupported());

  QFuture<WallpaperResult> future = manager.setWallpaper(
      {.path = image.toStdString(), .screen = R"(\\.\DISPLAY1)", .placement = WallpaperPlacement::Tile});
  ASSERT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));

  ASSERT_TRUE(future.result().has_value());
  EXPECT_EQ(machine().wallpaperCalls, (std::vector<WallpaperCall>{{kLeftPath, image.toStdString()}}));
  EXPECT_EQ(machine().positions, std::vector{DWPOS_TILE});
}

} // namespace
