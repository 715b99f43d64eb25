// The configured global shortcuts with the real launcher controller, configuration and root item
// manager, over the scripted backend: the edge cases as one table read from the backend's calls,
// the entrypoint bindings, and the key release that the toggle must not leave behind.
#include "server/core/hook_guard.h"
#include "server/hotkeys/config_global_shortcuts.h"

#include "server/commands/builtin_command.h"
#include "server/commands/command_context.h"
#include "server/config/config_manager.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/desktop/window_manager.h"
#include "server/launcher/launcher_window.h"
#include "server/platform/windows/windows_foreground_input.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/test_global_shortcut_backend.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/wait_until.h"

#include "win32/input.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using testsupport::TestRootProvider;
using namespace Qt::StringLiterals;

namespace {

using Calls = std::vector<std::string>;

Keyboard::Shortcut keys(const QString &text) { return Keyboard::Shortcut::fromString(text); }

class RootView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/Root.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// The launcher, a root item manager and a runtime over the test desktop, and the service (its
// backend ready from the start) with the configured shortcuts, all made from the user file given.
struct World {
  explicit World(const QString &userConfig = {}) : log(), launcher(HeadlessLauncher::minimalWindowUrl(), userConfig) {
    rootItems = std::make_unique<RootItemManager>(launcher.config(), nullptr);
    auto made = std::make_unique<TestGlobalShortcutBackend>();
    made->readyOnStart = true;
    backend = made.get();
    service = std::make_unique<GlobalShortcutService>(launcher.config(), desktop.appRuntime.get(), std::move(made));
    configured = std::make_unique<ConfigGlobalShortcuts>(*service, launcher.config(), *rootItems, launcher.nav());
    launcher.nav().pushView(new RootView);
  }

  // What the backend was told; once the service is gone, what it was told until then.
  Calls calls() const { return backend ? backend->calls : lastCalls; }

  void destroyService() {
    lastCalls = backend->calls;
    backend = nullptr;
    configured.reset();
    service.reset();
  }

  // First, so that it sees what the construction logs.
  LogCapture log;
  HeadlessLauncher launcher;
  TestDesktopServices desktop;
  std::unique_ptr<RootItemManager> rootItems;
  TestGlobalShortcutBackend *backend = nullptr;
  std::unique_ptr<GlobalShortcutService> service;
  std::unique_ptr<ConfigGlobalShortcuts> configured;
  Calls lastCalls;
  // What the row's callbacks saw.
  Calls events;
  std::vector<GlobalShortcutHandle> handles;
};

struct EdgeCase {
  const char *name;
  QString userConfig;
  std::function<void(World &)> act;
  Calls expectedCalls;
  std::function<void(World &)> check = {};
};

const QString kToggleOnly = {};
const QString kEntrypoints = uR"({"providers":{"notes":{"entrypoints":{
    "new":{"shortcut":"control+shift+n"},
    "search":{"shortcut":"control+shift+f"}}}}})"_s;

const std::string kRegisterToggle = "register @toggle-launcher alt+SPACE";

// The service's warnings, among whatever else the launcher logs.
std::vector<std::string> shortcutWarnings(const World &s) {
  std::vector<std::string> result;
  for (const std::string &line : s.log.texts(QtWarningMsg))
    if (line.find("global shortcut") != std::string::npos)
      result.push_back(line);
  return result;
}

void PrintTo(const EdgeCase &row, std::ostream *out) { *out << row.name; }

class ConfigGlobalShortcutsEdgeCases : public testing::TestWithParam<EdgeCase> {};

TEST_P(ConfigGlobalShortcutsEdgeCases, BackendCallsFollowTheBindings) {
  const EdgeCase &row = GetParam();
  World s(row.userConfig);
  row.act(s);
  EXPECT_EQ(s.calls(), row.expectedCalls);
  if (row.check)
    row.check(s);
}

