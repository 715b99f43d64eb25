// The browser's native-messaging framing on the browser link's standard input and output: a
// 4-byte little-endian length, then that many bytes of one JSON text, frames back to back.
//
// Incoming frames must hold 1 to 64 MiB (the browsers' own limit for what an extension may send);
// a length outside that range ends the input, as the rest of the stream can no longer be cut
// into frames. Outgoing frames carry whatever the body holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace bridges {

inline constexpr std::uint32_t kMaxNativeMessageSize = 64u * 1024u * 1024u;

// Reads at most `count` bytes into `buffer`, blocking until at least one is there. 0 means the
// input has ended or cannot be read any more.
using ByteSource = std::function<std::size_t(char *buffer, std::size_t count)>;

// Fills `buffer` with exactly `count` bytes, however the source splits them. False when the input
// ended first. A count of 0 reads nothing and succeeds.
bool readExactly(const ByteSource &source, char *buffer, std::size_t count);

// Reads frames until the input ends, a frame is cut short or a length lies outside 1..64 MiB,
// handing each body to `deliver` in the order read; then returns. The partial frame of an end in
// the middle is dropped.
void readNativeMessages(const ByteSource &source, const std::function<void(std::string body)> &deliver);

// The process's standard input as a ByteSource (binary mode is the caller's to set).
std::size_t readStandardInput(char *buffer, std::size_t count);

// One frame onto `out`, flushed at once: the browser reads whole messages only. Failed writes are
// not reported; a browser that stopped reading also ends our input.
void writeNativeMessage(std::FILE *out, std::string_view body);

} // namespace bridges
