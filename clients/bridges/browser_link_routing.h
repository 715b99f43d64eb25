// The relay of the browser link, in both directions.
//
// From the extension: every message is logged and offered to the port as an answer first; the
// notifications "browser/init", "browser/tabs-changed" and "browser/permissions-changed" become
// the requests "Ipc/browserInit", "Ipc/browserTabsChanged" and "Ipc/browserPermissionsChanged" to
// the server, and "browser/init" is answered once the server accepted it, or with the error
// object of its refusal (the IPC code and words) when it did not. A request (it has an
// id) of any other method is answered "Method not found" (-32601); other notifications are
// dropped. From the server: every frame is logged and handed to the JSON-RPC peer, whose
// service passes the eight browser requests on to the port.
//
// The link keeps no state about the browser and decides nothing: it forwards in arrival order,
// and which browser may do what is the server's business. No failure here ends the program.
//
// Diagnostics name a message by its method (or "answer"), its id and its size, never by what it
// holds: tabs, bookmarks and history carry URLs with tokens, which have no place in a browser's
// log.
//
// Always called from the main thread.
#pragma once

#include "clients/bridges/extension_port.h"

#include "clients/ipc/ipc_service.h"
#include "common/ipc_rpc_transport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace bridges {

// Takes one diagnostic line, without its line break.
using DiagnosticSink = std::function<void(std::string_view line)>;

// One line on standard error, flushed at once: the browser may keep the program's standard error
// as its log, and the process ends without running the library's clean-up.
void printDiagnostic(std::string_view line);

// "browser/init, id 7, 96 bytes", "answer, id 0, 40 bytes", "browser/tabs-changed, no id, 2 bytes";
// a method is cut to a short prefix and its control characters shown as "?".
std::string messageSummary(std::string_view method, std::optional<std::int32_t> id, std::size_t bytes);

class ExtensionRouter {
public:
  // All four must outlive the router; so must the peer's pending requests, whose completions
  // hold copies of `writeToExtension` and `log`.
  ExtensionRouter(ExtensionPort &port, ipc::RpcTransport &rpc, ExtensionPort::Writer writeToExtension,
                  DiagnosticSink log);

  // One message body as the extension wrote it.
  void routeExtensionMessage(std::string_view body);

private:
  void forwardInit(const ExtensionMessage &message);
  void forwardTabs(const ExtensionMessage &message);
  void forwardPermissions(const ExtensionMessage &message);
  void refuseUnknownRequest(const ExtensionMessage &message);

  ExtensionPort &m_port;
  ipc::RpcTransport &m_rpc;
  ExtensionPort::Writer m_write;
  DiagnosticSink m_log;
};

// One frame body from the server: logged, then dispatched by the peer.
void routeServerFrame(ipc::RpcTransport &rpc, std::string_view body, const DiagnosticSink &log);

// Fills the service's eight request hooks: each turns the server's request into the extension
// request of the same name, whose outcome answers the server.
void forwardServerRequests(ipc::IpcService &service, ExtensionPort &port);

} // namespace bridges
