/*
 * Finds a Node.js executable and, when the server's own copy is missing, fetches and installs it
 * in the background. find() is the entry point: it answers from the environment variable or the
 * install folder, or else starts download() and gives nothing. The finished archive goes to a pool
 * thread, where it is hashed, unpacked and removed, and the outcome comes back as installed or
 * installFailed. m_downloading, set when a download starts and cleared on failure, keeps a second
 * one from starting.
 */
#include "server/extensions/manager/node_runtime.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "server/core/text_utils.h"
#include "server/core/zip_archive.h"
#include "server/net/http_client.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(lcNodeRuntime, "orvanta.extensions.node")

namespace {

bool isRegularFile(const fs::path &path) {
  // The error-code overload does not throw, so a missing or unreadable path simply counts as no
  // regular file.
  std::error_code error;
  return fs::is_regular_file(path, error); // follows links
}

fs::path pathOf(const QString &text) { return fs::path(text.toStdU16String()); }

} // namespace

NodeRuntime::NodeRuntime(QObject *parent)
    : NodeRuntime(QString::fromLatin1(kDistributionServer), QString::fromLatin1(kArchiveSha256), parent) {}

NodeRuntime::NodeRuntime(QString distributionServer, QString archiveSha256, QObject *parent)
    : QObject(parent), m_server(std::move(distributionServer)), m_sha256(std::move(archiveSha256)) {
  // Failure reopens the way for a new attempt: the next find() may download again. Connected here,
  // before outside code can connect, so the flag is already cleared when other directly connected
  // receivers run.
  connect(this, &NodeRuntime::installFailed, this, [this] { m_downloading = false; });
}

fs::path NodeRuntime::installFolder() { return core::dataDir() / "node" / kVersion; }

fs::path NodeRuntime::executablePath() { return installFolder() / "node.exe"; }

fs::path NodeRuntime::archivePath() { return core::cacheDir() / "node.zip"; }

QString NodeRuntime::archiveUrl() const {
  // The one argument fills both places, giving /dist/v22.23.1/node-v22.23.1-win-x64.zip after the
  // server's address.
  return m_server + QStringLiteral("/dist/%1/node-%1-win-x64.zip").arg(QLatin1String(kVersion));
}

std::optional<fs::path> NodeRuntime::find() {
  // Once set, the variable decides alone: a value that leads to no executable gives nothing,
  // without falling back to the installed copy or a download.
  if (qEnvironmentVariableIsSet("ORVANTA_NODE_BIN")) {
    const QString named = qEnvironmentVariable("ORVANTA_NODE_BIN");
    if (isRegularFile(pathOf(named)))
      return pathOf(named);
    // A bare name such as node is looked up in the PATH.
    const QString found = QStandardPaths::findExecutable(named);
    if (!found.isEmpty())
      return pathOf(found);
    return std::nullopt;
  }
  if (const fs::path executable = executablePath(); isRegularFile(executable))
    return executable;
  if (!m_downloading) {
    // A refusal leaves m_downloading unset, so each later find() that gets this far checks and
    // warns again.
    if (const auto refusal = downloadRefusal())
      qCWarning(lcNodeRuntime).noquote() << "extensions: the Node.js runtime is not downloaded:" << *refusal
                                         << "- set ORVANTA_NODE_BIN to a Node.js executable";
    else
      download();
  }
  return std::nullopt;
}

std::optional<QString> NodeRuntime::downloadRefusal() const {
  if (m_sha256.isEmpty())
    return QStringLiteral("no checksum of its archive is pinned");
  const QUrl url(archiveUrl());
  // The rule every download follows: plain http only for a server on this machine.
  if (http::isSecureOrLoopback(url))
    return std::nullopt;
  return QStringLiteral("%1 is not an https address").arg(url.toDisplayString());
}

