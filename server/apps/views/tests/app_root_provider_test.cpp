// The applications provider and its items, registered with a real root item manager over the
// test desktop (its window manager backend and running-applications runtime): the items and
// their rows, the provider's declarations, the action panel in its situations (windows, stored
// default action, own actions, running, uninstallable, the shared tail) and the four window
// actions. Then once over the real Windows database on a simulated desktop: shortcuts against
// packaged applications, and configured directories that are scanned after the index's rescan
// delay.
#include "server/apps/views/app_root_provider.h"

#include "server/apps/app_actions.h"
#include "server/apps/app_service.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/root/root_item_manager.h"
#include "server/root/window_actions.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"

#include "tests/support/desktop/test_desktop.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include "win32/simulated_desktop.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::FakeAppDatabase;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
namespace fs = std::filesystem;

// An application whose every answer the test chooses.
struct AppData {
  // Becomes the item's entrypoint once each ".desktop" has been dropped, so an id without that
  // suffix also serves unchanged as the key for ProviderBench::item and panel.
  QString id;
  QString name;
  QStringList classes = {}; // window classes it owns
  // False keeps the application out of the provider's items: it is neither listed nor found by id.
  bool displayable = true;
  // When left empty, the item shows "Application" as its type; any other text, such as "Portable",
  // is shown as it stands.
  QString typeLabel = {};
  bool terminal = false;
  fs::path path = {};
  // Follow the window actions in the panel's first section, in this order. The elements are
  // shared, so a test can check by pointer that a panel action opens exactly the application given
  // here.
  std::vector<ApplicationPtr> actions = {};
  // Takes the place of the control+alt+number shortcut that the item's panel would otherwise give
  // to an own action.
  std::optional<Keyboard::Shortcut> shortcut = std::nullopt;
};

// Answers from the AppData it was built with, and the data never changes afterwards. The getters
// that return a constant cover questions whose answer no test here varies.
class DataApplication final : public AbstractApplication {
public:
  explicit DataApplication(AppData data) : m_data(std::move(data)) {}

  QString id() const override { return m_data.id; }
  QString name() const override { return m_data.name; }
  bool displayable() const override { return m_data.displayable; }
  bool isTerminalApp() const override { return m_data.terminal; }
  bool isTerminalEmulator() const override { return false; }
  QString fullName() const override { return m_data.name; }
  ImageURL icon() const override { return ImageURL(BuiltinIcon::Hammer); }
  std::optional<QString> alternateName() const override { return std::nullopt; }
  bool elevated() const override { return false; }
  std::vector<ApplicationPtr> actions() const override { return m_data.actions; }
  std::optional<Keyboard::Shortcut> shortcut() const override { return m_data.shortcut; }
  QStringList keywords() const override { return {}; }
  fs::path path() const override { return m_data.path; }
  QString target() const override { return {}; }
  std::optional<QString> windowClass() const override { return std::nullopt; }
  // Compares whole class names, ignoring case: "EDITOR.EXE" matches an entry "editor.exe", but
  // "editor" does not. With the default empty list the application owns no window at all.
  bool matches(const QString &text) const override { return m_data.classes.contains(text, Qt::CaseInsensitive); }
  QString description() const override { return {}; }
  QString typeLabel() const override { return m_data.typeLabel; }
  bool isStandalone() const override { return true; }

private:
  AppData m_data;
};

// Makes a new object at every call. A test that later compares applications by pointer, or reports
// one as running, keeps the returned pointer instead of building an equal application again.
ApplicationPtr makeApp(AppData data) { return std::make_shared<DataApplication>(std::move(data)); }

// The text must be a JSON object, because get_object reads just that alternative. A parse error is
// recorded as a test failure, but does not stop the function.
PreferenceValues preferenceValuesOf(std::string_view json) {
  glz::generic value;
  EXPECT_FALSE(glz::read_json(value, json));
  return value.get_object();
}

// A missing value gives an empty string, which differs from every JSON text, so a default of "[]"
// cannot be confused with no default. Strings keep their JSON quotes: the word focus comes back as
// "focus" with the quotes included.
std::string json(const std::optional<glz::generic> &value) {
  std::string text;
  if (value)
    EXPECT_FALSE(glz::write_json(*value, text));
  return text;
}

// "<title> [<shortcut>,...]" per action, one list per section.
std::vector<std::vector<std::string>> describe(const ActionPanelState &panel) {
  // An empty section stays in the result as an empty list, so callers can index by position: 0 for
  // the primary actions, 1 for location and copying, 2 for quitting and uninstalling, 3 for the
  // shared tail.
  std::vector<std::vector<std::string>> result;
  for (const auto &section : panel.sections()) {
    std::vector<std::string> actions;
    for (const auto &action : section->actions()) {
      std::string line = action->title().toStdString();
      QStringList shortcuts;
      // Keeps the order of the action's own list, so expectations also fix which shortcut comes
      // first. An action with shift+RETURN followed by control+alt+1 reads "New Window
      // [shift+RETURN,control+alt+1]".
      for (const Keyboard::Shortcut &shortcut : action->shortcuts)
        shortcuts.append(shortcut.toString());
      // Without this check an action that has no shortcut would end in " []" instead of being the
      // bare title.
      if (!shortcuts.isEmpty())
        line += " [" + shortcuts.join(',').toStdString() + "]";
      actions.push_back(line);
    }
    result.push_back(actions);
  }
  return result;
}

