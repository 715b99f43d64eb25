// Which Node.js executable the extension manager starts: the one ORVANTA_NODE_BIN names, else
// the server's own copy of one pinned release under the data folder. When that copy is missing
// the official archive is downloaded once, its SHA-256 compared with the pinned digest, and
// node.exe alone taken out of it. No archive is ever used unchecked: while no digest is pinned,
// nothing is downloaded.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <optional>

class NodeRuntime : public QObject {
  Q_OBJECT

public:
  static constexpr const char *kVersion = "v22.23.1";
  static constexpr const char *kDistributionServer = "https://nodejs.org";
  // SHA-256 of node-v22.23.1-win-x64.zip as the distribution server publishes it, in lower-case
  // hex. Empty until it is pinned.
  static constexpr const char *kArchiveSha256 = "";

  explicit NodeRuntime(QObject *parent = nullptr);
  // Another server and digest, for tests. Plain http is taken only from a loopback host.
  NodeRuntime(QString distributionServer, QString archiveSha256, QObject *parent = nullptr);

  // The executable to start, or nothing; starts the download of the pinned release when it is
  // missing and none is running. GUI thread.
  std::optional<std::filesystem::path> find();
  // Tells a download in progress from a missing runtime when find gave nothing. Stays set after a
  // successful installation, so a vanished executable is not fetched again before a restart.
  bool isDownloading() const { return m_downloading; }

  // Where the pinned release is installed, and the archive's address and download path.
  static std::filesystem::path installFolder();
  static std::filesystem::path executablePath();
  static std::filesystem::path archivePath();
  QString archiveUrl() const;

signals:
  void installed();
  void installFailed(const QString &error);

private:
  void download();
  // Why the archive may not be fetched from where this runtime points; nothing when it may.
  std::optional<QString> downloadRefusal() const;
  // Pool thread: compares the archive's digest with `sha256` and installs its node.exe; gives
  // the failure text. Touches files only; the archive is removed in every case.
  static std::optional<QString> verifyAndInstall(const std::filesystem::path &archive, const QString &sha256);
  // Writes the archive's first entry whose file name is exactly "node.exe" as node.exe in
  // `target`, executable by its owner.
  static bool extract(const std::filesystem::path &archive, const std::filesystem::path &target);

  const QString m_server;
  const QString m_sha256;
  bool m_downloading = false;
};
