// Inline scripts while the root list shows them: the root search model over the registered script
// provider, read the way the launcher's list reads it (every row drawn when the rows change, the
// rows whose data changed drawn again), and the refresher's clock and timer driven by the test.
#include "server/scripts/views/inline_script_refresher.h"
#include "server/scripts/views/script_root_provider.h"

#include "server/root/root_search_model.h"
#include "server/views/section_list_model.h"

#include "tests/support/scripts/script_fixture.h"

#include "tests/support/log_capture.h"

#include <QAbstractItemModel>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace scripttest;
using namespace std::chrono_literals;
using testsupport::waitUntil;

// What the launcher's list does with the root model, all of whose rows fit in view: it draws every
// row when the rows change, and draws again the rows whose data changed.
class DrawnList {
public:
  explicit DrawnList(RootSearchModel &model) : m_model(model) {
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { draw(0, m_model.rowCount() - 1); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex &, int first, int last) { draw(first, last); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex &from, const QModelIndex &to) { draw(from.row(), to.row()); });
  }

  // The subtitle of the row of `id`; empty when the list has no such row.
  QString subtitleOf(const QString &id) const {
    for (int row = 0; row < m_model.rowCount(); ++row) {
      int section = 0;
      int item = 0;
      if (m_model.itemAtRow(row, section, item) && m_model.sources()[std::size_t(section)]->itemId(item) == id)
        return m_model.data(m_model.index(row), SectionListModel::SubtitleRole).toString();
    }
    return {};
  }

private:
  void draw(int first, int last) {
    for (int row = first; row <= last; ++row)
      static_cast<void>(m_model.data(m_model.index(row), SectionListModel::SubtitleRole));
  }

  RootSearchModel &m_model;
};

class InlineRefresh : public testing::Test {
protected:
  // A script that counts its runs in a file and prints the count.
  void addCounter(const std::string &name, const std::string &title, const std::vector<std::string> &header) {
    const std::string runs = (bench.root() / (name + ".runs")).string();
    testsupport::writeFile(ScriptFixture::scriptsDir() / name,
                           bashScript(title, header,
                                      "n=$(( $(cat '" + runs + "' 2>/dev/null || echo 0) + 1 )); echo $n > '" + runs +
                                          "'; echo \"run $n\""));
  }

  int runsOf(const std::string &name) const {
    const std::string text = testsupport::readFile(bench.root() / (name + ".runs"));
    return text.empty() ? 0 : std::stoi(text);
  }

  // The provider as start-up registers it, its refresher on the test's clock.
  void start() {
    auto made = std::make_unique<ScriptRootProvider>(bench.scripts());
    provider = made.get();
    provider->inlineRefresher().setClock([this] { return now; });
    bench.registry.rootItemManager()->addProvider(std::move(made));
    bench.registry.rootItemManager()->reloadProviders();
    ASSERT_TRUE(waitUntil([&] { return !provider->loadItems().empty(); }));
    bench.registry.rootItemManager()->reloadProviders();
    model = std::make_unique<RootSearchModel>(&bench.context, bench.navigation->currentView());
    list = std::make_unique<DrawnList>(*model);
  }

  // Lets the refresh time pass and the timer fire, as it would then.
  void passAndFire(std::chrono::seconds time) {
    now += time;
    QTimer *timer = provider->inlineRefresher().refreshTimer();
    if (timer->isActive())
      timer->start(0);
    testsupport::settle(std::chrono::milliseconds(20));
  }

  bool settled() { return waitUntil([&] { return ScriptFixture::runningScripts().empty(); }); }

  ScriptFixture bench;
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  ScriptRootProvider *provider = nullptr;
  std::unique_ptr<RootSearchModel> model;
  std::unique_ptr<DrawnList> list;
};

