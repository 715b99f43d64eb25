// WindowsWindow through the frame calls of the Windows stand-in: what a frameless and a decorated
// window ask of DWM and of their window styles, the installed window procedures answering
// messages sent through them, and what switching off gives back. The simulated system is
// Windows 11 22H2 unless a test runs in a process of its own with another build.
#include "server/platform/windows/windows_window.h"

#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"
#include "win32/window_frame.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace {

using win32sim::pointParam;
using win32sim::SimulatedWindow;
using win32sim::SimulatedWindows;

constexpr DWORD defaultColor = DWMWA_COLOR_DEFAULT;

std::optional<DWORD> attribute(const SimulatedWindow &window, DWORD number) {
  const auto found = window.attributes.find(number);
  return found == window.attributes.end() ? std::nullopt : std::optional(found->second);
}

bool marginsAre(const SimulatedWindow &window, int left, int right, int top, int bottom) {
  return window.frameMargins && window.frameMargins->cxLeftWidth == left &&
         window.frameMargins->cxRightWidth == right && window.frameMargins->cyTopHeight == top &&
         window.frameMargins->cyBottomHeight == bottom;
}

class WindowsWindowTest : public testing::Test {
protected:
  void SetUp() override {
    win32sim::SimulatedDesktop::instance().reset();
    window.setGeometry(100, 100, 500, 300);
    window.create();
    handle = HWND(window.winId());
    // The window's place on the simulated screen; its client area is all of it.
    simulated().rect = RECT{100, 100, 600, 400};
  }
  void TearDown() override { win32sim::SimulatedDesktop::instance().reset(); }

  SimulatedWindow &simulated() { return SimulatedWindows::instance().window(handle); }
  LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) {
    return SimulatedWindows::instance().send(handle, message, wParam, lParam);
  }
  // A WM_NCHITTEST at a point in client pixels.
  LRESULT hitAt(int x, int y) { return send(WM_NCHITTEST, 0, pointParam(100 + x, 100 + y)); }

  QQuickWindow window;
  HWND handle = nullptr;
};

TEST_F(WindowsWindowTest, FramelessWithBlurBecomesAcrylicGlassWithoutResizeBorders) {
  simulated().exStyle = WS_EX_LAYERED;
  WindowsWindowAttached attached(&window);
  attached.setBlurEnabled(true);
  attached.setBorderColor(QColor(0x10, 0x20, 0x30));
  EXPECT_TRUE(simulated().attributes.empty()) << "nothing before enabled";
  attached.setEnabled(true);

  EXPECT_EQ(attribute(simulated(), DWMWA_SYSTEMBACKDROP_TYPE), DWMSBT_TRANSIENTWINDOW);
  EXPECT_EQ(attribute(simulated(), DWMWA_WINDOW_CORNER_PREFERENCE), DWMWCP_ROUND);
  EXPECT_EQ(attribute(simulated(), DWMWA_BORDER_COLOR), 0x302010u);
  EXPECT_EQ(attribute(simulated(), DWMWA_USE_IMMERSIVE_DARK_MODE), 0u);
  EXPECT_TRUE(marginsAre(simulated(), -1, -1, -1, -1));
  EXPECT_TRUE(simulated().style & WS_THICKFRAME);
  EXPECT_FALSE(simulated().exStyle & WS_EX_LAYERED);
  ASSERT_EQ(simulated().subclasses.size(), 1u);
  EXPECT_EQ(simulated().subclasses[0].id, 1u);
  EXPECT_GE(simulated().frameRefreshes, 1u);

  // Every resize-border answer of the system becomes the client area.
  for (LRESULT code = HTLEFT; code <= HTBOTTOMRIGHT; ++code) {
    simulated().defaultHitTest = code;
    EXPECT_EQ(hitAt(0, 0), HTCLIENT) << code;
  }
  simulated().defaultHitTest = HTCAPTION;
  EXPECT_EQ(hitAt(0, 0), HTCAPTION);

  NCCALCSIZE_PARAMS sizes{};
  EXPECT_EQ(send(WM_NCCALCSIZE, TRUE, LPARAM(&sizes)), 0);
  WINDOWPOS resized{};
  send(WM_WINDOWPOSCHANGING, 0, LPARAM(&resized));
  EXPECT_TRUE(resized.flags & SWP_NOCOPYBITS);
  WINDOWPOS moved{};
  moved.flags = SWP_NOSIZE;
  send(WM_WINDOWPOSCHANGING, 0, LPARAM(&moved));
  EXPECT_FALSE(moved.flags & SWP_NOCOPYBITS);
  // The non-client area is activated without being painted.
  simulated().defaultCalls.clear();
  send(WM_NCACTIVATE, TRUE, 0);
  ASSERT_EQ(simulated().defaultCalls.size(), 1u);
  EXPECT_EQ(simulated().defaultCalls[0].lParam, -1);
}

