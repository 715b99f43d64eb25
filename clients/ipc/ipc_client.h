// A blocking connection of a client program to orvanta-server, and its typed calls.
//
// The connection owns the server's named pipe and stacks the protocol layers on it: the pipe
// transport, the JSON-RPC layer and the receiver of what the server sends on its own. Every call
// writes one request and blocks reading until its answer is in; nothing runs in the background
// and nothing is shared between threads. Calls rely on the server writing the reply to a request
// before anything else that the request causes, so the first message after a request is its
// reply: a connection must hold no unread message when a call starts.
//
// There is no time limit on the wait for a reply: the server answers "Ipc/dmenu" only once the
// user has picked an entry, and an AI answer streams for as long as the model writes.
#pragma once

#include "clients/ipc/ipc_service.h"
#include "clients/ipc/pipe.h"
#include "common/ipc_records.h"
#include "common/ipc_rpc_transport.h"
#include "common/result.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

// What a call gives: its result, or why it failed (the error reply's code and words, or the
// client's own: ConnectionLost when the pipe ended before the answer was in).
template <class T> using CallResult = std::expected<T, ipc::IpcFailure>;

class IpcClient {
  // Only connect() builds clients.
  class ConnectKey {
    friend class IpcClient;
    explicit ConnectKey() = default;
  };

public:
  // Writes each message as one frame onto the pipe held by its IpcClient. Owns nothing.
  class SocketTransport final : public ipc::AbstractTransport {
  public:
    explicit SocketTransport(const PipeHandle *pipe) : m_pipe(pipe) {}
    // The length (4 bytes, little-endian) and the message, by two writes.
    bool send(std::string_view message) override;

  private:
    const PipeHandle *m_pipe;
  };

  // Opens the pipe of core::serverPipeName(), one attempt. Error: openServerPipe's,
  // "Failed to connect to \\.\pipe\NAME: error N".
  static CallResult<IpcClient> connect();

  IpcClient(ConnectKey, PipeHandle pipe);
  // Takes over the pipe only and builds new layers over it: pending requests, hooks and
  // request ids of `other` stay behind. Move a client before its first call.
  IpcClient(IpcClient &&other) noexcept;
  IpcClient &operator=(IpcClient &&) = delete;
  IpcClient(const IpcClient &) = delete;
  IpcClient &operator=(const IpcClient &) = delete;
  ~IpcClient() = default;

  // The next frame's message. Errors: "Failed to read response size" (the pipe ended before or
  // inside the length), "Failed to read response data" (it ended inside the message), or the
  // size error of a frame above ipc::kMaxFrameSize, which also closes the connection: the rest
  // of the stream cannot be followed. After that every read reports the size error again.
  ipc::Result<std::string> readMessage();

  // Typed calls: one request, one message read. The result is the response record, the server's
  // error (its code and text; a reply with id 0 answers the call too: the server turned the
  // connection away, or could not read what was sent), a read failure (ConnectionLost) or codec
  // error, or "no response" when the first message read was not the reply to this request.
  CallResult<ipc::PingResponse> ping();
  CallResult<ipc::DescribeResponse> describe();
  CallResult<ipc::ListCommandsResponse> listCommands();
  CallResult<ipc::AiListModelsResponse> aiListModels();
  CallResult<ipc::AiAskResponse> aiAsk(ipc::AiAskRequest request);
  CallResult<ipc::DeeplinkResponse> deeplink(ipc::DeeplinkRequest request);
  CallResult<ipc::DMenuResponse> dmenu(ipc::DMenuRequest request);
  CallResult<ipc::LaunchAppResponse> launchApp(ipc::LaunchAppRequest request);
  CallResult<ipc::LaunchCommandResponse> launchCommand(ipc::LaunchCommandRequest request);
  CallResult<std::vector<ipc::FileResult>> fsQuery(std::string_view query, std::int32_t limit,
                                                   std::optional<std::string> category = std::nullopt);

  // Reads the completion that a successful aiAsk started, handing each non-empty chunk to
  // onChunk (the view lives only during the call) in the server's order, until the chunk marked
  // done arrives (success) or "Ipc/aiFailed" for it (that error text). Messages of other completions
  // and other traffic are handled on the way. A broken pipe: "Connection to the server was lost"
  // (ConnectionLost).
  // onNotice, when given, hears each "Ipc/aiNotice" of the completion (what was refused for it).
  CallResult<void> streamCompletion(std::string_view completionId,
                                     const std::function<void(std::string_view chunk)> &onChunk,
                                     const std::function<void(std::string_view message)> &onNotice = {});

  // The receiver of the server's own messages on this connection, for programs that set hooks.
  ipc::IpcService &service() { return m_service; }

private:
  // One request of `method` and the message read after it, as the typed calls describe.
  template <class Params, class Response>
  CallResult<Response> call(const ipc::Method<Params, Response> &method, const Params &params);

  PipeHandle m_pipe;
  SocketTransport m_transport;
  ipc::RpcTransport m_rpc;
  ipc::RpcTransport *m_rpcHandler; // where the read loops hand every message
  ipc::IpcService m_service;
  std::optional<std::uint64_t> m_refusedFrameSize; // set once an oversized frame closed the pipe
};

// True when `text` begins with "orvanta", "raycast" or "com.raycast" directly followed by ":/",
// byte for byte: the test orvanta and orvanta-url-handler make before they send a link.
bool isDeeplink(std::string_view text);

// Percent-encoding of deep-link keys and values: A-Z, a-z, 0-9, "-", ".", "_" and "~" stay, every
// other byte becomes "%" and two uppercase hexadecimal digits.
std::string percentEncode(std::string_view text);

// Sends `url` with the parameters appended ("?k=v" for the first, "&k=v" for the others, keys and
// values percent-encoded; the url itself is not encoded) as one "Ipc/deeplink" call, on a
// connection of its own that is closed again.
CallResult<ipc::DeeplinkResponse> sendDeeplink(std::string_view url,
                                                const std::vector<std::pair<std::string, std::string>> &parameters);

} // namespace cli
