// The calculation history view over a real calculator service (the engine backend, the main
// database of a private profile), a loopback clipboard and a navigation controller: opened by the
// "history" command, its rows for search texts, the live answer and what its copy records, the
// entries' panels and what pinning, unpinning and deleting do to the list.
#include "server/calculator/calculator_service.h"
#include "server/calculator/views/calc_history_view_host.h"
#include "server/calculator/views/calculator_extension.h"
#include "server/clipboard/clipboard_service.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/database.h"
#include "server/core/database_file.h"
#include "server/core/write_retry.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "server/views/alert_widget.h"
#include "server/views/base_view.h"
#include "server/views/list_item_accessory.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "server/views/view_components.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/full_disk.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;

namespace {

class PlainView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(u"qrc:/qt/qml/Orvanta/TestView.qml"_s); }
  QVariantMap qmlProperties() const override { return {}; }
};

using Result = AbstractCalculatorBackend::CalculatorResult;

class HistoryBench {
public:
  // `fullDiskBytes`: the profile's data on a tmpfs of that size, for a test to fill.
  explicit HistoryBench(std::size_t fullDiskBytes = 0)
      : disk(fullDiskBytes ? std::make_unique<testsupport::FullDisk>(core::dataDir(), fullDiskBytes) : nullptr),
        opened(testsupport::openProfileMainDatabase(false)) {
    registry.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
    registry.setToastService(std::make_unique<ToastService>());
    registry.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboard)));
    // No rates are fetched here.
    qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
    registry.setCalculator(std::make_unique<CalculatorService>(&opened.database));
    EXPECT_TRUE(service()->setBackend(u"tallix"_s));
    qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH");
    extension = std::make_shared<CalculatorExtension>(service());

    context.services = &registry;
    navigation = std::make_unique<NavigationController>(&context);
    context.navigation = navigation.get();
    navigation->pushView(new PlainView);
    navigation->showWindow();
    QObject::connect(navigation.get(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });
    QObject::connect(navigation.get(), &NavigationController::confirmAlertRequested, [this](DialogContentWidget *widget) {
      alert.reset(static_cast<CallbackAlertWidget *>(widget));
    });
  }
  ~HistoryBench() {
    navigation.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  CalculatorService *service() const { return registry.calculator(); }

  // A stored calculation, as a copied answer leaves it.
  QString add(const QString &question, const QString &answer,
              CalculatorResultType type = CalculatorResultType::Arithmetic) {
    QFuture<core::WriteResult> written =
        service()->addRecord(Result{type, question, std::nullopt, answer, std::nullopt, std::nullopt});
    EXPECT_TRUE(testsupport::waitUntil([&] { return written.isFinished(); }));
    return service()->records().front().id;
  }

  CalcHistoryViewHost &open(const QString &searchText = {}) {
    std::shared_ptr<AbstractCmd> history;
    for (const auto &command : extension->commands())
      if (command->uniqueId().toString() == u"calculator:history"_s)
        history = command;
    EXPECT_TRUE(history);
    navigation->launchCommand(history, {});
    view = dynamic_cast<CalcHistoryViewHost *>(navigation->currentView());
    EXPECT_NE(view, nullptr);
    navigation->setSearchText(searchText);
    view->pushed();
    return *view;
  }
  void type(const QString &text) { navigation->setSearchText(text); }

  // Every row: "# header", "= live question = answer | question unit | answer unit" or
  // "question | answer accessory | icon name".
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    SectionListModel *model = view->listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row);
      if (model->data(index, SectionListModel::IsSectionRole).toBool()) {
        out.push_back("# " + model->data(index, SectionListModel::SectionNameRole).toString().toStdString());
        continue;
      }
      if (model->data(index, CalcLiveSection::IsCalculatorRole).toBool()) {
        out.push_back("= " + model->data(index, CalcLiveSection::CalcQuestionRole).toString().toStdString() + " = " +
                      model->data(index, CalcLiveSection::CalcAnswerRole).toString().toStdString());
        continue;
      }
      const QVariantList accessories = model->data(index, SectionListModel::ItemAccessoryRole).toList();
      const QString icon = model->data(index, SectionListModel::IconSourceRole).toString();
      out.push_back(model->data(index, SectionListModel::TitleRole).toString().toStdString() + " | " +
                    (accessories.isEmpty() ? "" : accessories.front().toMap().value(u"text"_s).toString().toStdString()) +
                    " | " + (icon.contains(u"switch"_s) ? "switch" : icon.contains(u"calculator"_s) ? "calculator" : "?"));
    }
    return out;
  }

  // The panel of the row showing `title` (a history question, or the live row's "q = a").
  std::unique_ptr<ActionPanelState> panelOf(const std::string &title) const {
    SectionListModel *model = view->listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
      int section = -1;
      int item = -1;
      if (model->itemAtRow(row, section, item) && model->sources()[std::size_t(section)]->itemTitle(item).toStdString() == title)
        return model->sources()[std::size_t(section)]->actionPanel(item);
    }
    ADD_FAILURE() << "no row " << title;
    return nullptr;
  }

  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    return shown ? shown->title().toStdString() + (shown->style() == ToastStyle::danger ? " (danger)" : "") : "";
  }
  // The toast once it is `text`, as a write's end brings it; empty when another stays.
  std::string toastOnce(const std::string &text) const {
    testsupport::waitUntil([&] { return toast() == text; });
    return toast();
  }

  testsupport::TempProfile profile;
  std::unique_ptr<testsupport::FullDisk> disk;
  testsupport::ProfileMainDatabase opened;
  ServiceRegistry registry;
  testsupport::LoopbackClipboardServer *clipboard = nullptr;
  std::shared_ptr<CalculatorExtension> extension;
  ApplicationContext context;
  std::unique_ptr<NavigationController> navigation;
  CalcHistoryViewHost *view = nullptr;
  std::vector<std::string> huds;
  std::unique_ptr<CallbackAlertWidget> alert;
};

