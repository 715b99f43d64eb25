// The service's channel and dispatch; see the header.
#include "inference/stdio_channel.h"

#include "common/ipc_framing.h"
#include "inference/service_log.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace inference {

namespace {

using inference_gen::Engine;

// A successful result is already JSON text and goes in as it stands: "null" becomes a bare null,
// not a quoted string.
void reply(StdoutTransport &transport, std::int32_t id, const Outcome<std::string> &result) {
  if (result)
    transport.send(ipc_gen::toJson(ipc_gen::RpcResponse{.id = id, .result = *result}));
  else
    transport.send(ipc_gen::toJson(ipc_gen::RpcErrorResponse{.id = id, .error = result.error()}));
}

// A fault in the engine member reads as the service's own answer to it.
std::string paramsError(const std::string &decoderError) {
  return decoderError.starts_with("unexpected_enum") ? std::string(inference_gen::kUnknownEngine) : decoderError;
}

template <class Params> Outcome<Params> readParams(std::string_view text) {
  auto params = inference_gen::fromJson<Params>(text);
  if (!params)
    return std::unexpected(paramsError(params.error()));
  // The decoder accepts a request without an engine, so it is refused here. Left to the job,
  // silent audio would get an empty transcript before the engine was ever looked at.
  if (!params->req.engine)
    return std::unexpected(std::string(inference_gen::kUnknownEngine));
  return params;
}

} // namespace

void StdoutTransport::send(std::string_view message) {
  // One lock covers header and body, so frames from different threads cannot mix. The flush
  // matters as well: stdout to a pipe is buffered, and the parent would otherwise wait for a reply
  // already produced.
  const std::lock_guard lock(m_mutex);
  const auto header = ipc::encodeFrameLength(std::uint32_t(message.size()));
  std::fwrite(header.data(), 1, header.size(), stdout);
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fflush(stdout);
}

void dispatch(std::string_view frame, InferenceService &service, StdoutTransport &transport) {
  ipc_gen::RpcMessage envelope;
  // A non-zero result from read means failure. Without an id there is nothing to address a reply
  // to, so the frame is left unanswered.
  if (ipc_gen::read(envelope, frame) || !envelope.method || envelope.method->empty() || !envelope.id)
    return;
  const std::int32_t id = *envelope.id;
  const std::string &method = *envelope.method;
  if (method == inference_gen::method::load) {
    auto params = readParams<inference_gen::Inference_load_Params>(envelope.params);
    if (!params) {
      // Queued instead of sent from here, since earlier requests may still be running and this
      // error would overtake their replies.
      service.enqueue([&transport, id, error = params.error()] { reply(transport, id, std::unexpected(error)); });
      return;
    }
    // The callback runs later on the worker and holds the transport by reference, so the transport
    // must outlive the service.
    service.load(std::move(params->req), [&transport, id](Outcome<void> outcome) {
      reply(transport, id, outcome ? Outcome<std::string>("null") : std::unexpected(outcome.error()));
    });
  } else if (method == inference_gen::method::transcribe) {
    auto params = readParams<inference_gen::Inference_transcribe_Params>(envelope.params);
    if (!params) {
      service.enqueue([&transport, id, error = params.error()] { reply(transport, id, std::unexpected(error)); });
      return;
    }
    service.transcribe(std::move(params->req), [&transport, id](Outcome<inference_gen::TranscribeResponse> outcome) {
      reply(transport, id, outcome ? Outcome<std::string>(inference_gen::toJson(*outcome)) : std::unexpected(outcome.error()));
    });
  }
}

int serveStdio(InferenceService &service, StdoutTransport &transport) {
  ipc::FrameReader reader(ipc::ByteOrder::LittleEndian, kRequestLimit);
  char block[4096];
  for (;;) {
    const ssize_t count = ::read(0, block, sizeof block);
    // Bytes of an unfinished frame still in the reader are discarded without a reply.
    if (count <= 0)
      return 0;
    reader.append(std::string_view(block, std::size_t(count)));
    // Blocks and frames do not line up: one block of 4096 bytes may complete several frames, and a
    // long recording needs many blocks for one. The loop therefore drains every complete frame
    // before reading again.
    for (;;) {
      auto next = reader.next();
      if (!next) {
        logLine("orvanta-inference: {}; stopping", next.error());
        return 1;
      }
      // Success with an empty inner value means that more bytes are needed.
      if (!*next)
        break;
      dispatch(**next, service, transport);
    }
  }
}

} // namespace inference