std::vector<EdgeCase> edgeCases() {
  std::vector<EdgeCase> rows;
  rows.push_back({"BindAnIdTwiceAndReleaseTheFirstHandle", kToggleOnly,
                  [](World &s) {
                    GlobalShortcutHandle first = s.service->bind(u"x"_s, {keys(u"control+1"_s), {}, {}, {}});
                    GlobalShortcutHandle second = s.service->bind(u"x"_s, {keys(u"control+2"_s), {}, {}, {}});
                    first.release();
                    s.events.push_back(s.backend->registrations.at(u"x"_s).toString().toStdString());
                    second.release();
                  },
                  {"start", kRegisterToggle, "register x control+1", "unregister x", "register x control+2",
                   "unregister x"},
                  [](World &s) { EXPECT_EQ(s.events, Calls{"control+2"}); }});
  rows.push_back({"ReleaseAHandleAfterTheServiceIsGone", kToggleOnly,
                  [](World &s) {
                    GlobalShortcutHandle handle = s.service->bind(u"x"_s, {keys(u"control+1"_s), {}, {}, {}});
                    s.destroyService();
                    handle.release();
                    EXPECT_TRUE(handle.isEmpty());
                  },
                  {"start", kRegisterToggle, "register x control+1"}});
  rows.push_back({"HoldAnEntrypointShortcutWhileTheBackendRepeats", kToggleOnly,
                  [](World &s) {
                    GlobalShortcutHandle held = s.service->bind(
                        u"notes:new"_s, {keys(u"control+shift+n"_s), u"New Note"_s,
                                         [&s] { s.events.push_back("activated"); },
                                         [&s] { s.events.push_back("released"); }});
                    for (int repeat = 0; repeat < 3; ++repeat)
                      s.backend->press(u"notes:new"_s);
                    s.backend->release(u"notes:new"_s);
                    s.backend->release(u"notes:new"_s);
                    held.release();
                  },
                  {"start", kRegisterToggle, "register notes:new control+shift+N", "unregister notes:new"},
                  [](World &s) { EXPECT_EQ(s.events, (Calls{"activated", "released"})); }});
  rows.push_back({"TheToggleWhileTheBackendRepeats", kToggleOnly,
                  [](World &s) {
                    NavigationController &nav = s.launcher.nav();
                    QObject::connect(&nav, &NavigationController::windowVisiblityChanged, &nav,
                                     [&s](bool visible) { s.events.push_back(visible ? "shown" : "hidden"); });
                    for (int repeat = 0; repeat < 3; ++repeat) {
                      s.backend->press(ConfigGlobalShortcuts::toggleId);
                      if (nav.isWindowVisible()) {
                        ASSERT_TRUE(waitUntil([&] { return s.launcher.window()->isActive(); }));
                      }
                    }
                  },
                  {"start", kRegisterToggle},
                  [](World &s) { EXPECT_EQ(s.events, (Calls{"shown", "hidden", "shown"})); }});
  rows.push_back({"EnterAndLeaveCaptureMode", kEntrypoints,
                  [](World &s) {
                    s.service->setCapturing(true);
                    s.events.push_back(std::to_string(s.backend->registrations.size()));
                    s.service->setCapturing(false);
                  },
                  {"start", kRegisterToggle, "register notes:new control+shift+N",
                   "register notes:search control+shift+F", "capturing on", "unregisterAll", "capturing off",
                   kRegisterToggle, "register notes:new control+shift+N", "register notes:search control+shift+F"},
                  [](World &s) { EXPECT_EQ(s.events, Calls{"0"}); }});
  rows.push_back({"AnInhibitingApplicationInFrontThenAnother",
                  uR"({"global_shortcuts":{"inhibit_apps":["game.exe"]}})"_s,
                  [](World &s) {
                    s.desktop.runtime->changeFrontmost(std::make_shared<TestApplication>(u"game.exe"_s, u"Game"_s));
                    s.events.push_back(std::to_string(s.backend->registrations.size()));
                    s.desktop.runtime->changeFrontmost(std::make_shared<TestApplication>(u"editor.exe"_s, u"Editor"_s));
                  },
                  {"start", kRegisterToggle, "unregisterAll", kRegisterToggle},
                  [](World &s) { EXPECT_EQ(s.events, Calls{"0"}); }});
  rows.push_back({"AConfigurationChangeKeepingTheToggleText", kToggleOnly,
                  [](World &s) {
                    ASSERT_TRUE(s.launcher.writeUserConfig(
                        uR"({"global_shortcuts":{"toggle":"alt+space","inhibit_apps":["x"]},
                             "providers":{"notes":{"entrypoints":{"new":{"shortcut":"control+shift+n"}}}}})"_s));
                    ASSERT_TRUE(s.launcher.writeUserConfig(uR"({"global_shortcuts":{"toggle":"alt+space"}})"_s));
                  },
                  {"start", kRegisterToggle, "register notes:new control+shift+N", "unregister notes:new"}});
  rows.push_back({"DisabledEntriesEmptyShortcutsAndAnEmptyToggle",
                  uR"({"global_shortcuts":{"toggle":""},"providers":{"notes":{"entrypoints":{
                       "new":{"shortcut":"control+shift+n","enabled":false},
                       "search":{"shortcut":""},
                       "open":{"shortcut":"control+shift+o","enabled":true}}}}})"_s,
                  [](World &) {}, {"start", "register notes:open control+shift+O"}});
  rows.push_back({"ProbeOutsideCaptureMode", kToggleOnly,
                  [](World &s) {
                    s.backend->refuse(u"super+L"_s, u"taken"_s);
                    EXPECT_EQ(s.service->probe(keys(u"super+l"_s)), std::nullopt);
                  },
                  {"start", kRegisterToggle}});
  rows.push_back({"FindConflictWithTheEditedBindingsOwnId", kToggleOnly,
                  [](World &s) {
                    EXPECT_EQ(s.service->findConflict(keys(u"alt+space"_s), ConfigGlobalShortcuts::toggleId),
                              std::nullopt);
                    EXPECT_EQ(s.service->findConflict(keys(u"alt+space"_s), u"notes:new"_s), u"Toggle Orvanta"_s);
                  },
                  {"start", kRegisterToggle}});
  rows.push_back({"AnInvalidTriggerAndARefusedRegistration", uR"({"global_shortcuts":{"toggle":"alt+nonsense"}})"_s,
                  [](World &s) {
                    s.backend->refuse(u"control+K"_s, u"already taken"_s);
                    GlobalShortcutHandle refused = s.service->bind(u"x"_s, {keys(u"control+k"_s), {}, {}, {}});
                    // Neither retried nor logged again by the next change.
                    GlobalShortcutHandle other = s.service->bind(u"y"_s, {keys(u"control+l"_s), {}, {}, {}});
                    other.release();
                  },
                  {"start", "register x control+K", "register y control+L", "unregister y", "unregister x"},
                  [](World &s) {
                    EXPECT_EQ(shortcutWarnings(s),
                              (Calls{"Refusing to bind global shortcut @toggle-launcher with an invalid trigger",
                                     "Failed to bind global shortcut x (control+K): already taken"}));
                  }});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, ConfigGlobalShortcutsEdgeCases, testing::ValuesIn(edgeCases()),
                         [](const testing::TestParamInfo<EdgeCase> &info) { return std::string(info.param.name); });

