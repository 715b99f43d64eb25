// The JSON-RPC 2.0 peer of one IPC connection, the same at both ends: the server runs one per
// client connection, every client program one per connection to the server.
//
// It numbers outgoing requests (from 1, per connection, never reused), keeps the completion of
// every request that waits for its reply (with an optional time-out), wraps records into
// envelopes and back, and routes each message its owner hands to handleMessage: a reply to its
// waiting request, a request to its handler, a notification to its subscribers. The rules of that
// routing are stated at handleMessage in the .cpp.
//
// The peer never reads or writes bytes itself: its owner reads whole messages off the connection
// and hands each one over, and it writes whole messages through an AbstractTransport. Everything
// runs on the owner's thread, which is also where futures it waits on report back; callbacks are
// called synchronously from inside the call that triggers them (request, handleMessage, the
// finishing of a served future, a time-out, close). No locks.
//
// Every request completes exactly once: by its reply (the result, or the other end's error with
// its code), its time-out ("<method> timed out", TimedOut), or the end of the connection
// ("Connection closed", ConnectionLost). A request whose future the caller cancels is forgotten
// at once; its reply, if one comes, is dropped.
#pragma once

#include "common/ipc_framing.h"
#include "common/ipc_records.h"
#include "common/result.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

class QTimer;

namespace ipc {

// Writes whole messages onto a connection, one frame each: the socket of a server connection,
// the named pipe of cli::IpcClient, a QLocalSocket in the bridges.
class AbstractTransport {
public:
  // True when the whole frame was written or queued for writing.
  virtual bool send(std::string_view message) = 0;
  // The size `message` takes on the way, which the frame limit applies to: a transport that wraps
  // each message into an envelope of its own says how large it grows (at most), so that what could
  // not arrive is refused, and answered, before it leaves.
  virtual std::size_t wireSize(std::string_view message) const { return message.size(); }
  virtual ~AbstractTransport() = default;
};

// One-shot timers for the time-outs of outgoing requests.
class AbstractTimeouts {
public:
  using Token = std::uint64_t;
  virtual ~AbstractTimeouts() = default;
  // Calls `expire` once, `delay` from now, unless cancelled before.
  virtual Token start(std::chrono::milliseconds delay, std::function<void()> expire) = 0;
  // Nothing for a token that has expired or was cancelled already.
  virtual void cancel(Token token) = 0;
};

// Time-outs on single-shot QTimers of the calling thread, whose event loop fires them.
class QtTimeouts final : public AbstractTimeouts {
public:
  QtTimeouts() = default;
  ~QtTimeouts() override;
  Token start(std::chrono::milliseconds delay, std::function<void()> expire) override;
  void cancel(Token token) override;

  // The interval of an armed time-out; nothing when it is not armed (any more).
  std::optional<std::chrono::milliseconds> interval(Token token) const;

private:
  std::unordered_map<Token, QTimer *> m_armed; // owned
  Token m_next = 1;
};

class RpcTransport {
public:
  // The answer to a request from the other end: a result record (nothing for void) or an error
  // text. It may be called during the handler or later on the same thread; each call sends one
  // reply. Called after the transport is gone it does nothing.
  template <class T> using Reply = std::function<void(Result<T>)>;
  template <class T> using Future = QFuture<Result<T>>;
  using Timeout = std::optional<std::chrono::milliseconds>;

  // `transport` (and `timeouts`, when given) must outlive this object. Without `timeouts`,
  // time-outs run on QTimers of this thread.
  explicit RpcTransport(AbstractTransport *transport, AbstractTimeouts *timeouts = nullptr);
  RpcTransport(const RpcTransport &) = delete;
  RpcTransport &operator=(const RpcTransport &) = delete;
  // close(), then forgets everything.
  ~RpcTransport();

  // --- Requests and notifications to the other end -------------------------------------------

