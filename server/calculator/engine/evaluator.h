// Walks the expression tree bottom-up into one Computed: applies the sixteen binary operators by
// operand kinds, percentages, the thousands suffix, negation and radix conversions.
//
// Left chains ("1+2+3+...") are evaluated with an explicit stack, so their length costs no
// native stack; other nesting recurses and is limited like the parser's.
//
// Units, dates, durations and function calls are not evaluated yet: a tree that needs one fails
// with an error naming the missing feature rather than giving a wrong answer.
#pragma once

#include "server/calculator/engine/engine.h"
#include "server/calculator/engine/parser.h"
#include "server/calculator/engine/values.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tallix {

class Evaluator {
public:
  Evaluator(const UnitDatabase &units, const EvaluationOptions &options, std::int64_t now);

  detail::Computed evaluateRoot(const Node &root);
  detail::Computed evaluateNode(const Node &node);
  detail::Computed evaluateBinaryChain(const BinaryNode &node);
  detail::Computed applyOperator(std::string_view op, const detail::Computed &l, const detail::Computed &b);
  detail::Computed add(const detail::Computed &l, const detail::Computed &b);
  detail::Computed subtract(const detail::Computed &l, const detail::Computed &b);
  detail::Computed multiply(const detail::Computed &l, const detail::Computed &b);
  detail::Computed divideValues(const detail::Computed &l, const detail::Computed &b);
  detail::Computed power(const detail::Computed &l, const detail::Computed &b);
  detail::Computed evaluateConversion(const ConversionNode &node);
  std::optional<Duration> asDuration(const Value &value) const;

  const UnitDatabase &units;
  const EvaluationOptions &options;
  std::int64_t now;

private:
  int m_depth = 0;
};

// The system clock, or the options' instant when set.
detail::Computed evaluate(const Node &root, const UnitDatabase &units, const EvaluationOptions &options);

// Throws "Invalid operands: {} and {}" unless both are Numbers.
void requireNumbers(const detail::Computed &l, const detail::Computed &b);

// A NaN magnitude is "Result is undefined"; the unit, when none is given, is B's, else L's; the
// radix is L's.
detail::Computed makeNumberResult(double magnitude, const detail::Computed &l, const detail::Computed &b,
                                  std::optional<NumberUnit> unit = std::nullopt, bool unitGiven = false);

// A copy of a Number with another radix; nothing else changes.
detail::Computed withRadix(detail::Computed computed, Radix radix);

} // namespace tallix
