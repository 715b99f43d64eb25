// The shared tail of the root items' panels and the item actions, run against a real root item
// manager, configuration, toast service and navigation controller: which actions a panel holds for
// favourites and for the global-shortcut backend, the keybinds they read, the confirmations with
// their texts, every toast, the theme choice and the deep link of an item.
#include "server/root/root_item_actions.h"

#include "server/clipboard/clipboard_service.h"
#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_deeplink.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_action_generator.h"
#include "server/themes/theme_service.h"
#include "server/views/alert_widget.h"
#include "server/views/navigation_controller.h"
#include "server/views/shortcut_recorder_panel.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/desktop/test_global_shortcut_backend.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/views/recording_settings_window.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

namespace {

using Titles = std::vector<std::string>;

// Ids are written with a colon in the configuration: testId("d") is "test:d" there.
EntrypointId testId(const std::string &item) { return EntrypointId{"test", item}; }

// A registry with the configuration, toasts and the root item manager over four plain items
// a, b, c, d of provider "test"; a navigation controller whose alerts the test answers.
class RootItemActionsTest : public testing::Test {
protected:
  // The settings file must exist before the configuration is constructed. The stream is a
  // temporary, so it is flushed and closed at the end of its own statement.
  RootItemActionsTest() {
    fs::create_directories(core::dataDir());
    // No favourites to start with (the defaults name one).
    std::ofstream(configPath) << R"({"favorites": []})";
    registry.setConfig(std::make_unique<config::Manager>(configPath));
    registry.setToastService(std::make_unique<ToastService>());
    registry.setThemeService(std::make_unique<ThemeService>(std::make_shared<ThemeDatabase>()));
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
    auto provider = std::make_unique<testsupport::TestRootProvider>(u"test"_s);
    // The titles are the ids in upper case, so a check can tell a title ("D") from an id ("d").
    for (const char *id : {"a", "b", "c", "d"})
      provider->addItem(id, QString::fromLatin1(id).toUpper());
    manager().addProvider(std::move(provider));
    manager().reloadProviders();

    context.services = &registry;
    nav = std::make_unique<NavigationController>(&context);
    context.navigation = nav.get();
    nav->setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(manager()));
    // The window starts visible; otherwise the checks that an action hides it would pass without
    // the action doing anything.
    nav->showWindow();
    // Takes the place of the dialog: the widget is kept, and the test answers it with confirm() or
    // cancel(). The fixture owns the widget, and a new request replaces the last one. The cast
    // expects each alert to be a CallbackAlertWidget.
    QObject::connect(nav.get(), &NavigationController::confirmAlertRequested, [this](DialogContentWidget *widget) {
      alert.reset(static_cast<CallbackAlertWidget *>(widget));
    });
  }

  // The shortcut service was built over the configuration, so it is dropped here, before any
  // member is destroyed. For tests that never set one this does nothing.
  ~RootItemActionsTest() override { registry.setGlobalShortcuts(std::unique_ptr<GlobalShortcutService>()); }

  RootItemManager &manager() { return *registry.rootItemManager(); }
  config::Manager &config() { return *registry.config(); }

  // Generates the actions anew at each call, so the result shows the favourites, keybinds and
  // shortcut backend of that moment. The item must exist, as the lookup is dereferenced unchecked.
  std::vector<std::shared_ptr<AbstractAction>> panel(const std::string &item) {
    return RootSearchActionGenerator::generateActionPanel(*manager().findItemById(testId(item)), manager());
  }
  Titles titles(const std::string &item) {
    Titles result;
    for (const auto &action : panel(item))
      result.push_back(action->title().toStdString());
    return result;
  }
  // The action of the item's panel with this title, or null.
  std::shared_ptr<AbstractAction> action(const std::string &item, const QString &title) {
    // The panel is gone when this returns; the shared pointer alone keeps the action alive, so
    // tests can execute it after the state has changed.
    for (const auto &candidate : panel(item))
      if (candidate->title() == title)
        return candidate;
    return nullptr;
  }

  // "<title> <style>" of the toast shown, or empty.
  std::string toast() const {
    // Joins title and style so that one comparison checks both, as in "Item disabled success".
    // Without a toast the result is empty, which tests use to show that nothing was reported.
    const Toast *shown = registry.toastService()->current();
    if (!shown)
      return {};
    const char *style = shown->style() == ToastStyle::success ? " success"
                        : shown->style() == ToastStyle::danger ? " danger"
                                                               : " other";
    return shown->title().toStdString() + style;
  }

