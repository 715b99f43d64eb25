// The built-in functions through Engine::compute, as a person types them: the shared argument
// checks and their messages, each function's rule for units, percentages and NaN, and the call
// step that looks names up and brings arguments to one unit. Clock and zone are fixed.
#include "server/calculator/engine/builtins.h"
#include "server/calculator/engine/date_text.h"
#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/engine.h"
#include "server/calculator/engine/tests/test_values.h"
#include "server/calculator/engine/zone_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace tallix;

using tallix::testing::noon;
using tallix::testing::zone;

// Fixture that pins zone and clock around each test and turns an answer into one comparable
// string. Tests that need more than the text call the engine or a table entry directly.
class BuiltinsTest : public ::testing::Test {
protected:
  // The engine member is constructed before this body runs, so the zone and clock set here reach
  // the functions only because they are read at call time, not when the engine is built.
  BuiltinsTest() {
    setSystemZone(zone("Etc/UTC"));
    setClockNow(noon);
  }
  // The zone and clock are set through free functions and would outlive the fixture. Clearing them
  // here also undoes a zone that a test has changed in its own body.
  ~BuiltinsTest() override {
    setSystemZone(nullptr);
    setClockNow(std::nullopt);
  }

  // Static because it supplies the default argument of shown and expectAll, where no object is
  // available. nowTicks carries the same instant as the clock set by the constructor, so "now"
  // cannot differ between the two.
  static EvaluationOptions options(const char *locale = "en-US") {
    EvaluationOptions o;
    o.localeName = locale;
    o.nowTicks = noon;
    o.convertCurrencyToLocal = false;
    return o;
  }

  // A number with its unit text (a percentage as its fraction and "%"), a text in quotes, a date as its UTC instant,
  // or "error: " and the message.
  std::string shown(std::string_view query, const EvaluationOptions &o = options()) const {
    const auto answer = engine.compute(query, o);
    if (!answer)
      return "error: " + answer.error();
    // The percent sign is appended to the stored fraction, not to the value as typed: 30% is shown
    // as "0.3%". Expected strings with "%" in this suite have to be read that way.
    if (const auto *number = std::get_if<NumberAnswer>(&answer->value))
      return number->text + (number->percent ? "%" : "") + (number->unit ? " " + number->unit->text : "");
    if (const auto *text = std::get_if<std::string>(&answer->value))
      return "'" + *text + "'";
    if (const auto *date = std::get_if<DateTime>(&answer->value))
      return formatIsoUtc(*date);
    if (const auto *truth = std::get_if<bool>(&answer->value))
      return *truth ? "true" : "false";
    return "other";
  }

  struct Case {
    const char *query;
    const char *expected;
  };
  // EXPECT_EQ does not stop at a mismatch, so one run reports every wrong row, each with its
  // query.
  void expectAll(std::initializer_list<Case> cases, const EvaluationOptions &o = options()) const {
    for (const Case &c : cases)
      EXPECT_EQ(shown(c.query, o), c.expected) << c.query;
  }

  Engine engine;
};

