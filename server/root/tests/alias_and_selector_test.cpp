// The two pieces forms share, over real services: the application selector over an application
// service of scripted applications, and the alias form with the "Set alias" entry of the root
// items' panels over a real configuration, root item manager, toasts and navigation controller.
#include "server/apps/app_selector_model.h"
#include "server/root/alias_form_view_host.h"

#include "server/apps/app_service.h"
#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/root/root_item_actions.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_action_generator.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <glaze/glaze.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testsupport::TestApplication;

namespace {

// The id is passed as the second argument too, which is why the display names checked below read
// like the ids: "firefox" gives "firefox (Default)".
ApplicationPtr testApp(const QString &id, testsupport::TestApplicationTraits traits = {}) {
  return std::make_shared<TestApplication>(id, id, QStringList{}, std::move(traits));
}

// A registry whose application service lists, in database order: beta (with an icon), Alpha,
// hidden (not shown), helper (only another's action), charlie (with a standalone and a plain
// action); "firefox" is the web browser.
class SelectorTest : public testing::Test {
protected:
  SelectorTest() {
    registry.setAppService(std::make_unique<AppService>([]() -> std::unique_ptr<AbstractAppDatabase> {
      auto database = std::make_unique<testsupport::FakeAppDatabase>();
      database->applications = {
          testApp(u"beta"_s, {.icon = ImageURL(BuiltinIcon::Hammer)}),
          testApp(u"Alpha"_s),
          testApp(u"hidden"_s, {.displayable = false}),
          testApp(u"helper"_s, {.standalone = false}),
          testApp(u"charlie"_s, {.actions = {testApp(u"charlie-new"_s), testApp(u"charlie-admin"_s, {.standalone = false})}}),
      };
      // The browser is set apart from `applications`: firefox can only show up as the default
      // entry, never as a row with its own id.
      database->browser = testApp(u"firefox"_s);
      return database;
    }));
  }

  // Ids in row order, so an `ElementsAre` over them checks the sorting as well as the set of rows.
  static std::vector<std::string> ids(AppSelectorModel &selector) {
    std::vector<std::string> result;
    for (int row = 0; row < selector.model()->rowCount(); ++row)
      result.push_back(selector.model()->itemDataAt(row).value(u"id"_s).toString().toStdString());
    return result;
  }

