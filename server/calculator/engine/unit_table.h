// The built-in data of the unit database: 253 unit rows (101 units of measure, then 152
// currencies), the 15 prefixes and the 16 compound aliases. The rows are behaviour: their order
// decides which unit wins a word that names two ("m" is the meter before the minute), their
// factors decide every conversion, and their symbols, names and decimals what answers look like.
#pragma once

#include "server/calculator/engine/value_records.h"

#include <array>
#include <span>
#include <string_view>

namespace tallix {

struct UnitPrefix {
  std::string_view name{};   // "kilo"
  std::string_view symbol{}; // "k"
  double factor = 1.0;
  std::array<std::string_view, 2> altSymbols{}; // an empty one is absent
  bool caseSensitiveSymbol = false;
  bool dataOnly = false; // applies only to units of family "data"
};

struct CompoundAlias {
  std::string_view word{};      // "kph"
  std::string_view expansion{}; // "km/h"
};

inline constexpr std::size_t unitRowCount = 253;

// Built once, on first use, under thread-safe static initialisation; read-only afterwards.
std::span<const Unit> unitTable();
std::span<const UnitPrefix> unitPrefixes();
std::span<const CompoundAlias> compoundAliases();

} // namespace tallix