  // What the configuration holds in memory, not what the file says; after a failed write the two
  // are checked separately.
  std::vector<std::string> favorites() { return config().value().favorites; }

  // A folder in the configuration file's place: every later write fails.
  void breakConfigWrites() {
    // The file has to go first, as a folder cannot be created over an existing file.
    fs::remove(configPath);
    fs::create_directories(configPath);
  }

  // Declared first because configPath is initialised from it, and destroyed last, after everything
  // that uses its files.
  testsupport::TempProfile profile;
  fs::path configPath = fs::path(profile.root().toStdString()) / "settings.json";
  ServiceRegistry registry;
  ApplicationContext context;
  std::unique_ptr<NavigationController> nav;
  // Null until an action asks for confirmation.
  std::unique_ptr<CallbackAlertWidget> alert;
};

// The end of a panel while no shortcut backend is there; the favourites test puts the varying
// middle part before it.
const Titles kTail{"Set alias", "Open Preferences", "Copy ID", "Disable item"};

// Compares the panel action by action, so the order is checked along with the contents.
TEST_F(RootItemActionsTest, ANonFavouriteGetsTheFixedListWithItsIconsShortcutsAndStyles) {
  struct Row {
    std::string title;
    BuiltinIcon icon;
    Keyboard::Shortcut shortcut;
    AbstractAction::Style style;
  };
  // An empty {} stands for an action without a shortcut: its valid flag is false, and the loop
  // then expects an empty list.
  const std::vector<Row> expected{
      {"Copy Deeplink", BuiltinIcon::CopyClipboard, Keyboard::Shortcut::fromKeybind(Keybind::CopyAction),
       AbstractAction::Style::Regular},
      {"Reset ranking", BuiltinIcon::ArrowCounterClockwise, {}, AbstractAction::Style::Regular},
      {"Add to favorites", BuiltinIcon::Star, Keyboard::Shortcut(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier),
       AbstractAction::Style::Regular},
      {"Set alias", BuiltinIcon::Text, Keyboard::Shortcut::fromKeybind(Keybind::EditSecondaryAction),
       AbstractAction::Style::Regular},
      {"Open Preferences", BuiltinIcon::Cog, {}, AbstractAction::Style::Regular},
      {"Copy ID", BuiltinIcon::CopyClipboard, {}, AbstractAction::Style::Regular},
      {"Disable item", BuiltinIcon::Trash, Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction),
       AbstractAction::Style::Danger},
  };
  const auto actions = panel("d");
  // Fatal, because the loop indexes both lists with the same counter.
  ASSERT_EQ(actions.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(actions[i]->title().toStdString(), expected[i].title);
    ASSERT_TRUE(actions[i]->icon());
    // Icons are compared by name, which is what the built-in icon turns into.
    EXPECT_EQ(actions[i]->icon()->name(), QString::fromLatin1(builtinIconName(expected[i].icon)));
    if (expected[i].shortcut.valid)
      EXPECT_EQ(actions[i]->shortcuts, QList{expected[i].shortcut});
    else
      EXPECT_TRUE(actions[i]->shortcuts.isEmpty());
    EXPECT_EQ(actions[i]->style, expected[i].style);
    // None of the fixed actions opens a submenu; the one that does needs a shortcut backend, and
    // none is registered here.
    EXPECT_FALSE(actions[i]->isSubmenu());
  }
}

