// The extension API server of one command run: it reads each message the extension sends (the
// payloads of "Manager/extensionMessage" of the run's session), calls the operation of the
// service that serves the method, and writes the outcome back as a JSON-RPC reply through the
// channel, in the order the operations finish.
//
// The envelope and its rules are the project's one JSON-RPC peer's (common/ipc_rpc_transport.h):
// an unreadable message is answered "Invalid message: …" with id 0, an unknown method "Method not
// found: <method>", a request without id is answered with id 0, a message without a method but
// with an id is a reply to us and is dropped (we send no requests). On top of it:
//   - params that do not read are answered with the reading error; the operation does not run;
//   - a method whose service is absent is answered "<Namespace> is not available";
//   - a future that ends without a value (cancelled, or by an exception) is answered "The request
//     was cancelled".
//
// At most kMaxRequestsInFlight operations of the run may wait for their futures at once; a
// request past that is answered with an error and does not run, so one extension cannot pile up
// work and memory without end.
//
// GUI thread only. Destroying the server closes the channel: replies still pending are never
// sent and nothing more is routed.
#pragma once

#include "server/extensions/api/event_emitter.h"
#include "server/extensions/api/method_index.h"
#include "server/extensions/api/services.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <string_view>

namespace tsapi {

// The twelve services of a run, in member order; a null member is a service that is absent.
struct Services {
  AbstractApplication *application = nullptr;
  AbstractUI *ui = nullptr;
  AbstractWindowManagement *windowManagement = nullptr;
  AbstractClipboard *clipboard = nullptr;
  AbstractStorage *storage = nullptr;
  AbstractFileSearch *fileSearch = nullptr;
  AbstractCommand *command = nullptr;
  AbstractOAuth *oauth = nullptr;
  AbstractWallpaper *wallpaper = nullptr;
  AbstractBrowserExtension *browserExtension = nullptr;
  AbstractEventCore *eventCore = nullptr;
  AbstractAI *ai = nullptr;
};

class Server : public QObject {
  Q_OBJECT

public:
  static constexpr std::size_t kMaxRequestsInFlight = 256;

  // `channel` (not owned) must outlive the server; the server serves every method of the index
  // on it. The server becomes the parent of the services given.
  Server(RpcTransport *channel, const Services &services, QObject *parent = nullptr);
  ~Server() override;

  // The server's own logger; each service has its own (EventEmitter::setLogger).
  void setLogger(AbstractLogger *logger) { m_host.logger = logger; }

  // One message text of the run's session. Reports nothing: every outcome goes to the extension.
  void handleMessage(std::string_view message);

private:
  // The logger and the channel, as the served operations reach them.
  MethodHost m_host;
  std::array<QPointer<EventEmitter>, kNamespaceCount> m_services;
};

} // namespace tsapi
