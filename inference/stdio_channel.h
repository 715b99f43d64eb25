// The service's channel: frames of JSON-RPC on standard input (requests) and standard output
// (replies), little-endian lengths, nothing else ever written to standard output.
#pragma once

#include "inference/inference_service.h"

#include <cstdint>
#include <mutex>
#include <string_view>

namespace inference {

// A request may hold a whole recording: 12 minutes of samples are well below this. A larger
// header ends the service, as the stream cannot be cut into frames after it.
inline constexpr std::uint32_t kRequestLimit = 320u * 1024u * 1024u;

// Writes whole frames to standard output; replies come from the worker thread.
class StdoutTransport {
public:
  void send(std::string_view message);

private:
  std::mutex m_mutex;
};

// Reads requests until standard input ends and hands each to the service. 0 at the end of
// input; non-zero after a header above the limit.
int serveStdio(InferenceService &service, StdoutTransport &transport);

// One request: its reply, or none (a frame that is no request envelope, without an id, or of
// another method, is dropped). Params that do not read get an error reply in their turn.
void dispatch(std::string_view frame, InferenceService &service, StdoutTransport &transport);

} // namespace inference
