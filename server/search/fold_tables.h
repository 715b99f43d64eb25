// The generated tables behind the fuzzy matcher's folding and transliteration (fold_tables.cpp,
// made by tools/fuzzy/generate_fold_tables.py). The matcher reads them, and so does the QML match
// highlighter (server/images), which folds text the way the matcher does.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace fzf::tables {

inline constexpr std::size_t kLatinFoldCount = 690;
inline constexpr std::size_t kTransliterationCount = 92;

// An accented or otherwise decorated Latin letter (and the full-width ASCII forms) to one ASCII
// character, case kept.
struct LatinFold {
  char32_t key;
  char value;
};

// A Greek or Cyrillic letter to its Latin spelling; `alternative` is empty for most letters, and
// `primary` is empty for the two Cyrillic signs that have no sound of their own.
struct Transliteration {
  char32_t key;
  std::string_view primary;
  std::string_view alternative;
};

// Both sorted by key, keys unique.
std::span<const LatinFold> latinFolds();
std::span<const Transliteration> transliterations();

} // namespace fzf::tables
