#include "server/calculator/engine/evaluator.h"

#include "server/calculator/engine/integers.h"
#include "server/calculator/engine/region_currency.h"

#include <chrono>
#include <cmath>
#include <format>
#include <stdexcept>
#include <vector>

namespace tallix {

namespace {

using detail::Computed;

[[noreturn]] void missing(std::string_view feature) {
  throw std::runtime_error(std::format("{} are not supported yet", feature));
}

const Number *numberOf(const Computed &computed) { return std::get_if<Number>(&computed.value); }

bool hasUnit(const Computed &computed) {
  const Number *number = numberOf(computed);
  return number && number->unit;
}

Computed plain(Value value) { return Computed{std::move(value), std::nullopt, false}; }

// The unit of a resolved one-term quantity with power 1.
std::optional<Unit> singleUnitOf(const Computed &computed) {
  const Number *number = numberOf(computed);
  if (!number || !number->unit || !number->unit->units)
    return std::nullopt;
  return singleUnit(*number->unit->units);
}

struct DepthGuard {
  explicit DepthGuard(int &depth_) : depth(depth_) {
    if (++depth > maxNestingDepth) {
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
  if (std::isnan(magnitude))
    throw std::runtime_error("Result is undefined");
  const Number *left = numberOf(l);
  const Number *right = numberOf(b);
  if (!unitGiven) {
    if (right && right->unit)
      unit = right->unit;
    else if (left && left->unit)
      unit = left->unit;
  }
  return plain(Number{magnitude, left ? left->radix : Radix::Decimal, std::move(unit), false});
}

Computed withRadix(Computed computed, Radix radix) {
  if (auto *number = std::get_if<Number>(&computed.value))
    number->radix = radix;
  return computed;
}

Evaluator::Evaluator(const UnitDatabase &units_, const EvaluationOptions &options_, std::int64_t now_,
                     UserLocaleName userLocaleName_)
    : units(units_), options(options_), now(now_), userLocaleName(std::move(userLocaleName_)) {}

Computed evaluate(const Node &root, const UnitDatabase &units, const EvaluationOptions &options,
                  const UserLocaleName &userLocaleName) {
  std::int64_t now = 0;
  if (options.nowTicks) {
    now = *options.nowTicks;
  } else {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    now = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(sinceEpoch).count();
  }
  Evaluator evaluator(units, options, now, userLocaleName);
  return evaluator.evaluateRoot(root);
}

Computed Evaluator::evaluateRoot(const Node &root) {
  // Automatic conversions that make an answer read naturally; a value the user converted is left
  // alone. The local zone and time quantities as durations come with dates.
  Computed value = evaluateNode(root);
  if (value.converted)
    return value;
  if (options.convertCurrencyToLocal)
    if (const auto unit = singleUnitOf(value); unit && unit->family == "currency") {
      std::string locale = options.localeName.value_or(std::string());
      if (locale.empty() && userLocaleName)
        locale = userLocaleName();
      if (const auto code = currencyForLocale(locale); code && !equalsIgnoreCase(*code, unit->name))
        value = attachConversion(value, convertByName(numberOf(value)->value, unit->name, *code), true);
    }
  if (options.applyDefaultTargets && !value.converted)
    if (const auto unit = singleUnitOf(value); unit && !unit->defaultTarget.empty())
      value = attachConversion(value, convertByName(numberOf(value)->value, unit->name, unit->defaultTarget), true);
  return value;
}

Computed Evaluator::evaluateNode(const Node &node) {
  DepthGuard guard(m_depth);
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
    if (auto *number = std::get_if<Number>(&operand.value))
      number->value *= 1000;
    return operand;
  }
  case 3:
    return plain(Number{std::get<NumberNode>(node).value});
  case 4:
    missing("Dates and times");
  case 5:
    return evaluateUnitNode(std::get<UnitNode>(node));
  case 6:
    return evaluateConversion(std::get<ConversionNode>(node));
  case 7:
    return plain(std::get<TextNode>(node).text);
  case 8:
    return plain(std::get<DurationNode>(node).duration);
  case 9:
    missing("Function calls");
  case 10: {
    Computed operand = evaluateNode(*std::get<PercentNode>(node).operand);
    if (auto *number = std::get_if<Number>(&operand.value)) {
      number->value = divide(number->value, 100);
      number->percent = true;
    }
    return operand;
  }
  case 11:
    missing("Dates and times");
  }
  throw std::runtime_error("Expression has no kind");
}

Computed Evaluator::evaluateBinaryChain(const BinaryNode &node) {
  std::vector<const BinaryNode *> stack{&node};
  while (const auto *left = std::get_if<BinaryNode>(stack.back()->lhs.get()))
    stack.push_back(left);
  Computed running = evaluateNode(*stack.back()->lhs);
  for (auto current = stack.rbegin(); current != stack.rend(); ++current) {
    const BinaryNode &binary = **current;
    Computed right = evaluateNode(*binary.rhs);
    Computed left = running;
    if (numberOf(left) && numberOf(right)) {
      const bool durations = (binary.op == "+" || binary.op == "-") && asDuration(left.value) && asDuration(right.value);
      if (!durations)
        reconcileUnits(left, right, binary.op);
    }
    Computed result = applyOperator(binary.op, left, right);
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

Computed Evaluator::add(const Computed &l, const Computed &b) {
  const bool leftTime = std::holds_alternative<Duration>(l.value) || asDuration(l.value);
  const bool rightTime = std::holds_alternative<Duration>(b.value) || asDuration(b.value);
  const bool leftDate = std::holds_alternative<DateTime>(l.value);
  const bool rightDate = std::holds_alternative<DateTime>(b.value);
  if ((leftTime && rightTime) || (leftDate && rightTime) || (leftTime && rightDate))
    missing("Durations");
  const Number *x = numberOf(l);
  const Number *y = numberOf(b);
  if (!x || !y)
    throw std::runtime_error(std::format("Cannot add {} to {}", typeName(b.value), typeName(l.value)));
  // "100 + 10%" is 110.
  const double sum = y->percent && !x->percent ? x->value + x->value * y->value : x->value + y->value;
  return makeNumberResult(sum, l, b);
}

Computed Evaluator::subtract(const Computed &l, const Computed &b) {
  const bool leftTime = std::holds_alternative<Duration>(l.value) || asDuration(l.value);
  const bool rightTime = std::holds_alternative<Duration>(b.value) || asDuration(b.value);
  const bool leftDate = std::holds_alternative<DateTime>(l.value);
  if ((leftTime && rightTime) || (leftDate && (rightTime || std::holds_alternative<DateTime>(b.value))))
    missing("Durations");
  requireNumbers(l, b);
  const Number *x = numberOf(l);
  const Number *y = numberOf(b);
  const double difference = y->percent && !x->percent ? x->value - x->value * y->value : x->value - y->value;
  return makeNumberResult(difference, l, b);
}

Computed Evaluator::multiply(const Computed &l, const Computed &b) {
  const bool scalesDuration = (std::holds_alternative<Duration>(l.value) && numberOf(b) && !hasUnit(b)) ||
                              (std::holds_alternative<Duration>(b.value) && numberOf(l) && !hasUnit(l));
  if (scalesDuration)
    missing("Durations");
  requireNumbers(l, b);
  return makeNumberResult(numberOf(l)->value * numberOf(b)->value, l, b, combineUnits(*numberOf(l), *numberOf(b), 1),
                          true);
}

Computed Evaluator::divideValues(const Computed &l, const Computed &b) {
  if (std::holds_alternative<Duration>(l.value) && numberOf(b) && !hasUnit(b)) {
    if (numberOf(b)->value == 0.0)
      throw std::runtime_error("Division by zero");
    missing("Durations");
  }
  requireNumbers(l, b);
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
  if (number->unit->units)
    unit = singleUnit(*number->unit->units);
  if (!unit) {
    auto found = units.findUnits(number->unit->text);
    if (found.size() == 1)
      unit = std::move(found.front());
  }
  // Only a time quantity reads as a span of time. The span's parts come with dates; until then
  // it only says "this is time", and every operator that would use the span fails as
  // unsupported.
  if (unit && unit->family == "duration")
    return Duration{};
  return std::nullopt;
}

Computed Evaluator::evaluateConversion(const ConversionNode &node) {
  Computed value = evaluateNode(*node.operand);
  if (std::holds_alternative<DateTime>(value.value) && node.zone)
    missing("Time zones");
  if (std::holds_alternative<Duration>(value.value) && node.units && node.units->size() == 1 &&
      node.units->front().power == 1)
    missing("Durations");
  if (numberOf(value) && node.radixWord)
    if (const auto radix = radixForWord(*node.radixWord))
      return withRadix(std::move(value), *radix);
  if (node.units) {
    const bool singleTerm = node.units->size() == 1 && node.units->front().power == 1;
    if (const Number *number = numberOf(value)) {
      CompoundUnit target = resolveUnitTerms(*node.units);
      if (!number->unit) {
        // "5 to km" simply attaches the unit.
        Number attached = *number;
        attached.unit = NumberUnit{std::string(node.units->front().text), std::move(target)};
        return Computed{std::move(attached), std::nullopt, false};
      }
      const bool sourceSingle = !number->unit->units || singleUnit(*number->unit->units);
      if (singleTerm && singleUnit(target) && sourceSingle)
        return attachConversion(value, convertByName(number->value, number->unit->text, node.units->front().text),
                                false);
      return attachConversion(value, convertToCompound(*number, std::move(target)), false);
    }
    const std::string target =
        singleTerm ? std::string(node.units->front().text) : unitSymbols(resolveUnitTerms(*node.units));
    throw std::runtime_error(std::format("Cannot convert a {} to {}", typeName(value.value), target));
  }
  throw std::runtime_error(std::format("Cannot convert a {} to that", typeName(value.value)));
}

} // namespace tallix