class TakeNoteView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/Root.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// A view command that writes its launches (with where they came from) and its shortcut hook
// into a journal.
class TakeNoteContext : public CommandContext {
public:
  TakeNoteContext(std::shared_ptr<AbstractCmd> command, Calls &journal)
      : CommandContext(std::move(command)), m_journal(journal) {}
  void load(const LaunchProps &props) override {
    m_journal.push_back("load from " + std::to_string(int(props.launchType)));
    context()->navigation->pushView(new TakeNoteView);
  }

private:
  Calls &m_journal;
};

class TakeNoteCommand : public BuiltinCommand {
public:
  explicit TakeNoteCommand(Calls &journal) : m_journal(journal) { stampRepository(u"notes"_s, u"Notes"_s); }
  QString id() const override { return u"take"_s; }
  QString name() const override { return u"Take Note"_s; }
  ImageURL iconUrl() const override { return {}; }
  CommandMode mode() const override { return CommandMode::View; }
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    return std::make_unique<TakeNoteContext>(self, m_journal);
  }
  void globalShortcutReleased(ApplicationContext *) override { m_journal.push_back("hook"); }

private:
  Calls &m_journal;
};

TEST(ConfigGlobalShortcutsTest, AnEntrypointShortcutOpensItsItemAndTogglesItClosed) {
  World s(uR"({"providers":{"notes":{"entrypoints":{
      "take":{"shortcut":"control+shift+n"},
      "gone":{"shortcut":"control+shift+g"}}}}})"_s);
  Calls journal;
  auto provider = std::make_unique<TestRootProvider>(u"notes"_s);
  provider->addCommand(std::make_shared<TakeNoteCommand>(journal));
  s.rootItems->addProvider(std::move(provider));
  s.rootItems->reloadProviders();
  s.launcher.nav().setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*s.rootItems));
  // Names are taken when the configuration is applied.
  s.configured->apply();

  // Named by the item, or by the id while no item is registered under it.
  EXPECT_EQ(s.service->findConflict(keys(u"control+shift+n"_s), {}), u"Take Note"_s);
  EXPECT_EQ(s.service->findConflict(keys(u"control+shift+g"_s), {}), u"notes:gone"_s);

  s.backend->press(u"notes:take"_s);
  s.backend->press(u"notes:take"_s);
  ASSERT_TRUE(waitUntil([&] { return s.launcher.window()->isActive(); }));
  EXPECT_TRUE(s.launcher.nav().isWindowVisible());
  s.backend->release(u"notes:take"_s);
  EXPECT_EQ(journal, (Calls{"load from 1", "hook"}));

  // Pressed again while its view is on top: the window closes.
  s.backend->press(u"notes:take"_s);
  EXPECT_FALSE(s.launcher.nav().isWindowVisible());
  s.backend->release(u"notes:take"_s);
  EXPECT_EQ(journal, (Calls{"load from 1", "hook", "hook"}));

  // An id without item activates nothing, and its release reaches no command.
  s.backend->press(u"notes:gone"_s);
  s.backend->release(u"notes:gone"_s);
  EXPECT_FALSE(s.launcher.nav().isWindowVisible());
  EXPECT_EQ(journal.size(), 3u);
}

