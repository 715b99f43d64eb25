// The global shortcut service over the scripted backend: when registrations reach the backend,
// release callbacks when they are taken away, handles, conflicts, the probe and the capability
// answer. The edge cases of the configured shortcuts are one table beside ConfigGlobalShortcuts.
#include "server/desktop/global_shortcut_service.h"

#include "server/config/config_manager.h"
#include "server/core/platform_capabilities.h"
#include "server/core/service_registry.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/test_global_shortcut_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

using Calls = std::vector<std::string>;

Keyboard::Shortcut keys(const QString &text) { return Keyboard::Shortcut::fromString(text); }

// A configuration on a private user file, a runtime over the test runtime, and a service over a
// test backend that becomes ready only when the test says so.
class GlobalShortcutServiceTest : public testing::Test, protected TestDesktopServices {
protected:
  GlobalShortcutServiceTest() {
    config = std::make_unique<config::Manager>(settingsPath());
  }

  std::filesystem::path settingsPath() const { return std::filesystem::path(profile.root().toStdString()) / "settings.json"; }

  GlobalShortcutService &makeService(bool ready = true) {
    auto made = std::make_unique<TestGlobalShortcutBackend>();
    backend = made.get();
    backend->readyOnStart = ready;
    service = std::make_unique<GlobalShortcutService>(*config, appRuntime.get(), std::move(made));
    return *service;
  }

  TempProfile profile;
  std::unique_ptr<config::Manager> config;
  TestGlobalShortcutBackend *backend = nullptr;
  std::unique_ptr<GlobalShortcutService> service;
};

TEST_F(GlobalShortcutServiceTest, NothingReachesTheBackendBeforeReadyAndEverythingAfter) {
  GlobalShortcutService &shortcuts = makeService(false);
  int released = 0;
  GlobalShortcutHandle a = shortcuts.bind(u"a"_s, {keys(u"control+a"_s), u"A"_s, [] {}, [&] { ++released; }});
  GlobalShortcutHandle b = shortcuts.bind(u"b"_s, {keys(u"control+b"_s), {}, {}, {}});
  EXPECT_EQ(backend->calls, Calls{"start"});

  backend->emitReady();
  EXPECT_EQ(backend->calls, (Calls{"start", "register a control+A", "register b control+B"}));

  // A restarted backend holds nothing: everything is registered again and a held press ends.
  backend->press(u"a"_s);
  backend->clearCalls();
  backend->emitReady();
  EXPECT_EQ(released, 1);
  EXPECT_EQ(backend->calls, (Calls{"register a control+A", "register b control+B"}));
}

TEST_F(GlobalShortcutServiceTest, ABackendThatCannotStartNeverRegisters) {
  auto made = std::make_unique<TestGlobalShortcutBackend>();
  made->startSucceeds = false;
  made->readyOnStart = true;
  TestGlobalShortcutBackend *raw = made.get();
  GlobalShortcutService shortcuts(*config, appRuntime.get(), std::move(made));
  GlobalShortcutHandle a = shortcuts.bind(u"a"_s, {keys(u"alt+space"_s), {}, {}, {}});
  EXPECT_EQ(raw->calls, Calls{"start"});
  EXPECT_TRUE(raw->registrations.empty());
}

TEST_F(GlobalShortcutServiceTest, TakingRegistrationsAwayEndsHeldPressesOnce) {
  GlobalShortcutService &shortcuts = makeService();
  Calls events;
  GlobalShortcutHandle held = shortcuts.bind(
      u"held"_s, {keys(u"control+h"_s), {}, [&] { events.push_back("down"); }, [&] { events.push_back("up"); }});
  backend->press(u"held"_s);
  shortcuts.setCapturing(true);
  EXPECT_EQ(events, (Calls{"down", "up"}));
  // The key-up the backend still reports finds no press.
  backend->release(u"held"_s);
  EXPECT_EQ(events, (Calls{"down", "up"}));
}

TEST_F(GlobalShortcutServiceTest, ACallbackMayReleaseItsOwnBinding) {
  GlobalShortcutService &shortcuts = makeService();
  int activations = 0;
  GlobalShortcutHandle once;
  once = shortcuts.bind(u"once"_s, {keys(u"control+o"_s), {}, [&] {
                                      ++activations;
                                      once.release();
                                    },
                                    {}});
  backend->press(u"once"_s);
  backend->press(u"once"_s);
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(backend->calls, (Calls{"start", "register once control+O", "unregister once"}));
}

TEST_F(GlobalShortcutServiceTest, HandlesMoveAndAssignmentReleasesTheOldBinding) {
  GlobalShortcutService &shortcuts = makeService();
  GlobalShortcutHandle first = shortcuts.bind(u"a"_s, {keys(u"control+a"_s), {}, {}, {}});
  EXPECT_EQ(first.number(), 1u);
  GlobalShortcutHandle moved = std::move(first);
  EXPECT_TRUE(first.isEmpty());
  EXPECT_TRUE(first.id().isEmpty());
  first.release(); // an empty handle releases nothing
  EXPECT_TRUE(backend->registrations.contains(u"a"_s));

  moved = shortcuts.bind(u"b"_s, {keys(u"control+b"_s), {}, {}, {}});
  EXPECT_EQ(moved.number(), 2u);
  EXPECT_EQ(backend->calls, (Calls{"start", "register a control+A", "register b control+B", "unregister a"}));

  // Numbers are never reused.
  moved.release();
  EXPECT_EQ(shortcuts.bind(u"b"_s, {keys(u"control+b"_s), {}, {}, {}}).number(), 3u);
}

