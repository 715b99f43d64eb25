// The server's end of the local IPC endpoint: listens for the client programs and gives every
// client its own IpcConnection (and so its own IpcService). The connections are its QObject
// children and end when their client disconnects, when the server closes them (a broken frame,
// more buffered than their budget allows, or room needed for a newer client) or when it is
// destroyed.
//
// Connections are capped well below the process's descriptor limit, so that clients can never
// take the descriptors the rest of the server needs (databases, the display, child processes).
// While every place is taken, a new client first takes the place of a connection whose client
// has gone (its disconnect may not have been handled yet), then of the oldest connection that
// has sent nothing at all for a while (kIpcSilenceInterval: it holds nothing and is owed nothing;
// a request that waits unread in its socket counts as sent), then of the connection that fell
// behind first inside a frame it sends or is sent (IpcProgressLimits). When there is none, new
// clients wait in the listen queue, untouched, and are taken as places come free: a burst of
// more clients than places is served in turn. Only once no place has come free for
// kIpcQueueWait are the waiting clients told that the server is busy (an error reply with id 0)
// and closed. A client that keeps connections open without using them, or that stops or
// trickles inside its frames, cannot lock the others out; one that uses all of them for good
// has the newcomers refused.
#pragma once

#include "server/ipc/ipc_buffer_budget.h"
#include "server/ipc/ipc_context.h"
#include "server/ipc/ipc_connection.h"
#include "server/ipc/ipc_listener.h"
#include "server/ipc/ipc_work_queue.h"

#include "common/ipc_envelopes.h"
#include "common/ipc_rpc_transport.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The most connections served at once, whatever the descriptor limit: the client programs of
// one user rarely hold more than a handful.
inline constexpr std::size_t kIpcMaxConnections = 128;

// The error a client is refused with when every place is taken.
inline constexpr std::string_view kIpcServerBusy = ipc_gen::kServerBusyError;

// How long new clients wait in the listen queue for a place while none comes free.
inline constexpr std::chrono::milliseconds kIpcQueueWait{5000};

// The cap for a process that may hold `descriptorLimit` descriptors: kIpcMaxConnections, but
// never more than a quarter of the limit (and at least one), leaving the rest to the server.
std::size_t ipcConnectionCapFor(std::uint64_t descriptorLimit);


class IpcCommandServer : public QObject {
public:
  // `context` is handed to every connection's service; parts of it that are unset report the
  // matching part of the program as absent. Does not listen yet.
  explicit IpcCommandServer(IpcContext context = {}, QObject *parent = nullptr);
  ~IpcCommandServer() override;

  // Starts listening on the endpoint `name` (core::serverPipeName() in the server), reachable by
  // the current user only. Here that is a socket file in the folder <temp>/<name>-ipc/, which is
  // created with mode 0700, or reused only when it is a real folder of ours (then set to 0700);
  // a stale socket file in it is removed first. On Windows it is the named pipe `name` with an
  // ACL for the current user. Logs and returns false on any failure.
  bool listen(const std::string &name);

  // The address clients connect to, once listening.
  QString fullServerName() const { return m_listener.fullServerName(); }

  // Where the requests' GUI work waits for its turn (IpcWorkQueue).
  IpcWorkQueue &workQueue() { return m_work; }

  // The connections alive now, those already scheduled for deletion included.
  QList<IpcConnection *> connections() const;

  // The connections served at once; set by listen() from the descriptor limit it finds
  // (ipcConnectionCapFor), and from then on only by this.
  void setMaxConnections(std::size_t count) { m_maxConnections = count; }
  std::size_t maxConnections() const { return m_maxConnections; }
  // Connections refused because all places were taken, since listening began.
  std::uint64_t refusedConnections() const { return m_refused; }
  // How long new clients wait for a place while none comes free (kIpcQueueWait unless set).
  void setQueueWait(std::chrono::milliseconds wait) { m_queueWait = wait; }
  // Whether new clients are waiting in the listen queue for a place.
  bool isHoldingClients() const { return m_listener.isHolding(); }

  // What the connections may hold, each and together (kIpcConnectionBufferCap and
  // kIpcTotalBufferCap unless set); applies from the next change of what a connection holds.
  void setBufferLimits(IpcBufferLimits limits) { m_budget.setLimits(limits); }
  const IpcBufferBudget &bufferBudget() const { return m_budget; }

  // The timers of the server's requests on connections accepted from now on (QTimers when
  // unset); `timeouts` must outlive this server. Lets tests read and fire time-outs.
  void setRequestTimeouts(ipc::AbstractTimeouts *timeouts) { m_timeouts = timeouts; }

  // The clock that times the connections' progress (steady_clock unless set), and the limits it
  // is judged by (IpcProgressLimits' defaults unless set), from the next time they are looked at.
  void setClock(IpcClock clock) { m_clock = std::move(clock); }
  void setProgressLimits(IpcProgressLimits limits) { m_progressLimits = limits; }

private:
  // Whether the next client in the listen queue is taken now: there is a place, one can be made,
  // or the wait for one is over (it is then refused); else it stays in the queue.
  bool admit();
  void acceptConnection(QLocalSocket *socket);
  // Closes a connection whose client has gone, else the oldest that has sent nothing for a while,
  // else the one that fell behind first; false when there is none of these.
  bool makeRoom();
  void closeConnection(IpcConnection *connection);
  // A place came free: clients held in the queue are taken again.
  void placeFreed();
  std::chrono::steady_clock::time_point now() const;

  // The GUI work of every connection's requests, paced across all of them.
  IpcWorkQueue m_work;
  IpcListener m_listener;
  IpcContext m_context;
  // The connections whose client has not disconnected, counted against the cap.
  QSet<IpcConnection *> m_open;
  std::size_t m_maxConnections = kIpcMaxConnections;
  std::uint64_t m_refused = 0;
  // Refusing and making room are logged once per run, which ends once half the places are free.
  bool m_refusing = false;
  bool m_evicting = false;
  bool m_queueing = false;
  // Since when clients wait for a place, and when one last came free; the wait is counted from
  // the later of the two.
  std::optional<std::chrono::steady_clock::time_point> m_holdingSince;
  std::chrono::steady_clock::time_point m_lastFreed;
  std::chrono::milliseconds m_queueWait = kIpcQueueWait;
  // While clients wait: looks again at what may make room (a silent or stalled connection past
  // its time) and at the end of the wait.
  QTimer m_holdCheck;
  IpcBufferBudget m_budget;
  ipc::AbstractTimeouts *m_timeouts = nullptr;
  IpcClock m_clock;
  IpcProgressLimits m_progressLimits;
};