void NodeRuntime::download() {
  m_downloading = true;
  std::error_code ignored;
  fs::create_directories(core::cacheDir(), ignored);
  const QString url = archiveUrl();
  qCInfo(lcNodeRuntime).noquote() << "Downloading node runtime from" << url;
  http::Download *download =
      http::Client().download(url, archivePath(), {QNetworkRequest::AlwaysNetwork, true, std::nullopt, std::nullopt});
  // The digest is captured by value because the check runs on a pool thread and may outlast this
  // object.
  connect(download, &http::Download::finished, this, [this, sha256 = m_sha256](const fs::path &archive) {
    // The outcome is told on the GUI thread, and not at all once this object is gone.
    QtConcurrent::run([archive, sha256] { return verifyAndInstall(archive, sha256); })
        .then(this, [this](const std::optional<QString> &failure) {
          if (failure)
            emit installFailed(*failure);
          else
            emit installed();
        });
  });
  connect(download, &http::Download::failed, this, [this](const QString &error) {
    qCCritical(lcNodeRuntime).noquote() << "Failed to download node runtime, extensions will not work:" << error;
    emit installFailed(error);
  });
}

std::optional<QString> NodeRuntime::verifyAndInstall(const fs::path &archive, const QString &sha256) {
  // Declared before the file object, so on an early return the file is closed first and removed
  // after; Windows does not normally delete a file that is still open.
  const auto removeArchive = qScopeGuard([&archive] {
    std::error_code ignored;
    fs::remove(archive, ignored);
  });
  qCInfo(lcNodeRuntime).noquote() << "Verifying node runtime archive integrity (sha256)" << core::pathText(archive);
  QFile file(core::pathText(archive));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const bool read = file.open(QIODevice::ReadOnly) && hash.addData(&file);
  // toHex() gives lower-case digits, so a digest written with upper-case letters never matches. An
  // empty one is refused as well.
  if (!read || sha256.isEmpty() || hash.result().toHex() != sha256.toLatin1()) {
    qCCritical(lcNodeRuntime) << "Node runtime archive failed checksum verification, extensions will not work";
    return QStringLiteral("checksum verification failed");
  }
  file.close();
  qCInfo(lcNodeRuntime) << "Node runtime archive integrity verified";

  // Older releases and half-extracted files go.
  std::error_code ignored;
  // Reached only after the digest matched, so a bad archive leaves the installed files alone.
  fs::remove_all(core::dataDir() / "node", ignored);
  fs::create_directories(installFolder(), ignored);
  if (!extract(archive, installFolder()))
    return QStringLiteral("extraction failed");
  qCInfo(lcNodeRuntime).noquote() << "Installed node runtime" << kVersion;
  return std::nullopt;
}

bool NodeRuntime::extract(const fs::path &archive, const fs::path &target) {
  const core::ZipArchive zip = core::ZipArchive::openFile(archive);
  if (!zip.isOpen()) {
    qCCritical(lcNodeRuntime).noquote() << "Failed to open node runtime archive" << core::pathText(archive);
    return false;
  }
  for (const core::ZipArchive::Entry &entry : zip.entries()) {
    // Only the last path component counts, so the release's top folder need not be known.
    if (entry.path().filename() != "node.exe")
      continue;
    // An entry that does not read back intact reads as empty; no node.exe is empty.
    const QByteArray bytes = entry.read();
    if (bytes.isEmpty())
      return false;
    const fs::path executable = target / "node.exe";
    // Replaced as a whole: a write cut short would leave a node.exe that is found but never runs.
    if (const auto written = core::replaceFile(executable, std::string_view(bytes.constData(), bytes.size())); !written) {
      qCWarning(lcNodeRuntime).noquote() << "extensions: failed to write node.exe:" << QString::fromStdString(core::describeFailure(written.error()));
      return false;
    }
    std::error_code error;
    // Without the permission the file would be found but could not be started, so a failure here
    // removes it again.
    fs::permissions(executable, fs::perms::owner_exec, fs::perm_options::add, error);
    if (error) {
      fs::remove(executable, error);
      return false;
    }
    return true;
  }
  qCCritical(lcNodeRuntime) << "node.exe not found in runtime archive";
  return false;
}
