// One accepted client of the IPC endpoint: cuts the bytes it receives into frames, hands each
// message to its JSON-RPC peer (which routes requests to the connection's service and replies to
// the server's own waiting requests), and writes every outgoing message as one frame. Owns its
// socket, its peer and its ipc_gen::Server, which owns the connection's IpcService.
//
// The server may take a connection in before it has a place for it (IpcCommandServer): until the
// connection is given one, nothing of its client is read.
//
// The connection is closed by the server, and only then, when its client breaks the protocol
// beyond repair (a frame announcing more than ipc::kMaxFrameSize bytes: the stream cannot be
// followed past it), makes the server hold more than its budget allows (IpcBufferBudget), or has
// sent nothing, or has fallen behind inside a frame (IpcProgressLimits), when a newer client needs
// its place (IpcCommandServer). Other connections are untouched either way.
//
// A client that reads slower than the server writes is slowed down, not cut off: while more than
// kIpcOutputHighWater bytes (IpcBufferLimits::outputHighWater) wait to leave, no further request
// is read or dispatched, so the client's own writes block until it reads, and the AI answers it
// asked for are held back (IpcService::holdAnswers), so their providers wait.
//
// Lives on the GUI thread.
#pragma once

#include "server/ipc/ipc_buffer_budget.h"
#include "server/ipc/ipc_context.h"
#include "server/ipc/ipc_dispatch.h"

#include "common/ipc_framing.h"
#include "common/ipc_rpc_transport.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

class IpcService;
class QLocalSocket;

// Where the connections read the time; a test drives its own.
using IpcClock = std::function<std::chrono::steady_clock::time_point()>;

// When a connection in the middle of a frame has fallen behind: once nothing has moved on it for
// `stall`, or once the frame its client sends, or the oldest one it has not yet read, has been
// under way for longer than `grace` and the time its bytes so far take at `minimumRate`. A
// client that trickles a frame in either direction, a byte now and then, thus counts as stuck as
// soon as one that stopped does, while our own clients, which write a frame in one go and read
// as fast as it comes, never come near. A frame the server is slow to take in (its bytes wait
// unread on our side) is never held against the client.
inline constexpr std::chrono::seconds kIpcStallInterval{5};
inline constexpr std::chrono::seconds kIpcFrameGrace{1};
inline constexpr std::size_t kIpcMinimumFrameRate = 1024 * 1024; // bytes per second

// How long a connection that has sent nothing at all keeps its place against a newer client: a
// client that has just connected is about to write its request, but may not have been given the
// processor for it yet when many start at once.
inline constexpr std::chrono::seconds kIpcSilenceInterval{2};

struct IpcProgressLimits {
  std::chrono::milliseconds stall = kIpcStallInterval;
  std::chrono::milliseconds grace = kIpcFrameGrace;
  std::size_t minimumRate = kIpcMinimumFrameRate;
  std::chrono::milliseconds silence = kIpcSilenceInterval;
};

class IpcConnection : public QObject {
public:
  // Takes `socket` as its child and starts reading it. `budget` and `timeouts` (both optional)
  // must outlive this connection; without `timeouts` the server's requests time out on QTimers.
  IpcConnection(QLocalSocket *socket, const IpcContext &context, QObject *parent, IpcBufferBudget *budget = nullptr,
                ipc::AbstractTimeouts *timeouts = nullptr);
  ~IpcConnection() override;

  QLocalSocket *socket() const { return m_socket; }
  ipc::RpcTransport &rpc() { return m_rpc; }
  IpcService *service() const { return m_service; }

  // Its number in the order of acceptance, unique for the run of the program; names it in logs.
  std::uint64_t serial() const { return m_serial; }
  // What the server holds for this client: the room reserved for bytes received and not yet
  // dispatched (or about to be, while it is being counted), plus replies not yet handed to the
  // system. Closing gives it back at once (a message being handled, once it has been).
  std::size_t bufferedBytes() const;
  // Whether the client has sent anything at all that has been taken in.
  bool hasReceived() const { return m_received; }
  // Whether it has sent nothing, not even bytes that wait on our side to be read: a request
  // written a moment ago counts as sent before its readyRead has been handled.
  bool isSilent() const { return !m_received && !hasUnreadInput(); }

