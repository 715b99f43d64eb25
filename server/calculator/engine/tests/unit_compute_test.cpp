/*
 * Evaluates whole queries with units through the engine and compares the answer, written as one
 * line of text, with an expected string. The fixture gives the engine a provider with fixed
 * exchange rates and keeps a pointer to it, so a test can alter a rate or see which ones were
 * asked for. Queries pass through expectAll() and shown(), where errors, truth values and
 * conversion notes become text too. Options fix the locale and the clock, and start with automatic
 * conversions off so that explicit behaviour is tested alone.
 */
#include "server/calculator/engine/engine.h"
#include "server/calculator/engine/tests/fixed_rates.h"
#include "server/calculator/engine/tests/test_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

using namespace tallix;
using tallix::testing::FixedRates;

using tallix::testing::noon;

// The automatic conversions at the root are off unless a test turns them on.
EvaluationOptions plainOptions() {
  EvaluationOptions options;
  // Locale and time are fixed, so that results do not depend on the machine or the day of the run.
  options.localeName = "en-US";
  options.nowTicks = noon;
  options.convertCurrencyToLocal = false;
  options.applyDefaultTargets = false;
  return options;
}

// GoogleTest builds a new fixture for each test, so rates or locale settings changed in one test
// do not reach the next. The rates count units per dollar: with eur at 0.5, 10 usd are 5 eur and
// 10 eur are 20 usd.
class UnitComputeTest : public ::testing::Test {
protected:
  UnitComputeTest() {
    auto provider = std::make_unique<FixedRates>(std::map<std::string, double, std::less<>>{
        {"usd", 1.0}, {"eur", 0.5}, {"gbp", 0.8}});
    // The pointer has to be taken before the move, which leaves provider empty.
    rates = provider.get();
    engine.setCurrencyProvider(std::move(provider));
  }

  // "<text> <unit text>", with " [from -> to]" for a unit-conversion note (a leading "auto "
  // when the root made it), or "error: " and the message.
  std::string shown(const std::string &query, const EvaluationOptions &options = plainOptions()) const {
    const auto answer = engine.compute(query, options);
    if (!answer)
      return "error: " + answer.error();
    if (const auto *truth = std::get_if<bool>(&answer->value))
      return *truth ? "true" : "false";
    const auto *number = std::get_if<NumberAnswer>(&answer->value);
    if (!number)
      return "not a number";
    std::string out = number->text;
    if (number->unit)
      out += " " + number->unit->text;
    if (answer->conversion) {
      // A note of another kind makes std::get throw, which fails the test.
      const auto &note = std::get<UnitConversionNote>(answer->conversion->detail);
      out += answer->conversion->automatic ? " [auto " : " [";
      // The source side may be absent and then shows as "-"; the target side is always read.
      out += (note.from ? note.from->text : "-") + " -> " + note.to.text + "]";
    }
    return out;
  }

  struct Case {
    const char *query;
    const char *expected;
  };
  void expectAll(std::initializer_list<Case> cases, const EvaluationOptions &options = plainOptions()) const {
    for (const Case &c : cases)
      EXPECT_EQ(shown(c.query, options), c.expected) << c.query;
  }

  Engine engine;
  // Borrowed: it points to the provider handed to the engine, so it must not be deleted here or
  // used once that provider is replaced.
  FixedRates *rates = nullptr;
};

// Units of one family merge before the arithmetic. In "1 mile - 1 km" the mile is larger, so the
// result is 0.609344 / 1.609344 = 0.378629 mile. In "2 km * 3 m" the 3 m count as 0.003 km, which
// gives 0.006 km². If everything cancels, as in "6 km / 3 km" or a power of 0, a plain number is
// left.
TEST_F(UnitComputeTest, QuantitiesMeetInTheLargerUnit) {
  expectAll({
      {"1 km + 500 m", "1.5 km"},
      {"500 m + 1 km", "1.5 km"},
      {"1 m + 1 m", "2 m"},
      {"1 mile - 1 km", "0.378629 mile"},
      {"2 km * 3 m", "0.006 km²"},
      {"6 km / 3 km", "2"},
      {"10 m / 2 s", "5 m/s"},
      {"3 m ^ 2", "9 m²"},
      {"2 m ^ 1", "2 m"},
      {"2 m ^ 0", "1"},
      {"2 ^ 3", "8"},
      {"-3 km", "-3 km"},
      {"km", "1 km"},
      {"5 in", "5 in"},
      {"$100", "100 $"},
      {"€20", "20 €"},
      {"1 km > 500 m", "true"},
      {"500 m == 0.5 km", "true"},
      {"1 km2 + 1 ha", "1.01 km²"}, // compounds: the larger wins whole
  });
}