// Covers the order of checks: the count comes first, then the kind, the unit and the integer test,
// and the first failure is the one reported. Argument numbers in the messages start at 1.
TEST_F(BuiltinsTest, CountAndKindChecksNameTheFunction) {
  expectAll({
      {"sqrt()", "error: sqrt: expected 1 argument, got 0"},
      {"pow(2)", "error: pow: expected 2 arguments, got 1"},
      {"round(1, 2, 3)", "error: round: expected 1 to 2 arguments, got 3"},
      {"min()", "error: min: expected at least 1 argument, got 0"},
      {"nrt(8)", "error: nrt: expected at least 2 arguments, got 1"},
      {"mean()", "error: mean: expected at least 1 argument, got 0"},
      {"sqrt(4 m)", "error: sqrt: argument 1 must be a plain number, got 4 m"},
      {"sqrt(now)", "error: sqrt: argument 1 must be a number, got DateTime"},
      {"gcd(12, 2.5)", "error: gcd: argument 2 must be an integer, got 2.5"},
      {"gcd(1e19)", "error: gcd: argument 1 is too large"},
      {"gcd(12, now)", "error: gcd: argument 2 must be a number, got DateTime"},
      {"gcd(12, 3 kg)", "error: gcd: argument 2 must be a plain number, got 3 kg"},
      // A check runs the ones it builds on first: a unit is reported before the fraction.
      {"gcd(2.5 m)", "error: gcd: argument 1 must be a plain number, got 2.5 m"},
      {"round(1, now)", "error: round: argument 2 must be a number, got DateTime"},
      {"sqrt(-1)", "error: sqrt: result is undefined"},
      {"SQRT(4)", "error: Unknown function \"SQRT\""},
      {"avg(2, 4)", "3"},
      {"mean(2, 4)", "3"},
  });
  // Messages group with "," and a "." point whatever the engine locale.
  expectAll({{"gcd(1234.5)", "error: gcd: argument 1 must be an integer, got 1,234.5"}}, options("de-DE"));
  // Messages describe a number in its own radix, and a percentage by its bare fraction without the
  // sign.
  EXPECT_EQ(detail::describeNumber(Number{255, Radix::Hexadecimal}), "0xff");
  EXPECT_EQ(detail::describeNumber(Number{0.5, Radix::Decimal, std::nullopt, true}), "0.5");
}

// Guards the function table as a whole. Adding or removing a function changes the size, and may
// move the entry checked by index.
TEST_F(BuiltinsTest, TableHasEveryNameOnceInOrder) {
  const auto &db = detail::builtins();
  ASSERT_EQ(db.entries().size(), 56u);
  EXPECT_EQ(db.entries().front().name, "abs");
  EXPECT_EQ(db.entries()[32].name, "factorial");
  EXPECT_EQ(db.entries().back().name, "weekday");
  // These names can also stand after "to", as in "now to unix" or "'hello' to upper". The
  // comparison is ordered, so a new conversion function must be added at its place in this list.
  EXPECT_EQ(db.conversionFunctions(), (std::vector<std::string>{"upper", "lower", "epoch", "unix", "json", "weekday"}));
  EXPECT_EQ(db.find("Sqrt"), nullptr);
  EXPECT_NE(db.find("sqrt"), nullptr);
}

// Whole-number rounding of a percentage works on the percent figure: 12.5% floors to 12%, held as
// 0.12, where flooring the fraction would give 0. sqrt drops the percentage, so 25% gives a plain
// 0.5. In sum a plain number joins the unit of the others: 1 and 2 m make 3 m.
TEST_F(BuiltinsTest, UnitsAndPercentagesKeptOrDropped) {
  expectAll({
      {"sin(0)", "0"},
      {"cos(0)", "1"},
      {"atan2(1, 1)", "0.785398"},
      {"sin(90 kg)", "error: sin: argument 1 must be a plain number, got 90 kg"},
      {"sign(-5 m)", "-1"},
      {"sgn(0)", "0"},
      {"abs(-5 m)", "5 m"},
      {"floor(-2.5)", "-3"},
      {"trunc(-2.5)", "-2"},
      {"ceil(12.1%)", "0.13%"},
      {"floor(12.5%)", "0.12%"},
      {"sqrt(25%)", "0.5"},
      {"hypot(3, 4)", "5"},
      {"hypot(-7)", "7"},
      {"hypot(3 m, 4 m)", "5 m"},
      {"sum(10%, 20%)", "0.3%"},
      {"sum(1 m, 2 m)", "3 m"},
      {"sum(1, 2 m)", "3 m"},
      {"avg(5)", "5"},
      {"mean(1, 2)", "1.5"},
      {"avg(1, 2, 4)", "2.333333"},
      {"json(3 kg)", "3 kg"},
  });
}

