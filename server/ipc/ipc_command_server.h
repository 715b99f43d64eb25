// The server's end of the local IPC endpoint: listens for the client programs and gives every
// client its own IpcConnection (and so its own IpcService). It keeps no list of connections:
// they are its QObject children and end when their client disconnects, when the server closes
// them (a broken frame, or more buffered than their budget allows) or when it is destroyed.
#pragma once

#include "server/ipc/ipc_buffer_budget.h"
#include "server/ipc/ipc_context.h"

#include "common/ipc_rpc_transport.h"

#include <QLocalServer>
#include <QList>
#include <QObject>

#include <string>

class IpcConnection;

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
  QString fullServerName() const { return m_server.fullServerName(); }

  // The connections alive now, those already scheduled for deletion included.
  QList<IpcConnection *> connections() const;

  // What the connections may hold, each and together (kIpcConnectionBufferCap and
  // kIpcTotalBufferCap unless set); applies from the next change of what a connection holds.
  void setBufferLimits(IpcBufferLimits limits) { m_budget.setLimits(limits); }
  const IpcBufferBudget &bufferBudget() const { return m_budget; }

  // The timers of the server's requests on connections accepted from now on (QTimers when
  // unset); `timeouts` must outlive this server. Lets tests read and fire time-outs.
  void setRequestTimeouts(ipc::AbstractTimeouts *timeouts) { m_timeouts = timeouts; }

private:
  void acceptConnection();
  void closeConnection(IpcConnection *connection);

  QLocalServer m_server;
  IpcContext m_context;
  IpcBufferBudget m_budget;
  ipc::AbstractTimeouts *m_timeouts = nullptr;
};