  // The clock that times progress (steady_clock when unset) and the limits it is judged by
  // (IpcProgressLimits' defaults when unset); both must outlive this connection.
  void setClock(const IpcClock *clock);
  void setProgressLimits(const IpcProgressLimits *limits) { m_limits = limits; }
  // When the connection fell behind (IpcProgressLimits), if it has by now: a client in the
  // middle of a frame it does not finish, in either direction, may be stuck on purpose.
  std::optional<std::chrono::steady_clock::time_point> behindSince() const;
  // The last time bytes came from the client or left for it.
  std::chrono::steady_clock::time_point lastProgress() const { return m_lastProgress; }
  // Whether the client has closed its end and everything it sent has been taken in.
  bool peerHasHungUp() const;
  // Whether reading (and the answers of the service) is held back until the client reads what
  // waits for it.
  bool isReadingPaused() const { return m_paused; }

  // Taken in without a place: nothing is read (the system keeps what the client sends) until
  // takePlace(); `asks` is called when bytes of the client are there. Right after construction.
  void waitForPlace(std::function<void()> asks);
  // Reads from now on (from the next turn of the event loop).
  void takePlace();
  bool isPlaced() const { return m_placed; }

  // Ends the connection at once, for `reason` (logged as a warning, with no message content, when
  // `logged`): unsent replies are dropped and the server's waiting requests end with
  // "Connection closed".
  void close(const QString &reason, bool logged = true);
  bool isClosed() const { return m_closed; }

private:
  // Writes one message as one frame: header and body as two buffered writes, no flush.
  class SocketTransport : public ipc::AbstractTransport {
  public:
    explicit SocketTransport(IpcConnection &connection) : m_connection(connection) {}
    bool send(std::string_view message) override;

  private:
    IpcConnection &m_connection;
  };

  void readFrames();
  // Handles the complete messages the reader holds, as long as output allows; false once closed.
  bool dispatchFrames();
  void updateBudget();
  void returnHeldMemory();
  void onBytesWritten(qint64 bytes);
  // Notes where the frame being received begins, once the complete ones have been taken.
  void noteIncomingFrame(bool completedAny);
  // Whether bytes of the client wait on our side, not yet taken in.
  bool hasUnreadInput() const;
  // Holds reading and the service's answers back, or lets them go on.
  void setPaused(bool paused);
  std::size_t outputHighWater() const;
  std::chrono::steady_clock::time_point now() const;

  // Members are destroyed bottom-up: the dispatcher (and the service) first, then the peer,
  // which ends the requests still waiting on this client, then the socket (a child).
  QLocalSocket *m_socket;
  IpcBufferBudget *m_budget;
  const std::uint64_t m_serial;
  bool m_closed = false;
  bool m_received = false;
  bool m_dispatching = false; // a message that lives in m_reader is being handled
  bool m_paused = false;      // too much output waits: requests are left unread
  bool m_resumeQueued = false;
  bool m_heldLarge = false; // the reader has held a large frame since memory was last returned
  bool m_placed = true;
  std::function<void()> m_asksForPlace;
  const IpcClock *m_clock = nullptr;
  const IpcProgressLimits *m_limits = nullptr;
  std::chrono::steady_clock::time_point m_lastProgress;
  // The frame being received, if one has begun: when its first bytes came.
  std::optional<std::chrono::steady_clock::time_point> m_incomingSince;
  // Frames written and not yet handed to the system, as offsets into everything written: where
  // each ends. The oldest began leaving at m_outgoingSince, from offset m_outgoingStart; the
  // output high water keeps the queue short.
  std::deque<std::uint64_t> m_outgoingEnds;
  std::uint64_t m_written = 0;
  std::uint64_t m_handedOver = 0;
  std::uint64_t m_outgoingStart = 0;
  std::chrono::steady_clock::time_point m_outgoingSince;
  std::size_t m_readerRoom = 0; // what m_reader is about to reserve, counted before it does
  ipc::FrameReader m_reader;
  SocketTransport m_transport;
  ipc::RpcTransport m_rpc;
  IpcService *m_service;
  ipc_gen::Server m_server;
};