// The services an application panel reads, as start-up builds them, with the test desktop's
// window manager and runtime and a database chosen by the test; the provider is registered and
// its items indexed.
class ProviderBench {
public:
  // The order of the steps matters: the root item manager takes a reference to the config, and the
  // provider one to the application service, so both must be in the registry first. The members,
  // among them the temporary profile, are already built when this body starts.
  explicit ProviderBench(const AppService::DatabaseFactory &createDatabase) {
    fs::create_directories(core::dataDir());
    // The move leaves desktop.windowManager empty. From here on the backend is reached through the
    // registry, as windows() does.
    registry.setWindowManager(std::move(desktop.windowManager));
    registry.setAppRuntime(std::move(desktop.appRuntime));
    registry.setAppService(std::make_unique<AppService>(createDatabase));
    registry.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
    auto made = std::make_unique<AppRootProvider>(*registry.appService(), registry.appRuntime());
    // The manager takes ownership in the next step, so the plain pointer is saved beforehand. It
    // is valid for as long as the manager keeps the provider.
    provider = made.get();
    manager().addProvider(std::move(made));
    // Runs after the provider has been added, so the items can be found by id as soon as the
    // constructor returns.
    manager().reloadProviders();
    // Panels and actions find the services through this pointer into the bench itself, so a bench
    // has to stay where it was built.
    context.services = &registry;
  }

  // Over a fake database holding `applications`.
  explicit ProviderBench(std::vector<ApplicationPtr> applications)
      : ProviderBench([this, applications]() -> std::unique_ptr<AbstractAppDatabase> {
          // The factory holds its own copy of the application list. Changing what the database
          // reports later is done through the `database` pointer, followed by a reindex.
          auto made = std::make_unique<FakeAppDatabase>();
          made->applications = applications;
          // Capturing `this` works here because the constructor delegated to initialises the
          // members before its body passes on the factory. The nullptr initialiser of `database`
          // has therefore already run and cannot overwrite this pointer.
          database = made.get();
          return made;
        }) {}

  RootItemManager &manager() { return *registry.rootItemManager(); }
  AppService &apps() { return *registry.appService(); }
  testsupport::TestWindowManager &windows() {
    // The cast is unchecked. It relies on the constructor having registered the test desktop's
    // window manager, whose provider is a TestWindowManager.
    return *static_cast<testsupport::TestWindowManager *>(registry.windowManager()->provider());
  }
  // Goes through the separate `runtime` pointer, since the owning desktop.appRuntime was moved
  // into the registry.
  testsupport::TestAppRuntime &runtime() { return *desktop.runtime; }
  const AppRuntime *appRuntime() const { return registry.appRuntime(); }

  // Takes the entrypoint without the provider's name, for example "win32:editor". The result is
  // null when no such item is registered, which the test for hidden applications relies on.
  std::shared_ptr<RootItem> item(const std::string &entrypoint) {
    return manager().findItemById({"applications", entrypoint});
  }
  // The item's panel, prepared as the panel view prepares it.
  std::unique_ptr<ActionPanelState> panel(const std::string &entrypoint) {
    const std::shared_ptr<RootItem> found = item(entrypoint);
    // An unknown entrypoint is recorded as a failure that names it. The caller then gets a default
    // panel instead of a null pointer, because a function that returns a value cannot use a fatal
    // assertion.
    EXPECT_TRUE(found) << entrypoint;
    if (!found)
      return std::make_unique<ActionPanelState>();
    std::unique_ptr<ActionPanelState> state = found->actionPanel(&context);
    // This step puts shift+RETURN in front of the second action's own shortcuts, as in "New Window
    // [shift+RETURN,control+alt+1]". The numbering test builds its panel without it and sees
    // control+alt+1 first.
    state->prepare();
    return state;
  }
  // Runs the panel's action bound to `shortcut`.
  void press(const ActionPanelState &panel, const Keyboard::Shortcut &shortcut) {
    // The lookup takes a sequence of shortcuts, so the single one is wrapped in a span of length
    // one that points at the parameter.
    AbstractAction *action = panel.findByShortcut(std::span(&shortcut, 1));
    // A failure leaves this function before the null action is used, but the calling test carries
    // on with its next statement.
    ASSERT_TRUE(action) << shortcut.toString().toStdString();
    action->execute(&context);
  }

  // Members are destroyed in reverse order, so the temporary profile outlasts the services that
  // work inside it, and the registry goes before the desktop whose parts it was given.
  testsupport::TempProfile profile;
  testsupport::TestDesktopServices desktop;
  ServiceRegistry registry;
  ApplicationContext context;
  // Not owned: the root item manager holds the provider.
  AppRootProvider *provider = nullptr;
  FakeAppDatabase *database = nullptr; // only over the fake database
};

const Keyboard::Shortcut kReturnKey(Qt::Key_Return, Qt::NoModifier);
const Keyboard::Shortcut kShiftReturnKey(Qt::Key_Return, Qt::ShiftModifier);

// Returns whole ids, with the provider and the entrypoint joined by a colon, such as
// "applications:a", and keeps the order of the items.
std::vector<std::string> entrypoints(const std::vector<std::shared_ptr<RootItem>> &items) {
  std::vector<std::string> result;
  for (const auto &item : items)
    result.push_back(item->uniqueId().toString());
  return result;
}

TEST(AppRootItem, IdsDropEveryDesktopSuffixCaseSensitively) {
  // In the third case the suffix occurs twice: dropping both from "a.desktop-b.desktop" leaves "a"
  // and "-b", hence "a-b". The last case differs from the suffix in case alone and is left as it
  // is.
  const std::vector<std::pair<QString, std::string>> cases = {
      {"win32:editor", "applications:win32:editor"},
      {"org.editor.desktop", "applications:org.editor"},
      {"a.desktop-b.desktop", "applications:a-b"},
      {"org.editor.DESKTOP", "applications:org.editor.DESKTOP"},
  };
  // The items are built straight from an application, without manager or provider, and still carry
  // the "applications" prefix.
  for (const auto &[id, expected] : cases)
    EXPECT_EQ(AppRootItem(makeApp({.id = id, .name = "Editor"})).uniqueId().toString(), expected)
        << id.toStdString();
}