std::vector<std::vector<std::string>> panelTitles(const ActionPanelState &panel) {
  std::vector<std::vector<std::string>> out;
  for (const auto &section : panel.sections()) {
    out.emplace_back();
    for (const auto &action : section->actions())
      out.back().push_back(action->title().toStdString());
  }
  return out;
}

AbstractAction *titled(const ActionPanelState &panel, const std::string &title) {
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      if (action->title().toStdString() == title)
        return action.get();
  ADD_FAILURE() << "no action " << title;
  return nullptr;
}

TEST(CalcHistoryView, SearchTextFiltersTheGroupsAndComputesTheLiveAnswer) {
  HistoryBench bench;
  bench.add(u"12 km to mi"_s, u"7.46 mi"_s, CalculatorResultType::Conversion);
  bench.add(u"6*7"_s, u"42"_s);
  CalcHistoryViewHost &view = bench.open();
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, u"Search past calculations..."_s);

  struct Case {
    const char *text;
    std::vector<std::string> rows;
  };
  for (const Case &c : std::vector<Case>{
           // Everything under its group, no live answer and no "Calculator" header.
           {"", {"# Today", "6*7 | 42 | calculator", "12 km to mi | 7.46 mi | switch"}},
           // Two characters filter but compute nothing; after "=" they are computed.
           {"12", {"# Today", "12 km to mi | 7.46 mi | switch"}},
           {"=12", {"# Calculator", "= 12 = 12"}},
           // An empty question fails, and failures show nothing.
           {"=", {}},
           {"6*7", {"# Calculator", "= 6*7 = 42", "# Today", "6*7 | 42 | calculator"}},
           {"2^10", {"# Calculator", "= 2^10 = 1,024"}},
           {"1 +* 2", {}},
       }) {
    SCOPED_TRACE(c.text);
    bench.type(QString::fromUtf8(c.text));
    EXPECT_EQ(bench.rows(), c.rows);
  }
  EXPECT_EQ(view.historySections().size(), 0u);
}

