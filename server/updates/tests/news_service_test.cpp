// The news service over a private profile: what "news.json" makes visible, how dismissals are
// written, and the telemetry notice's own panel.
#include "server/updates/news_service.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/action_panel_state.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads the bytes without newline translation, so the tests can compare whole files exactly. A
// path that cannot be opened gives an empty string, the same as an empty file; a test that must
// tell the two apart uses fs::exists.
std::string newsFileText(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the whole content. The temporary stream is closed at the end of its statement, so the
// text is on disk before a service is made to read it.
void writeNewsFile(const fs::path &path, const std::string &text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Both texts must be in the same warning. An empty `part` is found at position 0 of any line, so
// it asks only for the parse warning itself.
bool loggedNewsWarning(const testsupport::LogCapture &log, const std::string &part) {
  for (const std::string &line : log.texts(QtWarningMsg))
    if (line.find("Failed to parse news state:") != std::string::npos && line.find(part) != std::string::npos)
      return true;
  return false;
}

class NewsServiceTest : public ::testing::Test {
protected:
  NewsServiceTest() {
    // The start-up makes the state folder; the service never does.
    fs::create_directories(core::stateDir());
    // The configuration comes before the news service because makeNews() dereferences
    // services.config().
    services.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
    services.setToastService(std::make_unique<ToastService>());
    context.services = &services;
  }

  // Stands in for a restart: the new service takes the old one's place in the registry and knows
  // only what the file holds. Do not use a reference from an earlier call after the next one.
  NewsService &makeNews() {
    services.setNewsService(std::make_unique<NewsService>(*services.config()));
    return *services.newsService();
  }
  // Goes through the manager the service was built with, so a live service sees the change. The
  // ASSERT leaves only this helper when it fails, not the calling test.
  void setTelemetry(bool on) {
    config::PartialConfig change;
    change.telemetry = config::Partial<config::TelemetryConfig>{.system_info = on};
    ASSERT_TRUE(services.config()->mergeWithUser(change));
  }
  fs::path statePath() const { return core::stateDir() / "news.json"; }

  // Declared first so that the private profile exists before the constructor body asks for the
  // state folder, and outlasts the services that write into it.
  testsupport::TempProfile profile;
  ServiceRegistry services;
  ApplicationContext context;
};

TEST_F(NewsServiceTest, WithoutAFileTheTelemetryNoticeShowsWhileTelemetryIsOn) {
  // Capture starts before the service is made, because the state file is read during construction.
  testsupport::LogCapture log;
  NewsService &news = makeNews();
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{}) << "a fresh profile is no fault";
  ASSERT_EQ(news.items().size(), 1u);
  EXPECT_EQ(news.items()[0]->id, "telemetry-notice-v1");
  EXPECT_EQ(news.items()[0]->title, "Telemetry");
  EXPECT_EQ(news.items()[0]->subtitle, "We now collect basic usage statistics on startup");
  EXPECT_TRUE(news.hasItems());
  EXPECT_FALSE(fs::exists(statePath())) << "reading never writes";

  // The same service is asked again after each change, so the notice has to follow the current
  // setting and not a value remembered from construction.
  setTelemetry(false);
  EXPECT_TRUE(news.items().empty());
  EXPECT_FALSE(news.hasItems());
  setTelemetry(true);
  EXPECT_TRUE(news.hasItems()) << "the notice comes back with the switch";
}

TEST_F(NewsServiceTest, DismissingWritesTheIdOnceAndSignalsOnce) {
  NewsService &news = makeNews();
  QSignalSpy changed(&news, &NewsService::itemsChanged);
  DismissNewsAction dismiss("telemetry-notice-v1");
  EXPECT_EQ(dismiss.title(), "Dismiss");

  // The action finds the service through the context's registry, which is why the fixture sets
  // context.services.
  dismiss.execute(&context);
  EXPECT_EQ(newsFileText(statePath()), R"({"dismissed":["telemetry-notice-v1"]})");
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(news.hasItems());
  EXPECT_TRUE(news.isDismissed("telemetry-notice-v1"));

  dismiss.execute(&context);
  EXPECT_EQ(changed.count(), 1) << "a second dismissal changes nothing";
  EXPECT_EQ(newsFileText(statePath()), R"({"dismissed":["telemetry-notice-v1"]})");

  // A new service reads what the first wrote.
  EXPECT_FALSE(makeNews().hasItems());
}

TEST_F(NewsServiceTest, LearnMoreDismissesEvenWhenTheBrowserCannotOpen) {
  NewsService &news = makeNews();
  const std::vector<const NewsItem *> items = news.items();
  ASSERT_EQ(items.size(), 1u);
  // The panel maker is checked before it is called on the next line; the item's own panel holds a
  // single section, without a Dismiss action.
  ASSERT_TRUE(items[0]->actionPanel);
  std::unique_ptr<ActionPanelState> panel = items[0]->actionPanel(&context);
  ASSERT_EQ(panel->sections().size(), 1u);
  const auto &actions = panel->sections()[0]->actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]->title(), "Learn more");
  EXPECT_TRUE(actions[0]->primary);

  // No application service: opening the page fails with its own toast.
  actions[0]->execute(&context);
  EXPECT_TRUE(news.isDismissed("telemetry-notice-v1"));
  ASSERT_NE(services.toastService()->current(), nullptr);
  EXPECT_EQ(services.toastService()->current()->title(), "Failed to open in browser");
}

