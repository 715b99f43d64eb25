// The calculator service choosing its backend: activation by id (once), the fallback to the first
// backend that starts (without a rate refresh), and the environment switch that turns automatic
// refreshes off, and the preparation for a first query, which only a request starts. Backends here
// count what is asked of them.
#include "server/calculator/calculator_service.h"
#include "server/calculator/tallix_calculator_backend.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

struct Calls {
  int starts = 0;
  int stops = 0;
  int refreshes = 0;
  int prepares = 0;
};

class CountingBackend final : public AbstractCalculatorBackend {
public:
  CountingBackend(QString id, Calls &calls, bool starts = true, bool activatable = true)
      : m_id(std::move(id)), m_calls(calls), m_starts(starts), m_activatable(activatable) {}

  QString id() const override { return m_id; }
  ComputeResult compute(const QString &question, const ComputeOptions &) const override {
    return CalculatorResult{CalculatorResultType::Arithmetic, question, std::nullopt, m_id, std::nullopt, std::nullopt};
  }
  bool canRefreshExchangeRates() const override { return true; }
// GCC 14 takes the error member of a moved std::expected<void, QString> that holds a value for
// uninitialised here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
  QFuture<RefreshResult> refreshExchangeRates() override {
    ++m_calls.refreshes;
    return QtFuture::makeReadyValueFuture(RefreshResult{});
  }
#pragma GCC diagnostic pop
  bool isActivatable() const override { return m_activatable; }
  bool start() override {
    ++m_calls.starts;
    return m_starts;
  }
  void prepare() override { ++m_calls.prepares; }
  void stop() override { ++m_calls.stops; }
  void setStarts(bool starts) { m_starts = starts; }

private:
  QString m_id;
  Calls &m_calls;
  bool m_starts;
  bool m_activatable;
};

class CalculatorServiceTest : public ::testing::Test {
protected:
  // "broken" cannot start, "hidden" is not activatable and never kept.
  std::unique_ptr<CalculatorService> makeService() {
    return std::make_unique<CalculatorService>(nullptr, [this] {
      std::vector<std::unique_ptr<AbstractCalculatorBackend>> candidates;
      candidates.push_back(std::make_unique<CountingBackend>("broken", broken, false));
      candidates.push_back(std::make_unique<CountingBackend>("hidden", hidden, true, false));
      candidates.push_back(std::make_unique<CountingBackend>("tallix", tallix));
      candidates.push_back(std::make_unique<CountingBackend>("other", other));
      return candidates;
    });
  }

  Calls broken, hidden, tallix, other;
};

TEST_F(CalculatorServiceTest, SettingTheSameBackendTwiceStartsAndRefreshesOnce) {
  auto service = makeService();
  ASSERT_EQ(service->backends().size(), 3u);
  EXPECT_EQ(service->currentBackend(), nullptr);
  testsupport::LogCapture log;
  EXPECT_TRUE(service->setBackend("tallix"));
  EXPECT_TRUE(service->setBackend("tallix"));
  EXPECT_EQ(service->currentBackend()->id(), "tallix");
  EXPECT_EQ(tallix.starts, 1);
  EXPECT_EQ(tallix.refreshes, 1);
  EXPECT_EQ(tallix.stops, 0);
  EXPECT_EQ(log.texts(QtInfoMsg), std::vector<std::string>{"Started tallix calculator backend"});

  // Switching stops the one before.
  EXPECT_TRUE(service->setBackend("other"));
  EXPECT_EQ(tallix.stops, 1);
  EXPECT_EQ(other.refreshes, 1);
}

TEST_F(CalculatorServiceTest, AFailedStartIsLoggedAndKeepsTheCurrentBackend) {
  auto service = makeService();
  ASSERT_TRUE(service->setBackend("tallix"));
  testsupport::LogCapture log;
  EXPECT_FALSE(service->setBackend("broken"));
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"Failed to start new calculator backend broken"});
  EXPECT_EQ(service->currentBackend()->id(), "tallix");
  EXPECT_EQ(tallix.stops, 0);
  EXPECT_FALSE(service->setBackend("hidden"));
}

TEST_F(CalculatorServiceTest, AnUnknownIdWarnsAndTheFallbackStartsWithoutARefresh) {
  auto service = makeService();
  testsupport::LogCapture log;
  EXPECT_FALSE(service->setBackend("nope"));
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"Trying to set non existent nope as a calculator backend"});
  EXPECT_EQ(service->currentBackend(), nullptr);
  service->startFirstAvailableBackend();
  ASSERT_NE(service->currentBackend(), nullptr);
  EXPECT_EQ(service->currentBackend()->id(), "tallix"); // "broken" was tried first
  EXPECT_EQ(broken.starts, 1);
  EXPECT_EQ(tallix.refreshes, 0);
  EXPECT_EQ(hidden.starts, 0);
  // Falling back again stops the current one and starts the first again.
  service->startFirstAvailableBackend();
  EXPECT_EQ(tallix.stops, 1);
  EXPECT_EQ(tallix.starts, 2);
}

TEST_F(CalculatorServiceTest, WhenNoBackendStartsNoneIsCurrent) {
  Calls calls;
  CalculatorService service(nullptr, [&] {
    std::vector<std::unique_ptr<AbstractCalculatorBackend>> candidates;
    candidates.push_back(std::make_unique<CountingBackend>("a", calls));
    return candidates;
  });
  ASSERT_TRUE(service.setBackend("a"));
  // Its next start fails: the stopped backend must not stay current.
  CountingBackend *a = static_cast<CountingBackend *>(service.backends().front().get());
  a->setStarts(false);
  service.startFirstAvailableBackend();
  EXPECT_EQ(calls.stops, 1);
  EXPECT_EQ(service.currentBackend(), nullptr);
}

TEST_F(CalculatorServiceTest, TheEnvironmentSwitchTurnsRefreshesOff) {
  qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
  auto service = makeService();
  EXPECT_TRUE(service->setBackend("tallix"));
  EXPECT_EQ(tallix.starts, 1);
  EXPECT_EQ(tallix.refreshes, 0);
  CalculatorService real(nullptr);
  qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH");
  ASSERT_EQ(real.backends().size(), 1u);
  EXPECT_EQ(real.backends().front()->id(), "tallix");
  EXPECT_FALSE(static_cast<TallixCalculatorBackend &>(*real.backends().front()).refreshTimer().isActive());
}

// Nothing is prepared until asked (the launcher shows); then the current backend is, and each
// backend made current afterwards, by id or as the fallback.
TEST_F(CalculatorServiceTest, PreparationWaitsForTheRequestAndFollowsTheCurrentBackend) {
  auto service = makeService();
  service->setBackend("tallix");
  EXPECT_EQ(tallix.prepares, 0);
  service->prepare();
  EXPECT_EQ(tallix.prepares, 1);
  EXPECT_EQ(other.prepares, 0);
  service->setBackend("other");
  EXPECT_EQ(other.prepares, 1);
  service->startFirstAvailableBackend();
  EXPECT_EQ(tallix.prepares, 2) << "the fallback is prepared as well";
  EXPECT_EQ(broken.prepares, 0) << "a backend that did not start is not";

  auto fresh = makeService();
  fresh->prepare();
  EXPECT_EQ(tallix.prepares, 2) << "no backend yet: nothing to prepare";
  fresh->setBackend("tallix");
  EXPECT_EQ(tallix.prepares, 3);
}

} // namespace