TEST(AppRootProvider, ListsDisplayableApplicationsByNameIgnoringCase) {
  // Given out of order and in mixed case: a case-sensitive sort would put Bravo and Charlie before
  // alpha and delta, giving b, c, a, d instead of the expected a, b, c, d.
  ProviderBench bench({makeApp({.id = "d", .name = "delta"}), makeApp({.id = "b", .name = "Bravo"}),
               makeApp({.id = "h", .name = "Hidden", .displayable = false}), makeApp({.id = "a", .name = "alpha"}),
               makeApp({.id = "c", .name = "Charlie"})});
  EXPECT_THAT(entrypoints(bench.provider->loadItems()),
              ElementsAre("applications:a", "applications:b", "applications:c", "applications:d"));
  // Checks the manager as well as loadItems(), so the hidden application cannot be reached by id
  // either.
  EXPECT_FALSE(bench.item("h"));
  EXPECT_TRUE(bench.item("a"));

  // A change of the index reloads the manager through the provider.
  QSignalSpy reloads(&bench.manager(), &RootItemManager::itemsChanged);
  // Changes the fake's list without any notification. The new application becomes an item through
  // the reindex that follows.
  bench.database->applications.push_back(makeApp({.id = "e", .name = "Echo"}));
  bench.apps().reindex();
  // No event loop runs between the reindex and this check, so the reload must have happened by the
  // time reindex() returns. The count of one also rules out a second reload for the same change.
  EXPECT_EQ(reloads.count(), 1);
  EXPECT_TRUE(bench.item("e"));
}

TEST(AppRootItem, RowTypeAccessoryDetailsAndRunningState) {
  // Leaves the type label empty and the terminal flag false, so the cases below cover the fallback
  // type and the "No" row, while the other application covers an explicit label and "Yes".
  const ApplicationPtr plain = makeApp({.id = "win32:editor", .name = "Editor", .path = "/apps/editor.exe"});
  const ApplicationPtr portable =
      makeApp({.id = "win32:tool", .name = "Tool", .typeLabel = "Portable", .terminal = true, .path = "/tools/t.exe"});
  ProviderBench bench({plain, portable});

  struct Case {
    ApplicationPtr application;
    QString type;
    std::vector<std::pair<QString, QString>> rows;
  };
  const std::vector<Case> cases = {
      {plain, "Application",
       {{"ID", "win32:editor"}, {"Name", "Editor"}, {"Where", "/apps/editor.exe"}, {"Opens in terminal", "No"}}},
      {portable, "Portable",
       {{"ID", "win32:tool"}, {"Name", "Tool"}, {"Where", "/tools/t.exe"}, {"Opens in terminal", "Yes"}}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.application->id().toStdString());
    // Built without a runtime, since none of the row data depends on whether the application is
    // running.
    const AppRootItem item(test.application);
    EXPECT_EQ(item.typeDisplayName(), test.type);
    const std::vector<ListItemAccessory> accessories = item.accessories();
    // Fatal, because the lines below index the list. The type is the single accessory of the row.
    ASSERT_EQ(accessories.size(), 1u);
    EXPECT_EQ(accessories[0].text, test.type);
    ASSERT_TRUE(accessories[0].color);
    EXPECT_EQ(std::get<ThemeColorRole>(*accessories[0].color), ThemeColorRole::TextMuted);
    EXPECT_TRUE(accessories[0].tooltip.isEmpty());
    EXPECT_FALSE(accessories[0].icon);
    std::vector<std::pair<QString, QString>> rows;
    // Rows are compared as an ordered list, so a change in their order fails as well as a change
    // of text.
    for (const RootItemDetailRow &row : item.detailMetadata())
      rows.emplace_back(row.label, row.value);
    EXPECT_EQ(rows, test.rows);
  }

  // Asked of the runtime each time; an item without one is never running.
  const AppRootItem item(plain, bench.appRuntime());
  // Stays inactive even while the same application is reported as running, which shows that the
  // state comes from the runtime and not from the application.
  const AppRootItem withoutRuntime(plain);
  EXPECT_FALSE(item.isActive());
  // The item is not rebuilt after the change. A running state saved at construction would fail the
  // next check.
  bench.runtime().changeRunning({plain});
  EXPECT_TRUE(item.isActive());
  EXPECT_FALSE(withoutRuntime.isActive());
  bench.runtime().changeRunning({});
  EXPECT_FALSE(item.isActive());
}

