// What the tools that hand text to a model check of it: that it is text at all, and where a
// page of it may end without splitting a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace AI {

// Valid UTF-8 without a zero byte.
bool isPlainText(std::string_view bytes);
// The length of the longest prefix of at most `limit` bytes that does not split a character:
// `limit` moved back over at most three continuation bytes.
std::size_t characterBoundary(std::string_view text, std::size_t limit);
// A byte inside a character, never its first.
inline bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace AI