TEST(CalcHistoryView, CopyingTheLiveAnswerRecordsItOnce) {
  HistoryBench bench;
  bench.open(u"6*7"_s);
  std::unique_ptr<ActionPanelState> panel = bench.panelOf("6*7 = 42");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panelTitles(*panel),
            (std::vector<std::vector<std::string>>{{"Copy Result", "Copy Question And Answer", "Copy unformatted answer"}}));
  EXPECT_TRUE(panel->sections().front()->actions().front()->primary);

  bench.navigation->executeAction(titled(*panel, "Copy Result"));
  ASSERT_FALSE(bench.clipboard->written.empty());
  EXPECT_EQ(bench.clipboard->written.back().text, u"42"_s);
  EXPECT_EQ(bench.huds, std::vector<std::string>{"Answer copied to clipboard"});
  ASSERT_EQ(bench.service()->records().size(), 1u);
  EXPECT_EQ(bench.service()->records().front().question, u"6*7"_s);
  EXPECT_EQ(bench.service()->records().front().answer, u"42"_s);

  bench.navigation->executeAction(titled(*panel, "Copy Question And Answer"));
  EXPECT_EQ(bench.clipboard->written.back().text, u"6*7 = 42"_s);
  EXPECT_EQ(bench.service()->records().size(), 2u);

  // A true-or-false answer has no unformatted form.
  bench.type(u"1 < 2"_s);
  panel = bench.panelOf("1 < 2 = true");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panelTitles(*panel), (std::vector<std::vector<std::string>>{{"Copy Result", "Copy Question And Answer"}}));
}

TEST(CalcHistoryView, PinningUnpinningAndDeletingRebuildTheListForTheSameText) {
  HistoryBench bench;
  bench.add(u"1+1"_s, u"2"_s);
  bench.add(u"2+2"_s, u"4"_s);
  // A question holding a placeholder of its own is copied as it reads.
  bench.add(u"50%2"_s, u"0"_s);
  bench.open(u"+"_s);
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Today", "2+2 | 4 | calculator", "1+1 | 2 | calculator"}));

  std::unique_ptr<ActionPanelState> panel = bench.panelOf("1+1");
  ASSERT_TRUE(panel);
  EXPECT_EQ(panelTitles(*panel), (std::vector<std::vector<std::string>>{
                                     {"Pin entry"},
                                     {"Copy Result", "Copy Question", "Copy Question And Answer"},
                                     {"Delete entry", "Delete all entries"},
                                 }));
  EXPECT_TRUE(titled(*panel, "Copy Result")->primary);
  EXPECT_EQ(titled(*panel, "Delete entry")->style, AbstractAction::Style::Danger);
  EXPECT_EQ(titled(*panel, "Delete all entries")->style, AbstractAction::Style::Danger);

  bench.navigation->executeAction(titled(*panel, "Pin entry"));
  EXPECT_EQ(bench.toast(), "Entry pinned");
  EXPECT_EQ(bench.navigation->searchText(), u"+"_s);
  EXPECT_EQ(bench.rows(),
            (std::vector<std::string>{"# Pinned", "1+1 | 2 | calculator", "# Today", "2+2 | 4 | calculator"}));

  panel = bench.panelOf("1+1");
  EXPECT_EQ(panelTitles(*panel).front(), std::vector<std::string>{"Unpin entry"});
  bench.navigation->executeAction(titled(*panel, "Unpin entry"));
  EXPECT_EQ(bench.toast(), "Entry unpinned");
  // Back among today's (both were written within the same instant, so in either order).
  std::vector<std::string> rows = bench.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.front(), "# Today");
  std::ranges::sort(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"# Today", "1+1 | 2 | calculator", "2+2 | 4 | calculator"}));

  // Deleting asks first.
  bench.navigation->executeAction(titled(*bench.panelOf("2+2"), "Delete entry"));
  ASSERT_TRUE(bench.alert);
  EXPECT_EQ(bench.alert->confirmText(), "Delete");
  EXPECT_EQ(bench.service()->records().size(), 3u) << "nothing goes before the confirmation";
  bench.alert->cancel();
  EXPECT_EQ(bench.service()->records().size(), 3u);
  bench.alert.reset();
  bench.navigation->executeAction(titled(*bench.panelOf("2+2"), "Delete entry"));
  ASSERT_TRUE(bench.alert);
  bench.alert->confirm();
  EXPECT_EQ(bench.toast(), "Entry removed");
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Today", "1+1 | 2 | calculator"}));

  bench.type({});
  panel = bench.panelOf("50%2");
  bench.navigation->executeAction(titled(*panel, "Copy Question And Answer"));
  EXPECT_EQ(bench.clipboard->written.back().text, u"50%2 = 0"_s);
  // The history's own copies record nothing new.
  EXPECT_EQ(bench.service()->records().size(), 2u);
}