TEST(AppRootProvider, DescribesItselfAndDeclaresItsTwoPreferences) {
  // Uses the constructor that takes a factory, so that the directories are in the fake before the
  // service receives it. The bench's `database` pointer stays null in this test.
  ProviderBench bench([]() -> std::unique_ptr<AbstractAppDatabase> {
    auto made = std::make_unique<FakeAppDatabase>();
    made->paths = {"/common/Programs", "/user/Programs"};
    return made;
  });
  AppRootProvider &provider = *bench.provider;
  EXPECT_EQ(provider.uniqueId(), "applications");
  EXPECT_EQ(provider.toolNamespace(), "applications");
  EXPECT_EQ(provider.displayName(), "Applications");
  EXPECT_TRUE(provider.isGroup());
  EXPECT_FALSE(provider.isTransient());
  EXPECT_EQ(provider.icon().name(), "app-window-grid-2x2");
  ASSERT_TRUE(provider.icon().backgroundTint());
  EXPECT_EQ(std::get<ThemeColorRole>(*provider.icon().backgroundTint()), ThemeColorRole::CoreAccent);

  const std::vector<Preference> declared = provider.preferences();
  // Fatal, because both entries are indexed below. The position is part of the expectation too:
  // the default action comes first, the directories second.
  ASSERT_EQ(declared.size(), 2u);
  const Preference &action = declared[0];
  EXPECT_EQ(action.name, "defaultAction");
  EXPECT_EQ(action.formTypeName(), "dropdown");
  EXPECT_EQ(action.title, "Default action");
  EXPECT_EQ(action.description, "Action to perform when the return key is pressed. Always default to 'launch' if "
                                "the app has no open window.");
  EXPECT_EQ(json(action.defaultValue), R"("focus")");
  std::vector<std::pair<QString, QString>> options;
  // std::get throws if the data is of another kind than the dropdown that formTypeName() reported
  // above.
  for (const auto &option : std::get<Preference::DropdownData>(action.data).options)
    options.emplace_back(option.title, option.value);
  EXPECT_EQ(options, (std::vector<std::pair<QString, QString>>{{"Focus window", "focus"}, {"Launch app", "launch"}}));

  const Preference &paths = declared[1];
  EXPECT_EQ(paths.name, "paths");
  EXPECT_EQ(paths.formTypeName(), "directorypicker");
  EXPECT_EQ(paths.title, "Application directories");
  EXPECT_EQ(paths.description, "Directories applications are sourced from.");
  EXPECT_EQ(json(paths.defaultValue), "[]");
  const auto &picker = std::get<Preference::DirectoryPickerData>(paths.data);
  EXPECT_TRUE(picker.multiple);
  // These come from the database's own paths and not from the preference, whose default is an
  // empty list.
  EXPECT_EQ(picker.lockedPaths, (QStringList{"/common/Programs", "/user/Programs"}));
  for (const Preference &preference : declared) {
    EXPECT_TRUE(preference.required);
    EXPECT_FALSE(preference.readOnly);
    EXPECT_TRUE(preference.placeholder.isEmpty());
  }
}

// The editor owns the windows of class "editor.exe"; it has two actions of its own, the second
// with a shortcut of its own.
const ApplicationPtr kNewWindow = makeApp({.id = "win32:editor:new", .name = "New Window"});
// Its shortcut is its own, so the panel shows control+shift+RETURN and no number for it.
const ApplicationPtr kElevated =
    makeApp({.id = "win32:editor:runas",
             .name = "Run as Administrator",
             .shortcut = Keyboard::Shortcut(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier)});
// Holds the pointers of the two actions above, so it must be defined after them: globals of one
// source file are initialised from top to bottom. The tests share these objects, which no test
// changes.
const ApplicationPtr kEditorApp =
    makeApp({.id = "win32:editor", .name = "Editor", .classes = {"editor.exe"}, .actions = {kNewWindow, kElevated}});

// The class name is what ties the window to the editor, through DataApplication::matches. The
// title plays no part in that.
AbstractWindowManager::WindowPtr editorWindow(const QString &id, bool pinned = false) {
  return testsupport::makeWindow({.id = id, .title = "notes - Editor", .wmClass = "editor.exe", .pinned = pinned});
}

TEST(AppRootItem, PrimarySectionFollowsWindowsAndTheStoredDefaultAction) {
  const std::string ownActions = "New Window";
  struct Case {
    const char *situation;
    // May be empty, as in the first case; the loop checks before calling it.
    std::function<void(ProviderBench &)> arrange;
    std::vector<std::string> primary;
  };
  // The window of another class stands between the editor's two, so the case also shows that
  // foreign windows are passed over.
  const auto twoWindows = [](ProviderBench &bench) {
    bench.windows().changeWindows({editorWindow("1"), testsupport::makeWindow({.id = "9", .wmClass = "other.exe"}),
                                   editorWindow("2")});
  };
  // Returns an arrange step for later use. It keeps a view and not a copy of the text, so the
  // argument must outlive the call; the string literals used here do.
  const auto store = [](std::string_view values) {
    return [values](ProviderBench &bench) {
      ASSERT_TRUE(bench.manager().setProviderPreferenceValues("applications", preferenceValuesOf(values)));
    };
  };
  // Without a window, opening comes first whatever is stored, so the second place and its
  // shift+RETURN fall to "New Window". With a window, focusing and opening take the first two
  // places in the order of the preference, and "New Window" keeps nothing but control+alt+1.
  const std::vector<Case> cases = {
      {"no window",
       {},
       {"Open Application [RETURN]", "New Window [shift+RETURN,control+alt+1]",
        "Run as Administrator [control+shift+RETURN]"}},
      {"no window, launch stored",
       store(R"({"defaultAction":"launch"})"),
       {"Open Application [RETURN]", "New Window [shift+RETURN,control+alt+1]",
        "Run as Administrator [control+shift+RETURN]"}},
      {"two windows, nothing stored",
       twoWindows,
       {"Focus window [RETURN]", "Open Application [shift+RETURN]", "Close window", "New Window [control+alt+1]",
        "Run as Administrator [control+shift+RETURN]"}},
      {"launch stored, one window",
       [&](ProviderBench &bench) {
         store(R"({"defaultAction":"launch"})")(bench);
         bench.windows().changeWindows({editorWindow("1")});
       },
       {"Open Application [RETURN]", "Focus window [shift+RETURN]", "Close window", "New Window [control+alt+1]",
        "Run as Administrator [control+shift+RETURN]"}},
      {"launch stored for the item over focus for the provider",
       [&](ProviderBench &bench) {
         // The two stored values contradict each other, so the expected order can come from the
         // item's own value alone.
         store(R"({"defaultAction":"focus"})")(bench);
         ASSERT_TRUE(bench.manager().setPreferenceValues({"applications", "win32:editor"},
                                                         preferenceValuesOf(R"({"defaultAction":"launch"})")));
         bench.windows().changeWindows({editorWindow("1")});
       },
       {"Open Application [RETURN]", "Focus window [shift+RETURN]", "Close window", "New Window [control+alt+1]",
        "Run as Administrator [control+shift+RETURN]"}},
      {"pinning and workspaces",
       [](ProviderBench &bench) {
         // Pinning is declared as a capability and a current workspace is set, which brings in the
         // two extra actions that no other case lists. The window is already pinned, so the first
         // of them reads "Unpin".
         bench.windows().capabilityBits = AbstractWindowManager::kCanPinWindows;
         bench.windows().setWorkspaces({std::make_shared<testsupport::TestWorkspace>("w1", "One")}, "w1");
         bench.windows().changeWindows({editorWindow("1", true)});
       },
       {"Focus window [RETURN]", "Open Application [shift+RETURN]", "Unpin from all workspaces",
        "Bring to current workspace", "Close window", "New Window [control+alt+1]",
        "Run as Administrator [control+shift+RETURN]"}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.situation);
    // Each case gets a new bench, so neither stored preferences nor windows carry over from the
    // case before.
    ProviderBench bench({kEditorApp});
    if (test.arrange)
      test.arrange(bench);
    const std::unique_ptr<ActionPanelState> panel = bench.panel("win32:editor");
    EXPECT_EQ(panel->title, "Editor");
    // The number of sections stays at four whatever the situation, which lets other tests address
    // them by index.
    ASSERT_EQ(panel->sections().size(), 4u);
    EXPECT_EQ(describe(*panel)[0], test.primary);
    // Compares addresses: the primary action is the very object in first place, not an equal one.
    EXPECT_EQ(panel->primaryAction(), panel->sections()[0]->actions()[0].get());
  }
}