  // Sends one request and calls `callback` exactly once with the outcome, an Outcome<Response>
  // (which a callback of a Result<Response> takes as its words): at once when the request cannot
  // be sent, else when its reply arrives (from inside handleMessage), its time-out fires, or the
  // connection closes. With Response void the result text is not looked at.
  template <class Response, class Params, class Callback>
  void request(std::string_view method, const Params &params, Callback &&callback, Timeout timeout = std::nullopt);
  // A method of the records' table, with its records.
  template <class Params, class Response, class Callback>
  void request(const ipc_gen::Method<Params, Response> &method, const std::type_identity_t<Params> &params,
               Callback &&callback, Timeout timeout = std::nullopt) {
    request<Response>(std::string_view(method), params, std::forward<Callback>(callback), timeout);
  }

  // The same, as a future. Cancelling the future forgets the request.
  template <class Response, class Params>
  Future<Response> call(std::string_view method, const Params &params, Timeout timeout = std::nullopt);
  template <class Params, class Response>
  Future<Response> call(const ipc_gen::Method<Params, Response> &method, const std::type_identity_t<Params> &params,
                        Timeout timeout = std::nullopt) {
    return call<Response>(std::string_view(method), params, timeout);
  }

  template <class Params> void notify(std::string_view method, const Params &params);
  // A notification of the records' table, with its record.
  template <class Params>
  void notify(const ipc_gen::Notification<Params> &notification, const std::type_identity_t<Params> &params) {
    notify<Params>(std::string_view(notification), params);
  }
  void notifyRaw(std::string_view method, std::string_view paramsJson);

  // Sends one request whose reply nobody waits for: it takes an id, but nothing is kept for it,
  // so its reply, when one comes, is dropped as one for no waiting request. Error: as
  // sendRequest's; nothing was sent.
  template <class Params> Result<void> post(std::string_view method, const Params &params);

  // --- What the other end may send ------------------------------------------------------------

  // Adds a subscriber for a notification; subscribers of one method are called in the order in
  // which they subscribed, with the decoded params or the decoding error, and never removed.
  template <class Params, class Callback> void subscribe(std::string_view method, Callback &&callback);
  template <class Params, class Callback>
  void subscribe(const ipc_gen::Notification<Params> &notification, Callback &&callback) {
    subscribe<Params>(std::string_view(notification), std::forward<Callback>(callback));
  }

  // Registers the handler of a request; a later one for the same method replaces it. The handler
  // gets the decoded params and a Reply<R>. Params that do not decode, absent params among them
  // ("no_read_input"), are answered with the decoding error without calling the handler: a
  // request the other end sends without its parameters must not run on defaults.
  template <class R, class Params, class Handler> void handle(std::string_view method, Handler &&handler);
  // A method of the records' table, with its records.
  template <class Params, class R, class Handler>
  void handle(const ipc_gen::Method<Params, R> &method, Handler &&handler) {
    handle<R, Params>(std::string_view(method), std::forward<Handler>(handler));
  }

  // Registers an operation that answers with a future: the reply is written when the future
  // finishes (at once when it already has), so replies leave in the order operations finish. A
  // future of an Outcome answers a failure with its code; one of a Result with Failed. A
  // future that ends without a result (cancelled, or by an exception) is answered with the error
  // "The request was cancelled". Futures still running when the connection closes are cancelled
  // and their results dropped.
  template <class R, class Params, class Operation> void serve(std::string_view method, Operation &&operation);
  // A method of the records' table, with its records.
  template <class Params, class R, class Operation>
  void serve(const ipc_gen::Method<Params, R> &method, Operation &&operation) {
    serve<R, Params>(std::string_view(method), std::forward<Operation>(operation));
  }

  // Routes one received message (rules in the .cpp). Error: the text of an unreadable message,
  // which has then been answered as those rules say.
  Result<void> handleMessage(std::string_view message);

  // --- The connection -------------------------------------------------------------------------

  // The connection has ended: every waiting request completes with "Connection closed"
  // (ConnectionLost), their
  // time-outs are cancelled, running operations are cancelled, and nothing is sent any more.
  void close();
  bool isClosed() const { return m_closed; }

  // The other end went away but the connection is taken up again later (a child that is started
  // anew): every waiting request completes with `error` (ConnectionLost) and its time-out is
  // cancelled; numbering goes on and requests may be sent again.
  void failPending(std::string_view error);