  ServiceRegistry registry;
};

TEST_F(SelectorTest, ListsTheShownApplicationsByNameWithWhatTheFormAsksFor) {
  // No options: hidden is left out, helper stays although it is not standalone, and charlie's
  // actions are not listed. The rows follow the names, not the database order, where beta comes
  // before Alpha.
  AppSelectorModel plain(nullptr, registry.appService(), {});
  EXPECT_THAT(ids(plain), ElementsAre("Alpha", "beta", "charlie", "helper"));
  EXPECT_TRUE(plain.defaultItem().isEmpty());

  // `standaloneOnly` drops helper and also charlie-admin, which `includeActions` would otherwise
  // add; charlie-new passes both. The default entry comes before the sorted names.
  AppSelectorModel shortcutForm(nullptr, registry.appService(), {.standaloneOnly = true, .includeDefault = true, .includeActions = true});
  EXPECT_THAT(ids(shortcutForm), ElementsAre("default", "Alpha", "beta", "charlie", "charlie-new"));
  EXPECT_EQ(shortcutForm.defaultItem(),
            (QVariantMap{{u"id"_s, u"default"_s}, {u"displayName"_s, u"firefox (Default)"_s}}));

  const QVariantMap beta = plain.model()->itemDataById(u"beta"_s);
  EXPECT_EQ(beta.value(u"displayName"_s), u"beta"_s);
  EXPECT_EQ(beta.value(u"iconSource"_s), ImageURL(BuiltinIcon::Hammer).toString());
  EXPECT_FALSE(plain.model()->itemDataById(u"Alpha"_s).contains(u"iconSource"_s)) << "no icon, no key";
}

// An empty id stands for the default entry, but only when the selector has one. An id without a
// row, unknown or hidden, selects nothing.
TEST_F(SelectorTest, SelectsByIdTheDefaultEntryOrAnApplicationAndNothingElse) {
  struct Case {
    bool withDefault;
    QString id;
    std::string selected; // empty: nothing selected, nothing emitted
  };
  const Case cases[] = {
      {true, u""_s, "default"},       {true, u"default"_s, "default"}, {true, u"unknown"_s, ""},
      {true, u"beta"_s, "beta"},      {false, u""_s, ""},              {false, u"default"_s, ""},
      {false, u"charlie"_s, "charlie"}, {false, u"hidden"_s, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE((c.withDefault ? "with default, " : "without, ") + c.id.toStdString());
    AppSelectorModel selector(nullptr, registry.appService(), {.includeDefault = c.withDefault});
    // A new selector for each case starts with nothing selected, and the spy counts only what is
    // emitted after construction; a refused id must therefore leave the count at 0 and the current
    // id empty.
    QSignalSpy changed(&selector, &AppSelectorModel::currentItemChanged);
    selector.selectById(c.id);
    EXPECT_EQ(changed.count(), c.selected.empty() ? 0 : 1);
    EXPECT_EQ(selector.currentItem().value(u"id"_s).toString().toStdString(), c.selected);
  }
}

// The count, traced: two selections of beta give 2, chromium as the new default leaves it at 2,
// selecting the default entry gives 3, edge gives 4 because the default entry is now current, and
// a null default adds nothing.
TEST_F(SelectorTest, SelectingAgainEmitsAgainAndANewDefaultIsFollowed) {
  AppSelectorModel selector(nullptr, registry.appService(), {.includeDefault = true});
  QSignalSpy changed(&selector, &AppSelectorModel::currentItemChanged);
  const QVariantMap beta = selector.model()->itemDataById(u"beta"_s);
  selector.select(beta);
  selector.select(beta);
  EXPECT_EQ(changed.count(), 2);

  selector.setDefaultApp(testApp(u"chromium"_s));
  EXPECT_EQ(changed.count(), 2) << "the current item is not the default one";
  // The row is renamed although `currentItemChanged` stayed silent: that signal speaks for the
  // current item, not for the list.
  EXPECT_EQ(selector.model()->itemDataById(u"default"_s).value(u"displayName"_s), u"chromium (Default)"_s);
  selector.selectById(u"default"_s);
  selector.setDefaultApp(testApp(u"edge"_s));
  EXPECT_EQ(changed.count(), 4);
  EXPECT_EQ(selector.currentItem().value(u"displayName"_s), u"edge (Default)"_s);
  selector.setDefaultApp(nullptr);
  EXPECT_EQ(changed.count(), 4);
}

// The configuration, toasts and the root item manager over items a and b of provider "test",
// and a navigation controller with a plain view at the bottom.
class AliasFormTest : public testing::Test {
protected:
  // The order matters: the item manager takes a reference to the configuration, so that is set
  // first, and the services and items are in place before the navigation controller gets its first
  // view.
  AliasFormTest() {
    fs::create_directories(core::dataDir());
    // The unnamed stream closes at the end of the statement, so the empty object is on disk before
    // the configuration manager is given the path.
    std::ofstream(configPath) << "{}";
    registry.setConfig(std::make_unique<config::Manager>(configPath));
    registry.setToastService(std::make_unique<ToastService>());
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
    auto provider = std::make_unique<testsupport::TestRootProvider>(u"test"_s);
    provider->addItem("a", u"Alpha item"_s);
    provider->addItem("b", u"Beta item"_s);
    manager().addProvider(std::move(provider));
    manager().reloadProviders();
    context.services = &registry;
    nav = std::make_unique<NavigationController>(&context);
    context.navigation = nav.get();
    nav->pushView(new AliasFormViewHost({"test", "b"})); // any view as the root
  }

  RootItemManager &manager() { return *registry.rootItemManager(); }
  AliasFormViewHost *pushForm(const EntrypointId &id) {
    auto *form = new AliasFormViewHost(id);
    nav->pushView(form);
    return form;
  }
  // Empty when no toast is shown. Any style but success reads " danger", so the suffix tells
  // success from the rest and does not prove which other style it was.
  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    if (!shown)
      return {};
    return shown->title().toStdString() + (shown->style() == ToastStyle::success ? " success" : " danger");
  }
  // The alias written in the user's file (JSON with comments) for item `item`, or "absent".
  std::string writtenAlias(const std::string &item) const {
    // Walks providers, test, entrypoints, the item and alias, one object at a time. With
    // {"providers":{"test":{"entrypoints":{"a":{"alias":"x"}}}}} item a gives "x" and item b gives
    // "absent"; the initial {} already stops at the first key.
    glz::generic value;
    const std::string text = testsupport::readFile(configPath);
    EXPECT_FALSE(glz::read_jsonc(value, text)) << text;
    const glz::generic *at = &value;
    for (const std::string &key : {std::string("providers"), std::string("test"), std::string("entrypoints"), item,
                                   std::string("alias")}) {
      if (!at->is_object() || !at->get_object().contains(key))
        return "absent";
      at = &at->get_object().at(key);
    }
    return at->is_string() ? at->get_string() : "not text";
  }

  // Declared first because `configPath` is built from it, and members are initialised in this
  // order. Destruction runs the other way: the navigation controller goes before the context and
  // the services it was given, the profile last.
  testsupport::TempProfile profile;
  fs::path configPath = fs::path(profile.root().toStdString()) / "settings.json";
  ServiceRegistry registry;
  ApplicationContext context;
  std::unique_ptr<NavigationController> nav;
};

TEST_F(AliasFormTest, ShowsTheStoredAliasUnderTheItemsNameAndStoresTheNewOne) {
  ASSERT_TRUE(manager().setAlias({"test", "a"}, "first words"));
  AliasFormViewHost *form = pushForm({"test", "a"});
  EXPECT_EQ(form->alias(), u"first words"_s);
  EXPECT_EQ(nav->currentViewState()->navigationTitle, u"Set alias - Alpha item"_s);
  EXPECT_EQ(nav->currentViewState()->navigationIcon, ImageURL(BuiltinIcon::Hammer));
  EXPECT_FALSE(nav->currentViewState()->searchInteractive);
  EXPECT_EQ(form->qmlComponentUrl().toString(), u"qrc:/qt/qml/Orvanta/forms/AliasFormView.qml"_s);
  EXPECT_EQ(form->qmlProperties().value(u"host"_s).value<QObject *>(), form);
  auto *list = qobject_cast<ActionListView *>(form->actionPanelView());
  ASSERT_TRUE(list && list->state());
  ASSERT_EQ(list->state()->actionCount(), 1);
  list->state()->prepare();
  AbstractAction *submit = list->state()->primaryAction();
  ASSERT_TRUE(submit);
  EXPECT_EQ(submit->title(), u"Submit"_s);
  EXPECT_EQ(submit->icon()->name(), u"enter-key"_s);
  EXPECT_EQ(submit->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::ControlModifier));