// abs keeps both radix and unit, while sign drops the unit yet keeps the radix. Calling the table
// entries directly allows whole Number values to be compared instead of their formatted text.
TEST_F(BuiltinsTest, KeptUnitsKeepTheRadix) {
  const Number hex{-255, Radix::Hexadecimal, NumberUnit{"m", std::nullopt}, false};
  const std::vector<detail::Computed> args{{hex}};
  const auto abs = (*detail::builtins().find("abs"))(detail::FunctionCtx{"abs", args});
  EXPECT_EQ(std::get<Number>(abs.value), (Number{255, Radix::Hexadecimal, NumberUnit{"m", std::nullopt}, false}));
  const auto sign = (*detail::builtins().find("sign"))(detail::FunctionCtx{"sign", args});
  EXPECT_EQ(std::get<Number>(sign.value), (Number{-1, Radix::Hexadecimal, std::nullopt, false}));
}

// Several rows pin edges that a rewrite could shift. Halves round away from zero, so -2.5 gives
// -3. The double nearest 1.005 lies just below it, hence 1 at two places. root takes odd roots of
// negative numbers, while nrt answers nan for them, drops the unit and ignores arguments after the
// second. lcm still checks the arguments that follow a zero, so 2.5 is refused in third place.
TEST_F(BuiltinsTest, ArithmeticFunctions) {
  expectAll({
      {"fact(0)", "1"},
      {"fact(1)", "1"},
      {"fact(5)", "120"},
      {"factorial(5)", "120"},
      {"fact(0.5)", "0.886227"},
      {"fact(-0.5)", "error: fact: result is undefined"},
      {"fact(-3)", "error: fact: result is undefined"},
      {"round(1.005, 2)", "1"},
      {"round(1, 2.5)", "error: round: argument 2 must be an integer, got 2.5"},
      {"round(2.5)", "3"},
      {"round(-2.5)", "-3"},
      {"round(1234.5678, -2)", "1,200"},
      {"round(3.14159 m, 2)", "3.14 m"},
      {"round(12.345%, 1)", "0.123%"},
      {"round(1, 400)", "error: round: result is undefined"},
      {"log(8)", "2.079442"},
      {"log(8, 2)", "3"},
      {"log(1, 1)", "error: log: result is undefined"},
      {"root(27, 3)", "3"},
      {"root(-27, 3)", "-3"},
      {"root(-8, -3)", "-0.5"},
      {"root(-16, 2)", "error: root: result is undefined"},
      {"root(16, 0.5)", "256"},
      {"fmod(5, 0)", "error: fmod: result is undefined"},
      {"pow(-8, 1/3)", "error: pow: result is undefined"},
      {"nrt(8, 3)", "2"},
      {"nrt(8 m, 3, now)", "2"},
      {"nrt(-8, 3)", "nan"},
      {"nrt(-8 m, 3)", "nan"},
      {"nrt(16, 0)", "inf"},
      {"gcd(12, 18)", "6"},
      {"gcd(-4, 6)", "2"},
      {"gcd(0, 0)", "0"},
      {"gcd(12)", "12"},
      {"gcd(12, 1e19)", "error: gcd: argument 2 is too large"},
      {"lcm(4, 6)", "12"},
      {"lcm(-4, 6)", "12"},
      {"lcm(3, 0, 5)", "0"},
      {"lcm(3, 0, 2.5)", "error: lcm: argument 3 must be an integer, got 2.5"},
  });
  // Infinity is a valid answer here, unlike the undefined results above. The test on answer comes
  // first, so a query that fails counts as not infinite; an answer of another kind would make
  // std::get throw.
  const auto infinite = [&](std::string_view query) {
    const auto answer = engine.compute(query, options());
    return answer && std::isinf(std::get<NumberAnswer>(answer->value).value);
  };
  for (const char *query : {"exp(1000)", "ln(0)", "gamma(0)", "fact(171)", "atanh(1)", "log(5, 1)"})
    EXPECT_TRUE(infinite(query)) << query;
  // 170! is the largest factorial a double can hold; 171! overflows to infinity.
  EXPECT_FALSE(infinite("fact(170)"));
  const auto log1000 = engine.compute("log(1000, 10)", options());
  ASSERT_TRUE(log1000);
  // The exact double is expected, not 3: a quotient of logarithms falls one step short, and the
  // six-decimal text would hide it.
  EXPECT_EQ(std::get<NumberAnswer>(log1000->value).value, 2.9999999999999996);
  // Past 2^63 the multiple goes on as a double.
  const auto large = engine.compute("lcm(4611686018427387904, 3, 6)", options());
  // 2^62 * 3 is beyond the signed 64-bit range. It is already a multiple of 6, so the third
  // argument must leave it unchanged.
  ASSERT_TRUE(large);
  EXPECT_EQ(std::get<NumberAnswer>(large->value).value, 4611686018427387904.0 * 3);
}