TEST(CalcHistoryView, FailuresAreToldAndDeletingAllAsksFirst) {
  HistoryBench bench;
  bench.add(u"1+1"_s, u"2"_s);
  bench.add(u"3+3"_s, u"6"_s);
  bench.open();

  bench.navigation->executeAction(titled(*bench.panelOf("1+1"), "Delete all entries"));
  ASSERT_TRUE(bench.alert);
  EXPECT_EQ(bench.service()->records().size(), 2u) << "nothing goes before the confirmation";
  bench.alert->confirm();
  EXPECT_EQ(bench.toast(), "All entries removed");
  EXPECT_TRUE(bench.rows().empty());

  bench.add(u"1+1"_s, u"2"_s);
  bench.type(u"1"_s);
  std::unique_ptr<ActionPanelState> panel = bench.panelOf("1+1");
  // The table gone under the history: its writes are refused, and each change comes back.
  ASSERT_TRUE(db::exec(bench.opened.database.connection(), "DROP TABLE calculator_history"));
  bench.alert.reset();
  bench.navigation->executeAction(titled(*panel, "Delete entry"));
  ASSERT_TRUE(bench.alert);
  bench.alert->confirm();
  EXPECT_EQ(bench.toastOnce("Failed to remove entry (danger)"), "Failed to remove entry (danger)");
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Today", "1+1 | 2 | calculator"}));
  bench.navigation->executeAction(titled(*panel, "Pin entry"));
  EXPECT_EQ(bench.toastOnce("Failed to pin entry (danger)"), "Failed to pin entry (danger)");
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Today", "1+1 | 2 | calculator"}));
}

// SQLite finds the history full: the calculation is listed at once, marked "Not saved" with why,
// and the mark goes once it is stored by itself.
TEST(CalcHistoryView, AnEntryNotStoredYetIsMarkedUntilItIs) {
  HistoryBench bench;
  bench.add(u"1+1"_s, u"2"_s);
  core::DatabaseFile &database = *bench.service()->database();
  const auto pages = [&](const char *sql) {
    QFuture<core::WriteResult> done = database.run<void>([sql](sqlite3 *connection) -> core::WriteResult {
      (void)db::exec(connection, sql);
      return {};
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.isFinished(); }));
  };
  pages("PRAGMA max_page_count = 1");
  // A question of a few pages, as a long pasted one.
  const QString longQuestion = QString(20000, u'1') + u"+1"_s;
  bench.add(longQuestion, u"?"_s);
  bench.open();
  std::vector<std::string> rows = bench.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[1].ends_with(" | Not saved | calculator")) << rows[1];
  EXPECT_EQ(rows[2], "1+1 | 2 | calculator");
  EXPECT_EQ(bench.service()->unsavedReason(bench.service()->records().front().id), u"Database or disk is full"_s);

  // Pinned while it cannot be written: told as kept, in the stores' words, never as saved.
  std::unique_ptr<ActionPanelState> panel = bench.panelOf(bench.service()->records().front().question.toStdString());
  ASSERT_TRUE(panel);
  bench.navigation->executeAction(titled(*panel, "Pin entry"));
  const Toast *told = bench.registry.toastService()->current();
  ASSERT_TRUE(told);
  EXPECT_EQ(told->title(), u"Entry pinned"_s);
  EXPECT_EQ(told->style(), ToastStyle::warning);
  EXPECT_EQ(told->message(), u"Not saved: Database or disk is full. Saved as soon as it can be written."_s);
  rows = bench.rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.front(), "# Pinned") << "pinned where the person sees it, kept until it is saved";
  EXPECT_TRUE(rows[1].ends_with(" | Not saved | calculator")) << rows[1];
  testsupport::settle();
  told = bench.registry.toastService()->current();
  EXPECT_TRUE(!told || told->style() != ToastStyle::success) << "its write kept again says nothing more";

  pages("PRAGMA max_page_count = 1000000");
  ASSERT_TRUE(testsupport::waitUntil([&] {
    core::WriteRetry::tryWaitingNow();
    rows = bench.rows();
    return rows.size() == 4 && rows[1].ends_with(" | ? | calculator");
  })) << rows[1];
  EXPECT_EQ(rows.front(), "# Pinned");
}