  QSignalSpy formChanged(form, &AliasFormViewHost::formChanged);
  QSignalSpy errorsChanged(form, &AliasFormViewHost::errorsChanged);
  form->setAlias(u"first words"_s);
  EXPECT_EQ(formChanged.count(), 0) << "an equal value is no change";
  form->setAlias(u"new words"_s);
  EXPECT_EQ(formChanged.count(), 1);
  nav->executePrimaryAction(); // runs on the next turn
  // Execution is deferred, so `errorsChanged` serves as the sign that the submit ran; the toast,
  // the file and the view count would be read too early without the wait.
  ASSERT_TRUE(testsupport::waitUntil([&] { return errorsChanged.count() == 1; }));
  EXPECT_EQ(toast(), "Alias modified success");
  EXPECT_EQ(writtenAlias("a"), "new words");
  EXPECT_EQ(manager().itemMetadata({"test", "a"}).alias, "new words");
  EXPECT_EQ(nav->viewCount(), 1u) << "the form popped itself";
}

TEST_F(AliasFormTest, AnEmptyAliasIsStoredAndAFailedWriteKeepsTheForm) {
  ASSERT_TRUE(manager().setAlias({"test", "b"}, "bee"));
  AliasFormViewHost *form = pushForm({"test", "b"});
  form->setAlias(QString());
  form->submit();
  EXPECT_EQ(toast(), "Alias modified success");
  // `alias` is an optional: equality with "" holds for a stored empty text but not for a missing
  // alias, so clearing the field does not remove the entry.
  EXPECT_EQ(manager().itemMetadata({"test", "b"}).alias, "");

  form = pushForm({"test", "b"});
  form->setAlias(u"kept"_s);
  // `concat` adds to the name without a separator and changes its own path, hence the copy. The
  // result is a directory settings.json.tmp holding a file, which takes the name the save needs
  // for its temporary file, so the write fails.
  testsupport::writeFile(fs::path(configPath).concat(".tmp") / "keep", "x");
  form->submit();
  EXPECT_EQ(toast(), "Failed to modify alias danger");
  // Success pops the form; failure must leave it on top with the typed text, so the user can try
  // again.
  EXPECT_EQ(nav->currentView(), form);
  EXPECT_EQ(form->alias(), u"kept"_s);
}

