// Opening root items by id through the navigation controller, with the real root item manager
// behind it: which launches pop to the root, which toggle the window closed, which run a command
// without view beside the stack, the reload of the active command, the global-shortcut hook and
// the preference values a command reads and writes through its controller.
#include "server/root/root_entrypoints.h"

#include "server/commands/builtin_command.h"
#include "server/commands/command_context.h"
#include "server/commands/preference_store.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/root/root_item_manager.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TestRootProvider;

namespace {

using Journal = std::vector<std::string>;

class PlainView : public ViewHostBase {
public:
  explicit PlainView(bool backButton = true) : m_backButton(backButton) {}
  QUrl qmlComponentUrl() const override { return QUrl("qrc:/qt/qml/Orvanta/TestView.qml"); }
  QVariantMap qmlProperties() const override { return {}; }
  bool backButtonVisible() const override { return m_backButton; }

private:
  bool m_backButton;
};

// Writes its loads (with their argument values) and unloads into the journal; a view command's
// load pushes a view.
class JournalContext : public CommandContext {
public:
  JournalContext(std::shared_ptr<AbstractCmd> command, std::string name, Journal &journal, bool pushesView)
      : CommandContext(std::move(command)), m_name(std::move(name)), m_journal(journal), m_pushesView(pushesView) {}
  void load(const LaunchProps &props) override {
    std::string text = "load " + m_name;
    for (const auto &[key, value] : props.arguments)
      text += " " + key.toStdString() + "=" + value.toStdString();
    m_journal.push_back(text);
    if (m_pushesView)
      context()->navigation->pushView(new PlainView(m_name != "root 1"));
  }
  void unload() override { m_journal.push_back("unload " + m_name); }

private:
  std::string m_name;
  Journal &m_journal;
  bool m_pushesView;
};

// Launches are numbered: "notes 1", "notes 2".
class JournalCommand : public BuiltinCommand {
public:
  JournalCommand(QString id, CommandMode mode, Journal &journal) : m_id(std::move(id)), m_mode(mode), m_journal(journal) {
    stampRepository("test", "Test");
  }
  QString id() const override { return m_id; }
  QString name() const override { return m_id; }
  ImageURL iconUrl() const override { return {}; }
  CommandMode mode() const override { return m_mode; }
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override {
    return std::make_unique<JournalContext>(self, m_id.toStdString() + " " + std::to_string(++m_launches), m_journal,
                                            m_mode == CommandMode::View);
  }
  void globalShortcutReleased(ApplicationContext *context) override {
    m_journal.push_back("hook " + m_id.toStdString() + (context ? "" : " without context"));
  }

private:
  QString m_id;
  CommandMode m_mode;
  Journal &m_journal;
  mutable int m_launches = 0;
};

struct GreetingPreferences {
  QString greeting = "hello";
  static PreferenceSchema<GreetingPreferences> preferenceSchema() {
    return {{&GreetingPreferences::greeting, "greeting"}};
  }
};

class GreetCommand : public TypedCallbackCommand<GreetingPreferences, NoPreferences> {
public:
  GreetCommand() { stampRepository("test", "Test"); }
  QString id() const override { return "greet"; }
  QString name() const override { return "Greet"; }
  ImageURL iconUrl() const override { return {}; }
  void execute(const TypedCommandController<GreetingPreferences, NoPreferences> &controller) override {
    greetings.push_back(controller.preferences().greeting);
    if (storeNext)
      controller.controller().setPreferenceValues(*storeNext);
  }
  std::vector<QString> greetings;
  std::optional<PreferenceValues> storeNext;
};

PreferenceValues valuesOf(std::string_view json) {
  glz::generic value;
  EXPECT_FALSE(glz::read_json(value, json));
  return value.get_object();
}

std::string json(const PreferenceValues &values) {
  std::string text;
  EXPECT_FALSE(glz::write_json(values, text));
  return text;
}

LaunchProps from(LaunchType type) {
  LaunchProps props;
  props.launchType = type;
  return props;
}

CommandArgument argument(QString name, bool required) {
  CommandArgument arg;
  arg.name = std::move(name);
  arg.required = required;
  return arg;
}

class EntrypointActivationTest : public ::testing::Test {
protected:
  EntrypointActivationTest() {
    fs::create_directories(core::dataDir());
    config = std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json");
    manager = std::make_unique<RootItemManager>(*config, nullptr);
    auto owned = std::make_unique<TestRootProvider>("test");
    provider = owned.get();
    root = std::make_shared<JournalCommand>("root", CommandMode::View, journal);
    notes = std::make_shared<JournalCommand>("notes", CommandMode::View, journal);
    lock = std::make_shared<JournalCommand>("lock", CommandMode::NoView, journal);
    provider->addCommand(notes);
    provider->addCommand(lock);
    opened = provider->addItem("site", "Site", [this](ApplicationContext *) { journal.push_back("open site"); },
                               {argument("query", true), argument("page", false)});
    provider->addItem("inert", "Inert");
    manager->addProvider(std::move(owned));
    manager->reloadProviders();

    application.navigation = nav.get();
    nav->setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*manager));
    installPreferenceStore(std::make_shared<RootPreferenceStore>(*manager));
    // The root command stays at the bottom, as at start-up.
    nav->launchCommandWithCurrentArguments(root);
    journal.clear();
  }
  ~EntrypointActivationTest() override {
    installPreferenceStore(nullptr);
    nav.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  bool activate(const std::string &id, LaunchProps props = {}, bool toggle = false) {
    return nav->activateEntrypoint(EntrypointId{"test", id}, {.props = std::move(props), .toggle = toggle});
  }
  int visits(const std::string &id) const { return manager->itemMetadata(EntrypointId{"test", id}).visitCount; }
  bool backButton() const { return nav->currentViewState()->backButtonVisible; }

  testsupport::TempProfile profile;
  std::unique_ptr<config::Manager> config;
  std::unique_ptr<RootItemManager> manager;
  TestRootProvider *provider = nullptr;
  Journal journal;
  std::shared_ptr<JournalCommand> root, notes, lock;
  std::shared_ptr<testsupport::TestPlainItem> opened;
  ApplicationContext application;
  std::unique_ptr<NavigationController> nav = std::make_unique<NavigationController>(&application);
};

