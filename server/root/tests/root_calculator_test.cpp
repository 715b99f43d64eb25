// The root search answering calculations through the real calculator service: the model takes the
// service from the registry, and its current backend computes what the user types.
#include "server/calculator/calculator_service.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/root/app_service.h"
#include "server/root/root_calculator.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_model.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The fixture leaves the calculator without a backend; a test that needs answers calls
// startCalculator() itself.
class RootCalculatorTest : public ::testing::Test {
protected:
  RootCalculatorTest() {
    // The profile member is constructed before this body runs, so the data folder is asked for
    // with the temporary profile in place.
    fs::create_directories(core::dataDir());
    services.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
    services.setToastService(std::make_unique<ToastService>());
    // Takes a reference to the configuration, which therefore has to be registered first.
    services.setRootItemManager(std::make_unique<RootItemManager>(*services.config(), nullptr));
    // The service gets a factory, not a database; the fake one keeps the applications of the
    // machine out of the results.
    services.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<testsupport::FakeAppDatabase>(); }));
    services.setCalculator(std::make_unique<CalculatorService>(nullptr));
    context.services = &services;
  }
  // The model goes before the services it reached through the context, and deletions it may have
  // posted are delivered while those services still exist.
  ~RootCalculatorTest() override {
    model.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void startCalculator() {
    // No rates are fetched here.
    qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
    // The variable is set just around this call and removed again, so it does not stay in the
    // environment of tests that run later in the process.
    ASSERT_TRUE(services.calculator()->setBackend(QStringLiteral("tallix")));
    qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH");
  }

  // The answer row's question and answer, or "-" when the list has none.
  std::string answerRow(const QString &text) {
    // Built at the first question and then kept, so a test decides whether a backend is current
    // before the model exists.
    if (!model)
      model = std::make_unique<RootSearchModel>(&context, nullptr);
    // The rows are read straight after the filter is set, without running events: the answer has
    // to be there when setFilter() returns.
    model->setFilter(text);
    // Every row is looked at because the answer's place in the list is not assumed; the first
    // answer row found is used.
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row);
      if (model->data(index, IsCalculatorRole).toBool())
        return (model->data(index, CalcQuestionRole).toString() + " = " + model->data(index, CalcAnswerRole).toString())
            .toStdString();
    }
    return "-";
  }

  testsupport::TempProfile profile;
  ServiceRegistry services;
  ApplicationContext context;
  std::unique_ptr<RootSearchModel> model;
};

// The leading "=" is optional for these sums and is not part of the question: "=6*7" gives "6*7 =
// 42".
TEST_F(RootCalculatorTest, TypedExpressionsShowTheAnswerRow) {
  startCalculator();
  EXPECT_EQ(answerRow("=1+2"), "1+2 = 3");
  EXPECT_EQ(answerRow("1+2"), "1+2 = 3");
  EXPECT_EQ(answerRow("=6*7"), "6*7 = 42");
  EXPECT_EQ(answerRow("=1+*2"), "-"); // an error shows no row
  EXPECT_EQ(answerRow("='abc'"), "-");
}

// Checks both ways to an answer, through the list and through the calculator object directly.
TEST_F(RootCalculatorTest, NothingIsAnsweredWhileNoBackendIsCurrent) {
  EXPECT_EQ(answerRow("=1+2"), "-");
  // Made while no backend is current and used again after one is started: it has to look up the
  // backend at each computation, not when it is constructed.
  ServiceRootCalculator calculator(*services.calculator());
  EXPECT_FALSE(calculator.compute("1+2"));
  startCalculator();
  const auto answer = calculator.compute("1 + 2");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, 0);
  // The question keeps the spaces as typed; it is not a normalised form of the expression.
  EXPECT_EQ(answer->question, "1 + 2");
  EXPECT_EQ(answer->answer, "3");
  EXPECT_EQ(answer->unformattedAnswer, "3");
  EXPECT_EQ(answer->answerUnit, std::nullopt);
  // Here a malformed expression gives an error text, whereas in the list it simply shows no row.
  EXPECT_EQ(calculator.compute("1 +* 2").error(), "Error");
}

} // namespace
