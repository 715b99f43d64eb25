#include "common/ipc_framing.h"

#include <format>

namespace ipc {

namespace {

// A buffer that has grown past this for a large frame is given back once it is empty; smaller
// ones are kept for the next frames.
constexpr std::size_t kKeptCapacity = 64 * 1024;

} // namespace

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
    // Everything taken: start over, giving back what a large frame left behind.
    if (m_buffer.capacity() > kKeptCapacity)
      m_buffer = std::string();
    else
      m_buffer.clear();
    m_start = 0;
  }
  m_buffer.append(bytes);
}

Result<std::optional<std::string_view>> FrameReader::next() {
  if (m_refused)
    return std::unexpected(frameTooLargeError(*m_refused));
  const std::size_t available = pendingBytes();
  if (available < kFrameHeaderSize) {
    if (available == 0 && m_buffer.capacity() > kKeptCapacity) {
      m_buffer = std::string();
      m_start = 0;
    }
    return std::nullopt;
  }
  const std::uint32_t length = decodeFrameLength(m_buffer.data() + m_start, m_order);
  if (length > kMaxFrameSize) {
    m_refused = length;
    m_buffer = std::string();
    m_start = 0;
    return std::unexpected(frameTooLargeError(length));
  }
  if (available - kFrameHeaderSize < length) {
    // Waiting for the rest of this frame: move it to the front (once; it stays there) and make
    // room for all of it.
    if (m_start > 0) {
      m_buffer.erase(0, m_start);
      m_start = 0;
    }
    m_buffer.reserve(kFrameHeaderSize + length);
    return std::nullopt;
  }
  const std::string_view message(m_buffer.data() + m_start + kFrameHeaderSize, length);
  m_start += kFrameHeaderSize + length;
  return message;
}

} // namespace ipc
