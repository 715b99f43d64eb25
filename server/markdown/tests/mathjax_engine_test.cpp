// The math thread's bound on one formula, on a clock the test drives: the watchdog's check is run
// by the test, so nothing here waits for a time to pass.
#include "server/markdown/mathjax_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using namespace std::chrono_literals;

// The longest formula the renderer takes (8,192 characters): it runs for a long while.
QString longestFormula() {
  QString latex;
  for (int i = 0; latex.size() < 8192 - 32; ++i)
    latex += QStringLiteral("x_{%1}^{2} + \\frac{a}{b} + ").arg(i % 10);
  return latex + u'y';
}

// A formula past its budget fails with the too-long error at once (its source is then shown, as
// for TeX that does not parse); one within its budget is left alone; the formulas behind it are
// laid out by a new math thread; and it is refused at once when it comes again.
TEST(MathJaxEngineTest, AFormulaPastItsBudgetFailsAndTheOnesBehindItAreLaidOut) {
  std::atomic<std::int64_t> nowMs = 0;
  math::MathJaxEngine engine({.budget = 1s,
                              .checkInterval = 24h, // only the test's checks
                              .clock = [&] { return std::chrono::steady_clock::time_point(1ms * nowMs.load()); }});
  ASSERT_TRUE(engine.warmUp());
  EXPECT_TRUE(engine.texToSvg(QStringLiteral("x^2"), false)) << "a formula within its budget";

  const QString longest = longestFormula();
  std::future<std::expected<QByteArray, QString>> first =
      std::async(std::launch::async, [&] { return engine.texToSvg(longest, false); });
  std::future<std::expected<QByteArray, QString>> behind;
  ASSERT_TRUE(testsupport::waitUntil([&] { return engine.isLayingOut(); }, 60s));
  behind = std::async(std::launch::async, [&] { return engine.texToSvg(QStringLiteral("\\frac{1}{n}"), true); });
  nowMs = 999;
  engine.checkBudget();
  EXPECT_EQ(first.wait_for(0s), std::future_status::timeout) << "not yet past its budget";
  nowMs = 1000;
  engine.checkBudget();
  const std::expected<QByteArray, QString> result = first.get();
  ASSERT_FALSE(result) << "it ran to its end before its budget was checked";
  EXPECT_EQ(result.error(), math::MathJaxEngine::tooLongError());

  const std::expected<QByteArray, QString> next = behind.get();
  ASSERT_TRUE(next) << next.error().toStdString();
  EXPECT_TRUE(next->startsWith("<svg")) << "the formula behind it is laid out";
  EXPECT_TRUE(engine.texToSvg(QStringLiteral("a+b"), false));

  const std::expected<QByteArray, QString> again = engine.texToSvg(longest, false);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), math::MathJaxEngine::tooLongError()) << "refused at once";
  // TeX that does not parse still says why.
  const std::expected<QByteArray, QString> broken = engine.texToSvg(QStringLiteral("\\frac{a"), false);
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error(), math::MathJaxEngine::tooLongError());
}

} // namespace
