// The calculator's "refresh-rates" command on a headless launcher, over backends whose refresh the
// test finishes by hand.
#include "server/calculator/views/calculator_extension.h"

#include "server/calculator/calculator_service.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait_until.h"

#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A view with nothing in it, there to give the navigation a current view whose search text a
// launch can clear or keep.
class PlainRatesView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(u"qrc:/Plain.qml"_s); }
  QVariantMap qmlProperties() const override { return {}; }
};

// Each refresh is a promise the test keeps or breaks.
class ManualRatesBackend : public AbstractCalculatorBackend {
public:
  explicit ManualRatesBackend(bool refreshes) : m_refreshes(refreshes) {}
  QString id() const override { return u"manual"_s; }
  QString displayName() const override { return u"Manual"_s; }
  // Every question fails, so typing a search text brings no answer and the tests depend on the
  // refresh alone.
  ComputeResult compute(const QString &, const ComputeOptions &) const override {
    return std::unexpected(CalculatorError{u"no"_s});
  }
  bool isActivatable() const override { return true; }
  bool canRefreshExchangeRates() const override { return m_refreshes; }
  // The promise is started but left unfinished, so the command stays in progress until the test
  // adds a result and calls finish(). Each call appends its own promise, which makes the size of
  // `promises` the number of refreshes asked for.
  QFuture<RefreshResult> refreshExchangeRates() override {
    auto promise = std::make_shared<QPromise<RefreshResult>>();
    promise->start();
    promises.push_back(promise);
    return promise->future();
  }

  std::vector<std::shared_ptr<QPromise<RefreshResult>>> promises;

private:
  bool m_refreshes;
};

std::shared_ptr<AbstractCmd> refreshCommand(const CalculatorExtension &extension) {
  for (const auto &command : extension.commands())
    if (command->commandId() == u"refresh-rates"_s)
      return command;
  return nullptr;
}

// One launcher whose calculator service owns the backend under test, with the toasts the command
// brings collected in `shown`. The raw `backend` pointer is taken before `made` is moved away in
// the body, and stays valid as long as the service keeps the backend.
struct RatesWorld {
  // `backend` null: the service has none that starts.
  explicit RatesWorld(std::unique_ptr<ManualRatesBackend> made) : backend(made.get()) {
    // Set before the service exists and unset with the world, so that launches alone add to
    // `promises`; a refresh started by itself would upset the counts.
    qputenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH", "1");
    // A lambda holding the unique_ptr itself could not be copied, so it shares a holder instead.
    // The first call moves the backend out; a later one finds the holder empty and returns no
    // backends, as does the first when `made` was null.
    auto holder = std::make_shared<std::unique_ptr<ManualRatesBackend>>(std::move(made));
    launcher.services().setCalculator(std::make_unique<CalculatorService>(nullptr, [holder] {
      std::vector<std::unique_ptr<AbstractCalculatorBackend>> backends;
      if (*holder)
        backends.push_back(std::move(*holder));
      return backends;
    }));
    if (backend) {
      EXPECT_TRUE(launcher.services().calculator()->setBackend(u"manual"_s));
    }
    nav().pushView(new PlainRatesView);
    // Not empty, so a test can tell a launch that cleared the search from one that left it.
    nav().setSearchText(u"1 usd in eur"_s);
    // A retitled toast is announced again; only new toasts count here.
    QObject::connect(launcher.services().toastService(), &ToastService::toastActivated, [this](const Toast *toast) {
      // Compared by object, not by text: two results with the same title count twice, a retitled
      // toast once. `last` is a QPointer, null once its toast is destroyed, so a new toast at a
      // reused address is still counted.
      if (toast != last.data())
        shown.push_back(describe(toast));
      last = const_cast<Toast *>(toast);
    });
  }
  ~RatesWorld() { qunsetenv("ORVANTA_DISABLE_AUTO_RATE_REFRESH"); }

  // Gives "title (style)", followed by the message if there is one. The names are picked by the
  // style's numeric value, so their order must follow ToastStyle: value 4 reads "dynamic".
  static std::string describe(const Toast *toast) {
    static constexpr const char *kStyles[] = {"success", "info", "warning", "danger", "dynamic"};
    return toast ? toast->title().toStdString() + " (" + kStyles[int(toast->style())] + ")" +
                       (toast->message().isEmpty() ? "" : " " + toast->message().toStdString())
                 : "<none>";
  }
  NavigationController &nav() { return launcher.nav(); }
  void launch() { nav().launchCommand(command, {}); }
  std::string current() { return describe(launcher.services().toastService()->current()); }

  testsupport::HeadlessLauncher launcher;
  ManualRatesBackend *backend;
  // Built without a service, so the command can reach the backend only through the launcher it
  // runs in.
  CalculatorExtension extension{nullptr};
  // Initialized from `extension`, which must therefore be declared first.
  std::shared_ptr<AbstractCmd> command = refreshCommand(extension);
  std::vector<std::string> shown;
  QPointer<Toast> last;
};

