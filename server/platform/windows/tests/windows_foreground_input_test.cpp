// The launcher window's input requests on the Windows stand-in: the empty input record sent
// before activation, and which held keys get their releases swallowed at a hide.
#include "server/core/hook_guard.h"
#include "server/launcher/launcher_window.h"
#include "server/platform/windows/windows_foreground_input.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait_until.h"

#include "win32/input.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cstring>

namespace {

class WindowsForegroundInputTest : public testing::Test {
protected:
  void SetUp() override { win32sim::resetInput(); }
  void TearDown() override { win32sim::resetInput(); }
};

bool isEmptyMouseRecord(const INPUT &input) {
  INPUT empty{};
  empty.type = INPUT_MOUSE;
  return input.type == INPUT_MOUSE && std::memcmp(&input.mi, &empty.mi, sizeof(MOUSEINPUT)) == 0;
}

TEST_F(WindowsForegroundInputTest, SendsOneAllZeroMouseRecord) {
  WindowsForegroundInput().sendEmptyInput();
  const std::vector<INPUT> sent = win32sim::sentInputs();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(isEmptyMouseRecord(sent[0]));
}

TEST_F(WindowsForegroundInputTest, SwallowsTheReleasesOfHeldKeysButTheModifiers) {
  // Backspace, Return, 'A' and the last key code are swallowed; Shift, Control and Alt (generic,
  // left and right) and both Windows keys are the user's to keep holding.
  for (const int key : {8, 13, 16, 17, 18, 65, 91, 92, 160, 161, 162, 163, 164, 165, 254})
    win32sim::setKeyDown(key, true);
  std::vector<std::uint32_t> swallowed;
  WindowsForegroundInput input([&](std::uint32_t key) { swallowed.push_back(key); });
  input.suppressHeldKeyReleases();
  EXPECT_EQ(swallowed, (std::vector<std::uint32_t>{8, 13, 65, 254}));

  win32sim::setKeyDown(65, false);
  EXPECT_EQ(WindowsForegroundInput::heldKeysToSuppress(), (std::vector<std::uint32_t>{8, 13, 254}));
  // Without a keyboard hook to ask, nothing happens.
  WindowsForegroundInput().suppressHeldKeyReleases();
}

class RootView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/Root.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

TEST_F(WindowsForegroundInputTest, ShowingTheLauncherSendsOneEmptyInputAndHidingAsksForHeldKeys) {
  testsupport::HeadlessLauncher fixture;
  std::vector<std::uint32_t> swallowed;
  const core::HookGuard input =
      scopedForegroundInput(std::make_shared<WindowsForegroundInput>([&](std::uint32_t key) { swallowed.push_back(key); }));
  fixture.nav().pushView(new RootView);

  fixture.nav().showWindow();
  ASSERT_TRUE(testsupport::waitUntil([&] { return fixture.window()->isActive(); }));
  const std::vector<INPUT> sent = win32sim::sentInputs();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(isEmptyMouseRecord(sent[0]));

  // Return still held from running an action, with Control.
  win32sim::setKeyDown(13, true);
  win32sim::setKeyDown(17, true);
  fixture.nav().closeWindow();
  EXPECT_FALSE(fixture.window()->isVisible());
  EXPECT_EQ(swallowed, (std::vector<std::uint32_t>{13}));
  EXPECT_EQ(win32sim::sentInputs().size(), 1u);
}

} // namespace