// The row's first showing runs the script, and every refresh time while the root list shows the
// row runs it again; hidden, under another view or filtered out, it waits until it is seen again.
TEST_F(InlineRefresh, AShownInlineScriptRunsAtOnceAndAgainEachRefreshTime) {
  addCounter("clock.sh", "Ticker", {"mode inline", "refreshTime 30s"});
  ASSERT_NO_FATAL_FAILURE(start());
  const QString id = QStringLiteral("scripts:clock.sh");

  model->setFilter(QStringLiteral("ticker"));
  ASSERT_TRUE(waitUntil([&] { return list->subtitleOf(id) == "run 1"; })) << list->subtitleOf(id).toStdString();
  QTimer *timer = provider->inlineRefresher().refreshTimer();
  EXPECT_TRUE(timer->isActive());
  EXPECT_GT(timer->interval(), 29000);
  EXPECT_LE(timer->interval(), 30000);

  // Not yet due: drawing the row again (typing more) runs nothing.
  model->setFilter(QStringLiteral("tick"));
  passAndFire(10s);
  ASSERT_TRUE(settled());
  EXPECT_EQ(runsOf("clock.sh"), 1);

  passAndFire(20s);
  ASSERT_TRUE(waitUntil([&] { return list->subtitleOf(id) == "run 2"; })) << list->subtitleOf(id).toStdString();

  struct Away {
    const char *name;
    std::function<void()> leave;
    std::function<void()> back;
  };
  const Away aways[] = {
      {"the window hidden", [&] { bench.navigation->closeWindow(); }, [&] { bench.navigation->showWindow(); }},
      {"another view on top", [&] { bench.navigation->pushView(new BottomView); },
       [&] { bench.navigation->popCurrentView(); }},
      {"the row filtered out", [&] { model->setFilter(QStringLiteral("zzz")); },
       [&] { model->setFilter(QStringLiteral("ticker")); }},
  };
  int runs = 2;
  for (const Away &away : aways) {
    SCOPED_TRACE(away.name);
    away.leave();
    passAndFire(30s);
    ASSERT_TRUE(settled());
    EXPECT_EQ(runsOf("clock.sh"), runs) << "nobody sees the row";
    away.back();
    ++runs;
    EXPECT_TRUE(waitUntil([&] { return runsOf("clock.sh") == runs; })) << "seen again, and due";
    ASSERT_TRUE(settled());
  }
  EXPECT_TRUE(waitUntil([&] { return list->subtitleOf(id) == QStringLiteral("run %1").arg(runs); }));
}

// An inline script without a refresh time runs once, at its first showing; one with a required
// argument never runs by itself; a refresh time under the floor counts as the floor.
TEST_F(InlineRefresh, WhatRunsAndHowOften) {
  addCounter("once.sh", "Once Only", {"mode inline"});
  addCounter("asks.sh", "Asks Once First", {"mode inline", R"(argument1 {"type":"text"})"});
  addCounter("fast.sh", "Fast One", {"mode inline", "refreshTime 1s"});
  addCounter("plain.sh", "Plain Compact", {"mode compact"});
  ASSERT_NO_FATAL_FAILURE(start());

  model->setFilter(QStringLiteral("o")); // all four
  ASSERT_TRUE(waitUntil([&] { return runsOf("once.sh") == 1 && runsOf("fast.sh") == 1; }));
  ASSERT_TRUE(settled());
  QTimer *timer = provider->inlineRefresher().refreshTimer();
  EXPECT_GT(timer->interval(), 9000) << "at least " << InlineScriptRefresher::kMinRefresh.count() << " s";

  passAndFire(1s);
  ASSERT_TRUE(settled());
  EXPECT_EQ(runsOf("fast.sh"), 1);
  passAndFire(9s);
  EXPECT_TRUE(waitUntil([&] { return runsOf("fast.sh") == 2; }));
  ASSERT_TRUE(settled());
  model->setFilter(QStringLiteral("on"));
  model->setFilter(QStringLiteral("o"));
  testsupport::settle(std::chrono::milliseconds(50));
  ASSERT_TRUE(settled());
  EXPECT_EQ(runsOf("once.sh"), 1);
  EXPECT_EQ(runsOf("asks.sh"), 0);
  EXPECT_EQ(runsOf("plain.sh"), 0);
}

// A failing run keeps the last output and says so once, not at every refresh; the next good run
// shows its output.
TEST_F(InlineRefresh, AFailingRefreshKeepsTheOutputAndIsToldOnce) {
  const fs::path fail = bench.root() / "fail";
  testsupport::writeFile(ScriptFixture::scriptsDir() / "flaky.sh",
                         bashScript("Flaky", {"mode inline", "refreshTime 10s"},
                                    "if [ -e '" + fail.string() + "' ]; then echo 'no network' >&2; exit 2; fi\necho fine"));
  ASSERT_NO_FATAL_FAILURE(start());
  const QString id = QStringLiteral("scripts:flaky.sh");
  testsupport::LogCapture log;
  model->setFilter(QStringLiteral("flaky"));
  ASSERT_TRUE(waitUntil([&] { return list->subtitleOf(id) == "fine"; }));
  ASSERT_TRUE(settled());

  testsupport::writeFile(fail, "");
  passAndFire(10s);
  ASSERT_TRUE(waitUntil([&] { return bench.toast() == "no network danger"; })) << bench.toast();
  ASSERT_TRUE(settled());
  bench.registry.toastService()->clear();
  passAndFire(10s);
  ASSERT_TRUE(waitUntil([&] {
    return std::ranges::count_if(log.texts(QtWarningMsg), [](const std::string &line) {
             return line.starts_with("InlineScriptRefresher: the inline script flaky.sh failed: no network");
           }) == 2;
  }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(bench.toast(), "") << "told once";
  EXPECT_EQ(list->subtitleOf(id), "fine");

  fs::remove(fail);
  testsupport::writeFile(ScriptFixture::scriptsDir() / "flaky.sh",
                         bashScript("Flaky", {"mode inline", "refreshTime 10s"}, "echo back"));
  passAndFire(10s);
  EXPECT_TRUE(waitUntil([&] { return list->subtitleOf(id) == "back"; })) << list->subtitleOf(id).toStdString();
}

} // namespace
