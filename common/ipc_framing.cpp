#include "common/ipc_framing.h"

#include <algorithm>
#include <format>

namespace ipc {

std::array<char, kFrameHeaderSize> encodeFrameLength(std::uint32_t length, ByteOrder order) {
  const std::array<char, kFrameHeaderSize> little = {char(length & 0xff), char((length >> 8) & 0xff),
                                                     char((length >> 16) & 0xff), char((length >> 24) & 0xff)};
  if (order == ByteOrder::LittleEndian)
    return little;
  return {little[3], little[2], little[1], little[0]};
}

std::uint32_t decodeFrameLength(const char *header, ByteOrder order) {
  const auto byte = [header](int i) { return std::uint32_t(static_cast<unsigned char>(header[i])); };
  if (order == ByteOrder::LittleEndian)
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  return byte(3) | byte(2) << 8 | byte(1) << 16 | byte(0) << 24;
}

std::string frameTooLargeError(std::uint64_t length) {
  return std::format("Message of {} bytes exceeds the limit of {} bytes", length, kMaxFrameSize);
}

Result<std::array<char, kFrameHeaderSize>> frameHeaderFor(std::size_t length, ByteOrder order) {
  if (length > kMaxFrameSize)
    return std::unexpected(frameTooLargeError(length));
  return encodeFrameLength(std::uint32_t(length), order);
}

std::string encodeFrame(std::string_view message, ByteOrder order) {
  const auto header = encodeFrameLength(std::uint32_t(message.size()), order);
  std::string frame;
  frame.reserve(header.size() + message.size());
  frame.append(header.data(), header.size());
  frame.append(message);
  return frame;
}

void FrameReader::append(std::string_view bytes) {
  if (m_refused || bytes.empty())
    return;
  if (m_start == m_buffer.size()) {
    m_buffer.clear();
    m_start = 0;
  }
  const std::size_t needed = m_buffer.size() + bytes.size();
  if (needed > m_buffer.capacity()) {
    // Doubling keeps appends amortised; the end of the frame being received bounds the doubling,
    // so a frame announced large but sent slowly costs what has arrived.
    std::size_t target = std::max(needed, 2 * m_buffer.capacity());
    if (pendingBytes() >= kFrameHeaderSize) {
      const std::uint32_t length = decodeFrameLength(m_buffer.data() + m_start, m_order);
      if (length <= kMaxFrameSize)
        target = std::min(target, std::max(needed, m_start + kFrameHeaderSize + length));
    }
    m_buffer.reserve(target);
  }
  m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

Result<std::optional<std::string_view>> FrameReader::next() {
  if (m_refused)
    return std::unexpected(frameTooLargeError(*m_refused));
  const std::size_t available = pendingBytes();
  if (available == 0) {
    // Everything taken: an idle reader holds no memory.
    std::vector<char>().swap(m_buffer);
    m_start = 0;
    return std::nullopt;
  }
  if (available < kFrameHeaderSize)
    return std::nullopt;
  const std::uint32_t length = decodeFrameLength(m_buffer.data() + m_start, m_order);
  if (length > kMaxFrameSize) {
    m_refused = length;
    std::vector<char>().swap(m_buffer);
    m_start = 0;
    return std::unexpected(frameTooLargeError(length));
  }
  if (available - kFrameHeaderSize < length) {
    // Waiting for the rest of this frame: move it to the front, so that the bytes already taken
    // do not count towards the frame's room.
    if (m_start > 0) {
      m_buffer.erase(m_buffer.begin(), m_buffer.begin() + std::ptrdiff_t(m_start));
      m_start = 0;
    }
    return std::nullopt;
  }
  const std::string_view message(m_buffer.data() + m_start + kFrameHeaderSize, length);
  m_start += kFrameHeaderSize + length;
  return message;
}

} // namespace ipc
