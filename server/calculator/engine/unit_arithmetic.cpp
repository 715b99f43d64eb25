// Unit work on values: attaching a written unit to a number, resolving unit text, bringing two
// operands to one unit, building the unit of a product, quotient or power, and the three ways a
// Number is converted into another unit. The unit lookup and the numeric conversion itself are
// the unit database's; this file decides which units meet and throws what the user sees.
#include "server/calculator/engine/evaluator.h"

#include <algorithm>
#include <cmath>
#include <format>
#include <limits>
#include <stdexcept>

namespace tallix {

namespace {

using detail::Computed;

const Number *numberIn(const Computed &computed) { return std::get_if<Number>(&computed.value); }

// Powers live in a signed 8-bit field; one that would leave it fails rather than wrapping
// ("m^300", or powers that grow by multiplication).
std::int8_t checkedPower(long long power) {
  // The argument is wide so that callers can add or multiply powers first and have the true result
  // tested: 20 * 9 = 180 is refused, not wrapped to a negative power.
  if (power < std::numeric_limits<std::int8_t>::min() || power > std::numeric_limits<std::int8_t>::max())
    throw std::runtime_error("Cannot raise a unit to that power");
  return std::int8_t(power);
}

// Adds `power` to the entry of the same unit (by name), or appends a copy of the unit.
void accumulate(CompoundUnit &accumulator, const Unit &unit, long long power) {
  // An entry that comes to 0 stays in the list; removeZeroPowers takes it out once all units are
  // in.
  for (UnitPower &entry : accumulator)
    if (entry.unit.name == unit.name) {
      entry.power = checkedPower(entry.power + power);
      return;
    }
  accumulator.push_back({unit, checkedPower(power)});
}

// Turns the database's error text into the exception used elsewhere here, so callers can work with
// the plain value.
template <typename Expected> auto orThrow(Expected result) {
  if (!result)
    throw std::runtime_error(result.error());
  return *result;
}

} // namespace

// The written unit replaces any unit the operand had, and the magnitude is not converted. The
// conversion note and flag are cleared because they describe the value before this unit was
// attached. node.units must not be empty, as its front is read.
Computed Evaluator::evaluateUnitNode(const UnitNode &node) {
  Computed operand = evaluateNode(*node.operand);
  if (auto *number = std::get_if<Number>(&operand.value))
    number->unit = NumberUnit{std::string(node.units.front().text), resolveUnitTerms(node.units)};
  operand.conversion.reset();
  operand.converted = false;
  return operand;
}

// Takes the first candidate for each term and multiplies the powers: a term squared whose
// candidate is itself a quotient adds 2 and -2. Terms that cancel are dropped, so the result can
// be empty.
CompoundUnit Evaluator::resolveUnitTerms(const std::vector<UnitTerm> &terms) const {
  CompoundUnit accumulator;
  for (const UnitTerm &term : terms) {
    const auto candidates = units.unitCandidates(term.text);
    if (candidates.empty())
      throw std::runtime_error(std::format("Unknown unit \"{}\"", term.text));
    for (const UnitPower &part : candidates.front())
      accumulate(accumulator, part.unit, static_cast<long long>(term.power) * part.power);
  }
  removeZeroPowers(accumulator);
  return accumulator;
}

// Does nothing for a plain number or a unit already resolved, so it can be called repeatedly. An
// ambiguous word is settled here on its first candidate; pairUnits chooses by the other operand
// instead.
void Evaluator::resolveUnit(Number &number) const {
  if (!number.unit || number.unit->units)
    return;
  auto candidates = units.unitCandidates(number.unit->text);
  if (candidates.empty())
    throw std::runtime_error(std::format("Unknown unit \"{}\"", number.unit->text));
  number.unit->units = std::move(candidates.front());
}

// Changes at most one operand's magnitude, in place, so that both end up in one unit. Operands
// that are not both numbers with units are left to the caller. For a product or quotient,
// differing families are no error, while the other operators throw on them.
void Evaluator::reconcileUnits(Computed &l, Computed &b, std::string_view op) const {
  auto *left = std::get_if<Number>(&l.value);
  auto *right = std::get_if<Number>(&b.value);
  if (!left || !right)
    return;
  const bool product = op == "*" || op == "/" || op == "^";
  // Comes before the test for two units because "5 m * 2" also needs its one unit resolved:
  // mergeUnitPowers and power throw on a unit that is still only text.
  if (product) {
    resolveUnit(*left);
    resolveUnit(*right);
  }
  if (!left->unit || !right->unit)
    return;

  std::optional<Unit> uL;
  std::optional<Unit> uB;
  // Two units of one family are brought together so that their powers add up under one name: 1 km
  // * 500 m becomes 1 km * 0.5 km. Different families, as in metres times seconds, stay as
  // written.
  if (op == "*" || op == "/") {
    uL = singleUnit(*left->unit->units);
    uB = singleUnit(*right->unit->units);
    if (!uL || !uB || uL->family != uB->family)
      return;
  } else {
    // A unit that is still only text counts as not compound, and goes on to pairUnits by its text.
    auto compound = [](const Number &n) { return n.unit->units && !singleUnit(*n.unit->units); };
    if (compound(*left) || compound(*right)) {
      // Only one side is known to be compound; the other may still be unresolved, and both are
      // dereferenced next.
      resolveUnit(*left);
      resolveUnit(*right);
      const CompoundUnit &lu = *left->unit->units;
      const CompoundUnit &bu = *right->unit->units;
      if (needsNoExchangeRate(lu) && needsNoExchangeRate(bu) && staticFactor(lu) > staticFactor(bu))
        b = convertToCompound(*right, lu);
      else
        l = convertToCompound(*left, bu);
      return;
    }
    // Looks the texts up again, so that an ambiguous word can take the reading that fits the other
    // operand. If both are ambiguous, the operands stay as they are.
    auto pair = pairUnits(left->unit->text, right->unit->text);
    if (!pair)
      return;
    uL = std::move(pair->first);
    uB = std::move(pair->second);
  }

  // The larger unit wins; a tie converts the left operand, and between currencies the left
  // operand always takes the right one's currency.
  if (!familyTraits(uL->family).needsExchangeRate && uL->factor > uB->factor) {
    // The side that keeps its magnitude also gets the chosen unit, since pairUnits may have picked
    // another reading than the first. In 1 km + 500 m, km has the larger factor and b becomes 0.5
    // km.
    left->unit->units = toCompound(*uL);
    b = convertBetweenUnits(right->value, *uB, *uL, left->unit->text, b.converted);
  } else {
    right->unit->units = toCompound(*uB);
    l = convertBetweenUnits(left->value, *uL, *uB, right->unit->text, l.converted);
  }
}

// Finds one unit for each text, in the order a, b. Only an ambiguous text is matched by family,
// against the single reading of the other; nullopt means both are ambiguous and nothing can decide
// between them.
std::optional<std::pair<Unit, Unit>> Evaluator::pairUnits(std::string_view a, std::string_view b) const {
  auto first = units.findUnits(a);
  if (first.empty())
    throw std::runtime_error(std::format("Unknown unit \"{}\"", a));
  auto second = units.findUnits(b);
  if (second.empty())
    throw std::runtime_error(std::format("Unknown unit \"{}\"", b));
  // The families are not compared here; convertBetweenUnits does that and names both units in its
  // error.
  if (first.size() == 1 && second.size() == 1)
    return std::pair{std::move(first.front()), std::move(second.front())};
  if (first.size() > 1 && second.size() > 1)
    return std::nullopt;
  if (second.size() == 1) {
    // The first candidate of the right family wins, so the order in which findUnits returns them
    // matters.
    for (Unit &candidate : first)
      if (candidate.family == second.front().family)
        return std::pair{std::move(candidate), std::move(second.front())};
    throw std::runtime_error("Incompatible units: no common family");
  }
  for (Unit &candidate : second)
    if (candidate.family == first.front().family)
      return std::pair{std::move(first.front()), std::move(candidate)};
  throw std::runtime_error("Incompatible units: no common type");
}

// A sign of 1 builds the unit of a product, -1 that of a quotient. Metres over metres gives 1 - 1
// = 0, the entry is removed and the result is a plain number without a unit.
std::optional<NumberUnit> combineUnits(const Number &l, const Number &r, int sign) {
  CompoundUnit accumulator;
  if (l.unit)
    mergeUnitPowers(accumulator, *l.unit, 1);
  if (r.unit)
    mergeUnitPowers(accumulator, *r.unit, sign);
  removeZeroPowers(accumulator);
  if (accumulator.empty())
    return std::nullopt;
  // Runs after the zero powers are gone, because an entry that has cancelled would still count
  // towards the size of the compound.
  validateCompound(accumulator);
  // Braces evaluate from left to right, so the symbols are read before the compound is moved away.
  // Parentheses would not promise that order.
  return NumberUnit{unitSymbols(accumulator), std::move(accumulator)};
}

void mergeUnitPowers(CompoundUnit &accumulator, const NumberUnit &unit, int sign) {
  if (!unit.units)
    throw std::runtime_error(std::format("Unknown unit \"{}\"", unit.text));
  for (const UnitPower &term : *unit.units)
    accumulate(accumulator, term.unit, static_cast<long long>(term.power) * sign);
}

void removeZeroPowers(CompoundUnit &units) { std::erase_if(units, [](const UnitPower &term) { return term.power == 0; }); }

void validateCompound(const CompoundUnit &units) {
  for (const UnitPower &entry : units) {
    // A unit with an offset, such as a temperature scale with a shifted zero, is accepted only
    // alone and to the first power, since a product of such units cannot be converted by a factor.
    if (entry.unit.offset != 0.0 && (units.size() > 1 || entry.power != 1))
      throw std::runtime_error(std::format("Cannot build a compound unit out of {}", entry.unit.name));
    if (!familyTraits(entry.unit.family).rateOnly)
      continue;
    bool shared = entry.power != 1 && entry.power != -1;
    // Looks for another unit on the same side of the fraction. A rate-only unit X passes as X/h,
    // with powers 1 and -1, but X*h and X^2 throw. Power 0 needs its own test, as it would
    // otherwise count as below the line.
    for (const UnitPower &other : units)
      if (other.unit.name != entry.unit.name && (other.power > 0) == (entry.power > 0) && other.power != 0)
        shared = true;
    if (shared)
      throw std::runtime_error(std::format("{} can only be combined with other units as a rate", entry.unit.name));
  }
}

Computed Evaluator::power(const Computed &l, const Computed &b) {
  requireNumbers(l, b);
  const Number &base = *numberIn(l);
  const double exponent = numberIn(b)->value;
  const double x = std::pow(base.value, exponent);
  if (!base.unit || exponent == 1.0)
    return makeNumberResult(x, l, b);
  // Anything to the power 0 is a pure number, so an empty unit is passed on.
  if (exponent == 0.0)
    return makeNumberResult(x, l, b, std::nullopt, true);
  // NaN fails both tests.
  if (!(std::trunc(exponent) == exponent && std::fabs(exponent) <= 9))
    throw std::runtime_error("Cannot raise a unit to that power");
  // Relies on reconcileUnits having resolved the base for "^"; a unit that is only text cannot be
  // raised.
  if (!base.unit->units)
    throw std::runtime_error(std::format("Unknown unit \"{}\"", base.unit->text));
  CompoundUnit raised = *base.unit->units;
  // The exponent is whole and at most 9 in size by now, so the cast is exact. (2 m)^3 gives 8 with
  // power 3. The result can still leave the range if the base's own power is large.
  for (UnitPower &term : raised)
    term.power = checkedPower(static_cast<long long>(term.power) * static_cast<long long>(exponent));
  validateCompound(raised);
  // The symbols must be taken before the move, which the left-to-right order of the braces
  // ensures.
  NumberUnit unit{unitSymbols(raised), std::move(raised)};
  return makeNumberResult(x, l, b, std::move(unit), true);
}

// `text` is only the label shown for the result; the arithmetic uses `from` and `to`. The flag is
// passed through, so bringing operands together does not mark a value as converted by request. No
// note is set here; attachConversion adds it.
Computed Evaluator::convertBetweenUnits(double magnitude, const Unit &from, const Unit &to, std::string text,
                                        bool converted) const {
  if (from.family != to.family)
    throw std::runtime_error(
        std::format("Incompatible units: {} ({}) to {} ({})", from.name, from.family, to.name, to.family));
  const double value = orThrow(units.convert(magnitude, from, to));
  return Computed{Number{value, Radix::Decimal, NumberUnit{std::move(text), toCompound(to)}, false}, std::nullopt,
                  converted};
}

// The number must carry a unit, since it is dereferenced without a test. Resolving works on a
// copy, so the caller's number is unchanged, and `target` is taken by value because it may be
// extended.
Computed Evaluator::convertToCompound(const Number &number, CompoundUnit target) const {
  Number source = number;
  resolveUnit(source);
  const CompoundUnit &from = *source.unit->units;
  // "60 km/h to mi" means mi/h: a single target of the first term's family takes the rest along.
  if (!singleUnit(from) && singleUnit(target) && !from.empty() && from.front().unit.family == target.front().unit.family)
    target.insert(target.end(), from.begin() + 1, from.end());
  // Compared after the extension above, so that a lone target has its chance to become a rate
  // first.
  if (dimensionOf(from) != dimensionOf(target))
    throw std::runtime_error(std::format("Incompatible units: {} to {}", unitSymbols(from), unitSymbols(target)));
  // Both sides are checked because only a factor is applied below, which cannot express a shifted
  // zero within a compound.
  validateCompound(from);
  validateCompound(target);
  // For 36 km/h to m/s the factor is 1/3.6 and the result 10.
  const double factor = orThrow(units.conversionFactor(from, target));
  std::string text = unitSymbols(target);
  return Computed{Number{factor * number.value, Radix::Decimal, NumberUnit{std::move(text), std::move(target)}, false},
                  std::nullopt, true};
}

Computed Evaluator::convertByName(double magnitude, std::string_view from, std::string_view to) const {
  if (auto pair = pairUnits(from, to))
    return convertBetweenUnits(magnitude, pair->first, pair->second, std::string(to), true);
  // Both words ambiguous ("m" to "m"): the value keeps its magnitude under the target's text.
  return Computed{Number{magnitude, Radix::Decimal, NumberUnit{std::string(to), std::nullopt}, false}, std::nullopt,
                  true};
}

// `source` is the value before the conversion and `converted` the one after it. A result that is
// no number, or has no unit, is returned without a note.
Computed attachConversion(const Computed &source, Computed converted, bool automatic) {
  const Number *result = numberIn(converted);
  if (!result || !result->unit)
    return converted;
  std::optional<NumberUnit> from;
  if (const Number *before = numberIn(source); before && before->unit)
    from = before->unit;
  // In a chain the first unit is kept: km to m to cm is noted as km to cm, because the source of
  // the second step already carries a note from km.
  if (source.conversion)
    if (const auto *earlier = std::get_if<UnitConversionNote>(&source.conversion->detail))
      from = earlier->from;
  converted.conversion = ConversionNote{UnitConversionNote{std::move(from), *result->unit}, automatic};
  // An automatic conversion leaves the flag as it was instead of clearing it.
  if (!automatic)
    converted.converted = true;
  return converted;
}

// Brings all arguments of a call to one unit so that their magnitudes can be compared. One
// argument without a unit ends the work before any magnitude has changed, though earlier arguments
// may have had their units resolved.
void Evaluator::harmonizeArguments(std::vector<Computed> &args) const {
  if (args.size() < 2)
    return;
  for (Computed &arg : args) {
    auto *number = std::get_if<Number>(&arg.value);
    if (!number || !number->unit)
      return; // "max(1 km, 5)": magnitudes are compared as held
    resolveUnit(*number);
  }
  // Relies on the loop above: past it, each argument is a number with a resolved unit.
  auto unitsOf = [](const Computed &arg) -> const CompoundUnit & { return *numberIn(arg)->unit->units; };
  const CompoundUnit &first = unitsOf(args.front());
  const Dimension dimension = dimensionOf(first);
  // Checks all arguments before converting any, so an error does not leave some in the new unit
  // and others in the old.
  for (const Computed &arg : args)
    if (dimensionOf(unitsOf(arg)) != dimension)
      throw std::runtime_error(
          std::format("Incompatible units: {} to {}", unitSymbols(unitsOf(arg)), unitSymbols(first)));

  // The largest unit, the first of equal ones; between currencies the first argument's.
  std::size_t reference = 0;
  // For (500 m, 1 km) the reference becomes 1 and the first argument turns into 0.5 km. The strict
  // comparison keeps the earlier one on a tie.
  if (std::ranges::all_of(args, [&](const Computed &arg) { return needsNoExchangeRate(unitsOf(arg)); }))
    for (std::size_t i = 1; i < args.size(); ++i)
      if (staticFactor(unitsOf(args[i])) > staticFactor(unitsOf(args[reference])))
        reference = i;
  // A copy, because the loop below overwrites each argument, the reference included, and a
  // reference into it would dangle.
  const CompoundUnit target = unitsOf(args[reference]);
  const std::optional<Unit> targetUnit = singleUnit(target);
  const std::string targetText = unitSymbols(target);
  for (Computed &arg : args) {
    const Number number = *numberIn(arg);
    const std::optional<Unit> unit = singleUnit(*number.unit->units);
    // Single units are converted by magnitude, which leaves room for an offset as between
    // temperature scales; convertToCompound only multiplies. The reference argument passes through
    // as well, so all get the same text.
    if (unit && targetUnit)
      arg = convertBetweenUnits(number.value, *unit, *targetUnit, targetText, true);
    else
      arg = convertToCompound(number, target);
  }
}

} // namespace tallix
