// The screenshot browser over a provider the test drives and a fixed "today": day sections,
// search, the selection across a refresh, cell subtitles, and what the cell actions do to files,
// the clipboard and the toasts.
#include "server/system/screenshots_view_host.h"

#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"

#include "tests/support/scripts/script_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


namespace {

using namespace scripttest;

class ViewProvider : public AbstractScreenshotProvider {
public:
  void refresh() override { ++scans; }
  void finish(ScreenshotResult result) { emit refreshed(result); }
  int scans = 0;
};

const QDate kToday(2026, 12, 19);

Screenshot shotOn(const fs::path &path, QDate date, int kind = Screenshot::Image) {
  return {.path = path, .time = QDateTime(date, QTime(10, 0)), .size = QSize(1920, 1080), .kind = kind, .duration = {}};
}

class ShotBench : public ScriptFixture {
public:
  // Without the view, only the service and the actions exist.
  explicit ShotBench(bool withView = true)
      : m_dataHome("XDG_DATA_HOME", profile.home() + QStringLiteral("/.local/share")) {
    fs::create_directories(fs::path(profile.home().toStdString()) / ".local" / "share");
    provider = new ViewProvider;
    registry.setScreenshotService(std::make_unique<ScreenshotService>(provider));
    if (!withView)
      return;
    view = new ScreenshotsViewHost;
    view->model()->setClock([] { return kToday; });
    navigation->pushView(view);
    // What the window does when it first shows the view.
    view->pushed();
  }
  ScreenshotGridModel &model() { return *view->model(); }
  // "<title>: <file> <file>" per section with cells.
  std::vector<std::string> sections() {
    std::vector<std::string> texts;
    for (int s = 0; s < 3; ++s) {
      const ScreenshotGridSource &section = model().section(s);
      if (section.count() == 0)
        continue;
      std::string text = section.title().toStdString() + ":";
      for (int i = 0; i < section.count(); ++i)
        text += " " + section.at(i)->path.filename().string();
      texts.push_back(text);
    }
    return texts;
  }
  const Screenshot *selected() {
    const int s = model().selectedSection();
    return s >= 0 && s < 3 ? model().section(s).at(model().selectedItem()) : nullptr;
  }
  AbstractAction *action(const Screenshot &target, const QString &title) {
    panel = ScreenshotActions::panel(target, &context);
    for (const auto &section : panel->sections())
      for (const auto &candidate : section->actions())
        if (candidate->title() == title)
          return candidate.get();
    ADD_FAILURE() << "no action " << title.toStdString();
    return nullptr;
  }
  fs::path picture(const std::string &name) {
    const fs::path path = fs::path(profile.home().toStdString()) / "Pictures" / name;
    testsupport::writeFile(path, "png");
    return path;
  }

  testsupport::ScopedVariable m_dataHome; // the trash of the test's own home
  ViewProvider *provider = nullptr;
  ScreenshotsViewHost *view = nullptr;
  std::unique_ptr<ActionPanelState> panel;
};

TEST(ScreenshotsViewTest, DaySectionsSearchAndKeptSelection) {
  ShotBench bench;
  EXPECT_EQ(bench.provider->scans, 1) << "the first showing refreshes";
  bench.provider->finish({.screenshots = {shotOn("/p/future.png", kToday.addDays(3)), shotOn("/p/today.png", kToday),
                                          shotOn("/p/yesterday.png", kToday.addDays(-1)),
                                          shotOn("/p/old.png", kToday.addDays(-30))},
                          .error = {}});
  EXPECT_EQ(bench.sections(), (std::vector<std::string>{"Today: today.png", "Yesterday: yesterday.png",
                                                         "Older: future.png old.png"}));
  EXPECT_EQ(bench.selected()->path, "/p/today.png");
  EXPECT_FALSE(bench.view->isLoading());

  // The selected file stays selected when a refresh moves it.
  bench.model().select(1, 0);
  bench.view->reactivated();
  bench.provider->finish({.screenshots = {shotOn("/p/new.png", kToday), shotOn("/p/yesterday2.png", kToday.addDays(-1)),
                                          shotOn("/p/yesterday.png", kToday.addDays(-1))},
                          .error = {}});
  ASSERT_NE(bench.selected(), nullptr);
  EXPECT_EQ(bench.selected()->path, "/p/yesterday.png");
  EXPECT_EQ(bench.model().selectedItem(), 1);

  // A search puts every match, best first, into one section.
  bench.provider->scans = 0;
  bench.view->reactivated();
  bench.provider->finish({.screenshots = {shotOn("/p/b-x-e-y-a.png", kToday), shotOn("/p/other.png", kToday),
                                          shotOn("/p/bea.png", kToday.addDays(-5))},
                          .error = {}});
  bench.view->textChanged(QStringLiteral("bea"));
  const std::vector<std::string> found = bench.sections();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].rfind("Search Results: bea.png", 0), 0u) << found[0];
  EXPECT_EQ(found[0].find("other.png"), std::string::npos) << found[0];
  EXPECT_EQ(bench.selected()->path, "/p/bea.png");
}

