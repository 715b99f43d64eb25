// The news and update services behind the root search's notices and the launcher's compact rule:
// which rows the empty query shows, their texts, ids and panels, and when they go.
#include "server/core/hook_guard.h"
#include "server/updates/service_notices.h"

#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_model.h"
#include "server/updates/abstract_update_installer.h"
#include "server/updates/news_service.h"
#include "server/updates/update_service.h"
#include "server/views/action_panel_state.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Answers yes to self-update so that the service checks the feed at all. The asset name has to
// equal the one in the fixture's release, or no update is offered. Installing does nothing because
// the tests here stop at the rows and panels.
class SupportedInstaller : public AbstractUpdateInstaller {
public:
  bool canSelfUpdate() const override { return true; }
  QString setupAssetName() const override { return QStringLiteral("orvanta-x64-setup.exe"); }
  void install(const QString &, const QString &) override {}
  void quitForInstall() override {}
};

// Flattens the sections in display order. Section borders are lost, so a test that cares about
// them checks sections() as well.
std::vector<std::string> panelTitles(const ActionPanelState &panel) {
  std::vector<std::string> titles;
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      titles.push_back(action->title().toStdString());
  return titles;
}

class ServiceNoticesTest : public ::testing::Test {
protected:
  // The feed address is set in the environment before the body makes the update service, so its
  // first check reaches the local server.
  ServiceNoticesTest() : feed("ORVANTA_UPDATE_FEED_URL", server.url(QStringLiteral("/feed")).toString()) {
    const QString release = QStringLiteral(R"({"tag_name":"v9.9.9","html_url":"https://example.org/r",)"
                                           R"("assets":[{"name":"orvanta-x64-setup.exe","browser_download_url":"%1"}]})")
                                .arg(server.url(QStringLiteral("/setup")).toString());
    // The answer has to be in place before the update service is made: its construction starts the
    // check, and nothing in this fixture asks for another one.
    server.setResponse(QStringLiteral("/feed"), {.status = 200, .body = release.toUtf8(), .contentType = "application/json"});
    services.setConfig(std::make_unique<config::Manager>(root() / "settings.json"));
    services.setToastService(std::make_unique<ToastService>());
    services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
    services.setNewsService(std::make_unique<NewsService>(*services.config(), root() / "news.json"));
    services.setUpdateService(std::make_unique<UpdateService>(
        services.toastService(), std::make_unique<SupportedInstaller>(),
        UpdateService::Options{.statePath = root() / "updates.json",
                               .downloadDir = root() / "downloads",
                               .buildVersion = QStringLiteral("v1.0.0"),
                               .defaultFeedUrl = {}}));
    // Each test thus starts with v9.9.9 already held by the service. It is an EXPECT because
    // gtest's ASSERT macros return from the function and cannot be used in a constructor.
    EXPECT_TRUE(testsupport::waitUntil([this] { return services.updateService()->availableUpdate().has_value(); }));
    context.services = &services;
    // Installed before a test makes its model, so the model's first rows already include the
    // notices. The guard is kept as a member to hold them for the whole test.
    notices = scopedRootNotices(std::make_shared<ServiceRootNotices>(services.newsService(), services.updateService()));
  }

  fs::path root() const { return fs::path(profile.root().toStdString()); }
  RootSearchModel &makeModel() {
    model = std::make_unique<RootSearchModel>(&context, nullptr);
    return *model;
  }
  void setShowNotice(bool on) {
    config::PartialConfig change;
    change.updates = config::Partial<config::UpdatesConfig>{.show_notice = on};
    ASSERT_TRUE(services.config()->mergeWithUser(change));
  }

  testsupport::TempProfile profile;
  // The order of the members matters: `feed` is initialised from the server's address, and members
  // go in reverse, so the model goes first, then the notices guard, and only then the services
  // they draw on.
  testsupport::LocalHttpServer server;
  testsupport::ScopedVariable feed;
  ServiceRegistry services;
  ApplicationContext context;
  core::HookGuard notices;
  std::unique_ptr<RootSearchModel> model;
};