TEST_F(GlobalShortcutServiceTest, ConflictsNameTheOtherBindingOrItsId) {
  GlobalShortcutService &shortcuts = makeService();
  GlobalShortcutHandle named = shortcuts.bind(u"named"_s, {keys(u"control+n"_s), u"New Note"_s, {}, {}});
  GlobalShortcutHandle anonymous = shortcuts.bind(u"anon"_s, {keys(u"control+m"_s), {}, {}, {}});
  EXPECT_EQ(shortcuts.findConflict(keys(u"ctrl+n"_s), u"other"_s), u"New Note"_s);
  EXPECT_EQ(shortcuts.findConflict(keys(u"control+m"_s), {}), u"anon"_s);
  EXPECT_EQ(shortcuts.findConflict(keys(u"control+shift+m"_s), {}), std::nullopt);
  // The exclusion is exact.
  EXPECT_EQ(shortcuts.findConflict(keys(u"control+n"_s), u"Named"_s), u"New Note"_s);

  backend->available = false;
  EXPECT_EQ(shortcuts.findConflict(keys(u"control+n"_s), {}), std::nullopt);
}

TEST_F(GlobalShortcutServiceTest, TheProbeAsksTheBackendOnlyInCaptureMode) {
  GlobalShortcutService &shortcuts = makeService();
  backend->refuse(u"super+L"_s, u"reserved by the system"_s);
  shortcuts.setCapturing(true);
  backend->clearCalls();
  EXPECT_EQ(shortcuts.probe(keys(u"super+l"_s)), u"reserved by the system"_s);
  EXPECT_EQ(shortcuts.probe(keys(u"control+k"_s)), std::nullopt);
  EXPECT_EQ(backend->calls, (Calls{"register @probe super+L", "unregister @probe",
                                   "register @probe control+K", "unregister @probe"}));
  EXPECT_TRUE(backend->registrations.empty());

  backend->available = false;
  EXPECT_EQ(shortcuts.probe(keys(u"super+l"_s)), std::nullopt);
}

TEST_F(GlobalShortcutServiceTest, LeavingCaptureModeWhileInhibitedRegistersNothing) {
  const auto terminal = std::make_shared<TestApplication>(u"term"_s, u"Terminal"_s);
  const auto editor = std::make_shared<TestApplication>(u"editor"_s, u"Editor"_s);
  writeFile(settingsPath(), R"({"global_shortcuts":{"inhibit_apps":["term"]}})");
  config->reload();
  GlobalShortcutService &shortcuts = makeService();
  GlobalShortcutHandle a = shortcuts.bind(u"a"_s, {keys(u"control+a"_s), {}, {}, {}});

  shortcuts.setCapturing(true);
  runtime->changeFrontmost(terminal);
  EXPECT_TRUE(shortcuts.isInhibited());
  shortcuts.setCapturing(false);
  EXPECT_TRUE(backend->registrations.empty());
  // The list compares whole ids, letter case included.
  runtime->changeFrontmost(std::make_shared<TestApplication>(u"Term"_s, u"Other"_s));
  EXPECT_FALSE(shortcuts.isInhibited());
  EXPECT_EQ(backend->calls, (Calls{"start", "register a control+A", "capturing on", "unregisterAll",
                                   "capturing off", "register a control+A"}));

  // Emptying the list in the configuration ends an inhibition too.
  runtime->changeFrontmost(terminal);
  EXPECT_TRUE(backend->registrations.empty());
  writeFile(settingsPath(), R"({"global_shortcuts":{"inhibit_apps":[]}})");
  config->reload();
  EXPECT_TRUE(backend->registrations.contains(u"a"_s));
  runtime->changeFrontmost(editor);
  EXPECT_TRUE(backend->registrations.contains(u"a"_s));
}

TEST_F(GlobalShortcutServiceTest, APlatformSupportsGlobalShortcutsOnlyWithAnAvailableBackend) {
  ServiceRegistry registry;
  PlatformBridge platform;
  EXPECT_FALSE(platform.supports(u"globalShortcuts"_s));
  EXPECT_FALSE(isPlatformFeatureSupported(PlatformFeature::GlobalShortcuts));

  auto made = std::make_unique<TestGlobalShortcutBackend>();
  TestGlobalShortcutBackend *raw = made.get();
  raw->available = false;
  registry.setGlobalShortcuts(std::make_unique<GlobalShortcutService>(*config, appRuntime.get(), std::move(made)));
  EXPECT_FALSE(platform.supports(u"globalShortcuts"_s));
  raw->available = true;
  EXPECT_TRUE(platform.supports(u"globalShortcuts"_s));
  EXPECT_TRUE(isPlatformFeatureSupported(PlatformFeature::GlobalShortcuts));
  registry.setGlobalShortcuts(std::unique_ptr<GlobalShortcutService>());
  EXPECT_FALSE(platform.supports(u"globalShortcuts"_s));
}

TEST_F(GlobalShortcutServiceTest, AnUnavailableBackendRegistersNothing) {
  auto made = std::make_unique<TestGlobalShortcutBackend>();
  made->available = false;
  made->readyOnStart = true;
  TestGlobalShortcutBackend *raw = made.get();
  GlobalShortcutService shortcuts(*config, appRuntime.get(), std::move(made));
  GlobalShortcutHandle a = shortcuts.bind(u"a"_s, {keys(u"alt+space"_s), {}, {}, {}});
  shortcuts.setCapturing(true);
  shortcuts.setCapturing(false);
  EXPECT_EQ(raw->calls, (Calls{"start", "capturing on", "unregisterAll", "capturing off"}));
}

} // namespace
