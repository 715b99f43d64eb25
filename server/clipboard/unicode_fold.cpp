#include "server/clipboard/unicode_fold.h"

#include <algorithm>

namespace fts5fold {

namespace {

// The entry for `c`, or null.
const FoldEntry *find(std::span<const FoldEntry> table, std::uint32_t c) {
  const auto it = std::lower_bound(table.begin(), table.end(), c,
                                   [](const FoldEntry &entry, std::uint32_t key) { return entry.from < key; });
  return it != table.end() && it->from == c ? &*it : nullptr;
}

} // namespace

std::uint32_t fold(std::uint32_t c, bool removeDiacritics) {
  if (c < 0x80)
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (c < 0x10000) {
    if (removeDiacritics) {
      if (const FoldEntry *entry = find(diacriticFolds(), c))
        return entry->to;
    }
    const FoldEntry *entry = find(caseFolds(), c);
    return entry ? entry->to : c;
  }
  // Deseret capitals, the one cased script outside the basic plane that SQLite folds.
  if (c >= 0x10400 && c <= 0x10427)
    return c + 40;
  return c;
}

} // namespace fts5fold