TEST_F(EntrypointActivationTest, ViewCommandFromTheRootSearchPushesItsView) {
  nav->showWindow();
  EXPECT_TRUE(activate("notes"));
  EXPECT_EQ(journal, Journal({"load notes 1"}));
  EXPECT_EQ(nav->viewCount(), 2u);
  EXPECT_EQ(nav->frameCount(), 2u);
  EXPECT_EQ(visits("notes"), 1);
  EXPECT_FALSE(nav->isDirectLaunch());
  EXPECT_TRUE(backButton());

  // Opened again from the search while it is on top, without toggle: it starts over.
  EXPECT_TRUE(activate("notes"));
  EXPECT_EQ(journal, Journal({"load notes 1", "unload notes 1", "load notes 2"}));
  EXPECT_EQ(nav->viewCount(), 2u);
  EXPECT_EQ(visits("notes"), 2);
}

TEST_F(EntrypointActivationTest, ShortcutTogglesTheOpenCommandClosed) {
  nav->showWindow();
  ASSERT_TRUE(activate("notes"));
  nav->setSearchText("typed at the root", nav->currentViewState()->view);
  journal.clear();

  EXPECT_TRUE(activate("notes", from(LaunchType::GlobalShortcut), true));
  EXPECT_FALSE(nav->isWindowVisible());
  EXPECT_TRUE(nav->isAtRoot());
  EXPECT_EQ(journal, Journal({"unload notes 1"}));
  EXPECT_EQ(visits("notes"), 1); // a toggle is no launch

  // Toggle only closes the same command: another one opens over the root.
  nav->showWindow();
  ASSERT_TRUE(activate("notes"));
  journal.clear();
  EXPECT_TRUE(activate("lock", from(LaunchType::Launcher), true));
  EXPECT_TRUE(nav->isWindowVisible());
}

