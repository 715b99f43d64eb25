// The engine's units: the database the parser asks for the meanings of a unit word and the
// evaluator converts with. So far it holds its rows and its currency provider; the unit table and
// the lookups come with the unit arithmetic, and until then no word is a unit.
#pragma once

#include "server/calculator/engine/currency_provider.h"
#include "server/calculator/engine/value_records.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tallix {

class UnitDatabase {
public:
  virtual ~UnitDatabase() = default;

  // The meanings of one unit word; none yet. Virtual so that parser tests can stand in a few.
  virtual std::vector<CompoundUnit> unitCandidates(std::string_view text) const;

  std::vector<Unit> units{};
  // Not owned: the engine owns the provider and keeps this pointing at it. May be null.
  AbstractCurrencyProvider *currencyProvider = nullptr;
};

// Same length and equal bytes after tolower: ASCII letters ignore case, other bytes compare
// exactly. The engine's case rule for words.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The unit of a one-term compound unit with power 1.
std::optional<Unit> singleUnit(const CompoundUnit &units);

} // namespace tallix
