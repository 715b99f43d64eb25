#include "server/calculator/engine/unit_database.h"

#include <cctype>

namespace tallix {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::vector<CompoundUnit> UnitDatabase::unitCandidates(std::string_view) const { return {}; }

std::optional<Unit> singleUnit(const CompoundUnit &units) {
  if (units.size() == 1 && units.front().power == 1)
    return units.front().unit;
  return std::nullopt;
}

} // namespace tallix