TEST_F(WindowsWindowTest, DecoratedWithoutTitlebarHeightGetsColoursAndDarkModeOnly) {
  WindowsWindowAttached attached(&window);
  attached.setDecorated(true);
  attached.setCaptionColor(QColor(0x20, 0x40, 0x60));
  attached.setAppearance("dark");
  attached.setEnabled(true);

  EXPECT_EQ(attribute(simulated(), DWMWA_CAPTION_COLOR), 0x604020u);
  EXPECT_EQ(attribute(simulated(), DWMWA_TEXT_COLOR), defaultColor);
  EXPECT_EQ(attribute(simulated(), DWMWA_USE_IMMERSIVE_DARK_MODE), 1u);
  EXPECT_EQ(attribute(simulated(), DWMWA_SYSTEMBACKDROP_TYPE), DWMSBT_NONE);
  EXPECT_EQ(attribute(simulated(), DWMWA_WINDOW_CORNER_PREFERENCE), std::nullopt);
  EXPECT_TRUE(marginsAre(simulated(), 0, 0, 0, 0));
  EXPECT_TRUE(simulated().subclasses.empty());
  EXPECT_EQ(simulated().style, 0);
  EXPECT_TRUE(attached.captionButtonsRect().isNull());

  // Blur asks for Mica and glass everywhere.
  attached.setBlurEnabled(true);
  EXPECT_EQ(attribute(simulated(), DWMWA_SYSTEMBACKDROP_TYPE), DWMSBT_MAINWINDOW);
  EXPECT_TRUE(marginsAre(simulated(), -1, -1, -1, -1));
}

TEST_F(WindowsWindowTest, HiddenTitleTakesTheCaptionColourAndDropsTheIcon) {
  WindowsWindowAttached attached(&window);
  attached.setDecorated(true);
  attached.setEnabled(true);
  attached.setCaptionColor(QColor(0x11, 0x22, 0x33));
  const unsigned refreshes = simulated().frameRefreshes;
  attached.setCaptionTitleVisible(false);
  EXPECT_EQ(attribute(simulated(), DWMWA_TEXT_COLOR), 0x332211u);
  EXPECT_EQ(attribute(simulated(), DWMWA_CAPTION_COLOR), 0x332211u);
  EXPECT_TRUE(simulated().exStyle & WS_EX_DLGMODALFRAME);
  EXPECT_EQ(simulated().frameRefreshes, refreshes + 1);

  // Without a caption colour the title cannot be hidden.
  attached.setCaptionColor(QColor());
  EXPECT_EQ(attribute(simulated(), DWMWA_TEXT_COLOR), defaultColor);
  EXPECT_FALSE(simulated().exStyle & WS_EX_DLGMODALFRAME);
  attached.setCaptionColor(QColor(0x11, 0x22, 0x33));
  attached.setCaptionTitleVisible(true);
  EXPECT_EQ(attribute(simulated(), DWMWA_TEXT_COLOR), defaultColor);
  EXPECT_FALSE(simulated().exStyle & WS_EX_DLGMODALFRAME);
}