// The wording of a mismatch depends on how clear the units are. With km and kg the message can
// name both units. The word m can be a meter or a minute, so those cases get a general text, and
// it differs with the side on which the m stands. In "10 usd / 2 eur" the dollars become 5 eur,
// and 5 / 2 = 2.5.
TEST_F(UnitComputeTest, UnitArithmeticRefusals) {
  expectAll({
      {"2 m ^ 0.5", "error: Cannot raise a unit to that power"},
      {"2 m ^ 10", "error: Cannot raise a unit to that power"},
      {"2 m ^ -10", "error: Cannot raise a unit to that power"},
      {"10 usd * 2 h", "error: usd can only be combined with other units as a rate"},
      {"10 usd ^ 2", "error: usd can only be combined with other units as a rate"},
      {"10 usd / 2 eur", "2.5"}, // the dollars become euros, which cancel
      {"20 celsius * 2 m", "error: Cannot build a compound unit out of celsius"},
      {"20 celsius ^ 2", "error: Cannot build a compound unit out of celsius"},
      {"1 km + 1 kg", "error: Incompatible units: km (length) to kilogram (mass)"},
      {"1 m + 1 kg", "error: Incompatible units: no common family"},
      {"1 kg + 1 m", "error: Incompatible units: no common type"},
      {"1 km/h + 1 kg", "error: Incompatible units: km/h to kg"},
      {"5 km / 0", "error: Division by zero"},
  });
  // A rate is fine either way up.
  const auto rate = engine.compute("10 usd / 2 h", plainOptions());
  // Asserted, not expected, because the lines below dereference the answer and index into its
  // units.
  ASSERT_TRUE(rate);
  const auto &number = std::get<NumberAnswer>(rate->value);
  EXPECT_EQ(number.value, 5);
  ASSERT_TRUE(number.unit && number.unit->units);
  ASSERT_EQ(number.unit->units->size(), 2u);
  // The structured units carry the name from the unit table, so the typed "h" comes back as
  // "hour". A denominator has a negative power.
  EXPECT_EQ((*number.unit->units)[0].unit.name, "usd");
  EXPECT_EQ((*number.unit->units)[0].power, 1);
  EXPECT_EQ((*number.unit->units)[1].unit.name, "hour");
  EXPECT_EQ((*number.unit->units)[1].power, -1);
  EXPECT_EQ(shown("2 h / 10 usd"), "0.2 h/$");
}

// A chain keeps the first source and the last target in its note. In "60 km/h to mi" only the
// length is replaced and the hour stays: 60 / 1.609344 = 37.282272. After a bare number "in" is
// the inch, which leaves the cm of "5 in cm" over, but after a unit it converts. For "3 usd/kg to
// eur/lb" the result is 3 * 0.5 * 0.45359237 = 0.680389.
TEST_F(UnitComputeTest, ConversionsNoteTheirFirstSource) {
  expectAll({
      {"5 to km", "5 km"}, // attached, no note
      {"5 km to m", "5,000 m [km -> m]"},
      {"5 km to m to cm", "500,000 cm [km -> cm]"},
      {"5 km in cm", "500,000 cm [km -> cm]"},
      {"100 celsius to fahrenheit", "212 fahrenheit [celsius -> fahrenheit]"},
      {"60 km/h to mi", "37.282272 mi/h [km/h -> mi/h]"},
      {"1 m² to ft", "error: Incompatible units: m² to ft"},
      {"1 acre to m^2", "4,046.856422 m² [acre -> m²]"},
      {"1 knot to kph", "1.852 km/h [knot -> km/h]"},
      {"1 gb to mb", "1,000 mb [gb -> mb]"},
      {"12 pt to px", "16 px [pt -> px]"}, // "pt" pairs as the point, a length
      {"1 cup to ml", "236.588237 ml [cup -> ml]"},
      {"5 in cm", "error: Unknown token: cm"},
      {"5 km to kg", "error: Incompatible units: km (length) to kilogram (mass)"},
      {"5 km to apples", "error: Unknown unit \"apples\""},
      {"(1 == 1) to km", "error: Cannot convert a Boolean to km"},
      {"'a' to m/s", "error: Cannot convert a Text to m/s"},
      {"3 usd/kg to eur/lb", "0.680389 €/lb [$/kg -> €/lb]"},
  });
  // The note of an explicit conversion carries both sides whole.
  const auto answer = engine.compute("5 km to m to cm", plainOptions());
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->conversion->automatic);
}

