// The ground of the extension API's services: the channel every message to the extension leaves
// through, the observer of that traffic, and the base of every service, which sends the events of
// its namespace as JSON-RPC notifications (no id, never answered).
#pragma once

#include "common/ipc_rpc_transport.h"

#include <QFuture>
#include <QObject>

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace tsapi {

// The one JSON-RPC peer of the project, over ExtensionManagerBus.
using AbstractTransport = ipc::AbstractTransport;
using RpcTransport = ipc::RpcTransport;

// What every operation completes with: its value (nothing for operations without one) or an
// error text that reaches the extension unchanged.
template <class T> using Result = std::expected<T, std::string>;
template <class T> using Future = QFuture<Result<T>>;

// The futures of operations that answer at once.
template <class T> Future<T> ready(Result<T> result) { return QtFuture::makeReadyValueFuture(std::move(result)); }
inline Future<void> succeeded() { return ready<void>({}); }
template <class T> Future<T> failed(std::string error) { return ready<T>(std::unexpected(std::move(error))); }

// Observer of the traffic. Holders keep a plain pointer that may be null; null skips the call.
// Always called from the GUI thread.
class AbstractLogger {
public:
  virtual ~AbstractLogger() = default;
  // Before a request that names a served method is dispatched.
  virtual void logRequest(std::string_view method) = 0;
  // Before its reply is written; `elapsedMs` from a monotonic clock since the request arrived.
  virtual void logResponse(std::string_view method, bool succeeded, double elapsedMs) = 0;
  // Before an event is written.
  virtual void logEvent(std::string_view event) = 0;
};

// The logger a command run installs: the layer logs nothing.
class ExtensionLogger final : public AbstractLogger {
public:
  void logRequest(std::string_view) override {}
  void logResponse(std::string_view, bool, double) override {}
  void logEvent(std::string_view) override {}
};

class EventEmitter : public QObject {
  Q_OBJECT

public:
  // `channel` (not owned) must outlive the emitter; null sends nothing.
  explicit EventEmitter(RpcTransport *channel, QObject *parent = nullptr) : QObject(parent), m_channel(channel) {}

  void setLogger(AbstractLogger *logger) { m_logger = logger; }
  AbstractLogger *logger() const { return m_logger; }

protected:
  // Sends the event with its params' JSON object. GUI thread only.
  void emitEvent(std::string_view event, std::string_view paramsJson);

private:
  AbstractLogger *m_logger = nullptr;
  RpcTransport *m_channel;
};

} // namespace tsapi
