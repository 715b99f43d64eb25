// The case and diacritic folding of SQLite's FTS5 unicode61 and trigram tokenizers, which the
// clipboard's own tokenizer must match exactly: an index row and a query folded differently would
// never meet. SQLite keeps its tables internal; unicode_fold_tables.cpp is generated from the
// linked library by tools/clipboard/generate_fold_tables.cpp, and a test compares every code point.
#pragma once

#include <cstdint>
#include <span>

namespace fts5fold {

struct FoldEntry {
  std::uint16_t from;
  std::uint16_t to;
};

// Lower-casing of U+0080 to U+FFFF: only the code points that change, sorted by `from`.
std::span<const FoldEntry> caseFolds();
// Where removing diacritics (level 2) gives something else than lower-casing alone, sorted by
// `from`; `to` is the final value, 0 for a mark that disappears.
std::span<const FoldEntry> diacriticFolds();

// Folds one code point as sqlite3Fts5UnicodeFold does: ASCII A-Z to a-z; U+0080 to U+FFFF by the
// tables (diacritics only when `removeDiacritics`); U+10400 to U+10427 raised by 40; everything
// else unchanged. 0 means the code point is dropped.
std::uint32_t fold(std::uint32_t c, bool removeDiacritics);

} // namespace fts5fold
