// Walks the expression tree bottom-up into one Computed: applies the sixteen binary operators by
// operand kinds, percentages, the thousands suffix, negation and radix conversions.
//
// Left chains ("1+2+3+...") are evaluated with an explicit stack, so their length costs no
// native stack; other nesting recurses and is limited like the parser's.
//
// Quantities carry units through every operator (unit_arithmetic.cpp); dates and durations
// through date_values.cpp; calls go to the built-in table (builtins.h) after their arguments have
// been brought to one unit.
#pragma once

#include "server/calculator/engine/engine.h"
#include "server/calculator/engine/parser.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/values.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tallix {

class Evaluator {
public:
  Evaluator(const UnitDatabase &units, const EvaluationOptions &options, std::int64_t now,
            UserLocaleName userLocaleName = {});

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
  detail::Computed evaluateUntil(const UntilNode &node);
  // Unknown names fail before any argument is evaluated.
  detail::Computed evaluateCall(const CallNode &node);
  // Arguments that all carry units of one dimension are converted to one reference unit.
  void harmonizeArguments(std::vector<detail::Computed> &args) const;
  // A time quantity as a span of time; none for any other value or an amount that cannot be held.
  std::optional<Duration> asDuration(const Value &value) const;
  // A Duration as it is, else asDuration.
  std::optional<Duration> durationOf(const Value &value) const;
  // The options' zone, else the system's.
  const std::chrono::time_zone *defaultZone() const;

  // Unit work on values. Throws the user-visible message on failure.
  detail::Computed evaluateUnitNode(const UnitNode &node);
  CompoundUnit resolveUnitTerms(const std::vector<UnitTerm> &terms) const;
  void resolveUnit(Number &number) const;
  // May replace one operand by its conversion into the other's unit.
  void reconcileUnits(detail::Computed &l, detail::Computed &b, std::string_view op) const;
  // One unit per text, of one family; none when both texts are ambiguous.
  std::optional<std::pair<Unit, Unit>> pairUnits(std::string_view a, std::string_view b) const;
  detail::Computed convertBetweenUnits(double magnitude, const Unit &from, const Unit &to, std::string text,
                                       bool converted) const;
  detail::Computed convertToCompound(const Number &number, CompoundUnit target) const;
  detail::Computed convertByName(double magnitude, std::string_view from, std::string_view to) const;

  const UnitDatabase &units;
  const EvaluationOptions &options;
  std::int64_t now;
  // Asked for the locale of the local currency when the options name none.
  UserLocaleName userLocaleName;

private:
  int m_depth = 0;
};

// The system clock, or the options' instant when set.
detail::Computed evaluate(const Node &root, const UnitDatabase &units, const EvaluationOptions &options,
                          const UserLocaleName &userLocaleName = {});

// Throws "Invalid operands: {} and {}" unless both are Numbers.
void requireNumbers(const detail::Computed &l, const detail::Computed &b);

// A NaN magnitude is "Result is undefined"; the unit, when none is given, is B's, else L's; the
// radix is L's.
detail::Computed makeNumberResult(double magnitude, const detail::Computed &l, const detail::Computed &b,
                                  std::optional<NumberUnit> unit = std::nullopt, bool unitGiven = false);

// A copy of a Number with another radix; nothing else changes.
detail::Computed withRadix(detail::Computed computed, Radix radix);

// The unit of a product (sign +1) or quotient (-1): powers merged by unit name, zero powers
// dropped, the rest validated. None when every unit cancelled.
std::optional<NumberUnit> combineUnits(const Number &l, const Number &r, int sign);
// Adds each power times sign to the entry of the same unit, or appends it.
void mergeUnitPowers(CompoundUnit &accumulator, const NumberUnit &unit, int sign);
void removeZeroPowers(CompoundUnit &units);
// Offset units stand alone; currencies only as one side of a rate.
void validateCompound(const CompoundUnit &units);
// Gives a converted Number its unit-conversion note; a chain keeps its first source unit.
detail::Computed attachConversion(const detail::Computed &source, detail::Computed converted, bool automatic);

} // namespace tallix