TEST_F(RootItemActionsTest, OpenPreferencesHidesTheLauncherAndSelectsTheItemInTheSettings) {
  testsupport::RecordingSettings settings(&context);
  // The context is changed after the panel code was set up, which works because the action reads
  // the controller from the context passed to execute().
  context.settings = &settings.controller;
  const auto open = action("b", u"Open Preferences"_s);
  ASSERT_TRUE(open);
  open->execute(&context);
  EXPECT_FALSE(nav->isWindowVisible());
  // Events are run before the record is read, so that anything the action queued has happened.
  QCoreApplication::processEvents();
  // The order counts: the window is shown first, then the item is selected in it.
  EXPECT_EQ(settings.take(), (Titles{"show", "extension test:b"}));
  // settings is a local of this test, so the fixture's context must not go on pointing to it.
  context.settings = nullptr;
  // Without a controller it only hides.
  nav->showWindow();
  // The same action object runs again; only the context differs.
  open->execute(&context);
  EXPECT_FALSE(nav->isWindowVisible());
  // Late work and pending deletions are finished here, while the local settings objects still
  // exist.
  testsupport::settle(std::chrono::milliseconds(20));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A new favourite goes to the front, so adding c, b, a gives the order a, b, c.
TEST_F(RootItemActionsTest, FavouriteMovesFollowThePlaceInTheFavourites) {
  for (const char *id : {"c", "b", "a"})
    ASSERT_TRUE(manager().setFavorite(testId(id), true));
  ASSERT_EQ(favorites(), (std::vector<std::string>{"test:a", "test:b", "test:c"}));

  const Titles head{"Copy Deeplink", "Reset ranking", "Remove from favorites"};
  // Builds an expected panel from the fixed start, the moves that depend on the place, and the
  // fixed tail.
  const auto with = [&](Titles middle) {
    Titles all = head;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), kTail.begin(), kTail.end());
    return all;
  };
  // The first favourite can only go down, the last only up, and the middle one both ways, with
  // "down" listed first.
  EXPECT_EQ(titles("a"), with({"Move down in favorites"}));
  EXPECT_EQ(titles("b"), with({"Move down in favorites", "Move up in favorites"}));
  EXPECT_EQ(titles("c"), with({"Move up in favorites"}));
  EXPECT_EQ(titles("d"), (Titles{"Copy Deeplink", "Reset ranking", "Add to favorites", "Set alias", "Open Preferences",
                                 "Copy ID", "Disable item"}));

  // Both actions are taken from the order a, b, c, before either is executed.
  const auto down = action("a", u"Move down in favorites"_s);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->icon()->name(), u"arrow-down"_s);
  EXPECT_EQ(down->shortcuts, QList{Keyboard::Shortcut::fromKeybind(Keybind::MoveDownAction)});
  const auto up = action("c", u"Move up in favorites"_s);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->icon()->name(), u"arrow-up"_s);
  EXPECT_EQ(up->shortcuts, QList{Keyboard::Shortcut::fromKeybind(Keybind::MoveUpAction)});
  EXPECT_EQ(action("a", u"Remove from favorites"_s)->icon()->name(), u"star-disabled"_s);

  // Moves swap with the neighbour and report nothing.
  down->execute(&context);
  EXPECT_EQ(favorites(), (std::vector<std::string>{"test:b", "test:a", "test:c"}));
  // This action was built when c stood behind b. By now a stands before c, and the swap is with a:
  // a move works on the order at the time it runs, not on the one its panel saw.
  up->execute(&context);
  EXPECT_EQ(favorites(), (std::vector<std::string>{"test:b", "test:c", "test:a"}));
  EXPECT_EQ(toast(), "");

  // A sole favourite can move nowhere.
  for (const char *id : {"b", "c"})
    ASSERT_TRUE(manager().setFavorite(testId(id), false));
  // With b and c removed only a is left, so the middle part is empty although a is still a
  // favourite.
  EXPECT_EQ(titles("a"), with({}));
}