TEST_F(EntrypointActivationTest, ShortcutWhileHiddenShowsTheCommandAlone) {
  ASSERT_FALSE(nav->isWindowVisible());
  EXPECT_TRUE(activate("notes", from(LaunchType::GlobalShortcut), true));
  EXPECT_TRUE(nav->isWindowVisible());
  EXPECT_EQ(nav->viewCount(), 2u);
  EXPECT_TRUE(nav->isDirectLaunch());
  EXPECT_FALSE(backButton());

  // Escape closes the window; the next show starts at the root.
  nav->goBack();
  EXPECT_FALSE(nav->isWindowVisible());
  nav->showWindow();
  EXPECT_TRUE(nav->isAtRoot());
  EXPECT_FALSE(nav->isDirectLaunch());
  EXPECT_EQ(journal, Journal({"load notes 1", "unload notes 1"}));

  // Focus loss counts the same.
  nav->closeWindow();
  ASSERT_TRUE(activate("notes", from(LaunchType::External), true));
  nav->setCloseOnFocusLoss(true);
  nav->setWindowActive(true);
  nav->setWindowActive(false);
  EXPECT_FALSE(nav->isWindowVisible());
  nav->showWindow();
  EXPECT_TRUE(nav->isAtRoot());
}

// Launches of the view on top, alike, keep it as it is, however many come: a burst of them costs
// one launch. One with other arguments starts the command again with them.
TEST_F(EntrypointActivationTest, LaunchesOfTheViewOnTopKeepItUnlessTheirArgumentsDiffer) {
  nav->showWindow();
  ASSERT_TRUE(activate("notes"));
  const BaseView *open = nav->currentView();
  const int visited = visits("notes");
  journal.clear();
  for (int i = 0; i < 50; ++i)
    EXPECT_TRUE(activate("notes", from(LaunchType::External), false));
  EXPECT_TRUE(nav->isWindowVisible());
  EXPECT_EQ(journal, Journal{});
  EXPECT_EQ(nav->currentView(), open);
  EXPECT_EQ(nav->viewCount(), 2u);
  EXPECT_EQ(visits("notes"), visited);
  EXPECT_FALSE(nav->isDirectLaunch()); // the window was visible

  LaunchProps other = from(LaunchType::External);
  other.arguments = {{"query", "x"}};
  EXPECT_TRUE(activate("notes", other));
  EXPECT_EQ(journal, Journal({"unload notes 1", "load notes 2 query=x"}));
  EXPECT_EQ(nav->viewCount(), 2u);
}

TEST_F(EntrypointActivationTest, CommandWithoutViewFromOutsideLeavesTheStackAlone) {
  nav->showWindow();
  ASSERT_TRUE(activate("notes"));
  nav->setSearchText("draft");
  const BaseView *open = nav->currentView();
  journal.clear();

  for (LaunchType origin : {LaunchType::GlobalShortcut, LaunchType::External}) {
    SCOPED_TRACE(int(origin));
    journal.clear();
    EXPECT_TRUE(activate("lock", from(origin), true));
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal.back().substr(0, 11), "unload lock"); // unloaded at once
    EXPECT_EQ(nav->currentView(), open);
    EXPECT_EQ(nav->searchText(), "draft");
    EXPECT_EQ(nav->frameCount(), 2u);
    EXPECT_EQ(nav->activeCommand(), notes.get());
  }
  EXPECT_EQ(visits("lock"), 2);

  // While hidden it runs without showing the window.
  nav->closeWindow();
  EXPECT_TRUE(activate("lock", from(LaunchType::GlobalShortcut), true));
  EXPECT_FALSE(nav->isWindowVisible());
}

