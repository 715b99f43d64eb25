// The root search answering calculations through the real calculator service: the model takes the
// service from the registry, its current backend computes what the user types, and a copied
// answer is kept in the service's history in the main database.
#include "server/apps/app_service.h"
#include "server/calculator/calculator_service.h"
#include "server/calculator/views/calculator_answer_actions.h"
#include "server/calculator/views/root_calculator.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_model.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class RootCalculatorTest : public ::testing::Test {
protected:
  RootCalculatorTest() : opened(testsupport::openProfileMainDatabase(false)) {
    services.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
    services.setToastService(std::make_unique<ToastService>());
    services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
    services.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<testsupport::FakeAppDatabase>(); }));
    services.setCalculator(std::make_unique<CalculatorService>(&opened.database));
    rootCalculatorHook = scopedRootCalculator(std::make_shared<ServiceRootCalculator>(*services.calculator()));
    context.services = &services;
  }
  ~RootCalculatorTest() override {
    model.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void startCalculator() {
    // No rates are fetched here.
    qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
    ASSERT_TRUE(services.calculator()->setBackend(QStringLiteral("tallix")));
    qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH");
  }

  // The answer row's question and answer, or "-" when the list has none.
  std::string answerRow(const QString &text) {
    if (!model)
      model = std::make_unique<RootSearchModel>(&context, nullptr);
    model->setFilter(text);
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row);
      if (model->data(index, IsCalculatorRole).toBool())
        return (model->data(index, CalcQuestionRole).toString() + " = " + model->data(index, CalcAnswerRole).toString())
            .toStdString();
    }
    return "-";
  }

  testsupport::TempProfile profile;
  testsupport::ProfileMainDatabase opened;
  ServiceRegistry services;
  core::HookGuard rootCalculatorHook;
  ApplicationContext context;
  std::unique_ptr<RootSearchModel> model;
};

TEST_F(RootCalculatorTest, TypedExpressionsShowTheAnswerRow) {
  startCalculator();
  EXPECT_EQ(answerRow("=1+2"), "1+2 = 3");
  EXPECT_EQ(answerRow("1+2"), "1+2 = 3");
  EXPECT_EQ(answerRow("=6*7"), "6*7 = 42");
  EXPECT_EQ(answerRow("=1+*2"), "-"); // an error shows no row
  EXPECT_EQ(answerRow("='abc'"), "-");
}

TEST_F(RootCalculatorTest, NothingIsAnsweredWhileNoBackendIsCurrent) {
  EXPECT_EQ(answerRow("=1+2"), "-");
  ServiceRootCalculator calculator(*services.calculator());
  EXPECT_FALSE(calculator.compute("1+2"));
  startCalculator();
  const auto answer = calculator.compute("1 + 2");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, 0);
  EXPECT_EQ(answer->question, "1 + 2");
  EXPECT_EQ(answer->answer, "3");
  EXPECT_EQ(answer->unformattedAnswer, "3");
  EXPECT_EQ(answer->answerUnit, std::nullopt);
  EXPECT_EQ(calculator.compute("1 +* 2").error().message, "Error");
}

// Offline before the first fetch (no rates, no cache file) a currency conversion gets a row that
// says why instead of an empty list; other failures still show nothing.
TEST_F(RootCalculatorTest, AConversionWithoutRatesSaysTheRatesAreMissing) {
  startCalculator();
  const auto titles = [&](const QString &text) {
    if (!model)
      model = std::make_unique<RootSearchModel>(&context, nullptr);
    model->setFilter(text);
    std::vector<QString> shown;
    for (int row = 0; row < model->rowCount(); ++row)
      shown.push_back(model->data(model->index(row), SectionListModel::TitleRole).toString());
    return shown;
  };
  for (const QString &text : {QStringLiteral("10 usd to eur"), QStringLiteral("=25 eur in gbp")}) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(answerRow(text), "-");
    const std::vector<QString> shown = titles(text);
    EXPECT_NE(std::ranges::find(shown, QStringLiteral("Exchange rates are not loaded yet")), shown.end())
        << shown.size() << " rows";
  }
  const std::vector<QString> other = titles(QStringLiteral("=1 km + 1 kg"));
  EXPECT_EQ(std::ranges::find(other, QStringLiteral("Exchange rates are not loaded yet")), other.end());
}

// Recorded before the copy, so even a copy the clipboard refuses keeps the answer; an action
// told not to add to the history records nothing.
TEST_F(RootCalculatorTest, ACopiedAnswerIsKeptInTheHistory) {
  startCalculator();
  ASSERT_EQ(answerRow("6*7"), "6*7 = 42");
  std::unique_ptr<ActionPanelState> panel = model->calculatorSection().actionPanel(0);
  ASSERT_TRUE(panel);
  AbstractAction *copy = panel->sections().front()->actions().front().get();
  ASSERT_EQ(copy->title(), "Copy Result");
  copy->execute(&context);
  const std::vector<CalculatorHistoryRecord> records = services.calculator()->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.front().question, "6*7");
  EXPECT_EQ(records.front().answer, "42");
  EXPECT_EQ(records.front().typeHint, 0);
  // A new start finds it in the table, once the write has landed on the history's own thread.
  std::vector<CalculatorHistoryRecord> read;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    read = CalculatorService(&opened.database).records();
    return !read.empty();
  }));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read.front().id, records.front().id);
  EXPECT_EQ(read.front().answer, "42");

  auto history = std::make_shared<ServiceRootCalculator>(*services.calculator());
  const auto three = services.calculator()->currentBackend()->compute(QStringLiteral("1+2"));
  ASSERT_TRUE(three);
  CopyCalculatorAnswerAction unrecorded(QStringLiteral("Copy"), std::nullopt, rootCalculatorAnswer(*three), false,
                                        history);
  unrecorded.execute(&context);
  EXPECT_EQ(services.calculator()->records().size(), 1u);
}

} // namespace