// The entry depends on two things: a shortcut service must be registered, and its backend must say
// it is available.
TEST_F(RootItemActionsTest, GlobalShortcutNeedsABackendThatCanBindKeys) {
  const Titles without{"Copy Deeplink", "Reset ranking", "Add to favorites", "Set alias", "Open Preferences", "Copy ID",
                       "Disable item"};
  EXPECT_EQ(titles("d"), without);

  auto made = std::make_unique<testsupport::TestGlobalShortcutBackend>();
  // Kept because the service takes the backend, while the test still has to switch its
  // availability.
  testsupport::TestGlobalShortcutBackend *backend = made.get();
  registry.setGlobalShortcuts(std::make_unique<GlobalShortcutService>(config(), nullptr, std::move(made)));
  EXPECT_EQ(titles("d"),
            (Titles{"Copy Deeplink", "Reset ranking", "Add to favorites", "Set alias", "Set Global Shortcut",
                    "Open Preferences", "Copy ID", "Disable item"}));
  // The answer is asked for at each new panel, so a backend that goes away takes the entry with it
  // without a new service.
  backend->available = false;
  EXPECT_EQ(titles("d"), without);
  backend->available = true;

  // Gives the recorder an existing shortcut to show when it opens.
  ASSERT_TRUE(manager().setShortcut(testId("d"), "control+alt+D"));
  const auto set = action("d", u"Set Global Shortcut"_s);
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->isSubmenu());
  EXPECT_EQ(set->icon()->name(), u"keyboard"_s);
  EXPECT_TRUE(set->shortcuts.isEmpty());

  QObject parent;
  // The static cast relies on isSubmenu() having been true above; the dynamic cast then checks
  // which view the submenu made.
  auto *recorder =
      dynamic_cast<ShortcutRecorderPanelView *>(static_cast<SubmenuAction &>(*set).createView(&context, &parent));
  ASSERT_TRUE(recorder);
  EXPECT_EQ(recorder->title(), u"D"_s);
  // The recorder knows the item by its full id, so what it records goes to the right item.
  EXPECT_EQ(recorder->shortcutId(), u"test:d"_s);
  EXPECT_EQ(recorder->currentShortcut(), u"control+alt+D"_s);
  EXPECT_EQ(recorder->icon().name(), u"hammer"_s);

  // Stands in for a key press; the recorder has to store the result through the manager, which is
  // read next.
  recorder->accept(Qt::Key_K, int(Qt::ControlModifier | Qt::ShiftModifier));
  const std::string recorded = manager().itemMetadata(testId("d")).shortcut.value_or("");
  // The stored text is compared with the recorder's own instead of a spelling fixed here. Two
  // empty texts would be equal as well, hence the next check.
  EXPECT_EQ(QString::fromStdString(recorded), recorder->currentShortcut());
  EXPECT_FALSE(recorded.empty());
  recorder->clear();
  // Clearing removes the value altogether; an empty string left in its place would fail here.
  EXPECT_FALSE(manager().itemMetadata(testId("d")).shortcut);
}

TEST_F(RootItemActionsTest, AKeybindOverrideShowsOnTheNextPanel) {
  // The keybind manager is shared by the whole process, so the old shortcut is remembered and put
  // back at the end for the tests that follow.
  const Keyboard::Shortcut before = KeybindManager::instance()->shortcutFor(Keybind::RemoveAction);
  const auto built = action("d", u"Disable item"_s);
  const Keyboard::Shortcut changed(Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier);
  // If the new shortcut equalled the old one, the checks below could not tell the two panels
  // apart.
  ASSERT_NE(before, changed);
  KeybindManager::instance()->setShortcut(Keybind::RemoveAction, changed);

  EXPECT_EQ(action("d", u"Disable item"_s)->shortcuts, QList{changed});
  EXPECT_EQ(built->shortcuts, QList{before}); // a built action keeps what it got
  KeybindManager::instance()->setShortcut(Keybind::RemoveAction, before);
}

// Runs the same steps for both actions that ask first; only the texts differ.
TEST_F(RootItemActionsTest, ConfirmationsAskWithTheirTextsAndCancelChangesNothing) {
  struct Case {
    QString title;
    QString message;
    QString confirm;
  };
  const std::vector<Case> cases{
      {u"Reset ranking"_s,
       u"You will have to rebuild search history for this item in order for it to reappear on top of the root "
       "search results."_s,
       u"Reset"_s},
      {u"Disable item"_s, u"You will need to go in the settings to manually re-enable it."_s, u"Disable"_s},
  };
  // One visit gives the cancelled reset something it could wrongly clear.
  manager().registerVisit(testId("d"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    // Drops the alert of the previous round, so that a set pointer below proves this action asked.
    alert.reset();
    action("d", c.title)->execute(&context);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), u"Are you sure?"_s);
    EXPECT_EQ(alert->message(), c.message);
    EXPECT_EQ(alert->confirmText(), c.confirm);
    // The colour is a variant; get_if gives null when it holds something other than a theme role.
    const auto *confirmColor = std::get_if<ThemeColorRole>(&alert->confirmColor());
    ASSERT_TRUE(confirmColor);
    EXPECT_EQ(*confirmColor, ThemeColorRole::AccentRed);
    EXPECT_EQ(alert->cancelText(), u"Cancel"_s);
    ASSERT_TRUE(alert->icon());
    EXPECT_EQ(alert->icon()->name(), u"warning"_s);

    alert->cancel();
    EXPECT_EQ(toast(), "");
    // Both values are checked in both rounds: cancelling one action must not carry out the other
    // either.
    EXPECT_EQ(manager().itemMetadata(testId("d")).visitCount, 1);
    EXPECT_TRUE(manager().itemMetadata(testId("d")).enabled);
  }
}

