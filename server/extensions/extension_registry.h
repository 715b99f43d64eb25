// The installed JavaScript extensions: which bundles lie in the extension folders, installing one
// from the bytes of a ZIP archive and removing one.
//
// Folders are searched in order of precedence; a bundle's folder name is its extension id, and a
// name found in an earlier folder shadows the same name later on. The installed table (id to the
// bundle that won) changes only by scanAll and uninstall: an install is learnt at the next scan.
//
// The folders are watched with the bundle folders in them, also those made after the start (the
// user's folder of a fresh profile among them): a bundle copied in by hand is announced once its
// files stop arriving, whatever came first, its folder or its manifest.
//
// An install unpacks on Qt's global thread pool into "<user folder>/.staging-<id>", sets the
// previous bundle aside as ".old-<id>", moves the staging folder in and only then deletes the old
// bundle; a failed move puts the old bundle back. Everything else runs on the GUI thread. At most
// one install per id is in flight: a second one ends with false at once.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

#include "server/extensions/extension_manifest.h"

class LocalStorageService;

namespace core {
class FolderWatch;
}

class ExtensionRegistry : public QObject {
  Q_OBJECT

public:
  // Moves a folder; the default is std::filesystem::rename. Tests put a failing one in.
  using RenameFolder = std::function<std::error_code(const std::filesystem::path &, const std::filesystem::path &)>;

  // `directories` in order of precedence, the first being the user's, where installs go
  // (production: core::dataDirs("extensions")). `storage`
  // may be null: removals then clear no stored data.
  ExtensionRegistry(LocalStorageService *storage, std::vector<std::filesystem::path> directories,
                    RenameFolder rename = {});
  ~ExtensionRegistry() override;

  const std::vector<std::filesystem::path> &directories() const { return m_directories; }

  // Every bundle that loads, in scan order; rebuilds the installed table. Bundles that fail are
  // logged and skipped, and shadow nothing.
  std::vector<ExtensionManifest> scanAll();

  bool isInstalled(const QString &id) const { return m_installed.contains(id); }

  // Unpacks `bytes` as the bundle of `id` in the user folder, replacing an installed one. The
  // callback (may be empty) gets the result on the GUI thread, before extensionAdded and
  // extensionsChanged on success. The future carries the same result.
  QFuture<bool> installFromZip(const QString &id, const QByteArray &bytes, std::function<void(bool)> callback = {});

  // Removes the bundle that won the last scan, the extension's support folder and its stored data.
  bool uninstall(const QString &id);

  // How long directory changes are gathered before one extensionsChanged.
  int changeDelayMs() const { return m_changeTimer.interval(); }
  // The folders watched now (the extension folders and their bundles).
  QStringList watchedFolders() const;

signals:
  void extensionAdded(const QString &id);
  void extensionUninstalled(const QString &id);
  void extensionsChanged();

private:
  std::vector<std::filesystem::path> m_directories;
  QHash<QString, std::filesystem::path> m_installed;
  QSet<QString> m_installing;
  QTimer m_changeTimer;
  core::FolderWatch *m_watcher;
  LocalStorageService *m_storage;
  RenameFolder m_rename;
};