TEST(ScreenshotsViewTest, Subtitles) {
  const std::pair<std::optional<double>, const char *> recordings[] = {
      {59.9, "Recording · 0:59"}, {3599.0, "Recording · 59:59"}, {3600.0, "Recording · 1:00:00"},
      {36000.0, "Recording · 10:00:00"}, {std::nullopt, "Screen Recording"}};
  for (const auto &[duration, expected] : recordings) {
    Screenshot recording = shotOn("/p/r.mp4", kToday, Screenshot::Recording);
    recording.duration = duration;
    EXPECT_EQ(ScreenshotGridSource::subtitleOf(recording), QString::fromUtf8(expected));
  }
  EXPECT_EQ(ScreenshotGridSource::subtitleOf(shotOn("/p/a.png", kToday)), QStringLiteral("1920 × 1080"));
}

TEST(ScreenshotsViewTest, PasteLeadsWhereThePlatformCanPaste) {
  for (const bool supports : {false, true}) {
    SCOPED_TRACE(supports);
    ShotBench bench;
    bench.enablePaste(supports);
    const fs::path file = bench.picture("shot.png");
    bench.provider->finish({.screenshots = {shotOn(file, kToday)}, .error = {}});
    const Screenshot listed = *bench.selected();
    const auto panel = ScreenshotActions::panel(listed, &bench.context);
    const auto &first = panel->sections()[0]->actions();
    EXPECT_EQ(first[0]->title(), supports ? QStringLiteral("Paste Screenshot") : QStringLiteral("Copy Screenshot"));
    if (!supports) {
      ScreenshotActions::pasteOrCopy(listed, true, &bench.context);
      EXPECT_EQ(bench.toast(), "Cannot paste danger");
      continue;
    }
    EXPECT_TRUE(first[0]->primary);
    first[0]->execute(&bench.context);
    EXPECT_EQ(bench.journal.back(), "closed");
    ASSERT_TRUE(testsupport::waitUntil([&] { return bench.pastes == 1; }));
    EXPECT_THAT(bench.clipboardServer->written.back().formats, testing::Contains(QStringLiteral("text/uri-list")));
  }
}

TEST(ScreenshotsViewTest, MoveToTrashAndVanishedFiles) {
  ShotBench bench;
  const fs::path file = bench.picture("shot.png");
  bench.provider->finish({.screenshots = {shotOn(file, kToday)}, .error = {}});
  const Screenshot listed = *bench.selected();
  EXPECT_EQ(bench.action(listed, QStringLiteral("Move to Trash"))->style, AbstractAction::Style::Danger);

  bench.action(listed, QStringLiteral("Copy Screenshot"))->execute(&bench.context);
  EXPECT_EQ(bench.journal.back(), "hud Screenshot copied");

  bench.action(listed, QStringLiteral("Move to Trash"))->execute(&bench.context);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(bench.toast(), "File moved to Trash success");
  EXPECT_EQ(bench.provider->scans, 2);
  EXPECT_TRUE(fs::exists(fs::path(bench.profile.home().toStdString()) / ".local/share/Trash/files/shot.png"))
      << "kept in the trash, not deleted";
  bench.provider->finish({.screenshots = {shotOn(file, kToday)}, .error = {}});

  // The file is gone but still listed: say so and look again.
  bench.action(listed, QStringLiteral("Copy Screenshot"))->execute(&bench.context);
  EXPECT_EQ(bench.toast(), "Could not read screenshot danger");
  EXPECT_EQ(bench.provider->scans, 3);
  bench.provider->finish({.screenshots = {}, .error = QStringLiteral("Folder unreadable")});
  EXPECT_EQ(bench.toast(), "Folder unreadable danger");

  // Nothing selected: Refresh alone remains.
  const ActionPanelView *empty = bench.view->actionPanelView();
  ASSERT_TRUE(empty && empty->primaryAction());
  EXPECT_EQ(empty->primaryAction()->title(), QStringLiteral("Refresh"));
  EXPECT_FALSE(empty->hasMultipleActions());
}

TEST(ScreenshotsViewTest, RefreshingToastReplacedOnlyWhileCurrent) {
  ShotBench bench(false);
  const Screenshot listed = shotOn("/p/a.png", kToday);

  bench.action(listed, QStringLiteral("Refresh"))->execute(&bench.context);
  EXPECT_EQ(bench.toast(), "Refreshing... dynamic");
  bench.provider->finish({.screenshots = {shotOn("/p/a.png", kToday)}, .error = {}});
  EXPECT_EQ(bench.toast(), "Refreshed success");

  bench.action(listed, QStringLiteral("Refresh"))->execute(&bench.context);
  bench.provider->finish({.screenshots = {}, .error = QStringLiteral("Permission denied")});
  EXPECT_EQ(bench.toast(), "Could not refresh all screenshots and recordings danger");

  bench.action(listed, QStringLiteral("Refresh"))->execute(&bench.context);
  bench.registry.toastService()->setToast(QStringLiteral("Something else"), ToastStyle::info);
  bench.provider->finish({.screenshots = {}, .error = {}});
  EXPECT_EQ(bench.toast(), "Something else info");

  // In the browser the view's own error toast comes first, and so stays.
  ShotBench browser;
  browser.provider->finish({.screenshots = {listed}, .error = {}});
  browser.action(listed, QStringLiteral("Refresh"))->execute(&browser.context);
  browser.provider->finish({.screenshots = {}, .error = QStringLiteral("Permission denied")});
  EXPECT_EQ(browser.toast(), "Permission denied danger");
}

} // namespace
