#include "server/calculator/engine/engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

using namespace tallix;

Unit currency(const char *name, int decimals) {
  Unit unit;
  unit.name = name;
  unit.family = "currency";
  unit.decimals = decimals;
  return unit;
}

Unit meter() {
  Unit unit;
  unit.name = "meter";
  unit.symbol = "m";
  unit.family = "length";
  return unit;
}

detail::Computed numberIn(double value, std::optional<CompoundUnit> units, std::string text = "u") {
  return {Number{value, Radix::Decimal, NumberUnit{std::move(text), std::move(units)}, false}, {}, false};
}

const NumberAnswer &numberOf(const Answer &answer) { return std::get<NumberAnswer>(answer.value); }

TEST(EngineTest, NumberAnswersTakeTheirCurrencysDecimals) {
  const NumberFormat format;
  const struct {
    detail::Computed computed;
    std::string_view text;
  } cases[] = {
      // A lone currency unit with power 1 gives its decimals.
      {numberIn(1234.5678, CompoundUnit{{currency("usd", 2), 1}}), "1,234.57"},
      {numberIn(0.123456789, CompoundUnit{{currency("btc", 8), 1}}), "0.12345679"},
      // Anything else is the default form.
      {numberIn(1234.5678, CompoundUnit{{currency("usd", 2), 2}}), "1,234.5678"},
      {numberIn(1234.5678, CompoundUnit{{currency("usd", 2), 1}, {meter(), -1}}), "1,234.5678"},
      {numberIn(1.0 / 3, CompoundUnit{{meter(), 1}}), "0.333333"},
      {numberIn(1.0 / 3, std::nullopt), "0.333333"}, // unit known by its text only
      {{Number{1.0 / 3}, {}, false}, "0.333333"},
      // The radix wins over the precision.
      {{Number{255, Radix::Hexadecimal, NumberUnit{"usd", CompoundUnit{{currency("usd", 2), 1}}}}, {}, false},
       "0xff"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(numberOf(toAnswer(c.computed, format)).text, c.text);

  const auto percent = toAnswer({Number{0.5, Radix::Binary, std::nullopt, true}, {}, false}, format);
  EXPECT_EQ(numberOf(percent), (NumberAnswer{0.5, "0b0", Radix::Binary, std::nullopt, true}));
  const auto withUnit = numberIn(2, CompoundUnit{{meter(), 1}}, "metre");
  EXPECT_EQ(numberOf(toAnswer(withUnit, format)).unit, std::get<Number>(withUnit.value).unit);
  EXPECT_EQ(numberOf(toAnswer(numberIn(1234.5, {}), NumberFormat{",", ".", "\3"})).text, "1.234,5");
}

TEST(EngineTest, OtherKindsAreCopiedWithTheirNote) {
  const ConversionNote note{UnitConversionNote{NumberUnit{"km", {}}, NumberUnit{"mi", {}}}, false};
  const DateTime instant{42 * ticksPerSecond, std::chrono::locate_zone("Europe/Paris"), 3600};
  const Duration span{1, {}, 30, {}};
  const struct {
    Value value;
    Answer expected;
  } cases[] = {
      {instant, {instant, note}},
      {true, {true, note}},
      {span, {span, note}},
      {std::string("héllo"), {std::string("héllo"), note}},
  };
  for (const auto &c : cases) {
    // The converted flag does not reach the answer, whichever way it is set.
    EXPECT_EQ(toAnswer({c.value, note, true}, NumberFormat{}), c.expected) << typeName(c.value);
    EXPECT_EQ(toAnswer({c.value, std::nullopt, false}, NumberFormat{}).conversion, std::nullopt);
  }
  const ConversionNote automatic{FunctionConversionNote{std::nullopt, "upper"}, true};
  EXPECT_EQ(toAnswer({Number{1}, automatic, true}, NumberFormat{}).conversion, automatic);
}

TEST(EngineTest, AThrowingStepBecomesItsMessageUnchanged) {
  const auto failed = detail::captureErrors([]() -> Answer { throw std::runtime_error("Cannot add Boolean to Number"); });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Cannot add Boolean to Number");
  // Any standard exception, not only runtime errors.
  const auto range = detail::captureErrors([]() -> Answer { throw std::out_of_range("No conversion rate available for usd."); });
  EXPECT_EQ(range.error(), "No conversion rate available for usd.");
  const auto fine = detail::captureErrors([] { return toAnswer({true, {}, false}, NumberFormat{}); });
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->value, (Answer{true, {}}.value));
  // Exceptions outside the standard hierarchy are not the engine's to catch.
  EXPECT_THROW(detail::captureErrors([]() -> Answer { throw 42; }), int);
}

// Knows only usd, and tells when the engine deletes it.
struct DestructionWatch final : AbstractCurrencyProvider {
  explicit DestructionWatch(bool *destroyed) : destroyed(destroyed) {}
  ~DestructionWatch() override { *destroyed = true; }
  std::optional<double> rate(std::string_view code) override {
    return code == "usd" ? std::optional(1.0) : std::nullopt;
  }
  void refresh() override {}
  bool *destroyed;
};

// The engine keeps the locales it made until their choice changes: each step below changes what
// the last one chose, or repeats it, and must read and write numbers as its own choice says.
TEST(EngineTest, LocalesFollowEveryChangeOfTheirChoice) {
  const struct {
    std::optional<std::string> optionName;
    const char *userName;
    const char *query;
    const char *expected;
  } steps[] = {
      {std::nullopt, "de-DE", "1234,5", "1.234,5"},
      {std::nullopt, "de-DE", "1,5 + 1", "2,5"},
      {std::nullopt, "en-US", "1234.5", "1,234.5"}, // the user's setting changed
      {std::nullopt, "fr-FR", "1234,5", "1 234,5"},
      {"de-DE", "fr-FR", "1234,5", "1.234,5"}, // a known name in the options wins
      {"", "fr-FR", "1234,5", "1 234,5"},      // an empty one is no name
      {"xx-YY", "de-DE", "1234,5", "1.234,5"}, // an unknown one falls back to the user's
      {"xx-YY", "", "1234.5", "1,234.5"},      // and then to the classic locale
      {std::nullopt, "de-DE", "1234,5", "1.234,5"},
  };
  Engine engine;
  std::string userName;
  engine.userLocaleName = [&] { return userName; };
  for (const auto &step : steps) {
    userName = step.userName;
    EvaluationOptions options;
    options.localeName = step.optionName;
    const auto answer = engine.compute(step.query, options);
    ASSERT_TRUE(answer) << step.query << ": " << answer.error();
    EXPECT_EQ(numberOf(*answer).text, step.expected) << step.query << " with " << step.userName;
  }
  // A prepared locale is the one the next evaluation uses.
  userName = "de-DE";
  engine.prepareLocale({});
  EXPECT_EQ(numberOf(*engine.compute("1234,5", {})).text, "1.234,5");
}

TEST(EngineTest, UnitsAlwaysNameTheOwnedProvider) {
  Engine engine;
  ASSERT_TRUE(engine.currencyProvider);
  EXPECT_EQ(engine.units.currencyProvider, engine.currencyProvider.get());
  EXPECT_EQ(engine.currencyProvider->rate("usd"), std::nullopt);

  bool firstDestroyed = false;
  bool secondDestroyed = false;
  engine.setCurrencyProvider(std::make_unique<DestructionWatch>(&firstDestroyed));
  EXPECT_EQ(engine.units.currencyProvider, engine.currencyProvider.get());
  EXPECT_EQ(engine.units.currencyProvider->rate("usd"), 1.0);
  engine.setCurrencyProvider(std::make_unique<DestructionWatch>(&secondDestroyed));
  EXPECT_TRUE(firstDestroyed);
  EXPECT_FALSE(secondDestroyed);
  EXPECT_EQ(engine.units.currencyProvider, engine.currencyProvider.get());
}

} // namespace
