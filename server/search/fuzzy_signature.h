// The fuzzy matcher's signature filter: which bytes a text holds, as 64 bits, so that a list rules
// most of its items out of a keystroke without reading their texts. A pattern can match a text
// only when every byte it needs occurs there, so a pattern whose signature has a bit the text's
// lacks is no match: the item is passed over with the nothing its match would have scored.
//
// One bit per ASCII letter (either case: the matcher ignores ASCII case), one per digit, and 27
// shared by the other ASCII bytes by their value; the top bit for any byte of 0x80 and above.
// Folding can make such a byte any letter (fuzzy_folding.h), so a text that has one is never
// ruled out. A list keeps its items' signatures, made when the list is built; a query keeps its
// words' (fzf::Query).
#pragma once

#include <cstdint>
#include <string_view>

namespace fzf {

using Signature = std::uint64_t;
inline constexpr Signature kSignatureHighBytes = Signature{1} << 63;

Signature signatureOf(std::string_view text);

// False when a pattern of signature `pattern` cannot match a text of signature `text`.
inline bool mayMatch(Signature pattern, Signature text) {
  return (text & kSignatureHighBytes) != 0 || (pattern & ~text) == 0;
}

} // namespace fzf