TEST(ConfigGlobalShortcutsTest, AReleaseAfterTheToggleNeverReachesTheFocusedWindow) {
  win32sim::resetInput();
  World s;
  const core::HookGuard input = scopedForegroundInput(
      std::make_shared<WindowsForegroundInput>(WindowsForegroundInput::throughGlobalShortcuts(s.launcher.services())));
  s.launcher.services().setGlobalShortcuts(std::move(s.service));

  s.backend->press(ConfigGlobalShortcuts::toggleId);
  ASSERT_TRUE(waitUntil([&] { return s.launcher.window()->isActive(); }));
  // Alt+Space pressed again, still held while the window hides.
  win32sim::setKeyDown(18, true);
  win32sim::setKeyDown(32, true);
  s.backend->clearCalls();
  s.backend->press(ConfigGlobalShortcuts::toggleId);
  EXPECT_FALSE(s.launcher.window()->isVisible());
  EXPECT_EQ(s.backend->calls, Calls{"suppress 32"});
  EXPECT_FALSE(s.backend->passKeyRelease(32)) << "the Space release reached the focused application";
  EXPECT_TRUE(s.backend->passKeyRelease(18)) << "Alt stays the user's";
  EXPECT_TRUE(s.backend->passKeyRelease(32)) << "only the one release is swallowed";
  win32sim::resetInput();
}

} // namespace
