// The engine's units: the database the parser asks for the meanings of a unit word and the
// evaluator converts with, the dimension arithmetic that compares a compound unit with a named
// one, and the short and long texts that answers show.
//
// Lookups scan the table rows linearly; nothing is cached, so a failed conversion leaves no state
// behind. Units made by the prefix rule or from provider codes are returned to the caller, never
// added to the database. Conversions report failures as texts; the evaluator throws them.
#pragma once

#include "server/calculator/engine/currency_provider.h"
#include "server/calculator/engine/value_records.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallix {

struct Dimension {
  std::int8_t length = 0;
  std::int8_t mass = 0;
  std::int8_t time = 0;
  std::int8_t currency = 0;
  std::int8_t data = 0;
  std::int8_t temperature = 0;

  bool operator==(const Dimension &) const = default;
};

struct FamilyTraits {
  Dimension dimension{};
  bool rateOnly = false;          // only one side of a rate in a compound unit
  bool needsExchangeRate = false; // the factor comes from the currency provider
};

class UnitDatabase {
public:
  // Copies every row of the unit table, in table order.
  UnitDatabase();
  virtual ~UnitDatabase() = default;

  // Exact matches, else prefixed units, else those of each plural stem, else the provider's
  // currency for the code. Empty when the word means nothing.
  std::vector<Unit> findUnits(std::string_view text) const;
  std::optional<Unit> findUnit(std::string_view text) const;
  // The meanings of one unit word: with "²"/"³", a compound alias, or each unit it finds.
  // Virtual so that parser tests can stand in a few.
  virtual std::vector<CompoundUnit> unitCandidates(std::string_view text) const;
  // "unit[^digit]" pieces joined by "/" or "*"; none when a piece finds no unit.
  std::optional<CompoundUnit> parseCompound(std::string_view expansion) const;
  // The currency unit for a code the provider has a rate for (any rate, also 0).
  std::optional<Unit> currencyUnit(std::string_view text) const;

  std::expected<double, std::string> unitFactor(const Unit &unit) const;
  std::expected<double, std::string> convert(double value, const Unit &from, const Unit &to) const;
  // What a value in `from` is multiplied by to be in `to`. Equal names cancel before any factor
  // is asked for, so usd/kg to usd/lb needs no rate.
  std::expected<double, std::string> conversionFactor(const CompoundUnit &from, const CompoundUnit &to) const;

  std::vector<Unit> units{};
  // Not owned: the engine owns the provider and keeps this pointing at it. May be null.
  AbstractCurrencyProvider *currencyProvider = nullptr;

private:
  std::vector<Unit> exactMatches(std::string_view text) const;
  std::vector<Unit> prefixedUnits(std::string_view text) const;
};

// Same length and equal bytes after tolower: ASCII letters ignore case, other bytes compare
// exactly. The engine's case rule for words.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// By exact family text; any other text has a zero dimension and neither flag.
FamilyTraits familyTraits(std::string_view family);
// Sum of power times family dimension over the terms, in 8-bit arithmetic.
Dimension dimensionOf(const CompoundUnit &units);
// Product of stored factors raised to their powers; the provider is not asked.
double staticFactor(const CompoundUnit &units);
bool needsNoExchangeRate(const CompoundUnit &units);
// The unit of a one-term compound unit with power 1.
std::optional<Unit> singleUnit(const CompoundUnit &units);
CompoundUnit toCompound(const Unit &unit);
// Long text: "meter per square second", "kilometer per hour", "square foot", "meter^4".
std::string unitWords(const CompoundUnit &units);
// Short text: "m/s²", "kg·m/s²", "m/(s·kg)", "/s", "m^4".
std::string unitSymbols(const CompoundUnit &units);

} // namespace tallix
