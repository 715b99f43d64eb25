// UTF-8 checks for text that arrives from another process, where a byte sequence that is not
// UTF-8 is refused with its place rather than handed on to Qt, which would replace it silently.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace utf8 {

// The length of the longest prefix of `bytes` that is well-formed UTF-8 (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF); bytes.size() when all of it is.
std::size_t validPrefix(std::string_view bytes);

inline bool isValid(std::string_view bytes) { return validPrefix(bytes) == bytes.size(); }

// The text as UTF-16, for the calls of the platform that take it; each byte that is not part of
// a well-formed sequence becomes U+FFFD.
std::u16string toUtf16(std::string_view bytes);

} // namespace utf8