TEST_F(ServiceNoticesTest, TheEmptyQueryShowsTheUpdateAndTheNewsWithTheirPanels) {
  RootSearchModel &search = makeModel();
  RootUpdateSection &update = search.updateSection();
  ASSERT_EQ(update.count(), 1);
  // The id carries the tag, so a row for another version has another id.
  EXPECT_EQ(update.itemId(0), "update:v9.9.9");
  EXPECT_EQ(update.itemTitle(0), "Orvanta v9.9.9 is available");
  EXPECT_EQ(update.itemSubtitle(0), "You are running v1.0.0");
  EXPECT_EQ(update.data(0, AccessoryTextRole).toString(), "Update");
  std::unique_ptr<ActionPanelState> updatePanel = update.actionPanel(0);
  ASSERT_TRUE(updatePanel);
  // The checks below pick actions by position in this list: 0 is the install action, 2 the skip
  // action.
  EXPECT_EQ(panelTitles(*updatePanel), (std::vector<std::string>{"Install Update", "View Release Notes", "Skip This Version"}));
  const auto &updateActions = updatePanel->sections()[0]->actions();
  EXPECT_TRUE(updateActions[0]->primary);
  ASSERT_FALSE(updateActions[2]->shortcuts.isEmpty());
  EXPECT_EQ(updateActions[2]->shortcuts.first(), Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction));

  RootNewsSection &news = search.newsSection();
  ASSERT_EQ(news.count(), 1);
  EXPECT_EQ(news.itemId(0), "news:telemetry-notice-v1");
  EXPECT_EQ(news.itemTitle(0), "Telemetry");
  std::unique_ptr<ActionPanelState> newsPanel = news.actionPanel(0);
  ASSERT_TRUE(newsPanel);
  // The news item's own panel brings only "Learn more"; "Dismiss" is added for the root search as
  // a section of its own, which is why it is found at sections()[1].
  ASSERT_EQ(newsPanel->sections().size(), 2u);
  EXPECT_EQ(panelTitles(*newsPanel), (std::vector<std::string>{"Learn more", "Dismiss"}));
  // A reference into newsPanel, which the test owns, so the action stays valid while executing it
  // rebuilds the rows.
  const std::shared_ptr<AbstractAction> &dismiss = newsPanel->sections()[1]->actions()[0];
  ASSERT_FALSE(dismiss->shortcuts.isEmpty());
  // The same keybind as on "Skip This Version": one key puts away either kind of notice.
  EXPECT_EQ(dismiss->shortcuts.first(), Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction));

  // Dismissing rebuilds the rows without the item.
  dismiss->execute(&context);
  EXPECT_EQ(search.newsSection().count(), 0);

  // The update is still available at this point, so the empty section comes from the query alone.
  search.setFilter(QStringLiteral("x"));
  EXPECT_EQ(search.updateSection().count(), 0) << "a query shows no notices";
}

TEST_F(ServiceNoticesTest, TheUpdateRowFollowsTheSettingAndTheServicesChanges) {
  RootSearchModel &search = makeModel();
  ServiceLauncherNotices launcher(services.newsService(), services.updateService());
  EXPECT_TRUE(launcher.hasNews());
  EXPECT_TRUE(launcher.hasUpdate());

  // The setting hides only the row. The service goes on holding the update, so switching back
  // shows it again without another check of the feed.
  setShowNotice(false);
  EXPECT_EQ(search.updateSection().count(), 0);
  setShowNotice(true);
  EXPECT_EQ(search.updateSection().count(), 1);

  // Unlike the setting, skipping takes the update away in the service itself, so the launcher's
  // answer changes along with the row.
  services.updateService()->skipAvailableVersion();
  EXPECT_EQ(search.updateSection().count(), 0) << "the service's change rebuilds the rows";
  EXPECT_FALSE(launcher.hasUpdate());
}

} // namespace
