// Self-update on Windows. At construction it decides once whether this installation may update
// itself: the setup must have recorded its install location, the running program must sit in
// it, and the running program must be signed. A downloaded setup is installed only when its
// Authenticode signature verifies against the running program's own signer and its file version
// is the announced one; it is then started silently and detached, with a log in the state folder.
//
// Constructed on the GUI thread. Each install runs as one task on the global thread pool, which
// emits stageChanged and then finished or failed from there.
#pragma once

#include "server/updates/abstract_update_installer.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

// Who signed a file: the certificate's subject as an X.500 text and its SHA-1 thumbprint.
struct SignerIdentity {
  QString subject;
  QByteArray thumbprint;
};

// None when the file carries no embedded signature or its certificate cannot be read.
std::optional<SignerIdentity> readSignerIdentity(const std::filesystem::path &file);

class WindowsUpdateInstaller final : public AbstractUpdateInstaller {
  Q_OBJECT

public:
  struct Options {
    // The GUID in braces under which the setup registers its uninstall entry.
    QString applicationId;
    std::filesystem::path executable;
    // Where the update service downloads setups; emptied at start-up when self-update is on.
    std::filesystem::path downloadFolder;
    // The setup's log ("update-install.log" in the state folder).
    std::filesystem::path logFile;
  };

  explicit WindowsUpdateInstaller(Options options, QObject *parent = nullptr);

  bool canSelfUpdate() const override { return m_identity.has_value(); }
  QString setupAssetName() const override { return QStringLiteral("orvanta-x64-setup.exe"); }
  // Without self-update, failed is emitted before this returns and no task is started.
  void install(const QString &setupPath, const QString &expectedVersion) override;
  void quitForInstall() override;

private:
  // The install task's body, on a pool thread.
  void runInstall(const QString &setupPath, const QString &expectedVersion);

  Options m_options;
  // Set only when self-update is on; never changes afterwards.
  std::optional<SignerIdentity> m_identity;
};
