// Keeps the list of the user's script commands. It scans the script folders (the custom ones the
// script root provider hands over, then the user's and the installation's "scripts" data
// folders) on the thread pool, replaces its list with each finished scan and announces it with
// scriptsChanged(). It rescans when a watched folder changes (after a 100 ms pause, so a burst of
// changes makes one scan), every 15 minutes, and when asked. It also owns the store of the inline
// scripts' last outputs.
//
// The script folders are watched with their subfolders down to the depth the scan goes, and a
// folder made after the watch began (the user's "scripts" folder of a fresh profile, a subfolder
// copied in) is watched once it appears. A newer scan supersedes a running one, whose result is
// dropped.
// GUI thread only; the scan itself runs on the shared thread pool.
#pragma once

#include "server/scripts/script_command_file.h"
#include "server/scripts/script_metadata_store.h"

#include "server/core/folder_watch.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <vector>

class ScriptCommandService : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds kChangeDebounce{100};
  static constexpr std::chrono::milliseconds kRescanInterval{15 * 60 * 1000};

  // On "script-metadata.json" in the data folder and the "scripts" data folders. Scans nothing yet:
  // the first scan comes from setCustomDirectories, rescan or the periodic timer.
  ScriptCommandService();
  ScriptCommandService(std::filesystem::path metadataPath, std::vector<std::filesystem::path> defaultDirectories);
  ~ScriptCommandService() override;

  // The scripts of the last finished scan, in discovery order; empty before the first one.
  const std::vector<ScriptCommandFilePtr> &scripts() const { return m_scripts; }
  ScriptMetadataStore &metadataStore() { return m_metadataStore; }
  const ScriptMetadataStore &metadataStore() const { return m_metadataStore; }
  const std::vector<std::filesystem::path> &defaultDirectories() const { return m_defaultDirectories; }
  // How many scans were started so far.
  int scanCount() const { return m_scanCount; }
  // The folders watched now, and those that stand in for script folders not made yet.
  QStringList watchedFolders() const { return m_watcher.folders(); }
  QStringList waitedForThrough() const { return m_watcher.standIns(); }

  // The user's extra script folders, scanned before the default ones. The same list again (paths
  // compared as paths) changes nothing once a scan has started; any other list is taken, scanned
  // at once and watched.
  void setCustomDirectories(std::vector<std::filesystem::path> directories);
  // Starts a scan of every script folder now.
  void rescan();

signals:
  // After the list was replaced by a finished scan that no newer scan superseded.
  void scriptsChanged();

private:
  void takeScanResult();
  void watchDirectories();

  ScriptMetadataStore m_metadataStore;
  core::FolderWatch m_watcher;
  QTimer m_debounceTimer;
  QTimer m_rescanTimer;
  std::vector<ScriptCommandFilePtr> m_scripts;
  std::vector<std::filesystem::path> m_customDirectories;
  std::vector<std::filesystem::path> m_defaultDirectories;
  QFutureWatcher<std::vector<ScriptCommandFilePtr>> m_scanWatcher;
  int m_scanCount = 0;
};
