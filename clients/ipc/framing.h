// Frames of the local IPC channel: a 4-byte little-endian length N, then N bytes of one
// JSON-RPC message. Frames follow each other with nothing between them; N = 0 is an empty
// message.
//
// The protocol itself sets no limit on N; our clients refuse frames above kMaxFrameSize so that
// a length field read from a broken or hostile peer never becomes a 4 GiB allocation.
#pragma once

#include "common/ipc_envelopes.h"
#include "common/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ipc {

inline constexpr std::uint32_t kMaxFrameSize = ipc_gen::kMaxFrameBody;
inline constexpr std::size_t kFrameHeaderSize = 4;

// The header of a message of `length` bytes.
std::array<char, kFrameHeaderSize> encodeFrameLength(std::uint32_t length);

// The length in the 4 header bytes at `header`.
std::uint32_t decodeFrameLength(const char *header);

// Error text for a frame whose announced length is above kMaxFrameSize.
std::string frameTooLargeError(std::uint64_t length);

// Cuts a byte stream that arrives in arbitrary fragments into messages, for transports that read
// whatever the socket holds (the QLocalSocket transport of the bridges). Not thread-safe.
//
// Once a frame above kMaxFrameSize was announced the stream cannot be followed any further: the
// reader then stays failed and drops whatever is appended.
class FrameReader {
public:
  void append(std::string_view bytes);

  // The next complete message, nothing when the buffered bytes do not hold one yet, or the
  // error of an oversized frame (then and from then on).
  Result<std::optional<std::string>> next();

  // Bytes buffered that do not form a complete frame yet.
  std::size_t pendingBytes() const { return m_buffer.size() - m_start; }

private:
  std::string m_buffer;
  std::size_t m_start = 0; // consumed bytes at the front of m_buffer
  std::optional<std::uint64_t> m_oversized;
};

} // namespace ipc