  // The largest message this end writes; kMaxFrameSize unless the other end takes more.
  void setSendLimit(std::uint32_t limit) { m_sendLimit = limit; }

  std::size_t pendingCount() const { return m_pending.size(); }

  // At most `limit` served operations may be running at once: a request past it is answered
  // with `error` at once and its operation does not run, so that one peer cannot pile up work
  // without end. No limit unless set.
  void setServingLimit(std::size_t limit, std::string error) {
    m_servingLimit = limit;
    m_servingLimitError = std::move(error);
  }
  // Served operations whose reply waits for their future.
  std::size_t servingCount() const { return m_serving; }

  // --- Writers, one message each ---------------------------------------------------------------

  // Error: the codec's text, the size error when the envelope is larger than a frame may be, or
  // "Connection closed".
  Result<void> sendRequest(const RpcRequest &request);
  template <class R> void respondResult(std::int32_t id, const R &value);
  void respondResult(std::int32_t id); // an operation without a result: null
  void respondRawResult(std::int32_t id, std::string resultJson);
  // The message, and its code where error codes are given (setErrorCodes).
  void respondError(std::int32_t id, std::string_view message, IpcErrorCode code = IpcErrorCode::Failed);

  // Error replies carry the JSON-RPC error object with an IpcErrorCode, where the peer reads it
  // (the endpoint between the server and the client programs); else the bare message.
  void setErrorCodes(bool coded) { m_errorCodes = coded; }

private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  using RawCallback = std::function<void(Outcome<std::string_view>)>;
  using RawSubscriber = std::function<void(std::string_view)>;
  using RawHandler = std::function<void(std::int32_t, std::string_view)>;
  struct Pending {
    RawCallback completion;
    std::optional<AbstractTimeouts::Token> timeout;
  };

  // The untyped core of request(): sends the envelope and keeps `completion` (moved from) under
  // the new id. Error: nothing was sent and `completion` is left to the caller.
  Outcome<std::int32_t> startRequest(std::string_view method, std::string paramsJson, Timeout timeout,
                                     RawCallback &completion);
  // Completes a waiting request; nothing for an id that is not waiting.
  void complete(std::int32_t id, Outcome<std::string_view> outcome);
  void forget(std::int32_t id);
  void addSubscriber(std::string_view method, RawSubscriber subscriber);
  void setHandler(std::string_view method, RawHandler handler);
  void answerUnreadable(std::string_view message, const RpcMessage &partial, const std::string &error);
  bool sendMessage(const std::string &json);
  std::size_t wireSize(std::string_view message) const;
  AbstractTimeouts &timeouts();

  // `Answer` is a Result<R> or an Outcome<R>.
  template <class Answer> void replyWhenFinished(std::int32_t id, QFuture<Answer> future);
  template <class Answer> void writeReply(std::int32_t id, const QFuture<Answer> &future);
  // Calls `reply` with this transport while it lives.
  template <class R> Reply<R> makeReply(std::int32_t id);

