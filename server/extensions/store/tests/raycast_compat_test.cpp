// The "raycast-compat" extension's store command: its welcome page in front of the Raycast
// listing, remembered in the local storage of "raycast-compat" over a real plain main database.
#include "server/core/hook_guard.h"
#include "server/extensions/store/raycast_compat_extension.h"

#include "server/commands/preference_store.h"
#include "server/core/local_storage_service.h"
#include "server/core/main_database.h"
#include "server/extensions/store/raycast_store_view_host.h"
#include "server/markdown/intro_view_host.h"
#include "tests/support/core/profile_database.h"

#include "server/extensions/store/tests/store_world.h"

#include <QJsonValue>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

using namespace Qt::StringLiterals;

namespace {

// Answers every entrypoint with the same values, so the command's one preference can be set
// without a settings file.
class IntroValuesStore : public AbstractPreferenceStore {
public:
  explicit IntroValuesStore(bool always) : m_always(always) {}
  PreferenceValues preferenceValues(const EntrypointId &) const override {
    glz::generic values;
    // Glaze's result converts to true on an error, hence EXPECT_FALSE for a successful read. When
    // m_always is false the key is left out and not set to false, so those tests also cover an
    // unset preference.
    EXPECT_FALSE(glz::read_json(values, std::string(m_always ? R"({"alwaysShowIntro":true})" : "{}")));
    return values.get_object();
  }
  // Reports every write as not done, so the values stay as constructed.
  bool setPreferenceValues(const EntrypointId &, const PreferenceValues &) override { return false; }

private:
  bool m_always;
};

// A store world with the preferences replaced and a real database behind the local storage, so
// that what the intro remembers passes through actual storage.
struct RaycastIntroWorld : storetest::StoreWorld {
  explicit RaycastIntroWorld(bool always = false)
      : preferenceStore(scopedPreferenceStore(std::make_shared<IntroValuesStore>(always))) {
    testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
    // A fatal assertion can't be used in a constructor, so a database that fails to open is
    // recorded here and the constructor runs on.
    EXPECT_TRUE(opened.database) << opened.database.error();
    ServiceRegistry &services = launcher.services();
    // The database has to be in place first, because the local storage on the next line is built
    // on its connection.
    services.setMainDatabase(std::make_unique<core::MainDatabase>(std::move(opened.database)));
    services.setLocalStorage(std::make_unique<LocalStorageService>(services.mainDatabase()->connection()));
  }

  void launchStore() { nav().launchCommand(extension.commands().front(), {}); }
  // Null as long as nothing was stored under the key, which the tests use to tell "never
  // completed" from a stored value.
  QJsonValue completed() {
    return launcher.services().localStorage()->getItem(u"raycast-compat"_s, u"introCompleted"_s);
  }

  // Declared before the extension, so the replaced preferences are there when the extension is
  // built and are released only after it is destroyed.
  core::HookGuard preferenceStore;
  RaycastCompatExtension extension;
};

// Each block builds its own world, so nothing remembered in one can decide the outcome of another.
TEST(RaycastStoreCommand, IntroUntilContinuedUnlessAlwaysShown) {
  {
    SCOPED_TRACE("first launch, then continuing");
    RaycastIntroWorld w;
    ASSERT_EQ(w.extension.commands().size(), 1u);
    w.launchStore();
    auto *intro = dynamic_cast<IntroViewHost *>(w.nav().currentView());
    ASSERT_NE(intro, nullptr);
    // Both the panel and its primary action are checked before the title is read through them.
    ASSERT_TRUE(intro->actionPanelView() && intro->actionPanelView()->primaryAction());
    EXPECT_EQ(intro->actionPanelView()->primaryAction()->title(), u"Continue to store"_s);
    EXPECT_TRUE(w.completed().isNull()) << "showing it stores nothing";
    // Taken while the intro is on top. If the listing were pushed over the intro instead of
    // replacing it, the count afterwards would be one higher.
    const std::size_t depth = w.nav().viewCount();
    w.nav().executePrimaryAction();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return dynamic_cast<RaycastStoreViewHost *>(w.nav().currentView()) != nullptr; }));
    EXPECT_EQ(w.nav().viewCount(), depth) << "the listing replaces the intro";
    EXPECT_EQ(w.completed(), QJsonValue(true));
    EXPECT_TRUE(w.launcher.services().localStorage()->getItem(u"orvanta"_s, u"introCompleted"_s).isNull())
        << "the own store's intro is its own";

    // Leaves the listing first; otherwise the check below would pass on the view still open from
    // before.
    w.nav().popToRoot(false);
    w.launchStore();
    // Read without waiting: once the intro is completed, the launch itself has to put the listing
    // on top.
    EXPECT_NE(dynamic_cast<RaycastStoreViewHost *>(w.nav().currentView()), nullptr) << "later launches skip it";
  }
  {
    SCOPED_TRACE("always shown, also once completed");
    RaycastIntroWorld w(true);
    // Stored before the launch, so the preference has to win over a completed intro.
    w.launcher.services().localStorage()->setItem(u"raycast-compat"_s, u"introCompleted"_s, QJsonValue(true));
    w.launchStore();
    EXPECT_NE(dynamic_cast<IntroViewHost *>(w.nav().currentView()), nullptr);
  }
  {
    SCOPED_TRACE("only a stored true counts");
    RaycastIntroWorld w;
    // The number 1 is not the JSON value true, so a test for mere truthiness in the command would
    // fail here.
    w.launcher.services().localStorage()->setItem(u"raycast-compat"_s, u"introCompleted"_s, QJsonValue(1));
    w.launchStore();
    EXPECT_NE(dynamic_cast<IntroViewHost *>(w.nav().currentView()), nullptr);
  }
  {
    SCOPED_TRACE("storage that cannot be read shows the intro");
    RaycastIntroWorld w;
    // Replaces the service with a null one, so the launch has no storage to ask.
    w.launcher.services().setLocalStorage(std::unique_ptr<LocalStorageService>());
    w.launchStore();
    EXPECT_NE(dynamic_cast<IntroViewHost *>(w.nav().currentView()), nullptr);
  }
}

TEST(RaycastStoreCommand, IntroPage) {
  // Bound by reference on purpose: the address comparison below would fail on a copy.
  const QString &markdown = RaycastStoreCommand::introMarkdown();
  EXPECT_EQ(markdown,
            u"\n# Welcome to the Raycast Extension Store\n\nOrvanta provides direct integration with the official "
            "[Raycast store](https://www.raycast.com/store), allowing you to search and install Raycast extensions "
            "directly from Orvanta.\n\nOrvanta also has its own [extension store](orvanta://launch/core/store).\n"_s);
  EXPECT_EQ(&markdown, &RaycastStoreCommand::introMarkdown()) << "made once";

  RaycastIntroWorld w;
  w.launchStore();
  auto *intro = dynamic_cast<IntroViewHost *>(w.nav().currentView());
  ASSERT_NE(intro, nullptr);
  EXPECT_EQ(intro->icon().url().toUrl().toString().toStdString(),
            ImageURL(BuiltinIcon::Raycast).setBackgroundTint(ThemeColorRole::AccentRed).toUrl().toString().toStdString());
  EXPECT_TRUE(intro->introMarkdown().contains(u"# Welcome to the Raycast Extension Store"_s));
  const std::vector<Preference> declared = w.extension.commands().front()->preferences();
  // Also guards the index used next.
  ASSERT_EQ(declared.size(), 1u);
  EXPECT_EQ(declared[0].name, u"alwaysShowIntro"_s);
  EXPECT_EQ(declared[0].title, u"Always show intro"_s);
}

} // namespace