TEST(AppRootItem, ReturnAndShiftReturnRunWhatThePanelShows) {
  {
    ProviderBench bench({kEditorApp});
    bench.windows().changeWindows({editorWindow("1"), editorWindow("2")});
    const std::unique_ptr<ActionPanelState> panel = bench.panel("win32:editor");
    bench.press(*panel, kReturnKey);
    // "start" is already in the backend's log before any action runs. Of the two windows, the
    // first one is focused.
    EXPECT_THAT(bench.windows().calls, ElementsAre("start", "focus 1"));
    // Focusing must not launch the application as well.
    EXPECT_THAT(bench.database->calls, IsEmpty());
    bench.press(*panel, kShiftReturnKey);
    EXPECT_THAT(bench.database->calls, ElementsAre("launch win32:editor"));
  }
  {
    ProviderBench bench({kEditorApp});
    // With "launch" stored the two keys change roles: RETURN launches and shift+RETURN focuses.
    ASSERT_TRUE(bench.manager().setProviderPreferenceValues("applications", preferenceValuesOf(R"({"defaultAction":"launch"})")));
    bench.windows().changeWindows({editorWindow("1")});
    const std::unique_ptr<ActionPanelState> panel = bench.panel("win32:editor");
    bench.press(*panel, kReturnKey);
    EXPECT_THAT(bench.database->calls, ElementsAre("launch win32:editor"));
    bench.press(*panel, kShiftReturnKey);
    EXPECT_THAT(bench.windows().calls, ElementsAre("start", "focus 1"));
    // The own actions launch themselves.
    bench.press(*panel, Keyboard::Shortcut::fromString(u"ctrl+alt+1"));
    EXPECT_THAT(bench.database->calls, ElementsAre("launch win32:editor", "launch win32:editor:new"));
  }
}

TEST(AppRootItem, AWronglyTypedDefaultActionIsReportedAtEveryPanelAndFocusGoesFirst) {
  ProviderBench bench({kEditorApp});
  bench.windows().changeWindows({editorWindow("1")});
  // Starts before the value is stored, so warnings raised by storing are captured too and can be
  // told apart from those of the panels.
  testsupport::LogCapture log;
  // The manager accepts the number although the preference is a dropdown of texts. The wrong type
  // comes to light when the value is read.
  ASSERT_TRUE(bench.manager().setProviderPreferenceValues("applications", preferenceValuesOf(R"({"defaultAction":1})")));
  const auto warnings = [&] {
    std::size_t count = 0;
    for (const std::string &text : log.texts(QtWarningMsg))
      count += text.find("Ignoring preference \"defaultAction\"") != std::string::npos ? 1 : 0;
    return count;
  };
  // Storing may log warnings of its own. Counting from here leaves those of the panels alone.
  const std::size_t afterStoring = warnings();
  for (int panel = 1; panel <= 2; ++panel) {
    const std::unique_ptr<ActionPanelState> state = bench.panel("win32:editor");
    // Exactly one more warning per panel: the value is read anew each time a panel is built, and
    // once per panel.
    EXPECT_EQ(warnings(), afterStoring + std::size_t(panel));
    // With the stored value ignored and a window open, the declared default "focus" decides the
    // order.
    EXPECT_EQ(describe(*state)[0][0], "Focus window [RETURN]");
  }
}