  AbstractTransport *const m_transport;
  AbstractTimeouts *m_timeouts;
  std::unique_ptr<QtTimeouts> m_ownTimeouts;
  // Parents of the watchers of served futures (waiting to be answered) and of called futures
  // (watched for their caller giving up); their signals reach us through them.
  QObject m_served;
  QObject m_calls;
  // Seen by replies that outlive the transport: expired once it is gone.
  std::shared_ptr<RpcTransport *> m_self;
  std::int32_t m_nextId = 1;
  std::uint32_t m_sendLimit = kMaxFrameSize;
  std::size_t m_serving = 0;
  std::size_t m_servingLimit = SIZE_MAX;
  std::string m_servingLimitError;
  bool m_closed = false;
  bool m_errorCodes = false;
  // Callbacks are held through shared pointers so that one may add or replace registrations
  // while it runs without destroying itself.
  std::unordered_map<std::string, std::vector<std::shared_ptr<const RawSubscriber>>, NameHash, std::equal_to<>>
      m_subscribers;
  std::unordered_map<std::string, std::shared_ptr<const RawHandler>, NameHash, std::equal_to<>> m_handlers;
  std::unordered_map<std::int32_t, Pending> m_pending;
  std::string m_sendBuffer; // reused by every request, keeping its capacity
};

// How much of a text that came from the other end an error text may quote: enough to recognise
// a method name or an id, small enough that an error reply can never approach the frame limit.
inline constexpr std::size_t kQuotedPrefixBytes = 120;

// `text` for quoting in an error text: whole when it is at most kQuotedPrefixBytes long, else
// its first bytes up to that many, cut at a character boundary, followed by "…".
std::string quotedPrefix(std::string_view text);

// The error text of a served future that ended without a result.
inline constexpr std::string_view kRequestCancelled = "The request was cancelled";
inline constexpr std::string_view kConnectionClosed = "Connection closed";

namespace detail {

// A record of the other end's that does not read is this end's own failure.
template <class T> Outcome<T> decoded(Result<T> read) {
  if (!read)
    return fail(IpcErrorCode::Failed, std::move(read.error()));
  return Outcome<T>(std::in_place, std::move(*read));
}

// `outcome` as the words alone, for a caller of a Result. Made by hand: the conversion the
// library offers would turn an Outcome<bool> into a true, whatever it held.
template <class T> Result<T> wordsOnly(Outcome<T> outcome) {
  if (!outcome)
    return Result<T>(std::unexpect, std::move(outcome.error().message));
  if constexpr (std::is_void_v<T>)
    return Result<T>();
  else
    return Result<T>(std::in_place, std::move(*outcome));
}

// Hands `outcome` to a callback of an Outcome, or of a Result (also one that takes either).
template <class T, class Callback> void deliver(Callback &callback, Outcome<T> outcome) {
  if constexpr (std::is_invocable_v<Callback &, Result<T>>)
    callback(wordsOnly(std::move(outcome)));
  else
    callback(std::move(outcome));
}

inline IpcErrorCode failureCode(const std::string &) { return IpcErrorCode::Failed; }
inline IpcErrorCode failureCode(const IpcFailure &failure) { return failure.code; }
inline std::string_view failureText(const std::string &error) { return error; }
inline std::string_view failureText(const IpcFailure &failure) { return failure.message; }

} // namespace detail

template <class Response, class Params, class Callback>
void RpcTransport::request(std::string_view method, const Params &params, Callback &&callback, Timeout timeout) {
  if (const auto error = write(params, m_sendBuffer)) {
    detail::deliver<Response>(callback, fail(IpcErrorCode::Failed, errorText(error)));
    return;
  }
  // The completion owns the caller's callback and decodes the raw result for it.
  RawCallback completion = [callback = std::forward<Callback>(callback)](Outcome<std::string_view> raw) mutable {
    if (!raw)
      detail::deliver<Response>(callback, std::unexpected(std::move(raw.error())));
    else if constexpr (std::is_void_v<Response>)
      detail::deliver<Response>(callback, Outcome<void>());
    else
      detail::deliver<Response>(callback, detail::decoded(fromJson<Response>(*raw))); // absent: "no_read_input"
  };
  // The params text leaves the send buffer, into which the envelope is written next.
  if (auto started = startRequest(method, std::string(m_sendBuffer), timeout, completion); !started)
    completion(std::unexpected(std::move(started.error())));
}

template <class Response, class Params>
RpcTransport::Future<Response> RpcTransport::call(std::string_view method, const Params &params, Timeout timeout) {
  auto promise = std::make_shared<QPromise<Result<Response>>>();
  Future<Response> future = promise->future();
  promise->start();
  const std::int32_t id = m_nextId;
  request<Response>(
      method, params,
      [promise](Outcome<Response> outcome) {
        promise->addResult(detail::wordsOnly(std::move(outcome)));
        promise->finish();
      },
      timeout);
  if (m_pending.contains(id)) {
    // A caller that cancels the future gives the request up.
    auto *watcher = new QFutureWatcher<Result<Response>>(&m_calls);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, &m_calls, [this, id] { forget(id); });
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
  }
  return future;
}

