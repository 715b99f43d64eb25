#include "clients/ipc/ipc_client.h"

#include "common/ipc_envelopes.h"
#include "common/paths.h"
#include "common/request_limits.h"

#include <algorithm>
#include <format>
#include <memory>
#include <type_traits>

namespace cli {

namespace {

constexpr std::string_view kNoResponse = "no response";
constexpr std::string_view kConnectionLost = "Connection to the server was lost";
constexpr std::string_view kReadSizeFailed = "Failed to read response size";
constexpr std::string_view kReadDataFailed = "Failed to read response data";
// What a reply's buffer holds before its first bytes are in; it then doubles as they come.
constexpr std::size_t kFirstReadStep = 64 * 1024;

bool isUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

} // namespace

bool IpcClient::SocketTransport::send(std::string_view message) {
  // The RpcTransport refuses messages above the limit before they get here; a length that does
  // not fit must not go out cut to its low bits all the same.
  const auto header = ipc::frameHeaderFor(message.size());
  if (!header)
    return false;
  return writeAll(m_pipe->get(), header->data(), header->size()) &&
         writeAll(m_pipe->get(), message.data(), message.size());
}

CallResult<IpcClient> IpcClient::connect() {
  auto pipe = openServerPipe(core::serverPipeName());
  if (!pipe)
    return std::unexpected(std::move(pipe.error()));
  return CallResult<IpcClient>(std::in_place, ConnectKey(), std::move(*pipe));
}

IpcClient::IpcClient(ConnectKey, PipeHandle pipe)
    : m_pipe(std::move(pipe)), m_transport(&m_pipe), m_rpc(&m_transport), m_rpcHandler(&m_rpc), m_service(m_rpc) {
  m_rpc.setErrorCodes(true);
}

IpcClient::IpcClient(IpcClient &&other) noexcept
    : m_pipe(std::move(other.m_pipe)), m_transport(&m_pipe), m_rpc(&m_transport), m_rpcHandler(&m_rpc),
      m_service(m_rpc), m_refusedFrameSize(other.m_refusedFrameSize) {
  m_rpc.setErrorCodes(true);
}

ipc::Result<std::string> IpcClient::readMessage() {
  if (m_refusedFrameSize)
    return std::unexpected(ipc::frameTooLargeError(*m_refusedFrameSize));
  char header[ipc::kFrameHeaderSize];
  if (!readExact(m_pipe.get(), header, sizeof header))
    return std::unexpected(std::string(kReadSizeFailed));
  const std::uint32_t length = ipc::decodeFrameLength(header);
  if (length > ipc::kMaxFrameSize) {
    // The message is not read, so the stream can no longer be cut into frames: drop it.
    m_refusedFrameSize = length;
    m_pipe.reset();
    return std::unexpected(ipc::frameTooLargeError(length));
  }
  // Memory follows the bytes that arrive, not what the header announces: a server that names
  // 16 MiB and sends nothing costs a step, not the frame.
  std::string message;
  std::size_t received = 0;
  while (received < length) {
    const std::size_t step = std::min<std::size_t>(length - received, std::max(kFirstReadStep, received));
    message.resize(received + step);
    if (!readExact(m_pipe.get(), message.data() + received, step))
      return std::unexpected(std::string(kReadDataFailed));
    received += step;
  }
  return message;
}

template <class Params, class Response>
CallResult<Response> IpcClient::call(const ipc::Method<Params, Response> &method, const Params &params) {
  // Shared with the completion, which stays in the pending table when the message read is not
  // this request's reply: a reply that comes later must find live state, not this stack frame.
  struct Outcome {
    CallResult<Response> result = std::unexpected(ipc::IpcFailure{ipc::IpcErrorCode::Failed, std::string(kNoResponse)});
    bool completed = false;
  };
  const auto outcome = std::make_shared<Outcome>();
  // The peer hands over the kind with the words: the server's error reply's code, or its own.
  m_rpc.request(method, params, [outcome](CallResult<Response> result) {
    outcome->result = std::move(result);
    outcome->completed = true;
  });
  // Not sent at all: the completion holds the error, and no reply will come.
  if (outcome->completed)
    return std::move(outcome->result);

  auto message = readMessage();
  if (!message)
    return std::unexpected(ipc::IpcFailure{m_refusedFrameSize ? ipc::IpcErrorCode::Failed : ipc::IpcErrorCode::ConnectionLost,
                                           std::move(message.error())});
  if (auto handled = m_rpcHandler->handleMessage(*message); !handled)
    return std::unexpected(ipc::IpcFailure{ipc::IpcErrorCode::Failed, std::move(handled.error())});
  // An error reply with id 0 answers a message the server could not attribute to a request (it
  // refused the connection as busy, or could not read what was sent): it is this call's answer.
  if (!outcome->completed) {
    const auto envelope = ipc::fromJson<ipc::RpcMessage>(*message);
    if (envelope && envelope->error && (!envelope->method || envelope->method->empty()) && envelope->id == 0)
      return std::unexpected(ipc::IpcFailure{ipc::ipcErrorCodeOf(envelope->errorCode.value_or(0)), *envelope->error});
  }
  return std::move(outcome->result);
}

CallResult<ipc::PingResponse> IpcClient::ping() { return call(ipc::method::ping, {}); }

CallResult<ipc::DescribeResponse> IpcClient::describe() { return call(ipc::method::describe, {}); }

CallResult<ipc::ListCommandsResponse> IpcClient::listCommands() { return call(ipc::method::listCommands, {}); }

CallResult<ipc::AiListModelsResponse> IpcClient::aiListModels() { return call(ipc::method::aiListModels, {}); }

CallResult<ipc::AiAskResponse> IpcClient::aiAsk(ipc::AiAskRequest request) {
  return call(ipc::method::aiAsk, {.req = std::move(request)});
}

CallResult<ipc::DeeplinkResponse> IpcClient::deeplink(ipc::DeeplinkRequest request) {
  return call(ipc::method::deeplink, {.req = std::move(request)});
}

CallResult<ipc::DMenuResponse> IpcClient::dmenu(ipc::DMenuRequest request) {
  // Lines past one piece go ahead in pieces, each cut after a line feed, so that no frame is
  // near the frame limit however escaping grows them; the last request carries the rest.
  std::string &content = request.rawContent;
  std::size_t sent = 0;
  while (content.size() - sent > ipc::kDMenuPieceBytes) {
    const std::size_t end = content.rfind('\n', sent + ipc::kDMenuPieceBytes - 1);
    const std::size_t cut = end == std::string::npos || end < sent ? sent + ipc::kDMenuPieceBytes : end + 1;
    ipc::DMenuRequest piece{.rawContent = content.substr(sent, cut - sent), .moreFollows = true};
    if (auto taken = call(ipc::method::dmenu, {.req = std::move(piece)}); !taken)
      return std::unexpected(std::move(taken.error()));
    sent = cut;
  }
  if (sent > 0)
    content.erase(0, sent);
  request.moreFollows = false;
  return call(ipc::method::dmenu, {.req = std::move(request)});
}

CallResult<ipc::LaunchAppResponse> IpcClient::launchApp(ipc::LaunchAppRequest request) {
  return call(ipc::method::launchApp, {.req = std::move(request)});
}

CallResult<ipc::LaunchCommandResponse> IpcClient::launchCommand(ipc::LaunchCommandRequest request) {
  return call(ipc::method::launchCommand, {.req = std::move(request)});
}

CallResult<std::vector<ipc::FileResult>> IpcClient::fsQuery(std::string_view query, std::int32_t limit,
                                                             std::optional<std::string> category) {
  return call(ipc::method::fsQuery,
              {.q = std::string(query), .params = {.limit = limit, .category = std::move(category)}});
}

CallResult<void> IpcClient::streamCompletion(std::string_view completionId,
                                              const std::function<void(std::string_view chunk)> &onChunk,
                                              const std::function<void(std::string_view message)> &onNotice) {
  bool finished = false;
  std::optional<std::string> failure;

  m_service.aiData = [&](const std::string &id, const std::string &data, bool done) {
    if (id != completionId)
      return;
    if (!data.empty())
      onChunk(data);
    if (done)
      finished = true;
  };
  m_service.aiFailed = [&](const std::string &id, const std::string &error) {
    if (id != completionId)
      return;
    failure = error;
    finished = true;
  };
  m_service.aiNotice = [&](const std::string &id, const std::string &message) {
    if (id == completionId && onNotice)
      onNotice(message);
  };
  // The hooks refer to this frame: gone with it, so no later message reaches them.
  struct ClearHooks {
    ipc::IpcService &service;
    ~ClearHooks() {
      service.aiData = nullptr;
      service.aiFailed = nullptr;
      service.aiNotice = nullptr;
    }
  } clearHooks{m_service};

  while (!finished) {
    auto message = readMessage();
    if (!message)
      return std::unexpected(m_refusedFrameSize
                                 ? ipc::IpcFailure{ipc::IpcErrorCode::Failed, std::move(message.error())}
                                 : ipc::IpcFailure{ipc::IpcErrorCode::ConnectionLost, std::string(kConnectionLost)});
    if (auto handled = m_rpcHandler->handleMessage(*message); !handled)
      return std::unexpected(ipc::IpcFailure{ipc::IpcErrorCode::Failed, std::move(handled.error())});
  }
  if (failure)
    return std::unexpected(ipc::IpcFailure{ipc::IpcErrorCode::Failed, std::move(*failure)});
  return {};
}

std::string percentEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isUnreserved(byte))
      out.push_back(c);
    else
      out += std::format("%{:02X}", unsigned(byte));
  }
  return out;
}

bool isDeeplink(std::string_view text) {
  for (std::string_view scheme : {"orvanta", "raycast", "com.raycast"}) {
    if (text.starts_with(scheme) && text.substr(scheme.size()).starts_with(":/"))
      return true;
  }
  return false;
}

CallResult<ipc::DeeplinkResponse> sendDeeplink(std::string_view url,
                                                const std::vector<std::pair<std::string, std::string>> &parameters) {
  std::string link(url);
  for (std::size_t i = 0; i < parameters.size(); ++i)
    link += std::format("{}{}={}", i == 0 ? "?" : "&", percentEncode(parameters[i].first),
                        percentEncode(parameters[i].second));
  auto client = IpcClient::connect();
  if (!client)
    return std::unexpected(std::move(client.error()));
  return client->deeplink(ipc::DeeplinkRequest{.url = std::move(link)});
}

} // namespace cli