TEST_F(WindowsWindowTest, OnlyLowerCaseDarkSelectsDarkMode) {
  WindowsWindowAttached attached(&window);
  attached.setDecorated(true);
  attached.setEnabled(true);
  const struct {
    const char *appearance;
    DWORD dark;
  } cases[] = {{"dark", 1}, {"Dark", 0}, {"DARK", 0}, {"light", 0}, {"", 0}, {"dark ", 0}};
  for (const auto &c : cases) {
    attached.setAppearance(c.appearance);
    EXPECT_EQ(attribute(simulated(), DWMWA_USE_IMMERSIVE_DARK_MODE), c.dark) << '"' << c.appearance << '"';
  }
}

// A decorated window with a 40-pixel title bar holding one visible and one hidden control, at
// 144 DPI (resize border 12 device pixels).
class ExtendedTitlebarTest : public WindowsWindowTest {
protected:
  void SetUp() override {
    WindowsWindowTest::SetUp();
    window.setFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    simulated().dpi = 144;
    simulated().captionButtonBounds = RECT{350, 0, 500, 32};
    control.setParentItem(window.contentItem());
    control.setPosition({300, 5});
    control.setSize({40, 30});
    hidden.setParentItem(window.contentItem());
    hidden.setPosition({100, 5});
    hidden.setSize({40, 30});
    hidden.setVisible(false);
    attached.emplace(&window);
    attached->setDecorated(true);
    attached->setTitlebarHeight(40);
    QQmlListProperty<QQuickItem> controls = attached->titlebarControls();
    controls.append(&controls, &control);
    controls.append(&controls, &hidden);
    attached->setEnabled(true);
  }

  QQuickItem control;
  QQuickItem hidden;
  std::optional<WindowsWindowAttached> attached;
};