// Comparisons with NaN are false, so a later NaN never displaces the current choice, but a NaN in
// first place is never displaced either. The last four checks fix both halves of that behaviour.
TEST_F(BuiltinsTest, MinAndMaxKeepTheFirstOfTiesAndNeverChooseNaN) {
  expectAll({
      {"max(2 m, 3 m)", "3 m"},
      {"min(now)", "error: min: argument 1 must be a number, got DateTime"},
      {"min(1 km, 500)", "1 km"}, // not every argument has a unit: compared as held
  });
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Calls the table entry without the parser or the call step, so NaN can be passed in and no
  // units are harmonised beforehand. The whole chosen Number is returned, because its radix shows
  // which of two equal arguments won.
  const auto chosen = [](std::string_view name, std::vector<Number> numbers) {
    std::vector<detail::Computed> args;
    for (const Number &n : numbers)
      args.push_back({n});
    const auto result = (*detail::builtins().find(name))(detail::FunctionCtx{name, args});
    return std::get<Number>(result.value);
  };
  const auto choose = [&](std::string_view name, std::vector<double> values) {
    std::vector<Number> numbers;
    for (double v : values)
      numbers.push_back(Number{v});
    return chosen(name, numbers).value;
  };
  // The tie keeps argument 2, seen by its radix.
  EXPECT_EQ(chosen("min", {Number{3}, Number{1, Radix::Hexadecimal}, Number{1}}).radix, Radix::Hexadecimal);
  EXPECT_EQ(chosen("max", {Number{3}, Number{3, Radix::Binary}}).radix, Radix::Decimal);
  EXPECT_EQ(choose("min", {1, nan, 0.5}), 0.5);
  EXPECT_EQ(choose("max", {1, nan}), 1);
  EXPECT_TRUE(std::isnan(choose("min", {nan, 0.5})));
  EXPECT_TRUE(std::isnan(choose("max", {nan, 7})));
}

// upper replaces letters one for one: "ß" has no single-letter capital in common use and stays.
// json turns a date into ISO text but leaves a number with its unit as a number, shown above by "3
// kg" without quotes.
TEST_F(BuiltinsTest, TextTypeAndJson) {
  expectAll({
      {"upper('abc')", "'ABC'"},
      {"upper('straße')", "'STRAßE'"},
      {"lower('ABC')", "'abc'"},
      {"upper(5)", "error: Invalid type"},
      {"typeof(1 + 1)", "'Number'"},
      {"typeof(today)", "'DateTime'"},
      {"typeof(1 == 1)", "'Boolean'"},
      {"json(1 == 1)", "error: json() does not support the Boolean value type"},
      {"json('a')", "error: json() does not support the Text value type"},
      {"json(epoch(1700000000))", "'2023-11-14T22:13:20Z'"},
  });
}