TEST_F(EntrypointActivationTest, CommandWithoutViewFromInsidePopsToTheRootFirst) {
  nav->showWindow();
  ASSERT_TRUE(activate("notes"));
  journal.clear();
  EXPECT_TRUE(activate("lock"));
  EXPECT_EQ(journal, Journal({"unload notes 1", "load lock 1"}));
  EXPECT_TRUE(nav->isAtRoot());
  // It stays loaded until the next launch or pop to the root.
  EXPECT_EQ(nav->activeCommand(), lock.get());
  ASSERT_TRUE(activate("notes"));
  EXPECT_EQ(journal, Journal({"unload notes 1", "load lock 1", "unload lock 1", "load notes 2"}));
}

TEST_F(EntrypointActivationTest, FallbackTextAndFocusAnchorGoToTheNewView) {
  nav->showWindow();
  QQuickItem anchor;
  LaunchProps props;
  props.fallbackText = "what is 2+2";
  EXPECT_TRUE(nav->activateEntrypoint(EntrypointId{"test", "notes"}, {.props = props, .focusAnchor = &anchor}));
  EXPECT_EQ(nav->viewCount(), 2u);
  EXPECT_EQ(nav->searchText(), "what is 2+2");
  EXPECT_EQ(nav->focusAnchor(), &anchor);

  // The launch of a command without view from outside applies neither.
  nav->popToRoot(true);
  props.launchType = LaunchType::GlobalShortcut;
  EXPECT_TRUE(nav->activateEntrypoint(EntrypointId{"test", "lock"}, {.props = props, .focusAnchor = &anchor}));
  EXPECT_EQ(nav->searchText(), "");
  EXPECT_EQ(nav->focusAnchor(), nullptr);
}

TEST_F(EntrypointActivationTest, UnknownEntrypointChangesNothing) {
  nav->showWindow();
  ASSERT_TRUE(activate("notes"));
  journal.clear();
  testsupport::LogCapture log;
  EXPECT_FALSE(activate("missing"));
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>({"activateEntrypoint: unknown entrypoint test:missing"}));
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(nav->viewCount(), 2u);
  EXPECT_EQ(visits("missing"), 0);

  // Without a directory every id is unknown.
  nav->setEntrypointDirectory(nullptr);
  EXPECT_FALSE(activate("notes"));
}

TEST_F(EntrypointActivationTest, PlainItemRunsItsPrimaryActionWithItsArguments) {
  nav->showWindow();
  ASSERT_TRUE(activate("notes"));
  journal.clear();
  LaunchProps props;
  props.arguments = {{"page", "2"}, {"query", "qt"}, {"unknown", "x"}};
  EXPECT_TRUE(activate("site", props));
  EXPECT_EQ(journal, Journal({"unload notes 1", "open site"}));
  EXPECT_TRUE(nav->isAtRoot());
  EXPECT_EQ(visits("site"), 1);
  // The root view holds the item's fields, filled by name in their declared order.
  EXPECT_EQ(nav->completionValues(), ArgumentValues({{"query", "qt"}, {"page", "2"}}));
}

TEST_F(EntrypointActivationTest, PlainItemWithAnEmptyRequiredArgumentWaitsForIt) {
  QSignalSpy invalid(nav.get(), &NavigationController::invalidCompletionFired);
  LaunchProps props = from(LaunchType::GlobalShortcut);
  props.arguments = {{"page", "2"}};
  EXPECT_TRUE(activate("site", props, true));
  EXPECT_TRUE(journal.empty()); // nothing ran
  EXPECT_EQ(invalid.count(), 1);
  // The window shows the root view with the fields for the user to fill.
  EXPECT_TRUE(nav->isWindowVisible());
  EXPECT_TRUE(nav->isAtRoot());
  EXPECT_FALSE(nav->isDirectLaunch());
  EXPECT_EQ(nav->completionValues(), ArgumentValues({{"query", ""}, {"page", "2"}}));
  // Its name goes into the search, so that the list selects it and Return runs it; the values
  // it was given wait for its fields there, for it alone and once.
  EXPECT_EQ(nav->searchText(nav->currentView()), "Site");
  EXPECT_EQ(nav->takeAwaitedArguments(EntrypointId{"test", "notes"}), std::nullopt);
  EXPECT_EQ(nav->takeAwaitedArguments(EntrypointId{"test", "site"}), ArgumentValues({{"query", ""}, {"page", "2"}}));
  EXPECT_EQ(nav->takeAwaitedArguments(EntrypointId{"test", "site"}), std::nullopt);
  // Closed before the search took them, they are for no later search of the person's.
  EXPECT_TRUE(activate("site", props, true));
  nav->closeWindow({});
  EXPECT_EQ(nav->takeAwaitedArguments(EntrypointId{"test", "site"}), std::nullopt);
}

