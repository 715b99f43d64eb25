// Release version texts as numbers: "v1.2.3" and "1.2.3" are {1, 2, 3}.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace updates {

// One leading "v" is skipped, then decimal numbers separated by "."; an empty text, an empty
// number (two dots, a trailing dot) or any other character gives none.
std::optional<std::vector<unsigned>> parseVersion(const QString &text);

// Whether two versions are equal position by position over the longer one, a missing position
// counting as 0 (1.2.3 equals 1.2.3.0).
bool sameVersion(const std::vector<unsigned> &a, const std::vector<unsigned> &b);

} // namespace updates