TEST_F(NewsServiceTest, AnUnreadableFileCountsForNothingAndIsOverwrittenOnTheNextDismissal) {
  // Each pair is a file text and a part of the error expected in the log. The first holds a valid
  // dismissal beside an unknown key, which shows that one bad key rejects the whole file and not
  // just that key. For the cut-off "{" the wording of the error is left open.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"dismissed":["telemetry-notice-v1"],"extra":1})", "unknown_key"},
      {R"({"dismissed":[1]})", "expected"},
      {"", "no_read_input"},
      {"{", ""},
  };
  for (const auto &[text, error] : cases) {
    SCOPED_TRACE(text);
    // The rounds share one profile: this overwrites the file that the previous round's dismissal
    // wrote, while the copies kept aside pile up for the checks after the loop.
    writeNewsFile(statePath(), text);
    testsupport::LogCapture log;
    NewsService &news = makeNews();
    EXPECT_TRUE(loggedNewsWarning(log, error));
    EXPECT_TRUE(news.hasItems()) << "nothing counts as dismissed";
    EXPECT_EQ(newsFileText(statePath()), text) << "the file is left as it was";
    news.dismiss("telemetry-notice-v1");
    EXPECT_EQ(newsFileText(statePath()), R"({"dismissed":["telemetry-notice-v1"]})");
  }
  // Each damaged file was kept aside before its dismissal replaced it, none over an older copy;
  // the empty one held nothing to keep.
  const auto copy = [this](const char *suffix) { return newsFileText(statePath().string() + suffix); };
  EXPECT_EQ(copy(".invalid"), cases[0].first);
  EXPECT_EQ(copy(".invalid-2"), cases[1].first);
  // The first copy carries no number and the empty text, cases[2], makes none, so the fourth case
  // gets the third name.
  EXPECT_EQ(copy(".invalid-3"), cases[3].first);
  EXPECT_FALSE(fs::exists(statePath().string() + ".invalid-4"));
}

TEST_F(NewsServiceTest, UnknownIdsSurviveTheNextWrite) {
  // The doubled id and the space after the colon are deliberate: the rewrite drops the space but
  // keeps both entries in their order and appends the new id at the end.
  writeNewsFile(statePath(), R"({"dismissed": ["older-notice", "older-notice"]})");
  NewsService &news = makeNews();
  // A dismissed id that matches no current item hides nothing, but it still counts as dismissed.
  EXPECT_TRUE(news.hasItems());
  EXPECT_TRUE(news.isDismissed("older-notice"));
  news.dismiss("telemetry-notice-v1");
  EXPECT_EQ(newsFileText(statePath()), R"({"dismissed":["older-notice","older-notice","telemetry-notice-v1"]})");
}

TEST_F(NewsServiceTest, AFailedWriteStillDismissesForThisRun) {
  // A folder in the file's place: the write fails, the dismissal holds in memory.
  fs::create_directories(statePath() / "blocked");
  testsupport::LogCapture log;
  NewsService &news = makeNews();
  QSignalSpy changed(&news, &NewsService::itemsChanged);
  news.dismiss("telemetry-notice-v1");
  EXPECT_FALSE(news.hasItems());
  // The signal depends on the change in memory, not on the write, so a list that listens to it
  // still drops the item.
  EXPECT_EQ(changed.count(), 1);
  bool warned = false;
  for (const std::string &line : log.texts(QtWarningMsg))
    warned = warned || line.find("Failed to open news state file for writing:") != std::string::npos;
  EXPECT_TRUE(warned);
}

} // namespace
