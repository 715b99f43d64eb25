#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/wait_until.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

using Log = std::vector<std::string>;

// A runtime over a test runtime, on a facade over a test backend.
using Fixture = TestDesktopServices;

const auto editor = std::make_shared<TestApplication>(u"win32:editor"_s, u"Editor"_s);
const auto mail = std::make_shared<TestApplication>(u"win32:mail"_s, u"Mail"_s);

} // namespace

TEST(AppRuntimeTest, ForwardsEveryOperationAndItsAnswer) {
  Fixture f;
  ASSERT_NE(f.runtime, nullptr);
  EXPECT_EQ(f.appRuntime->runtime(), f.runtime);
  f.runtime->changeRunning({editor, mail});

  EXPECT_TRUE(f.appRuntime->isRunning(*editor));
  EXPECT_EQ(f.appRuntime->frontmostApp(), nullptr);
  EXPECT_TRUE(f.appRuntime->activate(*mail));
  EXPECT_EQ(f.appRuntime->frontmostApp(), mail);
  EXPECT_TRUE(f.appRuntime->quit(*editor));
  EXPECT_FALSE(f.appRuntime->isRunning(*editor));
  EXPECT_FALSE(f.appRuntime->quit(*editor));
  EXPECT_TRUE(f.appRuntime->forceQuit(*mail));
  EXPECT_FALSE(f.appRuntime->forceQuit(*mail));
  EXPECT_EQ(f.runtime->calls, (Log{"isRunning win32:editor", "activate win32:mail", "quit win32:editor",
                                   "isRunning win32:editor", "quit win32:editor", "forceQuit win32:mail",
                                   "forceQuit win32:mail"}));
}

TEST(AppRuntimeTest, ActivatingAnApplicationWithoutWindowsChangesNothing) {
  Fixture f;
  f.runtime->changeRunning({mail});
  f.runtime->changeFrontmost(mail);
  QSignalSpy frontmost(f.appRuntime.get(), &AppRuntime::frontmostAppChanged);
  QSignalSpy running(f.appRuntime.get(), &AppRuntime::runningAppsChanged);
  EXPECT_FALSE(f.appRuntime->activate(*editor));
  EXPECT_EQ(f.appRuntime->frontmostApp(), mail);
  EXPECT_EQ(frontmost.count(), 0);
  EXPECT_EQ(running.count(), 0);
}

TEST(AppRuntimeTest, ReEmitsBothSignalsOfTheRuntime) {
  Fixture f;
  QSignalSpy frontmost(f.appRuntime.get(), &AppRuntime::frontmostAppChanged);
  QSignalSpy running(f.appRuntime.get(), &AppRuntime::runningAppsChanged);
  f.runtime->changeRunning({editor});
  EXPECT_EQ(running.count(), 1);
  EXPECT_EQ(frontmost.count(), 0);
  f.runtime->changeFrontmost(editor);
  f.runtime->changeFrontmost(nullptr);
  EXPECT_EQ(frontmost.count(), 2);
  EXPECT_EQ(running.count(), 1);
}

TEST(AppRuntimeTest, TheRuntimeGoesWithIt) {
  Fixture f;
  bool deleted = false;
  QObject::connect(f.runtime, &QObject::destroyed, [&deleted] { deleted = true; });
  f.appRuntime.reset();
  EXPECT_TRUE(deleted);
}

TEST(AppRuntimeTest, FocusedExternalAppIsUnknownWhileOurWindowHasTheFocusAndTheBackendCannotSeePastIt) {
  struct Case {
    const char *name;
    bool ownFocus;
    bool backendTracksFocus;
    bool known;
  };
  const Case cases[] = {
      {"our focus, backend blind", true, false, false},
      {"our focus, backend tracks", true, true, true},
      {"another window focused, backend blind", false, false, true},
      {"another window focused, backend tracks", false, true, true},
  };
  for (const Case &c : cases) {
    Fixture f(c.backendTracksFocus);
    f.runtime->changeRunning({editor});
    f.runtime->changeFrontmost(editor);
    QWindow own;
    if (c.ownFocus) {
      own.resize(50, 50);
      own.show();
      own.requestActivate();
      ASSERT_TRUE(waitUntil([&own] { return QGuiApplication::focusWindow() == &own; })) << c.name;
    }
    EXPECT_EQ(f.appRuntime->focusedExternalApp(), c.known ? editor : nullptr) << c.name;
    own.destroy();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::focusWindow() == nullptr; })) << c.name;
  }
}