TEST(AppRootItem, OwnActionsAreNumberedUpToNine) {
  std::vector<ApplicationPtr> actions;
  // Eleven actions, two more than there are single-digit numbers, so the end of the numbering is
  // covered.
  for (int i = 1; i <= 11; ++i)
    actions.push_back(makeApp({.id = QStringLiteral("win32:many:%1").arg(i), .name = QStringLiteral("Action %1").arg(i)}));
  // The second has its own shortcut, and still takes up number two.
  actions[1] = kElevated;
  ProviderBench bench({makeApp({.id = "win32:many", .name = "Many", .actions = actions})});
  const std::unique_ptr<ActionPanelState> panel =
      bench.item("win32:many")->actionPanel(&bench.context); // unprepared: no preset in front
  std::vector<std::string> shortcuts;
  const auto &primary = panel->sections()[0]->actions();
  // "Open Application" followed by the eleven own actions; there is no window and so no window
  // action.
  ASSERT_EQ(primary.size(), 12u);
  EXPECT_EQ(primary[0]->title(), "Open Application");
  // Starts at one to skip "Open Application". A dash stands for an action without shortcuts, which
  // is expected for the tenth and eleventh.
  for (std::size_t i = 1; i < primary.size(); ++i)
    shortcuts.push_back(primary[i]->shortcuts.isEmpty() ? "-" : primary[i]->shortcuts[0].toString().toStdString());
  EXPECT_THAT(shortcuts, ElementsAre("control+alt+1", "control+shift+RETURN", "control+alt+3", "control+alt+4",
                                     "control+alt+5", "control+alt+6", "control+alt+7", "control+alt+8",
                                     "control+alt+9", "-", "-"));
  for (std::size_t i = 1; i < primary.size(); ++i) {
    const auto *open = dynamic_cast<const OpenAppAction *>(primary[i].get());
    ASSERT_TRUE(open);
    // Launching an own action leaves the search text alone, while the main open action, checked at
    // the end, clears it.
    EXPECT_FALSE(open->clearsSearchText());
    // Action i opens own action i - 1, because "Open Application" takes up index zero.
    EXPECT_EQ(open->application(), actions[i - 1]);
  }
  const auto *first = dynamic_cast<const OpenAppAction *>(primary[0].get());
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->clearsSearchText());
  EXPECT_TRUE(first->arguments().isEmpty());
}

TEST(AppRootItem, QuitActionsWhileRunningAndUninstallWhenPossible) {
  const ApplicationPtr app = makeApp({.id = "win32:app", .name = "App"});
  struct Case {
    const char *situation;
    bool running;
    bool uninstallable;
    std::vector<std::string> third;
  };
  const std::vector<Case> cases = {
      {"neither", false, false, {}},
      {"running", true, false, {"Quit Application [control+Q]", "Force Quit Application"}},
      {"uninstallable", false, true, {"Uninstall Application [control+shift+X]"}},
      {"both",
       true,
       true,
       {"Quit Application [control+Q]", "Force Quit Application", "Uninstall Application [control+shift+X]"}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.situation);
    ProviderBench bench({app});
    // Set after the items were indexed. The panel still shows it, so the question is put to the
    // database when the panel is built.
    bench.database->uninstallable = test.uninstallable;
    if (test.running)
      bench.runtime().changeRunning({app});
    // The panel is a temporary that ends with this statement; describe() returns copies of the
    // texts, so they remain usable.
    const auto panel = describe(*bench.panel("win32:app"));
    // When nothing applies the section is empty but present, so the shared tail keeps its index of
    // three.
    EXPECT_EQ(panel[2], test.third);
    // The fake database has no location opener.
    EXPECT_EQ(panel[1], (std::vector<std::string>{"Copy App ID", "Copy App Location"}));
  }
}

TEST(AppRootItem, CopyActionsHoldTheIdAndThePathAsText) {
  // Has no path, so "Copy App Location" must be listed even then and holds the text of an empty
  // path.
  const ApplicationPtr app = makeApp({.id = "win32:app", .name = "App"});
  ProviderBench bench({app});
  const std::unique_ptr<ActionPanelState> panel = bench.panel("win32:app");
  const auto &second = panel->sections()[1]->actions();
  ASSERT_EQ(second.size(), 2u);
  const auto *id = dynamic_cast<const CopyToClipboardAction *>(second[0].get());
  const auto *location = dynamic_cast<const CopyToClipboardAction *>(second[1].get());
  // Both casts give null for an action of another type, so this check must come before the
  // pointers are used.
  ASSERT_TRUE(id && location);
  EXPECT_EQ(id->content(), ClipboardContent(ClipboardText{"win32:app"}));
  EXPECT_EQ(location->content(), ClipboardContent(ClipboardText{core::pathText(app->path())}));
  EXPECT_FALSE(id->options().concealed);
  EXPECT_FALSE(location->options().concealed);
}

TEST(AppRootItem, TheSharedTailFollowsTheItemsMetadataAtEveryPanel) {
  ProviderBench bench({kEditorApp});
  // Builds a new panel at each call, which is how a change of the metadata between two calls
  // becomes visible.
  const auto titles = [&] {
    std::vector<std::string> result;
    const std::unique_ptr<ActionPanelState> panel = bench.panel("win32:editor");
    for (const auto &action : panel->sections()[3]->actions())
      result.push_back(action->title().toStdString());
    return result;
  };
  const std::vector<std::string> before = titles();
  // Fatal, because three entries are indexed below. Entries between the third and the last are
  // left open, so the tail can grow there without breaking this test.
  ASSERT_GE(before.size(), 3u);
  EXPECT_EQ(before[0], "Copy Deeplink");
  EXPECT_EQ(before[1], "Reset ranking");
  EXPECT_EQ(before[2], "Add to favorites");
  EXPECT_EQ(before.back(), "Disable item");

  ASSERT_TRUE(bench.manager().setFavorite({"applications", "win32:editor"}, true));
  const std::vector<std::string> after = titles();
  ASSERT_GE(after.size(), 3u);
  // The favorite action keeps its place and changes its title.
  EXPECT_EQ(after[2], "Remove from favorites");
}

