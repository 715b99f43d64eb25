/*
 * Translates the raw frame values that the simulated desktop recorded for a window into strings
 * and booleans a QML test can compare. A test applies a theme with useTheme(), lets the launcher
 * restyle its window, then reads the outcome through frameOf(). Only the simulated records are
 * consulted, so nothing here measures pixels on a screen.
 */
#include "server/qml/tests/window_frame_fixture.h"

#include "server/core/platform_capabilities.h"
#include "server/qml/tests/theme_browser_fixture.h"
#include "server/themes/theme_database.h"
#include "server/themes/theme_service.h"
#include "tests/support/launcher/headless_launcher.h"
#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"
#include "win32/window_frame.h"

#include <QColor>
#include <QWindow>

void chooseSimulatedWindowsBuild() {
  bool ok = false;
  const unsigned build = qEnvironmentVariable("ORVANTA_TEST_WINDOWS_BUILD").toUInt(&ok);
  // An unset variable, or one that is no plain number, leaves the simulated build as it was.
  if (ok)
    win32sim::SimulatedDesktop::instance().setWindowsBuild(build);
}

WindowFrameFixture::WindowFrameFixture(testsupport::HeadlessLauncher &launcher, QObject *parent)
    : QObject(parent), m_launcher(launcher) {}

int WindowFrameFixture::windowsBuild() const { return int(win32sim::SimulatedDesktop::instance().windowsBuild()); }

bool WindowFrameFixture::acrylic() const { return isAcrylicSupported(); }

QVariantMap WindowFrameFixture::frameOf(QObject *window) const {
  auto *qwindow = qobject_cast<QWindow *>(window);
  // Null or an object that is no QWindow gives an empty map, the same answer as a window nothing
  // was written for.
  if (!qwindow)
    return {};
  const win32sim::SimulatedWindow &frame = win32sim::SimulatedWindows::instance().window(HWND(qwindow->winId()));
  QVariantMap result;
  // A null pointer stands for "never written", which keeps a missing attribute apart from one
  // written as 0.
  const auto written = [&](DWORD attribute) -> const DWORD * {
    const auto found = frame.attributes.find(attribute);
    return found == frame.attributes.end() ? nullptr : &found->second;
  };
  if (const DWORD *backdrop = written(DWMWA_SYSTEMBACKDROP_TYPE)) {
    switch (*backdrop) {
    case DWMSBT_NONE: result["backdrop"] = "none"; break;
    case DWMSBT_TRANSIENTWINDOW: result["backdrop"] = "transient"; break;
    case DWMSBT_MAINWINDOW: result["backdrop"] = "main"; break;
    case DWMSBT_AUTO: result["backdrop"] = "auto"; break;
    // An unnamed value is passed on as its number, so a failed comparison shows what was written.
    default: result["backdrop"] = int(*backdrop); break;
    }
  }
  if (const DWORD *corners = written(DWMWA_WINDOW_CORNER_PREFERENCE))
    result["corners"] = *corners == DWMWCP_ROUND ? QStringLiteral("round") : QStringLiteral("default");
  // 0x00336699 gives red 0x99, green 0x66 and blue 0x33, hence "#996633".
  if (const DWORD *border = written(DWMWA_BORDER_COLOR)) {
    // A COLORREF holds red in its lowest byte.
    result["borderColor"] = *border == DWMWA_COLOR_DEFAULT
                                ? QStringLiteral("default")
                                : QColor(int(*border & 0xFF), int(*border >> 8 & 0xFF), int(*border >> 16 & 0xFF))
                                      .name();
  }
  if (const DWORD *dark = written(DWMWA_USE_IMMERSIVE_DARK_MODE))
    result["dark"] = *dark != 0;
  if (frame.frameMargins) {
    const MARGINS &m = *frame.frameMargins;
    result["glass"] = m.cxLeftWidth == -1 && m.cxRightWidth == -1 && m.cyTopHeight == -1 && m.cyBottomHeight == -1;
  }
  return result;
}

// The colour text follows the [meta] keys directly, so it must open with its own table header or
// its keys would land in [meta]. The scan comes before setTheme() because the file has only just
// been written.
bool WindowFrameFixture::useTheme(const QString &id, const QString &colorsToml) {
  const QByteArray text = "[meta]\nname = '" + id.toUtf8() + "'\ndescription = ''\nvariant = 'dark'\n" +
                          colorsToml.toUtf8() + '\n';
  if (!writeProfileThemeFile(m_launcher, id + QStringLiteral(".toml"), text))
    return false;
  ThemeService *themes = ThemeService::installed();
  themes->database()->scan();
  return themes->setTheme(id);
}
