// The server's end of the local IPC endpoint: listens for the client programs and gives every
// client its own IpcConnection (and so its own IpcService). The connections are its QObject
// children and end when their client disconnects, when the server closes them (a broken frame,
// more buffered than their budget allows, or room needed for a newer client) or when it is
// destroyed.
//
// Connections are capped well below the process's descriptor limit, so that clients can never
// take the descriptors the rest of the server needs (databases, the display, child processes).
// A connection takes one of the places only once its client has sent something: a new client is
// taken in beyond the places (up to ipcWaitingCapFor), and nothing of it is read until it has a
// place. Beyond a few (kIpcUnplacedConnections), one that has sent nothing is a bare descriptor
// that the listener watches (IpcListener), so that thousands of them cost each turn of the event
// loop nothing. Its first bytes ask for one; while every place is taken, one is made from a connection
// whose client has gone (its disconnect may not have been handled yet), else from the one that
// fell behind first inside a frame it sends or is sent (IpcProgressLimits). A request that finds
// none waits unread, and requests are given places in the order their clients came; only once no
// place has come free for kIpcQueueWait is it told that the server is busy (an error reply with
// id 0) and closed. Once the room beyond the places is full too, a newer client first takes that
// of one gone or of the oldest that has sent nothing at all for a while (kIpcSilenceInterval: it
// holds nothing and is owed nothing), and otherwise waits in the listen queue, which is told
// "busy" after kIpcQueueWait as well. So any number of connections that send nothing keep no
// request waiting, nor do clients that stop or trickle inside their frames for long; one that
// uses every place for good has the newcomers refused.
#pragma once

#include "server/ipc/ipc_buffer_budget.h"
#include "server/ipc/ipc_context.h"
#include "server/ipc/ipc_connection.h"
#include "server/ipc/ipc_listener.h"
#include "server/ipc/ipc_work_queue.h"

#include "common/ipc_envelopes.h"
#include "common/ipc_rpc_transport.h"

#include <QHash>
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

// The most connections taken in beyond the places, whatever the descriptor limit: clients that
// have sent nothing yet, and requests waiting for a place.
inline constexpr std::size_t kIpcMaxWaiting = 4096;

// The clients without a place kept as connections of their own, each watched by the event loop;
// beyond these, a client that has sent nothing waits in the listener as a bare descriptor.
inline constexpr std::size_t kIpcUnplacedConnections = 32;

// The error a client is refused with when every place is taken.
inline constexpr std::string_view kIpcServerBusy = ipc_gen::kServerBusyError;

// How long new clients wait in the listen queue for a place while none comes free.
inline constexpr std::chrono::milliseconds kIpcQueueWait{5000};

// The cap for a process that may hold `descriptorLimit` descriptors: kIpcMaxConnections, but
// never more than a quarter of the limit (and at least one), leaving the rest to the server.
std::size_t ipcConnectionCapFor(std::uint64_t descriptorLimit);
// The room beyond the places for such a process: kIpcMaxWaiting, but never more than another
// quarter of the limit (and at least one).
std::size_t ipcWaitingCapFor(std::uint64_t descriptorLimit);

// The descriptor limit at which both are at their largest.
inline constexpr std::uint64_t kIpcWantedDescriptors = 4 * kIpcMaxWaiting;
// Raises the process's soft descriptor limit toward its hard one, up to kIpcWantedDescriptors,
// as servers do at start-up: a desktop session's default soft limit (1024) would leave room for
// only 256 clients beyond the places. Never lowers it. Also grows the descriptor table to what
// the endpoint may hold. The soft limit it found is kept for the programs the server starts
// (core::prepareChildProcess). Returns the soft limit now, if there is one.
std::optional<std::uint64_t> raiseDescriptorLimit();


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

  // The connections alive now, those already scheduled for deletion included. Clients that have
  // sent nothing yet are no connections of these (silentClients()).
  QList<IpcConnection *> connections() const;
  // Clients taken in that have sent nothing yet: they wait in the listener, as bare descriptors.
  std::size_t silentClients() const { return m_listener.silentCount(); }
  // Clients taken off the endpoint since listening began, silent ones included.
  std::uint64_t takenClients() const { return m_listener.takenConnections(); }

  // The connections served at once; set by listen() from the descriptor limit it finds
  // (ipcConnectionCapFor), and from then on only by this.
  void setMaxConnections(std::size_t count) { m_maxConnections = count; }
  std::size_t maxConnections() const { return m_maxConnections; }
  // The connections taken in beyond the places (ipcWaitingCapFor, set by listen()).
  void setMaxWaiting(std::size_t count) { m_maxWaiting = count; }
  // Connections refused because all places were taken, since listening began.
  std::uint64_t refusedConnections() const { return m_refused; }
  // How long new clients wait for a place while none comes free (kIpcQueueWait unless set).
  void setQueueWait(std::chrono::milliseconds wait) { m_queueWait = wait; }
  // Whether clients wait for a place: requests taken in unread, or clients in the listen queue.
  bool isHoldingClients() const { return m_listener.isHolding() || !m_waiting.isEmpty(); }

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
  // Whether the next client in the listen queue is taken now: there is room beyond the places, it
  // can be made, or the wait for it is over (the client is then refused); else it stays queued.
  bool admit();
  void acceptConnection(QLocalSocket *socket);
  // Gives places to the requests that wait for one, in the order their clients came, as long as
  // places are free or can be made; tells those that waited too long that the server is busy.
  void grantPlaces();
  // Closes a placed connection whose client has gone, else the one that fell behind first; false
  // when there is none of these.
  bool makeRoom();
  // Closes a connection without a place whose client has gone, else the oldest that has sent
  // nothing for a while; false when there is none of these.
  bool makeWaitingRoom();
  // Writes the busy reply to a client that found no place, and closes it.
  void refuse(QLocalSocket &socket);
  void closeConnection(IpcConnection *connection);
  // A place came free: requests waiting for one, and clients held in the queue, are taken again.
  void placeFreed();
  std::chrono::steady_clock::time_point now() const;
  // Those taken in without a place: the silent clients and the connections waiting for one.
  std::size_t waitingCount() const;

  // The GUI work of every connection's requests, paced across all of them.
  IpcWorkQueue m_work;
  IpcListener m_listener;
  IpcContext m_context;
  // The connections whose client has not disconnected: those with a place, counted against the
  // cap, and those without, counted against the room beyond it.
  QSet<IpcConnection *> m_open;
  QSet<IpcConnection *> m_placed;
  QSet<IpcConnection *> m_unplaced;
  // The requests without a place, since when each has waited for one.
  QHash<IpcConnection *, std::chrono::steady_clock::time_point> m_waiting;
  std::size_t m_maxConnections = kIpcMaxConnections;
  std::size_t m_maxWaiting = kIpcMaxWaiting;
  bool m_granting = false;
  bool m_grantQueued = false;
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
