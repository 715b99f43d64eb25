#include "common/ipc_framing.h"

#include "common/heap.h"

#include <algorithm>
#include <format>
#include <utility>

namespace ipc {

namespace {

// A buffer from this size up is handed back to the system when the reader lets it go, so that
// what readers let go does not stay with the process, outside what their owners count.
constexpr std::size_t kReturnedSize = 1024 * 1024;

void dropBuffer(std::vector<char> &buffer) {
  const std::size_t size = buffer.capacity();
  std::vector<char>().swap(buffer);
  if (size >= kReturnedSize)
    heap::returnFreedMemory();
}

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

std::string frameTooLargeError(std::uint64_t length, std::uint64_t limit) {
  return std::format("Message of {} bytes exceeds the limit of {} bytes", length, limit);
}

Result<std::array<char, kFrameHeaderSize>> frameHeaderFor(std::size_t length, ByteOrder order, std::uint32_t limit) {
  if (length > limit)
    return std::unexpected(frameTooLargeError(length, limit));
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

std::size_t FrameReader::reservedBytesAfter(std::size_t incoming) const {
  if (m_refused)
    return m_buffer.capacity();
  // As append() will find the buffer: started over when everything in it has been taken.
  const bool taken = m_start == m_buffer.size();
  const std::size_t start = taken ? 0 : m_start;
  const std::size_t needed = (taken ? 0 : m_buffer.size()) + incoming;
  if (needed <= m_buffer.capacity())
    return m_buffer.capacity();
  if (!taken && m_buffer.size() - start >= kFrameHeaderSize) {
    const std::uint32_t length = decodeFrameLength(m_buffer.data() + start, m_order);
    const std::size_t end = start + kFrameHeaderSize + length;
    if (length <= m_limit) {
      // Complete with these bytes: what follows it is taken out before the buffer grows again.
      if (needed >= end)
        return needed;
      // The frame's end halved as often as it still holds what is needed: each step about
      // doubles, and the last lands on the end itself. Growing by a few bytes past a power of two
      // would copy the whole frame for them, both copies resident for a moment.
      std::size_t target = end;
      while (target > needed && (target + 1) / 2 >= needed)
        target = (target + 1) / 2;
      return target;
    }
  }
  // Doubling keeps appends amortised.
  return std::max(needed, 2 * m_buffer.capacity());
}

void FrameReader::append(std::string_view bytes) {
  if (m_refused || bytes.empty())
    return;
  const std::size_t target = reservedBytesAfter(bytes.size());
  if (m_start == m_buffer.size()) {
    m_buffer.clear();
    m_start = 0;
  }
  if (target > m_buffer.capacity()) {
    std::vector<char> grown;
    grown.reserve(target);
    grown.assign(m_buffer.begin(), m_buffer.end());
    dropBuffer(m_buffer);
    m_buffer = std::move(grown);
  }
  m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

void FrameReader::reset() {
  dropBuffer(m_buffer);
  m_start = 0;
  m_refused.reset();
}

Result<std::optional<std::string_view>> FrameReader::next() {
  if (m_refused)
    return std::unexpected(frameTooLargeError(*m_refused, m_limit));
  const std::size_t available = pendingBytes();
  if (available == 0) {
    // Everything taken: an idle reader holds no memory.
    dropBuffer(m_buffer);
    m_start = 0;
    return std::nullopt;
  }
  if (available < kFrameHeaderSize)
    return std::nullopt;
  const std::uint32_t length = decodeFrameLength(m_buffer.data() + m_start, m_order);
  if (length > m_limit) {
    m_refused = length;
    dropBuffer(m_buffer);
    m_start = 0;
    return std::unexpected(frameTooLargeError(length, m_limit));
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
