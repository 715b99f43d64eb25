// The Windows application database: finds the applications installed for the current user in
// five sources, always in this order: packaged applications (WinRT), the Start Menu program
// folders (common, then the user's), the desktops (the user's, then the public one), the
// "App Paths" registry keys and the directories the user configured. The first source that
// produces an identifier keeps it, so packaged applications win over shortcuts to them, the
// common Start Menu over the user's and shortcuts over "App Paths" and configured directories.
// Uninstallers are dropped; nothing is hidden.
//
// Invariants kept by scan: every application of the list, and every action of one, is in the
// identifier index under its id; every key in the key index is lower-case and names the first
// application that claimed it.
//
// Everything runs on the GUI thread, except the package-catalog handlers, which run on system
// threads and touch only the packages-dirty flag and emit changed().
#pragma once

#include "server/platform/windows/windows_application.h"
#include "server/desktop/abstract_app_database.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>

class WindowsAppDatabase : public AbstractAppDatabase {
  Q_OBJECT

public:
  // How often changed() is emitted anyway, so that nothing stays stale for longer.
  static constexpr std::chrono::milliseconds kRefreshInterval = std::chrono::minutes(5);

  // Runs the first scan, then starts the refresh timer and the package watcher.
  WindowsAppDatabase();
  ~WindowsAppDatabase() override;

  // The common Start Menu programs folder, then the user's; a folder the shell cannot give is
  // left out.
  std::vector<std::filesystem::path> defaultSearchPaths() const override;
  std::vector<std::filesystem::path> searchPaths() const override;
  bool scan() override;
  bool launch(const AbstractApplication &application, const QStringList &arguments) override;
  bool runInTerminal(const QStringList &commandLine, const RunInTerminalOptions &options) override;
  std::unique_ptr<QProcess> startShellProcess(const QString &script) override;
  void setCustomSearchPaths(const std::vector<std::string> &paths) override;
  std::vector<ApplicationPtr> findOpeners(const QString &target) override;
  ApplicationPtr findDefaultOpener(const QString &target) override;
  std::vector<ApplicationPtr> findOpenersForMime(const QString &mimeType) override;
  ApplicationPtr findDefaultOpenerForMime(const QString &mimeType) override;
  ApplicationPtr findById(const QString &id) const override;
  std::vector<ApplicationPtr> list() const override;
  ApplicationPtr findByKey(const QString &key) const override;
  ApplicationPtr fileBrowser() override;
  ApplicationPtr textEditor() override;
  ApplicationPtr webBrowser() override;
  ApplicationPtr terminalEmulator() override;
  bool revealApp(const AbstractApplication &application) override;
  ApplicationPtr locationOpener(const AbstractApplication &application) override;
  bool canUninstall(const AbstractApplication &) const override { return false; }
  bool uninstall(const AbstractApplication &) override { return false; }
  bool showInFileBrowser(const std::filesystem::path &path, bool select) override;
  std::expected<void, QString> moveToTrash(const std::vector<std::filesystem::path> &paths) override;

  // The directories the last scan read, which the directory watcher watches.
  QStringList watchedDirectories() const { return m_watcher.directories(); }
  const QTimer &refreshTimer() const { return m_refreshTimer; }
  bool hasPackageWatcher() const { return m_packageWatcher != nullptr; }

private:
  struct PackageWatcher;

  void watchPackageCatalog();
  void enumeratePackages();
  void addApplication(const std::shared_ptr<WindowsApplication> &application);
  void readStartMenuFolder(const std::filesystem::path &folder);
  void readDesktop(const std::filesystem::path &folder);
  void readAppPaths();
  void readCustomSearchPath(const std::filesystem::path &folder);
  // The application of a shortcut file, or null when the file is none or is skipped.
  std::shared_ptr<WindowsApplication> readShortcutFile(const std::filesystem::path &path) const;
  void addExecutable(const std::filesystem::path &path, const QString &name, const QString &typeLabel);
  bool isLookupKey(const std::filesystem::path &path) const;
  void watch(const std::filesystem::path &directory);

  // Launching and openers (windows_app_launch.cpp).
  bool launchShortcut(const WindowsAppRecord &record, const ShortcutEntry &entry, const QStringList &arguments);
  bool launchExecutable(const WindowsAppRecord &record, const ExecutableEntry &entry, const QStringList &arguments);
  bool launchPackaged(const WindowsAppRecord &record, const PackagedEntry &entry, const QStringList &arguments);
  // The indexed application of the program when there is one, else a new handler application.
  ApplicationPtr handlerApplication(const std::filesystem::path &program, const QString &name,
                                    const QString &associationKey) const;

  std::vector<ApplicationPtr> m_applications;
  QHash<QString, ApplicationPtr> m_byId;
  QHash<QString, ApplicationPtr> m_byKey;
  std::vector<std::shared_ptr<WindowsApplication>> m_packaged;
  // Set by the package-catalog handlers on their threads; read and cleared by the scan.
  std::atomic<bool> m_packagesDirty = true;
  QSet<QString> m_watchedDirectories;
  std::vector<std::filesystem::path> m_customSearchPaths;
  QFileSystemWatcher m_watcher;
  QTimer m_refreshTimer;
  // Last, so that its handlers are revoked before anything they could reach goes.
  std::unique_ptr<PackageWatcher> m_packageWatcher;
};
