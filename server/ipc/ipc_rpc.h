// The outgoing side of one IPC connection: every message the server writes to a client leaves
// through its RpcTransport, and the requests the server sends to a client (the browser link's
// "Ipc/browser…" calls) wait here for their replies.
//
// An outgoing request completes exactly once, by whichever comes first: the client's reply, its
// time-out ("<method> timed out"), or the end of the connection ("Connection closed"). Ids start
// at 1 on every connection and are never reused. Replies for ids that are not waiting are dropped.
//
// Always used from the GUI thread; no locks.
#pragma once

#include "common/ipc_codec.h"
#include "common/ipc_envelopes.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace ipc_gen {

// Writes one complete JSON message as one frame.
class AbstractTransport {
public:
  virtual void send(std::string_view message) = 0;
  virtual ~AbstractTransport() = default;
};

class RpcTransport {
public:
  // Completes a waiting request: the raw JSON text of the reply's "result", or an error text.
  using Completion = std::function<void(std::expected<std::string, std::string>)>;

  // `transport` must outlive this object.
  explicit RpcTransport(AbstractTransport &transport);
  RpcTransport(const RpcTransport &) = delete;
  RpcTransport &operator=(const RpcTransport &) = delete;
  // Ends every waiting request with "Connection closed"; no time-out fires afterwards.
  ~RpcTransport();

  // Sends one request to the client and returns the future of its result record (Result void
  // for methods without result, whose result text is not looked at). A result that cannot be read
  // ends the future with the reader's error text.
  template <class Result, class Params>
  QFuture<std::expected<Result, std::string>> call(std::string_view method, const Params &params,
                                                   std::chrono::milliseconds timeout);

  // The untyped core of call(): sends the request and registers `completion` under its id.
  // Returns the id, or the error text when nothing was sent (completion is then not called).
  std::expected<std::int32_t, std::string> callRaw(std::string_view method, std::string paramsJson,
                                                   std::chrono::milliseconds timeout, Completion completion);

  // A reply to one of our requests; `error` (when present) wins over `result`.
  void resolve(std::int32_t id, const std::optional<std::string> &error, std::string_view result);
  // Ends a waiting request with an error; nothing for an id that is not waiting.
  void reject(std::int32_t id, const std::string &error);

  // Writers, one message each. A reply too large for a frame becomes an error reply instead;
  // other oversized messages are dropped with a warning.
  void sendResponse(std::int32_t id, std::string_view resultJson);
  void respondError(std::int32_t id, std::string_view error);
  void notify(std::string_view method, std::string_view paramsJson);
  void sendRequest(const RpcRequest &request);

  std::size_t pendingCount() const { return m_pending.size(); }

private:
  // False (after a warning) when the message is too large for a frame and was not sent.
  bool sendMessage(const std::string &json);

  AbstractTransport &m_transport;
  // Context of the time-out timers: destroyed after the pending table is emptied, so no timer
  // fires into a transport that is going away.
  QObject m_timerContext;
  std::unordered_map<std::int32_t, Completion> m_pending;
  std::int32_t m_nextId = 1;
  bool m_closing = false;
};

template <class Result, class Params>
QFuture<std::expected<Result, std::string>> RpcTransport::call(std::string_view method, const Params &params,
                                                               std::chrono::milliseconds timeout) {
  using Outcome = std::expected<Result, std::string>;
  auto promise = std::make_shared<QPromise<Outcome>>();
  QFuture<Outcome> future = promise->future();
  promise->start();
  auto finish = [promise](Outcome outcome) {
    promise->addResult(std::move(outcome));
    promise->finish();
  };

  std::string paramsJson;
  if (const glz::error_ctx error = write(params, paramsJson)) {
    finish(std::unexpected(errorText(error)));
    return future;
  }
  auto sent = callRaw(method, std::move(paramsJson), timeout,
                      [finish](std::expected<std::string, std::string> reply) {
                        if (!reply) {
                          finish(std::unexpected(std::move(reply.error())));
                        } else if constexpr (std::is_void_v<Result>) {
                          finish(Outcome{});
                        } else {
                          Result record{};
                          if (const glz::error_ctx error = read(record, *reply))
                            finish(std::unexpected(errorText(error)));
                          else
                            finish(std::move(record));
                        }
                      });
  if (!sent)
    finish(std::unexpected(std::move(sent.error())));
  return future;
}

} // namespace ipc_gen