// The fixture never adds "gone", so there is no name to show and the title falls back to the
// provider and item ids joined by a colon.
TEST_F(AliasFormTest, AnItemThatIsNotIndexedIsNamedByItsId) {
  pushForm({"test", "gone"});
  EXPECT_EQ(nav->currentViewState()->navigationTitle, u"Set alias - test:gone"_s);
}

// "Set alias" waits until the module carries the form's component; then it follows the moves.
TEST_F(AliasFormTest, TheSharedPanelOffersSetAliasOnceTheFormHasItsComponent) {
  const auto titles = [this] {
    std::vector<std::string> result;
    for (const auto &action :
         RootSearchActionGenerator::generateActionPanel(*manager().findItemById({"test", "a"}), manager()))
      result.push_back(action->title().toStdString());
    return result;
  };
  EXPECT_THAT(titles(), ElementsAre("Copy Deeplink", "Reset ranking", "Add to favorites", "Set alias", "Open Preferences", "Copy ID",
                                    "Disable item"));
  // Held as a shared pointer beyond the loop: the panel that made the action is gone by then, and
  // `executeAction` gets only a raw pointer.
  std::shared_ptr<AbstractAction> setAlias;
  for (const auto &action :
       RootSearchActionGenerator::generateActionPanel(*manager().findItemById({"test", "a"}), manager()))
    if (action->title() == u"Set alias"_s)
      setAlias = action;
  ASSERT_TRUE(setAlias);
  ASSERT_TRUE(setAlias->icon());
  EXPECT_EQ(setAlias->icon()->name(), u"text"_s);
  EXPECT_THAT(setAlias->shortcuts, ElementsAre(Keyboard::Shortcut::fromKeybind(Keybind::EditSecondaryAction)));

  // Runs at once, unlike `executePrimaryAction`, so the form is already the current view on the
  // next line.
  nav->executeAction(setAlias.get());
  auto *form = qobject_cast<AliasFormViewHost *>(nav->currentView());
  ASSERT_TRUE(form);
  EXPECT_EQ(form->entrypointId(), (EntrypointId{"test", "a"}));
}

} // namespace
