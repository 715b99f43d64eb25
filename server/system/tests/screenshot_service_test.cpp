// The screenshot service over a provider the test drives: what one or two refreshes start and
// announce, and how a result with an error replaces the last one.
#include "server/system/screenshot_service.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its scans and reports only when the test says so.
class HeldProvider : public AbstractScreenshotProvider {
public:
  void refresh() override { ++scans; }
  void finish(ScreenshotResult result) { emit refreshed(result); }
  int scans = 0;
};

struct Journal {
  explicit Journal(ScreenshotService &service) {
    QObject::connect(&service, &ScreenshotService::loadingChanged, [this, &service] {
      events.push_back(service.isLoading() ? "loading" : "idle");
    });
    QObject::connect(&service, &ScreenshotService::refreshed, [this] { events.push_back("refreshed"); });
  }
  std::vector<std::string> events;
};

Screenshot shot(const char *path) {
  return {.path = path, .time = QDateTime::fromSecsSinceEpoch(1'700'000'000), .size = QSize(10, 20), .kind = 0, .duration = {}};
}

TEST(ScreenshotServiceTest, WithoutProviderRefreshDoesNothing) {
  ScreenshotService service;
  Journal journal(service);
  service.refresh();
  EXPECT_TRUE(journal.events.empty());
  EXPECT_FALSE(service.isLoading());
  EXPECT_TRUE(service.result().screenshots.empty());
  EXPECT_FALSE(service.result().error);
  EXPECT_EQ(service.provider(), nullptr);
}

TEST(ScreenshotServiceTest, SecondRefreshWhileScanningStartsNothing) {
  auto *provider = new HeldProvider;
  ScreenshotService service(provider);
  EXPECT_EQ(provider->parent(), &service);
  Journal journal(service);
  service.refresh();
  service.refresh();
  EXPECT_EQ(provider->scans, 1);
  EXPECT_TRUE(service.isLoading());
  provider->finish({.screenshots = {shot("/a.png")}, .error = {}});
  EXPECT_EQ(journal.events, (std::vector<std::string>{"loading", "idle", "refreshed"}));
  ASSERT_EQ(service.result().screenshots.size(), 1u);
  EXPECT_EQ(service.result().screenshots[0].path, "/a.png");
  // Idle again: the next refresh scans.
  service.refresh();
  EXPECT_EQ(provider->scans, 2);
}

TEST(ScreenshotServiceTest, ResultReplacesListAndErrorWhole) {
  auto *provider = new HeldProvider;
  ScreenshotService service(provider);
  service.refresh();
  provider->finish({.screenshots = {shot("/a.png"), shot("/b.png")}, .error = {}});
  service.refresh();
  provider->finish({.screenshots = {}, .error = QStringLiteral("Permission denied")});
  EXPECT_TRUE(service.result().screenshots.empty());
  EXPECT_EQ(service.result().error, QStringLiteral("Permission denied"));
  service.refresh();
  provider->finish({.screenshots = {shot("/c.png")}, .error = {}});
  EXPECT_FALSE(service.result().error);
  EXPECT_EQ(service.result().screenshots.size(), 1u);
}

} // namespace
