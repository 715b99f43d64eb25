// The signature of a text (fuzzy_signature.h), one pass over its bytes.
#include "server/search/fuzzy_signature.h"

#include "server/search/fuzzy_folding.h"

namespace fzf {

Signature signatureOf(std::string_view text) {
  Signature signature = 0;
  for (const unsigned char c : text) {
    if (c >= 0x80) {
      signature |= kSignatureHighBytes;
    } else {
      const unsigned char lower = asciiLower(c);
      if (isAsciiLower(lower))
        signature |= Signature{1} << (lower - 'a');
      else if (lower >= '0' && lower <= '9')
        signature |= Signature{1} << (26 + lower - '0');
      else // the other bytes share 27 bits
        signature |= Signature{1} << (36 + lower % 27);
    }
  }
  return signature;
}

} // namespace fzf