TEST(CalculatorRefreshRatesCommand, ProgressThenOneResult) {
  {
    SCOPED_TRACE("a refresh that works");
    RatesWorld w(std::make_unique<ManualRatesBackend>(true));
    w.launch();
    EXPECT_EQ(w.current(), "Refreshing rates... (dynamic)");
    EXPECT_TRUE(w.nav().searchText().isEmpty());
    ASSERT_EQ(w.backend->promises.size(), 1u);
    // A default RefreshResult is the success value; a failure carries its text as the unexpected
    // one.
    w.backend->promises[0]->addResult(AbstractCalculatorBackend::RefreshResult());
    w.backend->promises[0]->finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return w.shown.size() == 2; }));
    EXPECT_EQ(w.shown, (std::vector<std::string>{"Refreshing rates... (dynamic)", "Rates successfully refreshed (success)"}));
  }
  {
    SCOPED_TRACE("a refresh that fails says why");
    RatesWorld w(std::make_unique<ManualRatesBackend>(true));
    w.launch();
    w.backend->promises[0]->addResult(
        AbstractCalculatorBackend::RefreshResult(std::unexpected(u"Rate service unreachable"_s)));
    w.backend->promises[0]->finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return w.shown.size() == 2; }));
    EXPECT_EQ(w.shown.back(), "Rate service unreachable (danger)");
  }
  {
    SCOPED_TRACE("an abandoned refresh is a failure, never a success");
    RatesWorld w(std::make_unique<ManualRatesBackend>(true));
    w.launch();
    // Finished without addResult: the future ends holding no result to read, so the command falls
    // back to its general failure text.
    w.backend->promises[0]->finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return w.shown.size() == 2; }));
    EXPECT_EQ(w.shown.back(), "Failed to refresh rates (danger)");
  }
}

TEST(CalculatorRefreshRatesCommand, TwoLaunchesShareTheProgressToast) {
  RatesWorld w(std::make_unique<ManualRatesBackend>(true));
  w.launch();
  const Toast *progress = w.launcher.services().toastService()->current();
  int updates = 0;
  // Connected after the first launch, so only what the second one changes is counted.
  QObject::connect(progress, &Toast::updated, [&updates] { ++updates; });
  w.launch();
  EXPECT_EQ(w.launcher.services().toastService()->current(), progress) << "retitled, not stacked";
  EXPECT_GT(updates, 0);
  EXPECT_EQ(w.shown.size(), 1u);
  ASSERT_EQ(w.backend->promises.size(), 2u);
  for (const auto &promise : w.backend->promises) {
    promise->addResult(AbstractCalculatorBackend::RefreshResult());
    promise->finish();
  }
  // One shared progress toast plus one result for each of the two refreshes makes three.
  ASSERT_TRUE(testsupport::waitUntil([&] { return w.shown.size() == 3; }));
  EXPECT_EQ(w.shown, (std::vector<std::string>{"Refreshing rates... (dynamic)", "Rates successfully refreshed (success)",
                                               "Rates successfully refreshed (success)"}));
}

TEST(CalculatorRefreshRatesCommand, NothingToRefresh) {
  {
    SCOPED_TRACE("a backend without refresh keeps the search");
    RatesWorld w(std::make_unique<ManualRatesBackend>(false));
    w.launch();
    // No waiting here: the refusal is shown during the launch itself, with no progress toast
    // before it.
    EXPECT_EQ(w.shown, std::vector<std::string>{"Manual can't refresh rates (danger)"});
    EXPECT_EQ(w.nav().searchText(), u"1 usd in eur"_s);
  }
  {
    SCOPED_TRACE("no backend at all");
    RatesWorld w(nullptr);
    ASSERT_EQ(w.launcher.services().calculator()->currentBackend(), nullptr);
    w.launch();
    EXPECT_EQ(w.shown, std::vector<std::string>{"Failed to refresh rates (danger)"});
    EXPECT_EQ(w.nav().searchText(), u"1 usd in eur"_s);
  }
}

// Uses the refusal because its toast is there as soon as launch() returns, and reads the timer's
// interval of 2000 ms instead of waiting for it to run out.
TEST(CalculatorRefreshRatesCommand, ToastsLastTheirDuration) {
  RatesWorld w(std::make_unique<ManualRatesBackend>(false));
  w.launch();
  const Toast *toast = w.launcher.services().toastService()->current();
  ASSERT_NE(toast, nullptr);
  const auto timers = toast->findChildren<QTimer *>();
  ASSERT_EQ(timers.size(), 1);
  EXPECT_EQ(timers.front()->interval(), 2000);
}

} // namespace
