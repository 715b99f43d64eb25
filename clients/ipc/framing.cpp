/*
 * Converts message lengths to and from frame headers, and cuts received bytes back into messages.
 * append() collects bytes in one buffer, and next() steps an offset past each message it copies
 * out. One append can complete several frames, so next() has to be repeated until it yields
 * nothing.
 */
#include "clients/ipc/framing.h"

#include <format>

namespace ipc {

std::array<char, kFrameHeaderSize> encodeFrameLength(std::uint32_t length) {
  return {char(length & 0xff), char((length >> 8) & 0xff), char((length >> 16) & 0xff), char((length >> 24) & 0xff)};
}

std::uint32_t decodeFrameLength(const char *header) {
  // Without the unsigned char step, a byte such as 0x80 would sign-extend where char is signed and
  // spoil the higher bytes.
  const auto byte = [header](int i) { return std::uint32_t(static_cast<unsigned char>(header[i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

std::string frameTooLargeError(std::uint64_t length) {
  return std::format("Message of {} bytes exceeds the limit of {} bytes", length, kMaxFrameSize);
}

void FrameReader::append(std::string_view bytes) {
  if (m_oversized)
    return;
  // Drop what was consumed before growing, so a long-lived connection does not keep every
  // message it ever received.
  if (m_start > 0 && m_start >= m_buffer.size() / 2) {
    m_buffer.erase(0, m_start);
    m_start = 0;
  }
  m_buffer.append(bytes);
}

Result<std::optional<std::string>> FrameReader::next() {
  if (m_oversized)
    return std::unexpected(frameTooLargeError(*m_oversized));
  if (pendingBytes() < kFrameHeaderSize)
    return std::nullopt;
  const std::uint32_t length = decodeFrameLength(m_buffer.data() + m_start);
  if (length > kMaxFrameSize) {
    m_oversized = length;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_start = 0;
    return std::unexpected(frameTooLargeError(length));
  }
  // The header is not consumed yet, so a partial message changes nothing and the next call decodes
  // the length again.
  if (pendingBytes() - kFrameHeaderSize < length)
    return std::nullopt;
  std::string message = m_buffer.substr(m_start + kFrameHeaderSize, length);
  m_start += kFrameHeaderSize + length;
  if (m_start == m_buffer.size()) {
    m_buffer.clear();
    m_start = 0;
  }
  return message;
}

} // namespace ipc
