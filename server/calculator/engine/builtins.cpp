// The 56 built-in functions and the checks they share. Registration order is the order users
// see nowhere but tests rely on: the elementary table first, then the rest.
#include "server/calculator/engine/builtins.h"

#include "server/calculator/engine/date_text.h"
#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/integers.h"
#include "server/calculator/engine/number_format.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/zone_words.h"

#include <array>
#include <cmath>
#include <format>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace tallix::detail {

namespace {

// Implements the engine's named functions, their shared checks and the table that finds them. A
// call checks its argument count first, then takes typed arguments out of the context, computes on
// doubles or 64-bit integers, and wraps the answer, mostly through resultLike, which turns NaN
// into an error. Failures leave as exceptions thrown by fail, so the code after a check can rely
// on what it established. makeBuiltin fills the table in a fixed order, and builtins holds the one
// copy that is shared.
[[noreturn]] void fail(std::string message) { throw std::runtime_error(std::move(message)); }

const char *plural(std::size_t n) { return n == 1 ? "" : "s"; }

Computed textResult(std::string text) { return Computed{Value{std::move(text)}, std::nullopt, false}; }

// How a one-argument function of the elementary table treats its argument's unit.
enum class UnitRule : std::int32_t {
  KeepUnit = 0,  // works on the figure as shown (12.5% as 12.5); keeps unit, percent and radix
  DropUnit = 1,  // any Number, magnitude as held; plain result
  PlainOnly = 2, // no unit allowed (a percentage counts as its fraction); plain result
};

// NaN fails both comparisons and so comes out as 0, as both zeros do.
double sign(double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }

// Whole numbers are multiplied out and fractions go through gamma: 0.5 gives tgamma(1.5), about
// 0.886. NaN is unequal to itself, so it takes the gamma branch and stays NaN.
double factorial(double x) {
  // Any negative input, whole or not, becomes NaN, which resultLike reports as undefined.
  if (x < 0)
    return std::numeric_limits<double>::quiet_NaN();
  if (x != std::trunc(x))
    return std::tgamma(x + 1);
  // This has to come before the loop, which would not end for +inf.
  if (x > 170) // 171! and beyond (and +inf) leave the doubles
    return std::numeric_limits<double>::infinity();
  // 0 and 1 skip the loop and give 1.
  double product = 1;
  for (double i = 2; i <= x; ++i)
    product *= i;
  return product;
}

struct TableRow {
  std::string_view name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  double (*fn)(double);
  UnitRule rule;
};

// Lambdas pick one overload of the library functions.
const std::array<TableRow, 33> elementaryTable{{
    {"abs", [](double x) { return std::fabs(x); }, UnitRule::KeepUnit},
    {"floor", [](double x) { return std::floor(x); }, UnitRule::KeepUnit},
    {"ceil", [](double x) { return std::ceil(x); }, UnitRule::KeepUnit},
    {"trunc", [](double x) { return std::trunc(x); }, UnitRule::KeepUnit},
    {"sign", sign, UnitRule::DropUnit},
    {"sgn", sign, UnitRule::DropUnit},
    {"sqrt", [](double x) { return std::sqrt(x); }, UnitRule::PlainOnly},
    {"cbrt", [](double x) { return std::cbrt(x); }, UnitRule::PlainOnly},
    {"exp", [](double x) { return std::exp(x); }, UnitRule::PlainOnly},
    {"exp2", [](double x) { return std::exp2(x); }, UnitRule::PlainOnly},
    {"expm1", [](double x) { return std::expm1(x); }, UnitRule::PlainOnly},
    {"ln", [](double x) { return std::log(x); }, UnitRule::PlainOnly},
    {"log2", [](double x) { return std::log2(x); }, UnitRule::PlainOnly},
    {"log10", [](double x) { return std::log10(x); }, UnitRule::PlainOnly},
    {"log1p", [](double x) { return std::log1p(x); }, UnitRule::PlainOnly},
    {"sin", [](double x) { return std::sin(x); }, UnitRule::PlainOnly},
    {"cos", [](double x) { return std::cos(x); }, UnitRule::PlainOnly},
    {"tan", [](double x) { return std::tan(x); }, UnitRule::PlainOnly},
    {"asin", [](double x) { return std::asin(x); }, UnitRule::PlainOnly},
    {"acos", [](double x) { return std::acos(x); }, UnitRule::PlainOnly},
    {"atan", [](double x) { return std::atan(x); }, UnitRule::PlainOnly},
    {"sinh", [](double x) { return std::sinh(x); }, UnitRule::PlainOnly},
    {"cosh", [](double x) { return std::cosh(x); }, UnitRule::PlainOnly},
    {"tanh", [](double x) { return std::tanh(x); }, UnitRule::PlainOnly},
    {"asinh", [](double x) { return std::asinh(x); }, UnitRule::PlainOnly},
    {"acosh", [](double x) { return std::acosh(x); }, UnitRule::PlainOnly},
    {"atanh", [](double x) { return std::atanh(x); }, UnitRule::PlainOnly},
    {"gamma", [](double x) { return std::tgamma(x); }, UnitRule::PlainOnly},
    {"lgamma", [](double x) { return std::lgamma(x); }, UnitRule::PlainOnly},
    {"erf", [](double x) { return std::erf(x); }, UnitRule::PlainOnly},
    {"erfc", [](double x) { return std::erfc(x); }, UnitRule::PlainOnly},
    {"fact", factorial, UnitRule::PlainOnly},
    {"factorial", factorial, UnitRule::PlainOnly},
}};

// Turns a row into a callable. The pointer and the rule are captured by value, so the closure does
// not depend on the row.
BuiltinFn tableFunction(const TableRow &row) {
  return [fn = row.fn, rule = row.rule](const FunctionCtx &ctx) {
    expectArgCount(ctx, 1);
    switch (rule) {
    // A percentage passes because it carries a flag and not a unit: sqrt(25%) works on 0.25 and
    // gives a plain 0.5.
    case UnitRule::PlainOnly: {
      const Number &n = plainNumberArg(ctx, 0);
      return resultLike(ctx, fn(n.value), n, true);
    }
    case UnitRule::DropUnit: {
      const Number &n = numberArg(ctx, 0);
      return resultLike(ctx, fn(n.value), n, true);
    }
    case UnitRule::KeepUnit:
      break;
    }
    const Number &n = numberArg(ctx, 0);
    // A percentage is held as its fraction, so it is scaled up for the call and back down after
    // it: floor(12.5%) takes 0.125 to 12.5, then 12, then 0.12, shown as 12%.
    const double scale = n.percent ? 100.0 : 1.0;
    return resultLike(ctx, fn(n.value * scale) / scale, n, false);
  };
}

// The digits count on the figure as shown and may be negative: round(1234, -2) has p = 0.01,
// rounds 12.34 to 12 and gives 1200. Digits so low that p becomes 0 end in 0/0, which is reported
// as undefined, like an infinite p.
Computed roundFn(const FunctionCtx &ctx) {
  expectArgCountBetween(ctx, 1, 2);
  const Number &n = numberArg(ctx, 0);
  const double digits = ctx.args.size() == 2 ? integerArg(ctx, 1).value : 0.0;
  const double p = std::pow(10.0, digits);
  const double scale = n.percent ? 100.0 : 1.0;
  // std::round takes halves away from zero; an infinite p gives NaN here.
  const double r = std::round(p * (n.value * scale)) / p;
  return resultLike(ctx, r / scale, n, false);
}

// One argument gives the natural logarithm, two give the quotient: log(8, 2) is 2.079 / 0.693 = 3.
// Base 1 divides by zero, so log(8, 1) is infinite, while log(1, 1) is NaN and fails.
Computed logFn(const FunctionCtx &ctx) {
  expectArgCountBetween(ctx, 1, 2);
  const Number &x = plainNumberArg(ctx, 0);
  if (ctx.args.size() == 1)
    return resultLike(ctx, std::log(x.value), x, true);
  const Number &b = plainNumberArg(ctx, 1);
  return resultLike(ctx, std::log(x.value) / std::log(b.value), x, true);
}

// One wrapper for the two-argument functions, with the computation as a template argument. The
// result takes the radix of the first argument, whatever the second one's is.
template <double (*Fn)(double, double)> Computed binaryPlain(const FunctionCtx &ctx) {
  expectArgCount(ctx, 2);
  const Number &x = plainNumberArg(ctx, 0);
  const Number &y = plainNumberArg(ctx, 1);
  return resultLike(ctx, Fn(x.value, y.value), x, true);
}

double powFn(double x, double y) { return std::pow(x, y); }
double atan2Fn(double y, double x) { return std::atan2(y, x); }
// The result has the sign of x; a zero y gives NaN and therefore an error.
double fmodFn(double x, double y) { return std::fmod(x, y); }
// std::pow gives NaN for a negative base with a fractional exponent, so an odd root is taken of
// the positive value and negated: root(-8, 3) is -pow(8, 1/3) = -2. An even root of a negative
// number stays NaN and fails.
double rootFn(double x, double n) {
  const bool oddInteger = n == std::trunc(n) && std::fmod(n, 2.0) != 0.0;
  if (x < 0 && oddInteger)
    return -std::pow(-x, 1.0 / n);
  return std::pow(x, 1.0 / n);
}

// Squares the figures as held and gives the root the first argument's unit and percent flag:
// hypot(3 m, 4 m) is sqrt(9 + 16) = 5 m. The count check is what makes front() valid.
Computed hypotFn(const FunctionCtx &ctx) {
  expectArgCountAtLeast(ctx, 1);
  const auto numbers = numberArgs(ctx);
  double sum = 0;
  for (const Number &n : numbers)
    sum += n.value * n.value;
  return resultLike(ctx, std::sqrt(sum), numbers.front(), false);
}

// Unlike rootFn it accepts arguments with units and drops them, and gives odd roots of negatives
// no special treatment. It builds its result by hand because resultLike would throw on NaN.
Computed nrtFn(const FunctionCtx &ctx) {
  expectArgCountAtLeast(ctx, 2);
  const Number &x = numberArg(ctx, 0);
  const Number &n = numberArg(ctx, 1);
  // A fresh plain decimal Number. Unlike every other function, NaN (an odd root of a negative
  // radicand) is an answer here, not a failure; its sign bit means nothing, so it shows as "nan".
  const double root = std::pow(x.value, 1.0 / n.value);
  return Computed{Value{Number{std::isnan(root) ? std::numeric_limits<double>::quiet_NaN() : root}}, std::nullopt,
                  false};
}

// Negates in unsigned arithmetic, since negating the smallest int64 would overflow; that value
// gives 2^63.
std::uint64_t magnitude(std::int64_t a) { return a < 0 ? 0 - std::uint64_t(a) : std::uint64_t(a); }

// Starts from 0 because gcd(0, a) is a. Signs are ignored: gcd(-12, 18) goes from 0 to 12 to 6.
// Zeros alone give 0.
Computed gcdFn(const FunctionCtx &ctx) {
  expectArgCountAtLeast(ctx, 1);
  std::uint64_t g = 0;
  for (std::size_t i = 0; i < ctx.args.size(); ++i)
    g = std::gcd(g, magnitude(int64Arg(ctx, i)));
  return resultLike(ctx, double(g), numberArg(ctx, 0), true);
}

// Folds the arguments into a running multiple: lcm(4, 6) goes from 1 to 4, then step 4 / 2 = 2
// times 6 gives 12.
Computed lcmFn(const FunctionCtx &ctx) {
  expectArgCountAtLeast(ctx, 1);
  std::uint64_t m = 1;
  // Past 2^63 the running multiple goes on as a double; its remainder by the next argument is
  // exact (fmod), so the common factor still is.
  std::optional<double> large;
  for (std::size_t i = 0; i < ctx.args.size(); ++i) {
    const std::uint64_t a = magnitude(int64Arg(ctx, i));
    // A zero argument makes the result 0 for good: m stays 0 and later arguments land here again,
    // though int64Arg still checks them. Clearing large keeps an earlier big multiple from coming
    // back.
    if (a == 0 || (m == 0 && !large)) {
      m = 0;
      large.reset();
      continue;
    }
    if (large) {
      // a is not zero here, so the remainder is defined and smaller than a. When a already divides
      // the multiple, the remainder is 0, the common factor is a and the multiple stays as it was.
      const std::uint64_t common = std::gcd(a, std::uint64_t(std::fmod(*large, double(a))));
      *large = *large / double(common) * double(a);
      continue;
    }
    // Dividing before multiplying is exact and keeps the product as small as it can be.
    const std::uint64_t step = m / std::gcd(m, a);
    std::uint64_t product = 0;
    // After an overflow product holds wrapped bits, so the double is made from the two factors
    // instead.
    if (__builtin_mul_overflow(step, a, &product) || product >= (std::uint64_t(1) << 63))
      large = double(step) * double(a);
    else
      m = product;
  }
  if (m == 0)
    return resultLike(ctx, 0.0, numberArg(ctx, 0), true);
  return resultLike(ctx, large ? *large : double(m), numberArg(ctx, 0), true);
}

// Returns the winning argument itself, with its unit, radix and percent flag. Only the figures are
// compared: min(3, 2 m) is 2 m.
template <bool Smallest> Computed chooseFn(const FunctionCtx &ctx) {
  expectArgCountAtLeast(ctx, 1);
  const auto numbers = numberArgs(ctx);
  const Number *chosen = &numbers.front().get();
  // Strict comparisons: ties keep the earlier argument, and NaN neither wins nor loses its place.
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    const Number &candidate = numbers[i];
    if (Smallest ? candidate.value < chosen->value : candidate.value > chosen->value)
      chosen = &candidate;
  }
  return Computed{Value{*chosen}, std::nullopt, false};
}