TEST_F(UnitComputeTest, MoneyConvertsAtTheProvidersRates) {
  expectAll({
      {"10 usd to eur", "5 eur [usd -> eur]"},
      {"10 eur in usd", "20 usd [eur -> usd]"},
      {"10 usd + 5 eur", "10 eur"}, // between currencies the left side takes the right's
      {"10 chf to usd", "error: No conversion rate available for chf."},
      {"10 usd to chf", "error: No conversion rate available for chf."},
  });
  // Changed in place in the provider the engine already holds. A negative or infinite rate gives
  // the same error as a missing one, whether the currency is the source or the target.
  rates->rates["gbp"] = -0.8;
  EXPECT_EQ(shown("10 gbp to usd"), "error: No conversion rate available for gbp.");
  rates->rates["gbp"] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(shown("10 usd to gbp"), "error: No conversion rate available for gbp.");

  // No rate is asked for when the currencies cancel.
  rates->asked.clear();
  // Only the mass changes: 3 * 0.45359237 = 1.360777. The list was cleared first because the
  // queries above had already asked for usd.
  EXPECT_EQ(shown("3 usd/kg to usd/lb"), "1.360777 $/lb [$/kg -> $/lb]");
  EXPECT_EQ(std::ranges::count(rates->asked, "usd"), 0);
}

// A power has to fit a std::int8_t, whose maximum is 127. The product m^100*m^27 just reaches it,
// while m^100*m^100 would be 200 and m^20 to the ninth 180. The sum has to be checked too, since
// both parts of such a product fit on their own.
TEST_F(UnitComputeTest, PowersThatWouldLeaveTheirFieldFail) {
  expectAll({
      {"1 to m^300", "error: Cannot raise a unit to that power"},
      {"1 to m^127", "1 m"}, // the attached unit keeps the text as written
      {"1 to m^-300", "error: Cannot raise a unit to that power"},
      {"(1 to m^100) * (1 to m^100)", "error: Cannot raise a unit to that power"},
      {"(1 to m^20) ^ 9", "error: Cannot raise a unit to that power"},
      {"1 to m^100*m^100", "error: Cannot raise a unit to that power"},
      {"1 to m^100*m^27", "1 m"},
  });
}

TEST_F(UnitComputeTest, TheRootShowsMoneyLocallyAndUnitsInTheirDefaultTarget) {
  EvaluationOptions options = plainOptions();
  options.convertCurrencyToLocal = true;
  options.applyDefaultTargets = true;
  // An explicit conversion switches the automatic one off: "10 eur to gbp" stays at 10 / 0.5 * 0.8
  // = 16 gbp and "1 rem to pt" stays in points. Money already in the local currency gets no note.
  // If the automatic conversion finds no rate, as for chf, the whole query fails.
  expectAll(
      {
          {"10 eur", "20 USD [auto eur -> USD]"},
          {"10 usd", "10 usd"},
          {"$10", "10 $"},
          {"10 eur to gbp", "16 gbp [eur -> gbp]"},
          {"1 rem", "16 pixel [auto rem -> pixel]"},
          {"1 rem to pt", "12 pt [rem -> pt]"},
          {"1 px", "1 px"},
          {"10 chf", "error: No conversion rate available for chf."},
      },
      options);

  // The locale comes from the options, else from the user's locale.
  options.localeName = "de-DE";
  EXPECT_EQ(shown("10 usd", options), "5 EUR [auto usd -> EUR]");
  // With no name in the options the engine turns to userLocaleName: en-GB leads to GBP, and 10 *
  // 0.8 = 8.
  options.localeName.reset();
  engine.userLocaleName = [] { return std::string("en-GB"); };
  EXPECT_EQ(shown("10 usd", options), "8 GBP [auto usd -> GBP]");
  // Clearing the function leaves no locale from either source.
  engine.userLocaleName = {};
  // No region, no currency: nothing changes.
  EXPECT_EQ(shown("10 eur", options), "10 eur");
}

} // namespace
