/*
 * Runs the Node.js child and ties its pipes to the RPC client. wire() makes connections that
 * outlast the single run, while start() finds the runtime, deploys the script and sets up a fresh
 * peer before launching. Bytes from standard output pass through the bus to that peer, come out as
 * the service's signals, and end at the handler routed for their session. When the child finishes,
 * onFinished() drains the bus before endRun() closes the peer. m_stopping, raised ahead of a
 * deliberate end, is what tells it from a crash.
 */
#include "server/extensions/manager/extension_manager.h"

#include "common/paths.h"
#include "server/core/child_process.h"
#include "server/core/directories.h"
#include "server/core/logging.h"
#include "server/core/pid_file.h"
#include "server/core/text_utils.h"

#include "build_info.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcessEnvironment>

namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(lcExtensionManager, "orvanta.extensions.manager")

namespace {

constexpr int kStartWaitMs = 5000;
constexpr int kStopWaitMs = 2000;
constexpr const char *kPidFileName = "extension-manager";
constexpr const char *kScriptResource = ":bin/extension-manager";

} // namespace

ExtensionManager::ExtensionManager() { wire(); }

ExtensionManager::ExtensionManager(QString nodeDistributionServer, QString nodeArchiveSha256)
    : m_nodeRuntime(std::move(nodeDistributionServer), std::move(nodeArchiveSha256)) {
  wire();
}

ExtensionManager::~ExtensionManager() {
  // A child still running ends with us; its exit is no crash.
  m_stopping = true;
  // With this cut, onFinished() cannot run during the wait below, so nothing is drained and
  // crashed() stays silent; endRun() is called by hand instead.
  disconnect(&m_process, nullptr, this, nullptr);
  if (m_process.state() != QProcess::NotRunning) {
    m_process.kill();
    m_process.waitForFinished(kStopWaitMs);
  }
  endRun();
}

void ExtensionManager::wire() {
  connect(&m_process, &QProcess::readyReadStandardOutput, &m_bus, &Bus::readAvailable);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ORVANTA_VERSION"), QStringLiteral("v") + QLatin1String(build_info::version));
  environment.insert(QStringLiteral("ORVANTA_COMMIT"), QLatin1String(build_info::commit));
  m_process.setProcessEnvironment(environment);
  core::prepareChildProcess(m_process);
  connect(&m_process, &QProcess::readyReadStandardError, this, &ExtensionManager::readStandardError);
  connect(&m_process, &QProcess::finished, this, &ExtensionManager::onFinished);
  connect(&m_process, &QProcess::started, this, &ExtensionManager::started);
  manager::ManagerService *service = m_client.service();
  connect(service, &manager::ManagerService::extensionMessage, this,
          [this](const std::string &sessionId, const std::string &payload) { deliverMessage(sessionId, payload); });
  connect(service, &manager::ManagerService::extensionCrash, this, &ExtensionManager::extensionCrashed);
  // m_rpc is null between runs, since endRun() moves it out; a message read then is dropped.
  connect(&m_bus, &Bus::messageReceived, this, [this](const QByteArray &message) {
    if (!m_rpc)
      return;
    if (const auto routed = m_rpc->handleMessage(std::string_view(message.constData(), std::size_t(message.size())));
        !routed)
      qCWarning(lcExtensionManager).noquote() << "Failed to route message" << QString::fromStdString(routed.error());
  });
  // Nothing after a refused header can be read: the child is ended and its end is a crash.
  connect(&m_bus, &Bus::streamRefused, this, [this](const QString &error) {
    qCWarning(lcExtensionManager).noquote() << "Failed to route message" << error;
    m_process.kill();
  });
  // The second half of a start() that returned true during a download: it runs again once the
  // runtime is there.
  connect(&m_nodeRuntime, &NodeRuntime::installed, this, &ExtensionManager::start);
}

fs::path ExtensionManager::scriptPath() { return core::runtimeDir() / "extension-manager.js"; }

bool ExtensionManager::start() {
  if (m_process.state() != QProcess::NotRunning) {
    // A restart asked for: the old child's end is no crash.
    m_stopping = true;
    // close() kills the child and waits for its end, so onFinished() runs inside this call, while
    // the flag is still up, and has torn the old run down before the new one is built.
    m_process.close();
    m_stopping = false;
  }

  const std::optional<fs::path> node = m_nodeRuntime.find();
  if (!node) {
    // No child runs yet, but true is right: the installed signal calls start() again.
    if (m_nodeRuntime.isDownloading())
      return true;
    qCCritical(lcExtensionManager) << "Unable to find a suitable node executable. TypeScript extensions will not work.";
    return false;
  }

  const fs::path script = scriptPath();
  const core::PidFile pidFile(kPidFileName);
  // Looks for a child recorded by an earlier start. A PID file that is missing or cannot be
  // checked does not hold up the launch.
  if (const auto exists = pidFile.exists(); exists && *exists && pidFile.kill(*node))
    qCInfo(lcExtensionManager) << "Killed existing extension manager instance";
  if (!deployScript(script))
    return false;

  // Peer, device and service are joined before the launch, so the child's first output already
  // finds a peer to take it.
  m_rpc = std::make_unique<ipc::RpcTransport>(&m_bus);
  m_bus.setDevice(&m_process);
  m_client.service()->attach(m_rpc.get());
  m_process.start(core::pathText(*node), {core::pathText(script)}, QIODevice::ReadWrite);
  if (!m_process.waitForStarted(kStartWaitMs)) {
    qCCritical(lcExtensionManager).noquote() << "Failed to start extension manager" << m_process.errorString();
    // A process that fails to start emits no finished(), so onFinished() will not clean up for it.
    endRun();
    return false;
  }
  pidFile.write(std::int32_t(m_process.processId()));
  qCInfo(lcExtensionManager).noquote() << "Started extension manager" << core::pathText(*node) << "with"
                                       << core::pathText(script);
  return true;
}

