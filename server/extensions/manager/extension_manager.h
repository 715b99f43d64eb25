// The owner of the one Node.js child in which every extension runs: it deploys the extension
// manager script from the server's resources, starts and stops the child, logs its standard
// error, reports an exit nobody asked for, and carries the manager protocol over the child's
// pipes. Command runtimes and the extension API reach the child only through client().
//
// Each run of the child has a JSON-RPC peer of its own. When a run ends its peer closes, so
// requests still waiting complete with "Connection closed", and requests made while no child
// runs fail at once; an end that was not asked for is also told through crashed(). The child is
// never restarted on its own.
//
// A message from an extension goes to the one receiver routed for its session; a message of no
// session, or of one nobody routed, is dropped.
//
// GUI thread only. start() blocks it up to 5 s while the child starts, stop() up to 4 s.
#pragma once

#include "common/ipc_rpc_transport.h"
#include "server/extensions/manager/manager_bus.h"
#include "server/extensions/manager/manager_service.h"
#include "server/extensions/manager/node_runtime.h"

#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class ExtensionManager : public QObject {
  Q_OBJECT

public:
  ExtensionManager();
  // Fetches the pinned runtime from another server with another digest, for tests.
  ExtensionManager(QString nodeDistributionServer, QString nodeArchiveSha256);
  ~ExtensionManager() override;

  // Deploys the script and starts the child, first ending one that runs. True also while the
  // runtime is being downloaded (its arrival starts the child); false when no child runs and none
  // will start by itself.
  bool start();
  // Ends the child: asked to terminate, killed after 2 s. Whether it ended; false when none ran.
  bool stop();
  bool isRunning() const;

  manager::Client &client() { return m_client; }

  void startDevelopmentSession(const QString &extensionId);
  void stopDevelopmentSession(const QString &extensionId);
  bool isDevelopmentSession(const QString &extensionId) const;

  // `message` is valid only during the call.
  using SessionMessageHandler = std::function<void(std::string_view message)>;
  // Hands the messages of `sessionId` to `handler` until the session is left or `receiver` is
  // destroyed. A later route for the same session takes its place.
  void routeSession(const std::string &sessionId, QObject *receiver, SessionMessageHandler handler);
  void leaveSession(const std::string &sessionId);

  // Where start() puts the script, in the runtime folder.
  static std::filesystem::path scriptPath();

signals:
  void started();
  void extensionCrashed(const std::string &sessionId, const std::string &reason);
  // The child ended without stop(): every session it held is gone.
  void crashed();

private:
  void wire();
  bool deployScript(const std::filesystem::path &script);
  void readStandardError();
  void onFinished();
  void endRun();
  void deliverMessage(const std::string &sessionId, std::string_view message);

  struct SessionRoute {
    QObject *receiver = nullptr;
    // Shared, so that a handler that leaves its own session finishes its call.
    std::shared_ptr<const SessionMessageHandler> handler;
    QMetaObject::Connection receiverGone;
  };

  QProcess m_process;
  Bus m_bus;
  std::unique_ptr<ipc::RpcTransport> m_rpc; // the peer of the run under way
  manager::Client m_client;
  NodeRuntime m_nodeRuntime;
  bool m_stopping = false;
  QSet<QString> m_developmentSessions;
  std::unordered_map<std::string, SessionRoute> m_sessionRoutes;
};