TEST_F(RootItemActionsTest, ConfirmedResetAndDisableReportTheirOutcome) {
  // Raises the count to 1, so the 0 after the reset is a real change.
  manager().registerVisit(testId("d"));
  action("d", u"Reset ranking"_s)->execute(&context);
  ASSERT_TRUE(alert);
  alert->confirm();
  EXPECT_EQ(toast(), "Ranking was successfully reset success");
  EXPECT_EQ(manager().itemMetadata(testId("d")).visitCount, 0);

  // The alert outlives the panel that asked.
  action("d", u"Disable item"_s)->execute(&context);
  ASSERT_TRUE(alert);
  alert->confirm();
  EXPECT_EQ(toast(), "Item disabled success");
  EXPECT_FALSE(manager().itemMetadata(testId("d")).enabled);

  // From here on saving fails. Item c is used because d is already disabled.
  breakConfigWrites();
  action("c", u"Disable item"_s)->execute(&context);
  alert->confirm();
  EXPECT_EQ(toast(), "Failed to disable danger");
  // The failed write leaves the item enabled in memory too, so the running program and the file do
  // not drift apart.
  EXPECT_TRUE(manager().itemMetadata(testId("c")).enabled);
}

TEST_F(RootItemActionsTest, TogglingTwiceAddsThenRemoves) {
  action("d", u"Add to favorites"_s)->execute(&context);
  EXPECT_EQ(toast(), "Successfuly added to favorites success");
  EXPECT_EQ(favorites(), std::vector<std::string>{"test:d"});

  // Fetched only now: the panel offers the removal once the item is a favourite, and the same
  // place held "Add to favorites" before.
  const auto remove = action("d", u"Remove from favorites"_s);
  ASSERT_TRUE(remove);
  remove->execute(&context);
  EXPECT_EQ(toast(), "Successfuly removed from favorites success");
  EXPECT_TRUE(favorites().empty());
}

TEST_F(RootItemActionsTest, AFavouriteChangeThatCannotBeWrittenIsReported) {
  ASSERT_TRUE(manager().setFavorite(testId("a"), true));
  // Both actions are built while saving still works: d is not a favourite and offers the addition,
  // a is one and offers the removal.
  const auto add = action("d", u"Add to favorites"_s);
  const auto remove = action("a", u"Remove from favorites"_s);
  breakConfigWrites();

  add->execute(&context);
  EXPECT_EQ(toast(), "Failed to add to favorites danger");
  remove->execute(&context);
  EXPECT_EQ(toast(), "Failed to remove from favorites danger");
  // Neither change was kept: d was not added and a was not removed.
  EXPECT_EQ(favorites(), std::vector<std::string>{"test:a"});
}

// One comma too many in the file a person edited: the change is refused, the file stays as it was
// written, and the toast says where the file stops reading. A refusal of another kind says nothing
// it does not know.
TEST_F(RootItemActionsTest, AFavouriteRefusedByAnUnreadableSettingsFileSaysWhere) {
  const std::string broken = "{\n  \"favorites\": [\"test:a\"],\n}\n";
  // Replaces the file while the configuration is already loaded, as an editor outside the program
  // would.
  testsupport::writeFile(configPath, broken);
  action("d", u"Add to favorites"_s)->execute(&context);
  const Toast *shown = registry.toastService()->current();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->title(), u"Failed to add to favorites"_s);
  EXPECT_EQ(shown->message().toStdString(),
            "settings.json does not read, so the change was not saved: line 3, column 1: a key in "
            "double quotes was expected (a comma too many, or a key without quotes?)");
  // The whole text is compared, so the refused change has neither repaired nor reformatted the
  // file.
  EXPECT_EQ(testsupport::readFile(configPath), broken);

  breakConfigWrites();
  // Saving would fail now as well, yet the unknown name is refused before a write is tried, so
  // there is no write error to pass on.
  SetThemeAction unknown(u"no-such-theme"_s);
  unknown.execute(&context);
  ASSERT_NE(registry.toastService()->current(), nullptr);
  EXPECT_EQ(registry.toastService()->current()->message(), QString()) << "no change was tried";
}