bool ExtensionManager::deployScript(const fs::path &script) {
  const QString path = core::pathText(script);
  // The child runs whatever stands there: only a folder closed to other users will do.
  if (!core::ensurePrivateFolder(script.parent_path())) {
    qCCritical(lcExtensionManager).noquote() << "Failed to deploy extension manager bundle to" << path
                                             << "(the folder is not private to the user)";
    return false;
  }
  // QFile::copy() never overwrites, so the old script has to go first. If it cannot be removed,
  // the copy below fails and start() gives up rather than run the old script.
  QFile stale(path);
  if (stale.exists()) {
    // A file copied out of Qt's resources is read-only, and some platforms refuse to delete such a
    // file.
    stale.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!stale.remove())
      qCWarning(lcExtensionManager).noquote() << "Failed to remove stale extension manager bundle:" << stale.errorString();
  }
  if (!QFile::copy(QString::fromLatin1(kScriptResource), path)) {
    qCCritical(lcExtensionManager).noquote() << "Failed to deploy extension manager bundle to" << path;
    return false;
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return true;
}

bool ExtensionManager::stop() {
  if (m_process.state() == QProcess::NotRunning)
    return false;
  // Raised before terminate(), because waitForFinished() delivers finished() from inside the call
  // and onFinished() reads the flag there. With two waits of 2000 ms the call blocks for up to 4
  // s.
  m_stopping = true;
  m_process.terminate();
  if (m_process.waitForFinished(kStopWaitMs))
    return true;
  m_process.kill();
  return m_process.waitForFinished(kStopWaitMs);
}

// False also while the child is still starting, whereas start() and stop() act on any state but
// NotRunning.
bool ExtensionManager::isRunning() const { return m_process.state() == QProcess::Running; }

// A set keeps no count: after two starts for one id, a single stop ends the session.
void ExtensionManager::startDevelopmentSession(const QString &extensionId) { m_developmentSessions.insert(extensionId); }

void ExtensionManager::stopDevelopmentSession(const QString &extensionId) { m_developmentSessions.remove(extensionId); }

bool ExtensionManager::isDevelopmentSession(const QString &extensionId) const {
  return m_developmentSessions.contains(extensionId);
}

void ExtensionManager::routeSession(const std::string &sessionId, QObject *receiver, SessionMessageHandler handler) {
  // Also drops the connection to the former receiver. If a session moves from A to B, the later
  // destruction of A leaves B's route alone.
  leaveSession(sessionId);
  SessionRoute &route = m_sessionRoutes[sessionId];
  route.receiver = receiver;
  route.handler = std::make_shared<const SessionMessageHandler>(std::move(handler));
  route.receiverGone = connect(receiver, &QObject::destroyed, this, [this, sessionId, receiver] {
    if (const auto found = m_sessionRoutes.find(sessionId); found != m_sessionRoutes.end() && found->second.receiver == receiver)
      m_sessionRoutes.erase(found);
  });
}

void ExtensionManager::leaveSession(const std::string &sessionId) {
  const auto found = m_sessionRoutes.find(sessionId);
  if (found == m_sessionRoutes.end())
    return;
  disconnect(found->second.receiverGone);
  m_sessionRoutes.erase(found);
}

void ExtensionManager::deliverMessage(const std::string &sessionId, std::string_view message) {
  if (sessionId.empty())
    return;
  const auto found = m_sessionRoutes.find(sessionId);
  if (found == m_sessionRoutes.end())
    return;
  // The handler may leave or reroute its session, which makes `found` invalid; only this local
  // pointer is used from here on.
  const std::shared_ptr<const SessionMessageHandler> handler = found->second.handler;
  (*handler)(message);
}

void ExtensionManager::readStandardError() {
  // Each read stands alone: a line split across two reads is logged as two lines.
  const QByteArray text = m_process.readAllStandardError().trimmed();
  for (const QByteArray &line : text.split('\n')) {
    // The part before the first tab is the level: "warn\tdisk\tfull" gives level "warn" and
    // message "disk\tfull". A line with no tab is passed on whole, with an empty level.
    const qsizetype tab = line.indexOf('\t');
    const QByteArray level = tab < 0 ? QByteArray() : line.left(tab);
    const QByteArray message = tab < 0 ? line : line.mid(tab + 1);
    core::logExternalLine("E", std::string_view(level.constData(), std::size_t(level.size())),
                          std::string_view(message.constData(), std::size_t(message.size())));
  }
}

void ExtensionManager::onFinished() {
  // Taken and lowered first, so the end of the next run is judged afresh even if a slot called
  // below starts one.
  const bool requested = m_stopping;
  m_stopping = false;
  if (!requested)
    qCCritical(lcExtensionManager).noquote() << "Extension manager crashed. Extensions will not work"
                                             << m_process.errorString();
  // What the child wrote before it ended is still told, the crash reports of its sessions among it.
  m_bus.drain();
  // Must follow the drain, which needs both the device and the peer. It must also precede
  // crashed(): a slot that calls start() there would otherwise have its new run torn down here.
  endRun();
  if (!requested)
    emit crashed();
}

// May be called again with no run open: the peer is then already gone and nothing is closed twice.
void ExtensionManager::endRun() {
  m_client.service()->attach(nullptr);
  m_bus.setDevice(nullptr);
  // Requests still waiting complete with "Connection closed"; their callers may call again and
  // find no child.
  if (std::unique_ptr<ipc::RpcTransport> rpc = std::move(m_rpc))
    rpc->close();
}
