// The configuration apply step: what a new configuration changes, and what it leaves alone.
#include "server/app/app_config.h"

#include "server/core/service_registry.h"
#include "server/images/image_rendering.h"
#include "server/platform/windows/tray_service_windows.h"
#include "server/themes/font_service.h"
#include "server/themes/theme_service.h"
#include "server/views/navigation_controller.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_images.h"
#include "win32/notify_icon.h"
#include "win32/simulated_desktop.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <future>

namespace {

class ApplyConfig : public testing::Test {
protected:
  ApplyConfig() {
    QObject::connect(&themes, &ThemeService::themeChanged, &m_context, [this](const ThemeFile &) { ++themeChanges; });
  }

  testsupport::TempProfile profile;
  ThemeService themes{std::make_shared<ThemeDatabase>()};
  int themeChanges = 0;

private:
  QObject m_context;
};

TEST_F(ApplyConfig, TheFontIsSetOnlyWhenFamilyOrSizeChanged) {
  config::ConfigValue prev;
  prev.theme.dark.name = prev.theme.light.name = "orvanta-dark";
  config::ConfigValue next = prev;
  QFont marker(QStringLiteral("Marker Sans"));
  QGuiApplication::setFont(marker);

  applyConfig(next, prev, nullptr, nullptr, nullptr, &themes);
  EXPECT_EQ(QGuiApplication::font().family(), QStringLiteral("Marker Sans")) << "an unchanged font is not reset";
  EXPECT_EQ(themeChanges, 0);

  next.font.normal.size = 13.5f;
  applyConfig(next, prev, nullptr, nullptr, nullptr, &themes);
  EXPECT_EQ(QGuiApplication::font().pointSizeF(), 13.5);
  EXPECT_EQ(themeChanges, 1) << "a new size reloads the current theme";
  EXPECT_EQ(themes.basePointSize(), 13.5);

  next.font.normal.family = "DejaVu Serif";
  next.theme.dark.name = next.theme.light.name = "orvanta-light";
  applyConfig(next, prev, nullptr, nullptr, nullptr, &themes);
  EXPECT_EQ(QGuiApplication::font().family(), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(themes.theme()->id(), QStringLiteral("orvanta-light"));
}

TEST_F(ApplyConfig, AnAutoIconThemeKeepsTheOneInForce) {
  config::ConfigValue value;
  QIcon::setThemeName(QStringLiteral("chosen-earlier"));
  value.theme.light.icon_theme = value.theme.dark.icon_theme = "auto";
  applyConfig(value, value);
  EXPECT_EQ(QIcon::themeName(), QStringLiteral("chosen-earlier"));
  value.theme.light.icon_theme = value.theme.dark.icon_theme = "breeze";
  applyConfig(value, value);
  EXPECT_EQ(QIcon::themeName(), QStringLiteral("breeze"));
}

// Workers read theme icons from a shared cache: a new icon theme must not leave them the old icons.
TEST_F(ApplyConfig, AnotherIconThemeEmptiesTheThemeIconCache) {
  const QString icon = QStringLiteral("orvanta-test-icon");
  ASSERT_TRUE(testsupport::writeIconTheme(profile.root(), QStringLiteral("red-theme"), icon, Qt::red));
  ASSERT_TRUE(testsupport::writeIconTheme(profile.root(), QStringLiteral("blue-theme"), icon, Qt::blue));
  QIcon::setThemeSearchPaths({profile.root()});
  const auto onWorker = [&] {
    return std::async(std::launch::async, [&] { return ImageRendering::loadThemeIcon(icon, QSize(32, 32)); }).get();
  };

  config::ConfigValue value;
  value.theme.light.icon_theme = value.theme.dark.icon_theme = "red-theme";
  applyConfig(value, value);
  ASSERT_EQ(ImageRendering::loadThemeIcon(icon, QSize(32, 32)).pixelColor(0, 0), QColor(Qt::red));
  ASSERT_EQ(onWorker().pixelColor(0, 0), QColor(Qt::red)) << "cached for workers";

  // The same theme again keeps the cache.
  applyConfig(value, value);
  EXPECT_EQ(onWorker().pixelColor(0, 0), QColor(Qt::red));

  value.theme.light.icon_theme = value.theme.dark.icon_theme = "blue-theme";
  applyConfig(value, value);
  EXPECT_TRUE(onWorker().isNull()) << "the red icon outlived its theme";
  QCoreApplication::processEvents(); // the lookup the worker asked for
  EXPECT_EQ(onWorker().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(ApplyConfig, OnlyExactlyQtSelectsQtTextRendering) {
  config::ConfigValue value;
  for (const auto &[rendering, expected] :
       std::vector<std::pair<std::string, QQuickWindow::TextRenderType>>{{"qt", QQuickWindow::QtTextRendering},
                                                                       {"Qt", QQuickWindow::NativeTextRendering},
                                                                       {"native", QQuickWindow::NativeTextRendering}}) {
    value.font.rendering = rendering;
    applyConfig(value, value);
    EXPECT_EQ(QQuickWindow::textRenderType(), expected) << rendering;
  }
}

// "auto" is the catalogue's interface family, "system" the default one, anything else a family
// name unless it is too long to be one; always at the configured size and normal weight.
TEST(AppFont, FamilyRules) {
  ServiceRegistry registry;
  FontPlatform platform = FontPlatform::system();
  platform.hasFamily = [](const QString &family) { return family == QStringLiteral("Segoe UI"); };
  registry.setFontService(std::make_unique<FontService>(platform));
  const QString defaultFamily = QFont().family();

  for (const auto &[family, expected] : std::vector<std::pair<std::string, QString>>{
           {"auto", QStringLiteral("Segoe UI")},
           {"system", defaultFamily},
           {"Noto Serif", QStringLiteral("Noto Serif")},
           {std::string(kMaxFontFamilyBytes, 'F'), QString(kMaxFontFamilyBytes, u'F')},
           {std::string(kMaxFontFamilyBytes + 1, 'F'), defaultFamily},
           {std::string(1 << 20, 'F'), defaultFamily}}) {
    const QFont font = appFontFromConfig(config::FontSpec{family, 11.5f}, registry.fontService());
    const std::string name = family.substr(0, 40);
    EXPECT_EQ(font.family(), expected) << name;
    EXPECT_EQ(font.pointSizeF(), 11.5) << name;
    EXPECT_EQ(font.weight(), QFont::Normal) << name;
  }

  // Without an interface family in the catalogue, "auto" keeps the toolkit's default.
  platform.hasFamily = [](const QString &) { return false; };
  registry.setFontService(std::make_unique<FontService>(platform));
  EXPECT_EQ(appFontFromConfig(config::FontSpec{"auto", 10.5f}, registry.fontService()).family(), defaultFamily);
  EXPECT_EQ(appFontFromConfig(config::FontSpec{"auto", 10.5f}, nullptr).family(), defaultFamily);
}

} // namespace

namespace {

TEST_F(ApplyConfig, TheCloseSettingsReachTheNavigationController) {
  NavigationController navigation(nullptr);
  config::ConfigValue value;
  value.pop_to_root_on_close = true;
  value.close_on_focus_loss = true;
  applyConfig(value, value, &navigation);
  navigation.showWindow();
  navigation.setWindowActive(true);
  navigation.setWindowActive(false); // closes on focus loss
  EXPECT_FALSE(navigation.isWindowVisible());
  ASSERT_TRUE(navigation.pendingClose());

  value.close_on_focus_loss = false;
  applyConfig(value, value, &navigation);
  navigation.showWindow();
  navigation.setWindowActive(true);
  navigation.setWindowActive(false);
  EXPECT_TRUE(navigation.isWindowVisible());
}

} // namespace

namespace {

// The tray follows "tray.enabled" at every application, whatever the previous value said.
TEST_F(ApplyConfig, TheTrayIconFollowsTheTraySetting) {
  win32sim::SimulatedDesktop::instance().reset();
  {
    TrayServiceWindows tray;
    config::ConfigValue value;
    applyConfig(value, config::ConfigValue{}, nullptr, &tray);
    EXPECT_EQ(win32sim::notifyIcons().size(), 1u);
    config::ConfigValue off = value;
    off.tray.enabled = false;
    applyConfig(off, value, nullptr, &tray);
    EXPECT_TRUE(win32sim::notifyIcons().empty());
    applyConfig(off, off, nullptr, &tray);
    win32sim::restartExplorer();
    EXPECT_TRUE(win32sim::notifyIcons().empty());
    applyConfig(value, off, nullptr, &tray);
    EXPECT_EQ(win32sim::notifyIcons().size(), 1u);
  }
  win32sim::SimulatedDesktop::instance().reset();
}

} // namespace
