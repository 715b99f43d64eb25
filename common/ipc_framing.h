// Length-prefixed frames: a 4-byte unsigned length N, then N bytes of one message, frames back to
// back with nothing between them; N = 0 is an empty message. The byte order of the length is the
// channel's: little-endian on the local IPC endpoint and the speech service's stdio channel,
// big-endian on the extension manager's pipe.
//
// Every channel refuses frames above its limit (kMaxFrameSize unless the channel sets its own),
// when writing and as soon as a header announces one when reading, so a length field from a broken or hostile peer never becomes an
// allocation of gigabytes. A refused header ends the stream: what follows it cannot be cut into
// frames any more.
#pragma once

#include "common/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ipc {

// The largest message body any channel reads or writes.
inline constexpr std::uint32_t kMaxFrameSize = 16u * 1024u * 1024u;
inline constexpr std::size_t kFrameHeaderSize = 4;

enum class ByteOrder { LittleEndian, BigEndian };

// The header for a body of `length` bytes.
std::array<char, kFrameHeaderSize> encodeFrameLength(std::uint32_t length,
                                                     ByteOrder order = ByteOrder::LittleEndian);
// The length in the 4 header bytes at `header`.
std::uint32_t decodeFrameLength(const char *header, ByteOrder order = ByteOrder::LittleEndian);

// "Message of N bytes exceeds the limit of 16777216 bytes".
std::string frameTooLargeError(std::uint64_t length, std::uint64_t limit = kMaxFrameSize);

// The header of a message about to be written, or the size error when it is above the limit.
Result<std::array<char, kFrameHeaderSize>> frameHeaderFor(std::size_t length,
                                                          ByteOrder order = ByteOrder::LittleEndian,
                                                          std::uint32_t limit = kMaxFrameSize);

// Header and body in one string (for writers that write once, and tests). The message must be
// within the limit; a longer one is the caller's fault and gets its length cut to 32 bits.
std::string encodeFrame(std::string_view message, ByteOrder order = ByteOrder::LittleEndian);

// Cuts a byte stream that arrives in arbitrary fragments back into messages. Not thread-safe.
//
// Memory follows the bytes that have arrived, never what a header announces: a peer that sends
// the header of a maximal frame and nothing more costs a few bytes, not the frame. The buffer at
// most doubles when it grows, and never past the end of the frame being received, so it holds at
// most twice what is pending (a maximal frame: its own size). Once the frame's length is known it
// grows through its end halved, so that the last step lands on the end: no step copies nearly
// the whole frame. Once everything is taken the buffer is given back whole: an idle reader holds
// nothing.
class FrameReader {
public:
  explicit FrameReader(ByteOrder order = ByteOrder::LittleEndian, std::uint32_t limit = kMaxFrameSize)
      : m_order(order), m_limit(limit) {}

  void append(std::string_view bytes);

  // The next complete message, nothing while the buffered bytes hold none, or the size error of
  // a refused frame (then and from then on; appended bytes are dropped). The view stays valid
  // until the next call of append or next.
  Result<std::optional<std::string_view>> next();

  // Back to a fresh reader: what it holds is dropped and its memory given back.
  void reset();

  // Bytes received and not yet taken as messages.
  std::size_t pendingBytes() const { return m_buffer.size() - m_start; }
  // What the reader has allocated for them; what its owner should count against its caps.
  std::size_t reservedBytes() const { return m_buffer.capacity(); }
  // What it will have allocated once `incoming` more bytes are appended: lets its owner check
  // its caps before the room is taken.
  std::size_t reservedBytesAfter(std::size_t incoming) const;
  bool refused() const { return m_refused.has_value(); }
  std::uint32_t limit() const { return m_limit; }

private:
  ByteOrder m_order;
  std::uint32_t m_limit;
  // A vector, as its reserve() allocates what is asked and no more.
  std::vector<char> m_buffer;
  std::size_t m_start = 0; // bytes at the front already taken as messages
  std::optional<std::uint64_t> m_refused;
};

} // namespace ipc
