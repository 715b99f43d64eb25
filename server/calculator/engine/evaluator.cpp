/*
 * Evaluates a parsed expression tree to a single Computed. evaluate fixes the current instant
 * once, so date literals and "until" within one expression agree on it, and hands over to
 * evaluateRoot, which runs the tree through evaluateNode and then applies the automatic
 * conversions. evaluateNode dispatches on the node kind and recurses into operands; binary
 * operators pass through evaluateBinaryChain, which reconciles units before applyOperator picks
 * the arithmetic by the kinds of its operands. The converted flag travels upward with the values
 * and tells evaluateRoot to leave the answer as it is. Evaluation stops at the first exception,
 * and nothing here catches one.
 */
#include "server/calculator/engine/evaluator.h"

#include "server/calculator/engine/builtins.h"
#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/integers.h"
#include "server/calculator/engine/region_currency.h"
#include "server/calculator/engine/zone_words.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <format>
#include <stdexcept>
#include <vector>

namespace tallix {

namespace {

using detail::Computed;

const Number *numberOf(const Computed &computed) { return std::get_if<Number>(&computed.value); }

// False for a Duration or a date as well as for a bare number, so callers that want a unitless
// Number must test numberOf too.
bool hasUnit(const Computed &computed) {
  const Number *number = numberOf(computed);
  return number && number->unit;
}

// Starts a value without a conversion note and with converted false; a caller that must keep
// either has to set it again.
Computed plain(Value value) { return Computed{std::move(value), std::nullopt, false}; }

// The unit of a resolved one-term quantity with power 1.
std::optional<Unit> singleUnitOf(const Computed &computed) {
  const Number *number = numberOf(computed);
  // A unit known only by its text has no resolved terms yet and counts as none here.
  if (!number || !number->unit || !number->unit->units)
    return std::nullopt;
  return singleUnit(*number->unit->units);
}

// Holds one nesting level for as long as it lives, so the count drops again on return and on
// exceptions alike.
struct DepthGuard {
  explicit DepthGuard(int &depth_) : depth(depth_) {
    if (++depth > maxNestingDepth) {
      // A constructor that throws never gets its destructor run, so the level is given back by
      // hand; otherwise the count would stay one too high.
      --depth;
      throwTooDeeplyNested();
    }
  }
  ~DepthGuard() { --depth; }
  int &depth;
};

} // namespace

void requireNumbers(const Computed &l, const Computed &b) {
  if (!numberOf(l) || !numberOf(b))
    throw std::runtime_error(std::format("Invalid operands: {} and {}", typeName(l.value), typeName(b.value)));
}

Computed makeNumberResult(double magnitude, const Computed &l, const Computed &b, std::optional<NumberUnit> unit,
                          bool unitGiven) {
  // NaN arises from sums such as infinity minus infinity. An infinite magnitude passes.
  if (std::isnan(magnitude))
    throw std::runtime_error("Result is undefined");
  const Number *left = numberOf(l);
  const Number *right = numberOf(b);
  // unitGiven separates "no unit was worked out" from "the units cancelled". For "6 km / 2 km" the
  // caller passes no unit with unitGiven true, so the answer stays a bare 3 instead of picking up
  // the right operand's km.
  if (!unitGiven) {
    if (right && right->unit)
      unit = right->unit;
    else if (left && left->unit)
      unit = left->unit;
  }
  // The percent flag is cleared: "10% + 5%" gives the ordinary number 0.15.
  return plain(Number{magnitude, left ? left->radix : Radix::Decimal, std::move(unit), false});
}

Computed withRadix(Computed computed, Radix radix) {
  if (auto *number = std::get_if<Number>(&computed.value))
    number->radix = radix;
  return computed;
}

// units and options are held by reference, so both must outlive the evaluator.
Evaluator::Evaluator(const UnitDatabase &units_, const EvaluationOptions &options_, std::int64_t now_,
                     UserLocaleName userLocaleName_)
    : units(units_), options(options_), now(now_), userLocaleName(std::move(userLocaleName_)) {}

Computed evaluate(const Node &root, const UnitDatabase &units, const EvaluationOptions &options,
                  const UserLocaleName &userLocaleName) {
  const std::int64_t now = options.nowTicks ? *options.nowTicks : clockNow();
  Evaluator evaluator(units, options, now, userLocaleName);
  return evaluator.evaluateRoot(root);
}

Computed Evaluator::evaluateRoot(const Node &root) {
  // Automatic conversions that make an answer read naturally; a value the user converted is left
  // alone.
  Computed value = evaluateNode(root);
  // Returning before the date branch matters too: a date the user moved to a zone must not be
  // moved on to the default one.
  if (value.converted)
    return value;
  if (auto *dateTime = std::get_if<DateTime>(&value.value)) {
    // The instant and the extra offset stay as they are; only the zone is replaced.
    if (options.localizeDateTimes)
      return plain(DateTime{dateTime->instant, defaultZone(), dateTime->extraOffset});
    return value;
  }
  // The currency step runs before the default target, and the later steps test converted again, so
  // a value it has marked is not converted twice.
  if (options.convertCurrencyToLocal)
    if (const auto unit = singleUnitOf(value); unit && unit->family == "currency") {
      std::string locale = options.localeName.value_or(std::string());
      // The callback is asked only when the options give no locale name, and an unset callback is
      // skipped. The name then stays empty for the lookup.
      if (locale.empty() && userLocaleName)
        locale = userLocaleName();
      // An amount already in the local currency is left alone, in whatever case its name is
      // written. numberOf cannot be null here, because singleUnitOf yields a unit only for a
      // Number.
      if (const auto code = currencyForLocale(locale); code && !equalsIgnoreCase(*code, unit->name))
        value = attachConversion(value, convertByName(numberOf(value)->value, unit->name, *code), true);
    }
  if (options.applyDefaultTargets && !value.converted)
    if (const auto unit = singleUnitOf(value); unit && !unit->defaultTarget.empty())
      value = attachConversion(value, convertByName(numberOf(value)->value, unit->name, unit->defaultTarget), true);
  // Comes last, because the steps above need the value as a Number with its unit. A value marked
  // converted stays in the unit chosen for it.
  if (!value.converted)
    if (auto duration = asDuration(value.value)) // "90 min" is a span of time
      return plain(std::move(*duration));
  return value;
}

const std::chrono::time_zone *Evaluator::defaultZone() const {
  return options.timeZone ? options.timeZone : systemZone();
}

Computed Evaluator::evaluateNode(const Node &node) {
  // Every recursion into an operand passes through here, so this one guard bounds the native stack
  // for nested expressions.
  DepthGuard guard(m_depth);
  // The case numbers are the positions of the alternatives in Node. Reordering them there without
  // changing this switch makes std::get throw std::bad_variant_access.
  switch (node.index()) {
  case 0:
    return evaluateBinaryChain(std::get<BinaryNode>(node));
  case 1: {
    Computed operand = evaluateNode(*std::get<UnaryNode>(node).operand);
    if (auto *number = std::get_if<Number>(&operand.value))
      number->value = -number->value;
    return operand;
  }
  case 2: {
    Computed operand = evaluateNode(*std::get<SuffixNode>(node).operand);
    // "5k" becomes 5000 and keeps its unit, radix and percent flag. Values of other kinds pass
    // through unchanged.
    if (auto *number = std::get_if<Number>(&operand.value))
      number->value *= 1000;
    return operand;
  }
  case 3:
    return plain(Number{std::get<NumberNode>(node).value});
  case 4:
    return plain(evaluateDateLiteral(std::get<DateTimeNode>(node).literal, defaultZone(), now));
  case 5:
    return evaluateUnitNode(std::get<UnitNode>(node));
  case 6:
    return evaluateConversion(std::get<ConversionNode>(node));
  case 7:
    return plain(std::get<TextNode>(node).text);
  case 8:
    return plain(std::get<DurationNode>(node).duration);
  case 9:
    return evaluateCall(std::get<CallNode>(node));
  case 10: {
    Computed operand = evaluateNode(*std::get<PercentNode>(node).operand);
    if (auto *number = std::get_if<Number>(&operand.value)) {
      // "10%" is stored as 0.1 plus the flag. add and subtract read the flag to take a share of
      // the left operand; other operators just use 0.1, so "200 * 10%" is 20.
      number->value = divide(number->value, 100);
      number->percent = true;
    }
    return operand;
  }
  case 11:
    return evaluateUntil(std::get<UntilNode>(node));
  }
  // Reached only when the index matches no case, as with a variant left valueless by an exception.
  throw std::runtime_error("Expression has no kind");
}

// Unrolls the left spine of the tree and then folds it from the inside out. "1+2+3" parses as
// (1+2)+3: the stack holds the outer node, then the inner one, running starts at 1, and the
// reverse walk makes it 3 and then 6.
Computed Evaluator::evaluateBinaryChain(const BinaryNode &node) {
  std::vector<const BinaryNode *> stack{&node};
  // Only left operands are unrolled. A right operand goes through evaluateNode and so counts as
  // nesting.
  while (const auto *left = std::get_if<BinaryNode>(stack.back()->lhs.get()))
    stack.push_back(left);
  // The last node's left operand is not a binary node, or the loop would have pushed it, so this
  // call does not start the same chain again.
  Computed running = evaluateNode(*stack.back()->lhs);
  for (auto current = stack.rbegin(); current != stack.rend(); ++current) {
    const BinaryNode &binary = **current;
    Computed right = evaluateNode(*binary.rhs);
    // A copy, because reconcileUnits may rewrite either operand.
    Computed left = running;
    if (numberOf(left) && numberOf(right)) {
      // For + and - two time quantities skip unit reconciliation, since add and subtract turn both
      // into Durations anyway: "1 h + 30 min" is summed as spans of time.
      const bool durations = (binary.op == "+" || binary.op == "-") && asDuration(left.value) && asDuration(right.value);
      if (!durations)
        reconcileUnits(left, right, binary.op);
    }
    Computed result = applyOperator(binary.op, left, right);
    // The operator functions build fresh results with converted false, so the flag is restored
    // here. One converted operand is enough to keep evaluateRoot from converting the answer again.
    result.converted = left.converted || right.converted;
    running = std::move(result);
  }
  return running;
}

Computed Evaluator::applyOperator(std::string_view op, const Computed &l, const Computed &b) {
  if (op == "+")
    return add(l, b);
  if (op == "-")
    return subtract(l, b);
  if (op == "*")
    return multiply(l, b);
  if (op == "/")
    return divideValues(l, b);
  if (op == "%") {
    requireNumbers(l, b);
    return makeNumberResult(modulo(numberOf(l)->value, numberOf(b)->value), l, b);
  }
  if (op == "^")
    return power(l, b);
  // Both operands are cut to 64-bit integers inside these helpers: "5.7 & 3" works on 5 and 3 and
  // gives 1.
  if (op == "<<" || op == ">>" || op == "&" || op == "|") {
    requireNumbers(l, b);
    const double x = numberOf(l)->value;
    const double y = numberOf(b)->value;
    const double result = op == "<<"   ? shiftLeft(x, y)
                          : op == ">>" ? shiftRight(x, y)
                          : op == "&"  ? bitAnd(x, y)
                                       : bitOr(x, y);
    return makeNumberResult(result, l, b);
  }
  if (op == "==")
    return plain(valuesEqual(l.value, b.value));
  if (op == "!=")
    return plain(!valuesEqual(l.value, b.value));
  if (op == ">" || op == ">=" || op == "<" || op == "<=") {
    // The less-than tests match exactly -1, so any other negative order makes all four comparisons
    // false. Writing order <= 0 for "<=" would change that.
    const std::int8_t order = compareValues(l.value, b.value);
    bool result = false;
    if (op == ">")
      result = order > 0;
    else if (op == ">=")
      result = order >= 0;
    else if (op == "<")
      result = order == -1;
    else
      result = order == -1 || order == 0;
    return plain(result);
  }
  throw std::runtime_error(std::format("Unhandled operator {}", op));
}

std::optional<Duration> Evaluator::durationOf(const Value &value) const {
  if (const auto *duration = std::get_if<Duration>(&value))
    return *duration;
  return asDuration(value);
}

// Tries the pairings from most to least specific: two spans, a date and a span in either order,
// then two Numbers. Spans must come first, because a time quantity such as "2 h" is also a Number
// and would otherwise be added as one.
Computed Evaluator::add(const Computed &l, const Computed &b) {
  const auto left = durationOf(l.value);
  const auto right = durationOf(b.value);
  if (left && right)
    return plain(addDurations(*left, *right, +1));
  if (const auto *date = std::get_if<DateTime>(&l.value); date && right)
    return plain(DateTime{moveByDuration(date->instant, *right, +1), date->zone, date->extraOffset});
  if (const auto *date = std::get_if<DateTime>(&b.value); date && left)
    return plain(DateTime{moveByDuration(date->instant, *left, +1), date->zone, date->extraOffset});
  const Number *x = numberOf(l);
  const Number *y = numberOf(b);
  // The operands are named in reverse to fit the sentence: the right value is what gets added to
  // the left one.
  if (!x || !y)
    throw std::runtime_error(std::format("Cannot add {} to {}", typeName(b.value), typeName(l.value)));
  // "100 + 10%" is 110.
  const double sum = y->percent && !x->percent ? x->value + x->value * y->value : x->value + y->value;
  // With a percentage on the right, the unit comes from the left operand, so "100 km + 10%" is 110
  // km. A percentage on the left is a plain fraction: "10% + 100" is 100.1.
  return makeNumberResult(sum, l, b);
}

// Follows the order of add, but is not symmetric: a date minus a span is a date, while a span
// minus a date falls through to requireNumbers and throws.
Computed Evaluator::subtract(const Computed &l, const Computed &b) {
  const auto left = durationOf(l.value);
  const auto right = durationOf(b.value);
  if (left && right)
    return plain(addDurations(*left, *right, -1));
  // A date minus anything but a date or a span leaves this block and is rejected by requireNumbers
  // below.
  if (const auto *date = std::get_if<DateTime>(&l.value)) {
    if (const auto *other = std::get_if<DateTime>(&b.value)) {
      // Never negative: the earlier instant is the start whichever side it is on.
      const auto [start, end] = std::minmax(date->instant, other->instant);
      return plain(calendarDifference(start, end));
    }
    if (right)
      return plain(DateTime{moveByDuration(date->instant, *right, -1), date->zone, date->extraOffset});
  }
  requireNumbers(l, b);
  const Number *x = numberOf(l);
  const Number *y = numberOf(b);
  // "100 - 10%" is 90, but "10% - 5%" is 0.05, because the share rule needs a left side that is
  // not itself a percentage.
  const double difference = y->percent && !x->percent ? x->value - x->value * y->value : x->value - y->value;
  return makeNumberResult(difference, l, b);
}

// Only a value already held as a Duration is scaled here. "2 h * 3" is still a Number with a unit
// and goes through the general product, giving 6 h. A Duration times a Number with a unit is
// rejected by requireNumbers.
Computed Evaluator::multiply(const Computed &l, const Computed &b) {
  if (const auto *duration = std::get_if<Duration>(&l.value); duration && numberOf(b) && !hasUnit(b))
    return plain(scaleDuration(*duration, numberOf(b)->value));
  if (const auto *duration = std::get_if<Duration>(&b.value); duration && numberOf(l) && !hasUnit(l))
    return plain(scaleDuration(*duration, numberOf(l)->value));
  requireNumbers(l, b);
  // unitGiven is true so that a missing result from combineUnits means a unitless product.
  return makeNumberResult(numberOf(l)->value * numberOf(b)->value, l, b, combineUnits(*numberOf(l), *numberOf(b), 1),
                          true);
}

Computed Evaluator::divideValues(const Computed &l, const Computed &b) {
  if (const auto *duration = std::get_if<Duration>(&l.value); duration && numberOf(b) && !hasUnit(b)) {
    // Tested before taking the reciprocal, which would otherwise be infinite. The comparison also
    // matches negative zero.
    if (numberOf(b)->value == 0.0)
      throw std::runtime_error("Division by zero");
    return plain(scaleDuration(*duration, 1 / numberOf(b)->value));
  }
  requireNumbers(l, b);
  // C++ does not fix the order in which arguments are evaluated, so testing here makes a zero
  // divisor win over any unit error from combineUnits.
  if (numberOf(b)->value == 0.0)
    throw std::runtime_error("Division by zero");
  return makeNumberResult(divide(numberOf(l)->value, numberOf(b)->value), l, b,
                          combineUnits(*numberOf(l), *numberOf(b), -1), true);
}

std::optional<Duration> Evaluator::asDuration(const Value &value) const {
  const auto *number = std::get_if<Number>(&value);
  if (!number || !number->unit)
    return std::nullopt;
  std::optional<Unit> unit;
  // Resolved terms are preferred; the text is looked up only when they give no single unit.
  if (number->unit->units)
    unit = singleUnit(*number->unit->units);
  if (!unit) {
    auto found = units.findUnits(number->unit->text);
    // Text that matches several units, or none, is not guessed at and yields no duration.
    if (found.size() == 1)
      unit = std::move(found.front());
  }
  // Only a time quantity reads as a span of time.
  if (!unit)
    return std::nullopt;
  return durationFromQuantity(number->value, *unit);
}

// Picks the conversion by the operand's kind: a date to a zone, a Duration to one simple unit, a
// Number to a radix, then a Number to units. Whatever matches none of these ends in one of the two
// errors at the bottom.
Computed Evaluator::evaluateConversion(const ConversionNode &node) {
  Computed value = evaluateNode(*node.operand);
  if (const auto *date = std::get_if<DateTime>(&value.value); date && node.zone) {
    // A null zone (no match) reads as the system's zone.
    const std::chrono::time_zone *zone = resolveTimeZone(node.zone->text);
    std::optional<ZoneRef> from = ZoneRef{date->zone, date->extraOffset};
    if (value.conversion)
      if (const auto *earlier = std::get_if<ZoneConversionNote>(&value.conversion->detail))
        from = earlier->from; // a chain reports its first zone
    ConversionNote note{ZoneConversionNote{from, zone, node.zone->offsetSeconds}, false};
    // The instant is untouched; only the zone it is shown in changes. Setting converted keeps
    // evaluateRoot from replacing that zone.
    return Computed{DateTime{date->instant, zone, node.zone->offsetSeconds}, std::move(note), true};
  }
  // A Duration goes by way of seconds and only to a single unit of power 1. Other unit targets
  // fall through to the error below.
  if (const auto *duration = std::get_if<Duration>(&value.value);
      duration && node.units && node.units->size() == 1 && node.units->front().power == 1)
    return attachConversion(value,
                            convertByName(double(approximateSeconds(*duration)), "second", node.units->front().text),
                            false);
  // A word that names no radix falls through to the unit handling.
  if (numberOf(value) && node.radixWord)
    if (const auto radix = radixForWord(*node.radixWord))
      return withRadix(std::move(value), *radix);
  if (node.units) {
    const bool singleTerm = node.units->size() == 1 && node.units->front().power == 1;
    if (const Number *number = numberOf(value)) {
      // Resolved before looking at the number's own unit, so a target that cannot be resolved
      // fails for bare numbers too.
      CompoundUnit target = resolveUnitTerms(*node.units);
      if (!number->unit) {
        // "5 to km" simply attaches the unit.
        Number attached = *number;
        attached.unit = NumberUnit{std::string(node.units->front().text), std::move(target)};
        // Attaching is not converting, so converted stays false and evaluateRoot may still act:
        // "90 to min" can end up as a span of time.
        return Computed{std::move(attached), std::nullopt, false};
      }
      // A unit that is still only text counts as single, as it has no terms to say otherwise.
      const bool sourceSingle = !number->unit->units || singleUnit(*number->unit->units);
      // Conversion by name needs one simple unit on each side. Anything compound, such as km/h to
      // m/s, takes the route below.
      if (singleTerm && singleUnit(target) && sourceSingle)
        return attachConversion(value, convertByName(number->value, number->unit->text, node.units->front().text),
                                false);
      return attachConversion(value, convertToCompound(*number, std::move(target)), false);
    }
    // Only non-Numbers get here, and the target is spelled out just for the message.
    const std::string target =
        singleTerm ? std::string(node.units->front().text) : unitSymbols(resolveUnitTerms(*node.units));
    throw std::runtime_error(std::format("Cannot convert a {} to {}", typeName(value.value), target));
  }
  throw std::runtime_error(std::format("Cannot convert a {} to that", typeName(value.value)));
}

Computed Evaluator::evaluateUntil(const UntilNode &node) {
  const Computed value = evaluateNode(*node.target);
  const auto *date = std::get_if<DateTime>(&value.value);
  if (!date)
    throw std::runtime_error(std::format("Cannot compute `until {}`", typeName(value.value)));
  std::int64_t target = date->instant;
  // Only a literal typed without a year is rolled forward, and only once. At 15:00, "until 9:00"
  // starts out six hours in the past and becomes 18 hours ahead after a day is added. A computed
  // date or one with a year keeps its instant.
  if (target < now)
    if (const auto *literal = std::get_if<DateTimeNode>(node.target.get()))
      if (const auto *absolute = std::get_if<AbsoluteDate>(&literal->literal.date); absolute && !absolute->date.year) {
        // The next occurrence: next year's date, or tomorrow's time of day.
        if (absolute->date.month)
          target = addYears(target, 1);
        else
          target += ticksPerDay;
      }
  // Still in the past after the single roll, or not eligible for it.
  if (target < now)
    throw std::runtime_error("Using until to compute past dates is disallowed, use normal arithmetic");
  if (node.units) {
    // Divided as doubles, so fractions of a second survive into the requested unit.
    const double seconds = double(target - now) / double(ticksPerSecond);
    return attachConversion(value, convertByName(seconds, "second", node.units->front().text), false);
  }
  // Calendar months are counted on the value's local time line.
  const std::chrono::time_zone *zone = date->zone ? date->zone : systemZone();
  // Shifts an instant by the offset valid at that very instant, so now and target may use
  // different offsets. From 09:00 to 09:00 the next day is then exactly 24 hours on the local
  // line, even when the clocks change in between.
  auto local = [&](std::int64_t ticks) {
    const std::int64_t shift = (zoneOffsetAt(zone, dayNumber(ticks) * 86'400 + timeOfDayTicks(ticks) / ticksPerSecond) +
                                date->extraOffset) * ticksPerSecond;
    std::int64_t shifted = 0;
    // Near the ends of the 64-bit range the plain addition would be signed overflow, which is
    // undefined behaviour, so it is reported as a date range error.
    if (__builtin_add_overflow(ticks, shift, &shifted))
      throwDateRange();
    return shifted;
  };
  return plain(calendarDifference(local(now), local(target)));
}

Computed Evaluator::evaluateCall(const CallNode &node) {
  const detail::FunctionDatabase &database = detail::builtins();
  const detail::BuiltinFn *fn = database.find(node.name);
  if (!fn)
    throw std::runtime_error(std::format("Unknown function \"{}\"", node.name));
  std::vector<Computed> args;
  args.reserve(node.args.size());
  for (const NodePtr &arg : node.args)
    args.push_back(evaluateNode(*arg));
  // Has to happen before the call, because the function reads the same vector through its context.
  harmonizeArguments(args);
  Computed result = (*fn)(detail::FunctionCtx{node.name, args});
  // Replaces whatever flag the function itself set, so a result counts as converted when any
  // argument was.
  result.converted = std::ranges::any_of(args, [](const Computed &arg) { return arg.converted; });
  // "'abc' to upper": a conversion function's result is what the user asked for.
  if (std::ranges::find(database.conversionFunctions(), node.name) != database.conversionFunctions().end()) {
    result.converted = true;
    result.conversion = ConversionNote{FunctionConversionNote{std::nullopt, std::string(node.name)}, false};
  }
  return result;
}

} // namespace tallix
