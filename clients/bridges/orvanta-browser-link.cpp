// Entry of orvanta-browser-link, the native-messaging host that a web browser starts for the
// orvanta extension. It connects once to the server's endpoint and relays until either side goes:
// the extension's messages arrive on standard input (read by a thread of their own, handed to the
// main thread in order; it stops reading while too much waits, InputBacklog), the server's frames
// on the socket; everything else runs on the main
// thread's event loop. Standard output carries native-messaging frames only, every diagnostic goes
// to standard error.
//
// The program ends by ending the process at once: the input thread may be blocked in a read that
// nothing can interrupt, and the objects it refers to must never go away under it.
#include "clients/bridges/browser_link_routing.h"
#include "clients/bridges/extension_port.h"
#include "clients/bridges/input_backlog.h"
#include "clients/bridges/local_socket_transport.h"
#include "clients/bridges/native_messaging.h"

#include "clients/ipc/ipc_service.h"
#include "common/ipc_framing.h"
#include "common/ipc_rpc_transport.h"
#include "common/paths.h"

#include "win32/console.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <format>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr std::string_view kStartedFromTerminal =
    "This executable is meant to be started by the orvanta browser extension using native host messaging "
    "(https://developer.chrome.com/docs/extensions/develop/concepts/native-messaging). Do not start manually.";

constexpr int kConnectTimeoutMs = 3000;
// What an answer written just before the end may take to leave: the server waits for it, the
// browser does not wait for us.
constexpr std::chrono::milliseconds kFinalFlushLimit{1000};

void writeToExtension(std::string_view body) { bridges::writeNativeMessage(stdout, body); }

} // namespace

int main(int argc, char **argv) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  if (_isatty(_fileno(stdin))) {
    bridges::printDiagnostic(kStartedFromTerminal);
    return 1;
  }
#ifndef _WIN32
  // A browser that stopped reading is seen as the end of our input; a write into its closed pipe
  // must not end the process first, as a signal nobody handles would here.
  std::signal(SIGPIPE, SIG_IGN);
#endif

  QCoreApplication application(argc, argv);

  const std::string name = core::serverPipeName();
  const std::string address = core::localEndpointAddress(name);
  if (const auto refusal = bridges::endpointRefusal(name, address)) {
    bridges::printDiagnostic(std::format("Failed to connect to orvanta server: {}", *refusal));
    return 1;
  }
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(address), QIODevice::ReadWrite);
  if (!socket.waitForConnected(kConnectTimeoutMs)) {
    bridges::printDiagnostic(std::format("Failed to connect to orvanta server: {}",
                                             bridges::connectFailureReason(socket, address)));
    return 1;
  }

  bridges::LocalSocketTransport transport(socket);
  ipc::RpcTransport rpc(&transport);
  // The endpoint: its error replies carry their codes.
  rpc.setErrorCodes(true);
  ipc::IpcService service(rpc);
  bridges::ExtensionPort port(writeToExtension);
  bridges::forwardServerRequests(service, port);
  bridges::ExtensionRouter router(port, rpc, writeToExtension, bridges::printDiagnostic);
  ipc::FrameReader frames;

  // Only the first way out speaks: the loop may still deliver what was queued after it.
  bool ending = false;
  const auto end = [&](std::string_view line) {
    if (std::exchange(ending, true))
      return;
    bridges::printDiagnostic(line);
    application.quit();
  };
  const auto onServerDisconnected = [&] { end("The connection to the orvanta daemon broke, exiting..."); };
  const auto onExtensionInputClosed = [&] { end("extension input closed, exiting..."); };

  QObject::connect(&socket, &QLocalSocket::readyRead, &application, [&] {
    const QByteArray bytes = socket.readAll();
    const auto fed = bridges::feedFrames(frames, std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                         [&](std::string_view frame) {
                                           bridges::routeServerFrame(rpc, frame, bridges::printDiagnostic);
                                         });
    if (!fed) {
      // A frame above the limit: what follows it cannot be cut into frames, so the connection is
      // as good as lost.
      bridges::printDiagnostic(std::format("Failed to route orvanta message: {}", fed.error()));
      socket.disconnect(&application);
      socket.abort();
      onServerDisconnected();
    }
  });
  QObject::connect(&socket, &QLocalSocket::disconnected, &application, onServerDisconnected);

  bridges::InputBacklog backlog;
  const auto unsent = [&socket] { return std::size_t(std::max<qint64>(socket.bytesToWrite(), 0)); };
  QObject::connect(&socket, &QLocalSocket::bytesWritten, &application, [&] { backlog.outputDrained(unsent()); });

  try {
    std::thread([&application, &router, &backlog, &unsent, onExtensionInputClosed] {
      bridges::readNativeMessages(bridges::readStandardInput, [&](std::string body) {
        backlog.admit(body.size());
        QMetaObject::invokeMethod(
            &application,
            [&router, &backlog, &unsent, body = std::move(body)] {
              router.routeExtensionMessage(body);
              backlog.handled(body.size(), unsent());
            },
            Qt::QueuedConnection);
      });
      QMetaObject::invokeMethod(&application, onExtensionInputClosed, Qt::QueuedConnection);
    }).detach();
  } catch (const std::system_error &error) {
    bridges::printDiagnostic(std::format("Failed to start reading the extension's messages: {}", error.what()));
    return 1;
  }

  bridges::printDiagnostic("Listening for messages...");
  const int status = application.exec();
  bridges::printDiagnostic("Native host is exiting.");
  bridges::flushPendingWrites(socket, kFinalFlushLimit);
  std::fflush(stdout);
  std::_Exit(status);
}