TEST_F(EntrypointActivationTest, PlainItemWithoutPrimaryActionKeepsItsFields) {
  nav->showWindow();
  ASSERT_TRUE(activate("notes"));
  journal.clear();
  testsupport::LogCapture log;
  EXPECT_FALSE(activate("inert"));
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>({"activateEntrypoint: no primary action for test:inert"}));
  // Already popped to the root, which keeps the (empty) completer.
  EXPECT_TRUE(nav->isAtRoot());
  EXPECT_TRUE(nav->hasCompletion());
}

TEST_F(EntrypointActivationTest, ReloadRelaunchesWithTheArgumentsOfTheViewBelow) {
  nav->showWindow();
  nav->createCompletion({argument("query", false)}, {});
  nav->setCompletionValues({{"query", "typed first"}});
  ASSERT_TRUE(activate("notes"));
  journal.clear();

  EXPECT_TRUE(nav->reloadActiveCommand());
  EXPECT_EQ(journal, Journal({"unload notes 1", "load notes 2 query=typed first"}));
  EXPECT_EQ(nav->viewCount(), 2u);
  EXPECT_EQ(nav->activeCommand(), notes.get());
}

TEST_F(EntrypointActivationTest, ReloadAndUnloadWithoutACommand) {
  // At the root only the root command is loaded; it is never unloaded or stacked twice.
  EXPECT_FALSE(nav->reloadActiveCommand());
  EXPECT_EQ(nav->viewCount(), 1u);
  EXPECT_TRUE(journal.empty());

  NavigationController bare(&application);
  EXPECT_FALSE(bare.reloadActiveCommand());
  testsupport::LogCapture log;
  bare.unloadActiveCommand();
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>({"unloadActiveCommand called while no commands are loaded"}));
}

TEST_F(EntrypointActivationTest, CommandHookReachesCommandItemsOnly) {
  nav->triggerCommandHook(EntrypointId{"test", "lock"});
  EXPECT_EQ(journal, Journal({"hook lock"}));
  journal.clear();
  nav->triggerCommandHook(EntrypointId{"test", "site"});
  nav->triggerCommandHook(EntrypointId{"test", "missing"});
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(opened->panelsMade(), 0);
  EXPECT_EQ(visits("lock"), 0);
}

TEST_F(EntrypointActivationTest, TypedCommandReadsAndWritesItsStoredValues) {
  auto greet = std::make_shared<GreetCommand>();
  provider->addCommand(greet);
  manager->reloadProviders();
  const EntrypointId id{"test", "greet"};

  ASSERT_TRUE(activate("greet"));
  ASSERT_TRUE(manager->setPreferenceValues(id, valuesOf(R"({"greeting":"ahoy"})")));
  greet->storeNext = valuesOf(R"({"greeting":"moin"})");
  ASSERT_TRUE(activate("greet"));
  ASSERT_TRUE(activate("greet"));
  EXPECT_EQ(greet->greetings, std::vector<QString>({"hello", "ahoy", "moin"}));
  EXPECT_EQ(json(manager->itemPreferenceValues(id)), R"({"greeting":"moin"})");
}

} // namespace