TEST(WindowActions, TitlesIconsFlagsAndWhatTheyAskOfTheBackend) {
  struct Case {
    // A factory and not a finished action, because the window is made inside the loop from the
    // values of the case.
    std::function<std::shared_ptr<AbstractAction>(const AbstractWindowManager::WindowPtr &)> make;
    bool pinned;
    std::string title;
    std::string icon;
    bool danger;
    // Stands for the action's closeWindowOnExecute flag and says nothing about the target window:
    // it is true for focusing and bringing, and false for CloseWindowAction.
    bool closesWindow;
    // The entry expected in the backend's log: the verb, the window's id and, where there is one,
    // the argument, as in "move 7 w2".
    std::string call;
  };
  const std::vector<Case> cases = {
      {[](auto w) { return std::make_shared<FocusWindowAction>(w); }, false, "Focus window", "app-window", false, true,
       "focus 7"},
      {[](auto w) { return std::make_shared<PinWindowAction>(w); }, false, "Pin to all workspaces", "pin", false,
       false, "pin 7 on"},
      {[](auto w) { return std::make_shared<PinWindowAction>(w); }, true, "Unpin from all workspaces", "pin-disabled",
       false, false, "pin 7 off"},
      {[](auto w) { return std::make_shared<BringToWorkspaceAction>(w); }, false, "Bring to current workspace", "move",
       false, true, "move 7 w2"},
      {[](auto w) { return std::make_shared<CloseWindowAction>(w); }, false, "Close window", "xmark", true, false,
       "close 7"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.title);
    // The empty vector is spelled out because a bare pair of braces would fit the factory
    // constructor just as well.
    ProviderBench bench(std::vector<ApplicationPtr>{});
    // The current workspace is w2 while the window sits on w1, so the logged target shows that the
    // action uses the current workspace and not the window's own.
    bench.windows().setWorkspaces({std::make_shared<testsupport::TestWorkspace>("w1", "One"),
                                   std::make_shared<testsupport::TestWorkspace>("w2", "Two")},
                                  "w2");
    const std::shared_ptr<AbstractAction> action =
        test.make(testsupport::makeWindow({.id = "7", .workspaceId = "w1", .pinned = test.pinned}));
    EXPECT_EQ(action->title().toStdString(), test.title);
    ASSERT_TRUE(action->icon());
    EXPECT_EQ(action->icon()->name().toStdString(), test.icon);
    EXPECT_EQ(action->style == AbstractAction::Style::Danger, test.danger);
    EXPECT_EQ(action->closeWindowOnExecute, test.closesWindow);
    action->execute(&bench.context);
    // Matches the whole log, so an action that made a second request to the backend would fail
    // here.
    EXPECT_THAT(bench.windows().calls, ElementsAre("start", test.call));
  }

  // Without a current workspace there is nowhere to bring the window.
  ProviderBench bench(std::vector<ApplicationPtr>{});
  // This bench never sets workspaces. The action must return without a request, leaving "start" as
  // the single entry.
  BringToWorkspaceAction(testsupport::makeWindow({.id = "7"})).execute(&bench.context);
  EXPECT_THAT(bench.windows().calls, ElementsAre("start"));
}

// The Windows database over a simulated desktop whose folders are temporary ones.
class SimulatedStartMenu {
public:
  SimulatedStartMenu()
      : base(m_root.path().toStdString()), commonPrograms(base / "ProgramData/Start Menu/Programs"),
        userPrograms(base / "Users/me/Start Menu/Programs"), m_windir(qgetenv("WINDIR")) {
    // The simulated desktop is a single instance for the process, so whatever an earlier test left
    // in it is dropped first.
    desktop().reset();
    for (const auto &[known, folder] :
         {std::pair{win32sim::KnownFolder::CommonPrograms, commonPrograms},
          std::pair{win32sim::KnownFolder::Programs, userPrograms},
          std::pair{win32sim::KnownFolder::Desktop, base / "Users/me/Desktop"},
          std::pair{win32sim::KnownFolder::PublicDesktop, base / "Users/Public/Desktop"}}) {
      fs::create_directories(folder);
      desktop().setKnownFolder(known, folder.string());
    }
    // Where the file browser is found.
    fs::create_directories(base / "Windows");
    // Environment variables belong to the whole process. The former value was saved in the
    // initialiser list, before this line replaces it.
    qputenv("WINDIR", QByteArray::fromStdString((base / "Windows").string()));
  }
  // Puts back what the constructor changed for the whole process, so tests that run later do not
  // depend on this one. It must therefore outlive the bench that uses it, which declaring it first
  // ensures.
  ~SimulatedStartMenu() {
    desktop().reset();
    // qgetenv() gives a null array for a variable that was not set and an empty one for a variable
    // set to nothing. The difference decides between removing the variable and restoring an empty
    // value.
    if (m_windir.isNull())
      qunsetenv("WINDIR");
    else
      qputenv("WINDIR", m_windir);
  }
  SimulatedStartMenu(const SimulatedStartMenu &) = delete;
  SimulatedStartMenu &operator=(const SimulatedStartMenu &) = delete;

  static win32sim::SimulatedDesktop &desktop() { return win32sim::SimulatedDesktop::instance(); }

  // Creates the program and a link to it. The target is registered with the simulated desktop
  // under the link's path, since the one letter written into the link file says nothing about
  // where it leads.
  void shortcut(const fs::path &link, const fs::path &program) const {
    testsupport::writeFile(program, "MZ");
    desktop().setShellLink(link.string(), {.path = program.string()});
    testsupport::writeFile(link, "L");
  }

  // The database is made when the service asks for it, so the simulated folders, links and
  // packages have to be in place before a bench is built with this factory.
  static AppService::DatabaseFactory database() {
    return []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); };
  }

private:
  // Declared first because `base` and the folders derived from it are initialised from its path.
  // Members are initialised in the order of declaration, not in that of the initialiser list.
  QTemporaryDir m_root;