template <class Params> void RpcTransport::notify(std::string_view method, const Params &params) {
  std::string paramsJson;
  if (const auto error = write(params, paramsJson))
    return;
  notifyRaw(method, paramsJson);
}

template <class Params> Result<void> RpcTransport::post(std::string_view method, const Params &params) {
  if (m_closed)
    return std::unexpected(std::string(kConnectionClosed));
  std::string paramsJson;
  if (const auto error = write(params, paramsJson))
    return std::unexpected(errorText(error));
  return sendRequest(RpcRequest{.method = std::string(method), .id = m_nextId++, .params = std::move(paramsJson)});
}

template <class Params, class Callback> void RpcTransport::subscribe(std::string_view method, Callback &&callback) {
  addSubscriber(method, [callback = std::forward<Callback>(callback)](std::string_view raw) mutable {
    callback(fromJson<Params>(raw));
  });
}

template <class R> RpcTransport::Reply<R> RpcTransport::makeReply(std::int32_t id) {
  return [self = std::weak_ptr<RpcTransport *>(m_self), id](Result<R> outcome) {
    const auto alive = self.lock();
    if (!alive)
      return;
    RpcTransport &rpc = **alive;
    if (!outcome)
      rpc.respondError(id, outcome.error());
    else if constexpr (std::is_void_v<R>)
      rpc.respondResult(id);
    else
      rpc.respondResult(id, *outcome);
  };
}

template <class R, class Params, class Handler> void RpcTransport::handle(std::string_view method, Handler &&handler) {
  setHandler(method, [this, handler = std::forward<Handler>(handler)](std::int32_t id, std::string_view raw) mutable {
    auto params = fromJson<Params>(raw);
    if (!params) {
      respondError(id, params.error(), IpcErrorCode::InvalidParameters);
      return;
    }
    handler(std::move(*params), makeReply<R>(id));
  });
}

template <class R, class Params, class Operation>
void RpcTransport::serve(std::string_view method, Operation &&operation) {
  setHandler(method,
             [this, operation = std::forward<Operation>(operation)](std::int32_t id, std::string_view raw) mutable {
               auto params = fromJson<Params>(raw.empty() ? std::string_view("{}") : raw);
               if (!params) {
                 respondError(id, params.error(), IpcErrorCode::InvalidParameters);
                 return;
               }
               if (m_serving >= m_servingLimit) {
                 respondError(id, m_servingLimitError, IpcErrorCode::ServerBusy);
                 return;
               }
               replyWhenFinished(id, operation(std::move(*params)));
             });
}

template <class Answer> void RpcTransport::replyWhenFinished(std::int32_t id, QFuture<Answer> future) {
  if (future.isFinished()) {
    writeReply(id, future);
    return;
  }
  // A child of ours: a connection that goes away takes its unanswered replies with it.
  auto *watcher = new QFutureWatcher<Answer>(&m_served);
  ++m_serving;
  QObject::connect(watcher, &QFutureWatcherBase::finished, &m_served, [this, id, watcher] {
    watcher->deleteLater();
    --m_serving;
    writeReply(id, watcher->future());
  });
  watcher->setFuture(future);
}

template <class Answer> void RpcTransport::writeReply(std::int32_t id, const QFuture<Answer> &future) {
  // A cancelled future, or one that ended with an exception (which cancels it too), may hold no
  // result; reading it anyway would be undefined or rethrow.
  if (future.isCanceled() || future.resultCount() == 0) {
    respondError(id, kRequestCancelled, IpcErrorCode::Cancelled);
    return;
  }
  const Answer &outcome = future.result();
  if (!outcome)
    respondError(id, detail::failureText(outcome.error()), detail::failureCode(outcome.error()));
  else if constexpr (std::is_void_v<typename Answer::value_type>)
    respondResult(id);
  else
    respondResult(id, *outcome);
}

template <class R> void RpcTransport::respondResult(std::int32_t id, const R &value) {
  std::string result;
  if (const auto error = write(value, result)) {
    respondError(id, errorText(error));
    return;
  }
  respondRawResult(id, std::move(result));
}

} // namespace ipc