// Takes the three outcomes in turn: a known theme that is stored, an unknown name, and a known
// theme that cannot be written.
TEST_F(RootItemActionsTest, SetThemeReportsWhetherTheChoiceWasStored) {
  SetThemeAction light(u"orvanta-light"_s);
  EXPECT_EQ(light.title(), u"Set theme"_s);
  EXPECT_EQ(light.icon()->name(), u"brush"_s);
  light.execute(&context);
  EXPECT_EQ(toast(), "Theme successfully updated success");
  EXPECT_EQ(config().value().currentThemeName().name, "orvanta-light");

  SetThemeAction unknown(u"no-such-theme"_s);
  unknown.execute(&context);
  EXPECT_EQ(toast(), "Failed to update theme danger");

  breakConfigWrites();
  SetThemeAction dark(u"orvanta-dark"_s);
  dark.execute(&context);
  EXPECT_EQ(toast(), "Failed to update theme danger");
  // Still the first choice: neither the unknown name nor the failed write replaced it.
  EXPECT_EQ(config().value().currentThemeName().name, "orvanta-light");
}

// The action holds no callback of its own here. The journal is filled only if it finds the entry
// "history" of the provider "calculator" among the registered root items.
TEST_F(RootItemActionsTest, CalculatorHistoryOpensItsEntrypoint) {
  std::vector<std::string> journal;
  auto calculator = std::make_unique<testsupport::TestRootProvider>(u"calculator"_s);
  calculator->addItem("history", u"History"_s, [&journal](ApplicationContext *) { journal.push_back("history"); });
  manager().addProvider(std::move(calculator));
  manager().reloadProviders();

  OpenCalculatorHistoryAction open(u"Open Calculator History"_s, ImageURL(BuiltinIcon::Calculator));
  EXPECT_EQ(open.title(), u"Open Calculator History"_s);
  open.execute(&context);
  // Exactly one entry: the item was run, and only once.
  EXPECT_EQ(journal, std::vector<std::string>{"history"});
}