public:
  const fs::path base;
  const fs::path commonPrograms;
  const fs::path userPrograms;

private:
  // Null when the variable was not set at all.
  QByteArray m_windir;
};

// Finds the entrypoint by display name, so the tests need not know how the Windows database forms
// its ids. The first match counts and an unknown name gives an empty string, which callers must
// check before asking for a panel.
std::string itemIdOf(ProviderBench &bench, const QString &name) {
  for (const RootItemIndexEntry &entry : bench.manager().indexedItems())
    if (entry.item->displayName() == name)
      return entry.item->uniqueId().entrypoint;
  return {};
}

TEST(AppRootProvider, PackagedApplicationsHaveNoLocationAction) {
  SimulatedStartMenu world;
  world.shortcut(world.commonPrograms / "Editor.lnk", world.base / "Program Files/editor.exe");
  // Has an installed location and still gets no "Open Location" below, so the missing action is
  // not due to a missing folder.
  world.desktop().setPackages(
      {{.fullName = "Vendor.Mail", .installedLocation = "/apps/Mail", .appListEntries = {{"Vendor.Mail!App", "Mail"}}}});
  // Indexing happens while the bench is built, so the link and the package are set up beforehand.
  ProviderBench bench(SimulatedStartMenu::database());

  const std::string editor = itemIdOf(bench, "Editor");
  const std::string mail = itemIdOf(bench, "Mail");
  ASSERT_FALSE(editor.empty());
  ASSERT_FALSE(mail.empty());
  // The first three sections; the shared tail follows.
  const auto head = [&](const std::string &id) {
    std::vector<std::vector<std::string>> sections = describe(*bench.panel(id));
    // Cuts off the shared tail, the fourth section, which has its own test.
    sections.resize(3);
    return sections;
  };
  // "Run as Administrator" is second and so gains shift+RETURN in front of its own shortcut. The
  // third section is empty, as the application is neither running nor reported as uninstallable.
  EXPECT_EQ(head(editor), (std::vector<std::vector<std::string>>{
                              {"Open Application [RETURN]", "Run as Administrator [shift+RETURN,control+shift+RETURN]"},
                              {"Open Location [control+O]", "Copy App ID", "Copy App Location"},
                              {}}));
  EXPECT_EQ(head(mail), (std::vector<std::vector<std::string>>{
                            {"Open Application [RETURN]", "Run as Administrator [shift+RETURN,control+shift+RETURN]"},
                            {"Copy App ID", "Copy App Location"},
                            {}}));
}

TEST(AppRootProvider, ConfiguredDirectoriesAreScannedAfterTheRescanDelay) {
  SimulatedStartMenu world;
  world.shortcut(world.commonPrograms / "Editor.lnk", world.base / "Program Files/editor.exe");
  const fs::path tools = world.base / "Tools";
  // Lies outside the Start menu folders and has no link, so the configured directory is the one
  // way for it to be found.
  testsupport::writeFile(tools / "sorter.exe", "MZ");
  ProviderBench bench(SimulatedStartMenu::database());
  // The service's own timer, not a copy: changing it here changes when the rescan happens.
  QTimer &timer = *bench.apps().rescanTimer();
  EXPECT_EQ(timer.intervalAsDuration(), AppService::kRescanDelay);
  EXPECT_EQ(AppService::kRescanDelay, std::chrono::milliseconds(500));
  // The test fires the delay itself.
  timer.setInterval(std::chrono::hours(1));

  // Joins name and type, so the expected "sorter Portable" also shows which type an executable
  // found in a configured directory is given.
  const auto titles = [&] {
    std::vector<std::string> result;
    for (const ScoredRootItem &found : bench.manager().search("sorter", {}))
      result.push_back(found.entry->item->displayName().toStdString() + " " +
                       found.entry->item->typeDisplayName().toStdString());
    return result;
  };
  EXPECT_THAT(titles(), IsEmpty());
  // The built-in folders are shown, locked, beside the user's own.
  const std::vector<Preference> declared = bench.provider->preferences();
  // Both Start menu folders are listed, the common one first, although the user has configured
  // nothing yet.
  EXPECT_EQ(std::get<Preference::DirectoryPickerData>(declared[1].data).lockedPaths,
            (QStringList{QString::fromStdString(world.commonPrograms.string()),
                         QString::fromStdString(world.userPrograms.string())}));

  const PreferenceValues values = preferenceValuesOf(R"({"paths":[")" + tools.string() + R"("]})");
  ASSERT_TRUE(bench.manager().setProviderPreferenceValues("applications", values));
  // An active timer shows that the new list has reached the index and that a rescan is pending.
  ASSERT_TRUE(testsupport::waitUntil([&] { return timer.isActive(); }));
  // Storing the list alone must not scan: with the interval at one hour, the application can
  // appear through the manual start below and not before.
  EXPECT_THAT(titles(), IsEmpty());
  QSignalSpy reloads(&bench.manager(), &RootItemManager::itemsChanged);
  // Also replaces the interval of one hour with zero, so the timer fires as soon as the event loop
  // runs, which happens inside waitUntil.
  timer.start(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return reloads.count() == 1; }));
  EXPECT_THAT(titles(), ElementsAre("sorter Portable"));

  // The same list again changes nothing, handed in by the manager or directly.
  ASSERT_TRUE(bench.manager().setProviderPreferenceValues("applications", values));
  bench.provider->setPreferenceValues(values);
  // Lets pending events run first. Without this the two checks below could pass merely because
  // nothing had had time to happen.
  testsupport::settle();
  // Together the two checks rule out a rescan that is still waiting and one that has already run
  // and reloaded the items.
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(reloads.count(), 1);
}

} // namespace
