// The JSON-RPC 2.0 layer of a client connection to the server.
//
// It numbers outgoing requests (from 1, per connection), keeps the completion of every request
// that waits for its reply, wraps records into envelopes and back, and routes each message that
// its owner hands to handleMessage: a reply to its waiting request, a server request to its
// handler (or an error reply "Method not found: <method>"), a notification to its subscribers.
//
// The layer never reads: the owner of the connection reads whole messages and hands each one
// over. Everything runs on the owner's thread, and every callback is called synchronously from
// inside the call that triggers it (request, handleMessage). No locks.
#pragma once

#include "clients/ipc/framing.h"
#include "common/ipc_records.h"
#include "common/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ipc {

// Writes whole messages onto a connection, one frame each. Every client program supplies one:
// the named-pipe transport of cli::IpcClient, a QLocalSocket one in the bridges.
class AbstractTransport {
public:
  // True when the whole frame was written.
  virtual bool send(std::string_view message) = 0;
  virtual ~AbstractTransport() = default;
};

class RpcTransport {
public:
  // The answer to a server request: a result record (nothing for void) or an error text. May be
  // called during the handler or later on the same thread; each call sends one reply.
  template <class T> using Reply = std::function<void(Result<T>)>;

  // `transport` must outlive this object.
  explicit RpcTransport(AbstractTransport *transport);
  RpcTransport(const RpcTransport &) = delete;
  RpcTransport &operator=(const RpcTransport &) = delete;
  // Completions still pending are destroyed without being called.
  ~RpcTransport();

  // Sends one request and calls `callback` exactly once with the outcome: at once when the
  // request cannot be sent, else from the handleMessage call that receives its reply (never,
  // if no reply comes). With Response void the callback gets Result<void> and the result text is
  // not looked at.
  template <class Response, class Params, class Callback>
  void request(std::string_view method, const Params &params, Callback &&callback);

  // Adds a subscriber for a notification; subscribers of one method are called in the order in
  // which they subscribed, and are never removed.
  template <class Params, class Callback> void subscribe(std::string_view method, Callback &&callback);

  // Registers the handler of a request that the server sends; a later one for the same method
  // replaces it. The handler receives the decoded params and a Reply<Result>; params that do
  // not decode are answered with the decoding error without calling it.
  template <class Result_, class Params, class Handler> void handle(std::string_view method, Handler &&handler);

  // Routes one received message. Error: the codec's text when the message is not an envelope
  // (nothing is touched then).
  Result<void> handleMessage(std::string_view message);

  // Serialises a request envelope into the send buffer and sends it. Error: the codec's text, or
  // the size error when the envelope is larger than a frame may be.
  Result<void> sendRequest(const RpcRequest &request);

  template <class Result_> void respondResult(std::int32_t id, const Result_ &value);
  void respondResult(std::int32_t id); // an operation without a result: null
  void respondError(std::int32_t id, std::string_view message);

  // Serialise a reply on its own string and send it; a reply that cannot be written is dropped.
  void sendResponse(const RpcResponse &reply);
  void sendResponse(const RpcErrorResponse &reply);

private:
  // Hash and equality that let the tables be searched with a string_view.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  using RawCallback = std::function<void(Result<std::string_view>)>;
  using RawHandler = std::function<void(std::int32_t, std::string_view)>;

  void addPending(std::int32_t id, RawCallback completion);
  void addSubscriber(std::string_view method, RawCallback subscriber);
  void setHandler(std::string_view method, RawHandler handler);
  // Serialises `params` with its codec into the send buffer; the error text on failure.
  template <class Params> Result<void> writeParams(const Params &params);
  void sendEncodedResult(std::int32_t id, std::string result);

  // Callbacks are held through shared pointers so that one may add or replace registrations
  // while it runs without destroying itself.
  std::int32_t m_nextId = 1;
  std::unordered_map<std::string, std::vector<std::shared_ptr<const RawCallback>>, NameHash, std::equal_to<>>
      m_subscribers;
  std::unordered_map<std::string, std::shared_ptr<const RawHandler>, NameHash, std::equal_to<>> m_handlers;
  std::unordered_map<std::int32_t, RawCallback> m_pending;
  AbstractTransport *const m_transport;
  std::string m_sendBuffer; // reused by every request, keeping its capacity
};

template <class Params> Result<void> RpcTransport::writeParams(const Params &params) {
  if (const auto error = write(params, m_sendBuffer))
    return std::unexpected(errorText(error));
  return {};
}

template <class Response, class Params, class Callback>
void RpcTransport::request(std::string_view method, const Params &params, Callback &&callback) {
  if (auto written = writeParams(params); !written) {
    callback(std::unexpected(std::move(written.error())));
    return;
  }
  const std::int32_t id = m_nextId++;
  const RpcRequest envelope{.method = std::string(method), .id = id, .params = m_sendBuffer};
  if (auto sent = sendRequest(envelope); !sent) {
    callback(std::unexpected(std::move(sent.error())));
    return;
  }
  addPending(id, [callback = std::forward<Callback>(callback)](Result<std::string_view> raw) mutable {
    if (!raw) {
      callback(std::unexpected(std::move(raw.error())));
    } else if constexpr (std::is_void_v<Response>) {
      callback(Result<void>());
    } else {
      callback(fromJson<Response>(*raw)); // an absent result is empty text: "no_read_input"
    }
  });
}

template <class Params, class Callback> void RpcTransport::subscribe(std::string_view method, Callback &&callback) {
  addSubscriber(method, [callback = std::forward<Callback>(callback)](Result<std::string_view> raw) mutable {
    if (!raw)
      callback(Result<Params>(std::unexpected(std::move(raw.error()))));
    else
      callback(fromJson<Params>(*raw));
  });
}

template <class Result_, class Params, class Handler>
void RpcTransport::handle(std::string_view method, Handler &&handler) {
  setHandler(method, [this, handler = std::forward<Handler>(handler)](std::int32_t id, std::string_view raw) mutable {
    auto params = fromJson<Params>(raw);
    if (!params) {
      respondError(id, params.error());
      return;
    }
    Reply<Result_> reply = [this, id](Result<Result_> outcome) {
      if (!outcome)
        respondError(id, outcome.error());
      else if constexpr (std::is_void_v<Result_>)
        respondResult(id);
      else
        respondResult(id, *outcome);
    };
    handler(std::move(*params), std::move(reply));
  });
}

template <class Result_> void RpcTransport::respondResult(std::int32_t id, const Result_ &value) {
  std::string result;
  if (const auto error = write(value, result)) {
    respondError(id, errorText(error));
    return;
  }
  sendEncodedResult(id, std::move(result));
}

} // namespace ipc