// The deep link is copied out of the history and confirmed by the HUD; the id is an ordinary copy.
TEST_F(RootItemActionsTest, CopyDeeplinkAndCopyIdCopyTheirTexts) {
  // Null until the factory makes the server and stores its address here, so it may be used only
  // after the service has been constructed.
  testsupport::LoopbackClipboardServer *server = nullptr;
  registry.setClipboard(std::make_unique<ClipboardService>(
      ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
      testsupport::loopbackClipboardFactory(server)));
  // Recording has to be on; with it off the history would stay empty for any copy, and the check
  // for 0 would prove nothing.
  registry.clipboard()->setMonitoring(true);
  // Storing finishes in the background, so the count is read only when the service is no longer
  // storing.
  const auto historyRows = [&] {
    testsupport::waitUntil([&] { return !registry.clipboard()->isStoring(); });
    return registry.clipboard()->listAll(100, 0, {}).result().totalCount;
  };
  std::vector<std::string> huds;
  QObject::connect(nav.get(), &NavigationController::showHudRequested,
                   [&](const QString &title, const std::optional<ImageURL> &icon) {
                     // The suffix records whether an icon came along, so the exact comparison
                     // below also says that this HUD has none.
                     huds.push_back(title.toStdString() + (icon ? " icon" : ""));
                   });
  // Ids with a slash and a plus: both would change the meaning of a link if they were put in as
  // they are.
  auto provider = std::make_unique<testsupport::TestRootProvider>(u"my/ext"_s);
  provider->addItem("a/b+c", u"Odd"_s);
  manager().addProvider(std::move(provider));
  manager().reloadProviders();
  // Built once and used for all three copies; find() picks the actions out of it by title.
  const auto shared = RootSearchActionGenerator::generateActionPanel(
      *manager().findItemById(EntrypointId{"my/ext", "a/b+c"}), manager());
  const auto find = [&](const QString &title) {
    for (const auto &candidate : shared)
      if (candidate->title() == title)
        return candidate;
    // The type is spelled out because both returns of the lambda must have the same one.
    return std::shared_ptr<AbstractAction>();
  };

  find(u"Copy Deeplink"_s)->execute(&context);
  ASSERT_EQ(server->written.size(), 1u);
  // Each slash inside an id becomes %2F and the plus %2B, so the only plain slash after the host
  // part separates provider and item.
  EXPECT_EQ(server->written[0].text, u"orvanta://launch/my%2Fext/a%2Fb%2Bc"_s);
  EXPECT_TRUE(server->written[0].options.concealed);
  EXPECT_EQ(huds, std::vector<std::string>{"Deeplink copied in clipboard"});
  EXPECT_FALSE(nav->isWindowVisible());
  // The copy was marked concealed, and although monitoring is on it left no row in the history.
  EXPECT_EQ(historyRows(), 0);

  // The copy before hid the window, so it is shown again to start the next one from the same
  // state.
  nav->showWindow();
  find(u"Copy ID"_s)->execute(&context);
  ASSERT_EQ(server->written.size(), 2u);
  // The id is copied raw, with a colon between its parts and nothing encoded.
  EXPECT_EQ(server->written[1].text, u"my/ext:a/b+c"_s);
  EXPECT_FALSE(server->written[1].options.concealed);
  // This copy is not concealed, so it is the first and only row.
  EXPECT_EQ(historyRows(), 1);

  // A refused copy says so and leaves the window open.
  server->refuse = true;
  // Shown again so that a window still visible at the end means the refused copy did not hide it.
  nav->showWindow();
  find(u"Copy Deeplink"_s)->execute(&context);
  EXPECT_EQ(toast(), "Failed to copy to clipboard danger");
  EXPECT_TRUE(nav->isWindowVisible());
  // One HUD for each of the two copies that worked, none for the refused one.
  EXPECT_EQ(huds.size(), 2u);
}

// Checks each link twice, against its expected text and by taking it apart again to get the id
// back.
TEST(RootItemDeeplink, PlainIdsStayAndOthersAreEncodedToRouteBack) {
  struct Case {
    EntrypointId id;
    QString link;
  };
  // Letters, digits, colon, dot, underscore and tilde stay as they are. A space becomes %20, a
  // backslash %5C, the percent sign itself %25, and "é" its two UTF-8 bytes, %C3%A9.
  const std::vector<Case> cases{
      {{"clipboard", "history"}, u"orvanta://launch/clipboard/history"_s},
      {{"apps", "win32:Editor.App_1~x"}, u"orvanta://launch/apps/win32:Editor.App_1~x"_s},
      {{"apps", R"(C:\Program Files\100% #1\app.exe)"},
       u"orvanta://launch/apps/C:%5CProgram%20Files%5C100%25%20%231%5Capp.exe"_s},
      {{"my ext", "a/b?c+d"}, u"orvanta://launch/my%20ext/a%2Fb%3Fc%2Bd"_s},
      {{"apps", "café"}, u"orvanta://launch/apps/caf%C3%A9"_s},
  };
  for (const Case &c : cases) {
    const QString link = rootItemDeeplink(c.id);
    EXPECT_EQ(link, c.link);
    // One host, two path segments, each decoding to its id.
    const QUrl url(link, QUrl::StrictMode);
    // Strict parsing does not repair a badly encoded link, so one that needs mending fails here.
    ASSERT_TRUE(url.isValid()) << link.toStdString();
    EXPECT_EQ(url.scheme(), u"orvanta"_s);
    EXPECT_EQ(url.host(), u"launch"_s);
    // The path is split while still encoded and each part is decoded after. Decoded first,
    // "a/b?c+d" would fall into two segments and the count would be three.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(u'/', Qt::SkipEmptyParts);
    ASSERT_EQ(segments.size(), 2) << link.toStdString();
    EXPECT_EQ(QUrl::fromPercentEncoding(segments[0].toUtf8()).toStdString(), c.id.provider);
    // Decoding has to give back the very id the link was made from, including the encoded percent
    // sign in "100%".
    EXPECT_EQ(QUrl::fromPercentEncoding(segments[1].toUtf8()).toStdString(), c.id.entrypoint);
  }
}

} // namespace
