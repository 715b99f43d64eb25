// The extension manager's protocol as calls and signals: one operation per request the server
// sends the child, one signal per notification the child sends. Each run of the child has a peer
// of its own (request ids from 1); between runs there is none, and every request fails at once.
#pragma once

#include "common/ipc_rpc_transport.h"
#include "common/result.h"
#include "server/extensions/manager/manager_records.h"

#include <QFuture>
#include <QObject>

#include <string>

namespace manager {

inline constexpr std::string_view kNotRunning = "The extension manager is not running";

// Errors are UTF-8 texts, as on every JSON-RPC channel.
template <class T> using Result = ipc::Result<T>;
template <class T> using Future = QFuture<Result<T>>;

class ManagerService : public QObject {
  Q_OBJECT

public:
  explicit ManagerService(QObject *parent = nullptr) : QObject(parent) {}

  // The peer of the child that runs now, or none; a new peer gets the notification handlers.
  void attach(ipc::RpcTransport *rpc);

  Future<LoadResponse> load(const Manager_load_Params &params);
  Future<LaunchResult> ready(const Manager_ready_Params &params);
  Future<bool> messageExtension(const Manager_messageExtension_Params &params);
  // The same request without waiting for its acknowledgement, so that nothing is kept for it:
  // the extension API sends every message this way. Error: the request was not sent (no child
  // runs, or it would exceed a frame).
  Result<void> postMessageExtension(const Manager_messageExtension_Params &params);
  Future<bool> unload(const Manager_unload_Params &params);

signals:
  void extensionMessage(const std::string &sessionId, const std::string &payload);
  void extensionCrash(const std::string &sessionId, const std::string &reason);

private:
  template <class Response, class Params> Future<Response> call(std::string_view method, const Params &params);

  ipc::RpcTransport *m_rpc = nullptr;
};

// What command runtimes and the extension API hold: the service of the one child.
class Client : public QObject {
  Q_OBJECT

public:
  explicit Client(QObject *parent = nullptr) : QObject(parent), m_service(new ManagerService(this)) {}

  ManagerService *service() const { return m_service; }

private:
  ManagerService *m_service; // a child of this
};

} // namespace manager