// As it was met, on a real full disk: a pin is confirmed as kept, in the stores' words, never as
// saved in green while the history cannot be written; once there is room it is saved and pinned.
TEST(CalcHistoryView, APinWhileTheDiskIsFullIsToldAsKeptUntilItIsSaved) {
  HistoryBench bench(16 << 20);
  ASSERT_TRUE(bench.disk->mounted()) << bench.disk->error().toStdString();
  bench.add(u"1+1"_s, u"2"_s);
  bench.add(u"2+2"_s, u"4"_s);
  ASSERT_TRUE(bench.disk->fill());
  const std::string kept = "Entry pinned (warning) Not saved: Database or disk is full. Saved as soon as it can be written.";
  const auto told = [&] {
    const Toast *shown = bench.registry.toastService()->current();
    return shown ? shown->title().toStdString() + (shown->style() == ToastStyle::warning ? " (warning) " : " ") +
                       shown->message().toStdString()
                 : std::string();
  };
  bench.open();

  // The first write that finds no room: told as kept once it comes back so.
  bench.navigation->executeAction(titled(*bench.panelOf("1+1"), "Pin entry"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return told() == kept; })) << told();
  // With writes already waiting, a pin is told as kept at once (its own write may still find a
  // page SQLite holds already, and is then told as saved).
  bench.registry.toastService()->clear();
  bench.navigation->executeAction(titled(*bench.panelOf("2+2"), "Pin entry"));
  EXPECT_EQ(told(), kept);
  std::vector<std::string> rows = bench.rows();
  ASSERT_EQ(rows.size(), 3u) << testing::PrintToString(rows);
  EXPECT_EQ(rows[0], "# Pinned");
  EXPECT_EQ(rows[2], "1+1 | Not saved | calculator") << "pinned where the person sees it, marked until it is saved";

  bench.disk->makeRoom();
  const std::vector<std::string> saved{"# Pinned", "2+2 | 4 | calculator", "1+1 | 2 | calculator"};
  EXPECT_TRUE(testsupport::waitUntil([&] { return (rows = bench.rows()) == saved; }, std::chrono::seconds(30)))
      << testing::PrintToString(rows);
  // As the next start reads them.
  const std::vector<CalculatorHistoryRecord> stored =
      CalculatorService(&bench.opened.database, [] { return std::vector<std::unique_ptr<AbstractCalculatorBackend>>{}; })
          .records();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(stored[0].pinnedAt && stored[1].pinnedAt) << "both pins are stored";
}

// As it was met, on a real full disk: "Delete all entries" kept, then room freed elsewhere and a
// new answer copied before the removal's next try: the new entry is what the history keeps, now
// and at the next start, never taken by the removal asked before it.
TEST(CalcHistoryView, AnAnswerCopiedOnceThereIsRoomOutlivesADeleteAllKeptBeforeIt) {
  HistoryBench bench(16 << 20);
  ASSERT_TRUE(bench.disk->mounted()) << bench.disk->error().toStdString();
  bench.add(u"1+1"_s, u"2"_s);
  ASSERT_TRUE(bench.disk->fill());
  bench.open();
  bench.navigation->executeAction(titled(*bench.panelOf("1+1"), "Delete all entries"));
  ASSERT_TRUE(bench.alert);
  bench.alert->confirm();
  core::DatabaseFile &database = *bench.service()->database();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database.busy() && database.unsavedCount() == 1; }))
      << "the removal is kept";

  bench.disk->makeRoom();
  bench.type(u"6*7"_s);
  bench.navigation->executeAction(titled(*bench.panelOf("6*7 = 42"), "Copy Result"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database.busy() && database.unsavedCount() == 0; },
                                     testsupport::kBusyMachineLimit));
  bench.type({});
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Today", "6*7 | 42 | calculator"}));
  const std::vector<CalculatorHistoryRecord> stored =
      CalculatorService(&bench.opened.database, [] { return std::vector<std::unique_ptr<AbstractCalculatorBackend>>{}; })
          .records();
  ASSERT_EQ(stored.size(), 1u) << "as the next start reads it";
  EXPECT_EQ(stored[0].question, u"6*7"_s);
}

} // namespace