// The scale changes at 1e11: 99999999999 is still read as seconds and lands in 5138, while
// 100000000000 is read as milliseconds, that is 1e8 seconds, and lands in 1973. Larger sizes go on
// to microseconds and nanoseconds. A fraction of a second is dropped, and 1e19 is refused for
// either sign.
TEST_F(BuiltinsTest, EpochReadsItsScaleFromTheSize) {
  expectAll({
      {"epoch(0)", "1970-01-01T00:00:00Z"},
      {"epoch(-1)", "1969-12-31T23:59:59Z"},
      {"epoch(1700000000)", "2023-11-14T22:13:20Z"},
      {"epoch(1700000000000)", "2023-11-14T22:13:20Z"},
      {"epoch(1700000000000000)", "2023-11-14T22:13:20Z"},
      {"epoch(1700000000000000000)", "2023-11-14T22:13:20Z"},
      {"epoch(99999999999)", "5138-11-16T09:46:39Z"},
      {"epoch(100000000000)", "1973-03-03T09:46:40Z"},
      {"unix(1700000000.9)", "2023-11-14T22:13:20Z"},
      {"unix(now)", "1,714,564,800 second"},
      {"now to unix", "1,714,564,800 second"},
      {"epoch(1 == 1)", "error: epoch only accepts a DateTime or a Number as input"},
      {"unix('a')", "error: epoch only accepts a DateTime or a Number as input"},
      {"epoch(1e19)", "error: epoch: result is undefined"},
      {"epoch(-1e19)", "error: epoch: result is undefined"},
  });
  // The result is in the machine's zone.
  const auto answer = engine.compute("epoch(0)", options());
  ASSERT_TRUE(answer);
  // formatIsoUtc prints the instant in UTC, so the text checks above cannot see the zone; it has
  // to be compared separately.
  EXPECT_EQ(std::get<DateTime>(answer->value).zone, systemZone());
}

TEST_F(BuiltinsTest, WeekdayIsTheLocalDayOfTheMachinesZone) {
  expectAll({
      {"weekday(epoch(1704067200))", "'Monday'"}, // 2024-01-01T00:00:00Z
      {"weekday(5)", "error: weekday: argument 1 must be a date, got Number"},
  });
  // 2024-01-02T03:00:00Z is Tuesday in UTC and still Monday evening in New York.
  setSystemZone(zone("America/New_York"));
  // The engine already exists when the zone changes, which shows that weekday uses the zone in
  // force at the call.
  expectAll({{"weekday(epoch(1704164400))", "'Monday'"}});
}

// foo(1/0) reports the unknown name and not the division by zero, because the lookup precedes
// evaluation. With a unit on every argument, values are converted before the function runs: in
// min(1 km, 500 m) the second becomes 0.5 km and wins. One plain number switches this off, so 5
// beats 1 km.
TEST_F(BuiltinsTest, CallsLookUpFirstAndBringArgumentsToOneUnit) {
  expectAll({
      {"SQRT(16)", "error: Unknown function \"SQRT\""},
      {"foo(1/0)", "error: Unknown function \"foo\""}, // arguments are not evaluated
      {"max(1 km, 500 m)", "1 km"},
      {"max(1 km, 1500 m)", "1.5 km"},
      {"max(500 m, 1 km)", "1 km"}, // the largest unit is the reference, wherever it stands
      {"min(1 km, 500 m)", "0.5 km"},
      {"max(1 km, 5)", "5"},
      {"max(1 km, 3 kg)", "error: Incompatible units: kg to km"},
  });
  // Harmonised results are converted: the root leaves them as they are, with no note.
  const auto max = engine.compute("max(1 km, 500 m)", options());
  ASSERT_TRUE(max);
  EXPECT_FALSE(max->conversion);

  // Both spellings must leave the same note: no source unit, and the function's name as the
  // target.
  const ConversionNote upper{FunctionConversionNote{std::nullopt, "upper"}, false};
  for (std::string_view query : {"'hello' to upper", "upper('hello')"}) {
    const auto answer = engine.compute(query, options());
    ASSERT_TRUE(answer) << query;
    EXPECT_EQ(std::get<std::string>(answer->value), "HELLO") << query;
    EXPECT_EQ(answer->conversion, upper) << query;
  }
}

} // namespace