TEST_F(ExtendedTitlebarTest, InstallsTheTitlebarProcedureAndExtendsTheFrameByTheTitlebar) {
  ASSERT_EQ(simulated().subclasses.size(), 1u);
  EXPECT_EQ(simulated().subclasses[0].id, 2u);
  EXPECT_EQ(DWORD(simulated().style), WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  EXPECT_EQ(attribute(simulated(), DWMWA_WINDOW_CORNER_PREFERENCE), DWMWCP_ROUND);
  EXPECT_TRUE(marginsAre(simulated(), 0, 0, 41, 0));
  EXPECT_EQ(attached->captionButtonsRect(), QRectF(350, 0, 150, 32));

  // The style cannot lose what the title bar needs.
  SetWindowLongPtrW(handle, GWL_STYLE, 0);
  EXPECT_EQ(DWORD(simulated().style), WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);

  // On a move to 192 DPI the title bar is twice as high in device pixels.
  send(WM_DPICHANGED, 192 | 192 << 16, 0);
  EXPECT_TRUE(marginsAre(simulated(), 0, 0, 81, 0));

  // The caption buttons follow a resize.
  QSignalSpy moved(&*attached, &WindowsWindowAttached::captionButtonsRectChanged);
  simulated().captionButtonBounds = RECT{300, 0, 500, 32};
  send(WM_SIZE, 0, 0);
  EXPECT_EQ(attached->captionButtonsRect(), QRectF(300, 0, 200, 32));
  send(WM_SIZE, 0, 0);
  EXPECT_EQ(moved.count(), 1);
}

TEST_F(ExtendedTitlebarTest, HitTestFindsBordersCaptionAndControls) {
  const struct {
    const char *what;
    int x;
    int y;
    LRESULT expected;
  } cases[] = {
      {"over the visible control", 310, 20, HTCLIENT},
      {"over the hidden control", 110, 20, HTCAPTION},
      {"empty title bar", 200, 20, HTCAPTION},
      {"below the title bar", 200, 50, HTCLIENT},
      {"left border", 11, 150, HTLEFT},
      {"just inside the left border", 12, 150, HTCLIENT},
      {"right border", 488, 150, HTRIGHT},
      {"top border", 200, 3, HTTOP},
      {"top-left corner", 5, 5, HTTOPLEFT},
      {"top-right corner", 495, 5, HTTOPRIGHT},
      {"bottom border", 200, 295, HTBOTTOM},
      {"bottom-left corner", 5, 295, HTBOTTOMLEFT},
      {"bottom-right corner", 495, 295, HTBOTTOMRIGHT},
  };
  for (const auto &c : cases)
    EXPECT_EQ(hitAt(c.x, c.y), c.expected) << c.what;

  // A maximised window has no borders to drag.
  simulated().maximized = true;
  EXPECT_EQ(hitAt(5, 20), HTCAPTION);
  NCCALCSIZE_PARAMS sizes{};
  sizes.rgrc[0] = RECT{0, 0, 500, 300};
  EXPECT_EQ(send(WM_NCCALCSIZE, TRUE, LPARAM(&sizes)), 0);
  EXPECT_EQ(sizes.rgrc[0].left, 12);
  EXPECT_EQ(sizes.rgrc[0].bottom, 288);
}

TEST_F(ExtendedTitlebarTest, FixedSizeWindowHasNoResizeBorders) {
  window.setMinimumSize({500, 300});
  window.setMaximumSize({500, 300});
  EXPECT_EQ(hitAt(5, 20), HTCAPTION);
  EXPECT_EQ(hitAt(5, 150), HTCLIENT);
  SetWindowLongPtrW(handle, GWL_STYLE, 0);
  EXPECT_EQ(DWORD(simulated().style), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
}

TEST_F(ExtendedTitlebarTest, RightClickOnTheCaptionPostsTheMenuCommand) {
  constexpr int closeCommand = 0xF060;
  simulated().systemMenuCommand = closeCommand;
  EXPECT_EQ(send(WM_NCRBUTTONUP, WPARAM(HTCAPTION), pointParam(300, 120)), 0);
  ASSERT_EQ(simulated().posted.size(), 1u);
  EXPECT_EQ(simulated().posted[0].message, WM_SYSCOMMAND);
  EXPECT_EQ(simulated().posted[0].wParam, WPARAM(closeCommand));
  ASSERT_TRUE(simulated().systemMenuPosition);
  EXPECT_EQ(simulated().systemMenuPosition->x, 300);
  EXPECT_EQ(simulated().systemMenuPosition->y, 120);

  // A dismissed menu posts nothing.
  simulated().systemMenuCommand = 0;
  send(WM_NCRBUTTONUP, WPARAM(HTCAPTION), pointParam(300, 120));
  EXPECT_EQ(simulated().posted.size(), 1u);
}

TEST_F(ExtendedTitlebarTest, SwitchingOffRestoresTheDefaults) {
  attached->setCaptionColor(Qt::red);
  attached->setCaptionTitleVisible(false);
  attached->setAppearance("dark");
  attached->setBlurEnabled(true);
  attached->setEnabled(false);

  EXPECT_TRUE(simulated().subclasses.empty());
  EXPECT_EQ(simulated().style, 0);
  EXPECT_FALSE(simulated().exStyle & WS_EX_DLGMODALFRAME);
  EXPECT_EQ(attribute(simulated(), DWMWA_WINDOW_CORNER_PREFERENCE), DWMWCP_DEFAULT);
  EXPECT_EQ(attribute(simulated(), DWMWA_CAPTION_COLOR), defaultColor);
  EXPECT_EQ(attribute(simulated(), DWMWA_TEXT_COLOR), defaultColor);
  EXPECT_EQ(attribute(simulated(), DWMWA_USE_IMMERSIVE_DARK_MODE), 0u);
  EXPECT_EQ(attribute(simulated(), DWMWA_SYSTEMBACKDROP_TYPE), DWMSBT_AUTO);
  EXPECT_TRUE(marginsAre(simulated(), 0, 0, 0, 0));
}

TEST_F(WindowsWindowTest, SwitchingOffAFramelessWindowRestoresTheDefaults) {
  WindowsWindowAttached attached(&window);
  attached.setBlurEnabled(true);
  attached.setBorderColor(Qt::blue);
  attached.setEnabled(true);
  attached.setEnabled(false);
  EXPECT_TRUE(simulated().subclasses.empty());
  EXPECT_FALSE(simulated().style & WS_THICKFRAME);
  EXPECT_EQ(attribute(simulated(), DWMWA_WINDOW_CORNER_PREFERENCE), DWMWCP_DEFAULT);
  EXPECT_EQ(attribute(simulated(), DWMWA_BORDER_COLOR), defaultColor);
  EXPECT_EQ(attribute(simulated(), DWMWA_SYSTEMBACKDROP_TYPE), DWMSBT_AUTO);
  EXPECT_TRUE(marginsAre(simulated(), 0, 0, 0, 0));
}

TEST_F(WindowsWindowTest, AnItemTakesTheTitlebarToItsNewWindow) {
  QQuickWindow other;
  other.create();
  const HWND otherHandle = HWND(other.winId());
  QQuickItem item(window.contentItem());
  auto *attached = new WindowsWindowAttached(&item);
  attached->setDecorated(true);
  attached->setTitlebarHeight(32);
  attached->setEnabled(true);
  ASSERT_EQ(simulated().subclasses.size(), 1u);

  item.setParentItem(other.contentItem());
  EXPECT_TRUE(simulated().subclasses.empty());
  ASSERT_EQ(SimulatedWindows::instance().window(otherHandle).subclasses.size(), 1u);
  EXPECT_EQ(SimulatedWindows::instance().window(otherHandle).subclasses[0].refData, DWORD_PTR(attached));
}

// The Windows version is asked once per process, so older systems are looked at in a process of
// their own (re-executed, not forked). The child prints what its windows got.
[[noreturn]] void reportOnOlderWindows(unsigned build) {
  win32sim::SimulatedDesktop::instance().setWindowsBuild(build);
  QQuickWindow frameless;
  frameless.create();
  WindowsWindowAttached glass(&frameless);
  glass.setBlurEnabled(true);
  glass.setEnabled(true);
  const SimulatedWindow &plain = SimulatedWindows::instance().window(HWND(frameless.winId()));
  const bool untouched = plain.attributes.empty() && plain.subclasses.empty() && !plain.frameMargins &&
                         plain.style == 0 && plain.frameRefreshes == 0;

  QQuickWindow decorated;
  decorated.create();
  WindowsWindowAttached titled(&decorated);
  titled.setDecorated(true);
  titled.setTitlebarHeight(40);
  titled.setBlurEnabled(true);
  titled.setEnabled(true);
  const SimulatedWindow &framed = SimulatedWindows::instance().window(HWND(decorated.winId()));
  const auto backdrop = framed.attributes.find(DWMWA_SYSTEMBACKDROP_TYPE);
  std::fprintf(stderr, "acrylic=%d extended=%d untouched=%d subclassed=%d backdrop=%d\n", glass.acrylicSupported(),
               titled.extendedTitlebarSupported(), untouched, int(framed.subclasses.size()),
               backdrop == framed.attributes.end() ? -1 : int(backdrop->second));
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(WindowsWindowOlderSystems, FramelessWindowsAreLeftAloneBefore22H2) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(reportOnOlderWindows(19045), testing::ExitedWithCode(0),
              "acrylic=0 extended=0 untouched=1 subclassed=0 backdrop=1")
      << "Windows 10 22H2";
  EXPECT_EXIT(reportOnOlderWindows(22000), testing::ExitedWithCode(0),
              "acrylic=0 extended=1 untouched=1 subclassed=1 backdrop=1")
      << "Windows 11 21H2";
}

} // namespace
