// Entry of orvanta-mcp, the Model Context Protocol bridge: an MCP client (an agent, an editor,
// `orvanta mcp`) starts it and speaks MCP's standard-input/output transport, one JSON-RPC message
// per line. Every line goes to the server unchanged as an "Ipc/mcpSend" request; every
// "Ipc/mcpMessage" from the server is written out as one line. The MCP server itself lives in
// orvanta-server; nothing here reads the messages.
//
// Standard input is read by a thread of its own that hands each line to the main thread in order,
// and stops reading while too much waits (InputBacklog); everything else runs on the main thread's
// event loop. A line that is not one JSON-RPC message, or too long to relay, is answered here with
// the JSON-RPC error for it (mcp_lines.h). Standard output carries MCP messages only,
// every diagnostic goes to standard error. The program ends by ending the process at once, as the
// input thread may be blocked in a read that nothing can interrupt.
#include "clients/bridges/browser_link_routing.h"
#include "clients/bridges/input_backlog.h"
#include "clients/bridges/local_socket_transport.h"
#include "clients/bridges/mcp_lines.h"

#include "clients/ipc/ipc_service.h"
#include "common/ipc_framing.h"
#include "common/ipc_rpc_transport.h"
#include "common/paths.h"

#include "win32/console.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocalSocket>

#include <algorithm>
#include <chrono>
#include <optional>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <format>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr int kConnectTimeoutMs = 3000;
// What the last lines' requests may take to leave after the input ended: the client has stopped
// waiting for answers, but what it sent last should still reach the server.
constexpr std::chrono::milliseconds kFinalFlushLimit{1000};

void writeMcpMessage(const std::string &message) {
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void connectionFailed(std::string_view reason) {
  bridges::printDiagnostic(std::format("Failed to connect to Orvanta, is it running? {}", reason));
}

} // namespace

int main(int argc, char **argv) {
  _setmode(_fileno(stdout), _O_BINARY);
#ifndef _WIN32
  // A client that went away is seen as the end of our input; a write into its closed pipe must
  // not end the process first.
  std::signal(SIGPIPE, SIG_IGN);
#endif

  // Standard input is read through std::cin alone; unsynchronised, it reads in blocks.
  std::ios_base::sync_with_stdio(false);

  QCoreApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption socketOption(QStringLiteral("socket"),
                                        QStringLiteral("Orvanta server socket to connect to."),
                                        QStringLiteral("name"));
  parser.addOption(socketOption);
  parser.process(application);

  const std::string name =
      parser.isSet(socketOption) ? parser.value(socketOption).toStdString() : core::serverPipeName();
  if (name.empty()) {
    connectionFailed("no server name was given");
    return 1;
  }
  const std::string address = core::localEndpointAddress(name);
  if (const auto refusal = bridges::endpointRefusal(name, address)) {
    connectionFailed(*refusal);
    return 1;
  }
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(address), QIODevice::ReadWrite);
  if (!socket.waitForConnected(kConnectTimeoutMs)) {
    connectionFailed(bridges::connectFailureReason(socket, address));
    return 1;
  }

  bridges::LocalSocketTransport transport(socket);
  ipc::RpcTransport rpc(&transport);
  // The endpoint: its error replies carry their codes.
  rpc.setErrorCodes(true);
  ipc::IpcService service(rpc);
  service.mcpMessage = writeMcpMessage;
  ipc::FrameReader frames;

  // Only the first way out counts: the loop may still deliver what was queued after it.
  bool ending = false;
  const auto end = [&](int status, std::string_view line) {
    if (std::exchange(ending, true))
      return;
    if (!line.empty())
      bridges::printDiagnostic(line);
    application.exit(status);
  };
  const auto onServerGone = [&] { end(1, "The connection to Orvanta was lost"); };
  bridges::InputBacklog backlog;
  const auto unsent = [&socket] { return std::size_t(std::max<qint64>(socket.bytesToWrite(), 0)); };
  QObject::connect(&socket, &QLocalSocket::bytesWritten, &application,
                   [&] { backlog.outputDrained(unsent()); });
  const auto relayMcpLine = [&](std::string line) {
    const std::size_t size = line.size();
    bridges::relayMcpLine(rpc, std::move(line), writeMcpMessage);
    backlog.handled(size, unsent());
  };

  QObject::connect(&socket, &QLocalSocket::readyRead, &application, [&] {
    const QByteArray bytes = socket.readAll();
    const auto fed = bridges::feedFrames(frames, std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                         [&](std::string_view frame) {
                                           if (const auto routed = rpc.handleMessage(frame); !routed)
                                             bridges::printDiagnostic(
                                                 std::format("Failed to route Orvanta message: {}", routed.error()));
                                         });
    if (!fed) {
      // A frame above the limit: nothing after it can be cut into frames.
      bridges::printDiagnostic(std::format("Failed to route Orvanta message: {}", fed.error()));
      socket.disconnect(&application);
      socket.abort();
      onServerGone();
    }
  });
  QObject::connect(&socket, &QLocalSocket::disconnected, &application, onServerGone);

  try {
    std::thread([&application, &end, &backlog, relayMcpLine] {
      bridges::readMcpLines(
          std::cin,
          [&](std::string line) {
            backlog.admit(line.size());
            QMetaObject::invokeMethod(
                &application, [relayMcpLine, line = std::move(line)]() mutable { relayMcpLine(std::move(line)); },
                Qt::QueuedConnection);
          },
          bridges::kMaxMcpLineBytes,
          [&] {
            QMetaObject::invokeMethod(
                &application, [] { writeMcpMessage(bridges::mcpLineTooLongAnswer()); }, Qt::QueuedConnection);
          });
      QMetaObject::invokeMethod(&application, [&end] { end(0, {}); }, Qt::QueuedConnection);
    }).detach();
  } catch (const std::system_error &error) {
    bridges::printDiagnostic(std::format("Failed to start reading standard input: {}", error.what()));
    return 1;
  }

  const int status = application.exec();
  if (status == 0)
    bridges::flushPendingWrites(socket, kFinalFlushLimit);
  std::fflush(stdout);
  std::_Exit(status);
}