// The first argument with a unit lends the result its form, or the first argument when none has
// one: sum(1, 2 m, 3) is 6 m. Percentages add as fractions, so avg(10%, 20%) is 0.3 / 2 = 0.15,
// shown as 15%.
template <bool Average> Computed sumFn(const FunctionCtx &ctx) {
  expectArgCountAtLeast(ctx, 1);
  const auto numbers = numberArgs(ctx);
  const Number *model = &numbers.front().get();
  for (const Number &n : numbers)
    if (n.unit) {
      model = &n;
      break;
    }
  double total = 0;
  for (const Number &n : numbers)
    total += n.value;
  if (Average)
    total /= double(numbers.size());
  return resultLike(ctx, total, *model, false);
}

template <bool Upper> Computed caseFn(const FunctionCtx &ctx) {
  expectArgCount(ctx, 1);
  const auto *text = std::get_if<std::string>(&ctx.args[0].value);
  if (!text)
    fail("Invalid type");
  // ASCII letters only: the bytes of other characters stay as they are (ß stays ß).
  std::string out = *text;
  for (char &c : out) {
    if (Upper && c >= 'a' && c <= 'z')
      c = char(c - 'a' + 'A');
    else if (!Upper && c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  }
  return textResult(std::move(out));
}

// Works both ways: a number becomes an instant in the system zone, and a date becomes its seconds
// since 1970.
Computed epochFn(const FunctionCtx &ctx) {
  expectArgCount(ctx, 1);
  const Value &value = ctx.args[0].value;
  if (const auto *number = std::get_if<Number>(&value)) {
    // NaN and magnitudes of 2^63 and more have no instant.
    if (std::isnan(number->value) || std::fabs(number->value) >= twoTo63)
      fail(std::format("{}: result is undefined", ctx.name));
    // Defined for every value the check above lets through; a fraction is cut off, so 1.5 counts
    // as 1.
    const std::int64_t n = std::int64_t(number->value);
    // The size picks the number's unit, for dates before 1970 as well: 1,700,000,000 is read as
    // seconds, 1,700,000,000,000 as milliseconds. A tick is 100 ns, and each limit keeps its
    // product below 10^18, well inside int64.
    const std::uint64_t size = magnitude(n);
    std::int64_t ticks = 0;
    if (size < 100'000'000'000ULL) // seconds
      ticks = n * 10'000'000;
    else if (size < 100'000'000'000'000ULL) // milliseconds
      ticks = n * 10'000;
    else if (size < 100'000'000'000'000'000ULL) // microseconds
      ticks = n * 10;
    else // nanoseconds
      ticks = n / 100;
    return Computed{Value{DateTime{ticks, systemZone(), 0}}, std::nullopt, false};
  }
  if (const auto *dateTime = std::get_if<DateTime>(&value)) {
    // Integer division, so the part below a second is dropped.
    const double seconds = double(dateTime->instant / ticksPerSecond);
    return Computed{Value{Number{seconds, Radix::Decimal, NumberUnit{"second", std::nullopt}, false}}, std::nullopt,
                    false};
  }
  fail("epoch only accepts a DateTime or a Number as input");
}

// A number passes through unchanged, unit included, and a date becomes UTC text; other types fail.
Computed jsonFn(const FunctionCtx &ctx) {
  expectArgCount(ctx, 1);
  const Value &value = ctx.args[0].value;
  if (const auto *number = std::get_if<Number>(&value))
    return Computed{Value{*number}, std::nullopt, false};
  if (const auto *dateTime = std::get_if<DateTime>(&value))
    return textResult(formatIsoUtc(*dateTime));
  fail(std::format("json() does not support the {} value type", typeName(value)));
}

Computed typeofFn(const FunctionCtx &ctx) {
  expectArgCount(ctx, 1);
  return textResult(std::string(typeName(ctx.args[0].value)));
}

Computed weekdayFn(const FunctionCtx &ctx) {
  expectArgCountAtLeast(ctx, 1);
  const auto *dateTime = std::get_if<DateTime>(&ctx.args[0].value);
  if (!dateTime)
    fail(std::format("{}: argument 1 must be a date, got {}", ctx.name, typeName(ctx.args[0].value)));
  // A date without a zone of its own is taken in the system zone.
  const std::chrono::time_zone *zone = dateTime->zone ? dateTime->zone : systemZone();
  // Floor division keeps instants before 1970 on the right day: one tick before the epoch is
  // second -1, where plain division would give 0. The zone's offset is then looked up at the
  // shifted time.
  const std::int64_t shifted = floorDiv(dateTime->instant, ticksPerSecond) + dateTime->extraOffset;
  const std::int64_t local = shifted + zoneOffsetAt(zone, shifted);
  static constexpr std::array<std::string_view, 7> names{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                         "Thursday", "Friday", "Saturday"};
  // 1970-01-01 was a Thursday.
  const std::int64_t day = floorDiv(local, 86'400);
  // The second % 7 handles negative days: day 0 gives index 4, Thursday, and day -5 gives -1, then
  // 6, Saturday.
  return textResult(std::string(names[std::size_t(((day + 4) % 7 + 7) % 7)]));
}

} // namespace

// The entry keeps a view of the name, so the characters must outlive the table; the conversion
// list makes its own copy.
void FunctionDatabase::add(std::string_view name, BuiltinFn fn, bool isConversion) {
  m_entries.push_back({name, std::move(fn)});
  if (isConversion)
    m_conversionFunctions.emplace_back(name);
}

// A linear search from the front. The pointer goes into m_entries, so a later add may invalidate
// it.
const BuiltinFn *FunctionDatabase::find(std::string_view name) const {
  for (const Entry &entry : m_entries)
    if (entry.name == name)
      return &entry.fn;
  return nullptr;
}

// Aliases such as avg, mean and average are separate entries with one implementation; error
// messages use the name that was called.
FunctionDatabase makeBuiltin() {
  FunctionDatabase db;
  for (const TableRow &row : elementaryTable)
    db.add(row.name, tableFunction(row));
  db.add("round", roundFn);
  db.add("log", logFn);
  db.add("pow", binaryPlain<powFn>);
  db.add("root", binaryPlain<rootFn>);
  db.add("atan2", binaryPlain<atan2Fn>);
  db.add("fmod", binaryPlain<fmodFn>);
  db.add("hypot", hypotFn);
  db.add("nrt", nrtFn);
  db.add("gcd", gcdFn);
  db.add("lcm", lcmFn);
  db.add("min", chooseFn<true>);
  db.add("max", chooseFn<false>);
  db.add("sum", sumFn<false>);
  db.add("avg", sumFn<true>);
  db.add("mean", sumFn<true>);
  db.add("average", sumFn<true>);
  db.add("upper", caseFn<true>, true);
  db.add("lower", caseFn<false>, true);
  db.add("epoch", epochFn, true);
  db.add("unix", epochFn, true);
  db.add("json", jsonFn, true);
  db.add("typeof", typeofFn);
  db.add("weekday", weekdayFn, true);
  return db;
}

const FunctionDatabase &builtins() {
  // C++ initializes a local static once, even when several threads make the first call together.
  static const FunctionDatabase database = makeBuiltin();
  return database;
}

void expectArgCount(const FunctionCtx &ctx, std::size_t n) {
  if (ctx.args.size() != n)
    fail(std::format("{}: expected {} argument{}, got {}", ctx.name, n, plural(n), ctx.args.size()));
}

void expectArgCountBetween(const FunctionCtx &ctx, std::size_t min, std::size_t max) {
  if (ctx.args.size() < min || ctx.args.size() > max)
    fail(std::format("{}: expected {} to {} arguments, got {}", ctx.name, min, max, ctx.args.size()));
}

void expectArgCountAtLeast(const FunctionCtx &ctx, std::size_t n) {
  if (ctx.args.size() < n)
    fail(std::format("{}: expected at least {} argument{}, got {}", ctx.name, n, plural(n), ctx.args.size()));
}

// Does not check i, so callers check the count first. The reference points into the call's
// arguments and must not be kept after it.
const Number &numberArg(const FunctionCtx &ctx, std::size_t i) {
  const Value &value = ctx.args[i].value;
  const auto *number = std::get_if<Number>(&value);
  if (!number)
    fail(std::format("{}: argument {} must be a number, got {}", ctx.name, i + 1, typeName(value)));
  return *number;
}

// Rejects a unit but not a percentage: sqrt(4 m) fails with "sqrt: argument 1 must be a plain
// number, got 4 m".
const Number &plainNumberArg(const FunctionCtx &ctx, std::size_t i) {
  const Number &number = numberArg(ctx, i);
  if (number.unit)
    fail(std::format("{}: argument {} must be a plain number, got {}", ctx.name, i + 1, describeNumber(number)));
  return number;
}

const Number &integerArg(const FunctionCtx &ctx, std::size_t i) {
  const Number &number = plainNumberArg(ctx, i);
  // Infinity equals its own trunc, so it needs the separate isfinite test.
  if (!std::isfinite(number.value) || number.value != std::trunc(number.value))
    fail(std::format("{}: argument {} must be an integer, got {}", ctx.name, i + 1, describeNumber(number)));
  return number;
}

std::int64_t int64Arg(const FunctionCtx &ctx, std::size_t i) {
  const Number &number = integerArg(ctx, i);
  // Uses >= because a double can hold 2^63 but int64 cannot; the cast below would be undefined for
  // it.
  if (std::fabs(number.value) >= twoTo63)
    fail(std::format("{}: argument {} is too large", ctx.name, i + 1));
  return std::int64_t(number.value);
}

// Checks every argument before the caller computes anything; the first that is not a number
// throws. The references last as long as the call's arguments.
std::vector<std::reference_wrapper<const Number>> numberArgs(const FunctionCtx &ctx) {
  std::vector<std::reference_wrapper<const Number>> numbers;
  numbers.reserve(ctx.args.size());
  for (std::size_t i = 0; i < ctx.args.size(); ++i)
    numbers.emplace_back(numberArg(ctx, i));
  return numbers;
}

Computed resultLike(const FunctionCtx &ctx, double x, const Number &like, bool dropUnit) {
  if (std::isnan(x))
    fail(std::format("{}: result is undefined", ctx.name));
  // The radix is kept even when the unit is dropped, so gcd of hexadecimal arguments is shown in
  // hexadecimal.
  Number result{x, like.radix, std::nullopt, false};
  if (!dropUnit) {
    result.unit = like.unit;
    result.percent = like.percent;
  }
  return Computed{Value{std::move(result)}, std::nullopt, false};
}

std::string describeNumber(const Number &number) {
  std::string text = formatNumber(number.value, number.radix, std::nullopt, NumberFormat{".", ",", "\3"});
  if (number.unit) {
    text += ' ';
    // A unit without a units value shows its own text, as the "second" made by epochFn does.
    text += number.unit->units ? unitSymbols(*number.unit->units) : number.unit->text;
  }
  return text;
}

} // namespace tallix::detail
