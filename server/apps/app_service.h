// The application index: the one owner of the platform's application database. AppService keeps
// the database's directories watched, rescans once a burst of changes has settled, and gives
// everyone else one place for application lookups, launching, and the platform's knowledge of
// which application opens which file or link. The root search lists its applications and
// refreshes on appsChanged; actions, commands and the extension API use its lookups.
//
// Invariants: the watcher holds exactly the existing directories of the database's search paths
// as of the construction or the last reindex, each once; any number of change signals within one
// debounce interval leads to a single scan, run when the interval has passed since the last one.
//
// GUI thread only. The database may emit `changed` on a platform thread; it reaches the service
// queued, so the timer is only ever touched on the GUI thread.
#pragma once

#include "server/desktop/abstract_app_database.h"
#include "server/desktop/abstract_application.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;
class QProcess;
class QTimer;
class QUrl;

class AppService : public QObject {
  Q_OBJECT

public:
  struct ListOptions {
    bool sortAlphabetically = false; // by name, ignoring case
  };

  // Makes the platform database; called once, by the constructor, and must give one. The
  // database's first scan happens while it is made, so the index is ready on return.
  using DatabaseFactory = std::function<std::unique_ptr<AbstractAppDatabase>()>;

  // How long the directories must stay quiet before a rescan.
  static constexpr std::chrono::milliseconds kRescanDelay{500};

  explicit AppService(const DatabaseFactory &createDatabase, QObject *parent = nullptr);
  // Deletes the database first; the watcher and the timer go with the service's children.
  ~AppService() override;
  AppService(const AppService &) = delete;
  AppService &operator=(const AppService &) = delete;

  AbstractAppDatabase *database() const { return m_database.get(); }

  std::vector<ApplicationPtr> list() const { return list(ListOptions{}); }
  std::vector<ApplicationPtr> list(ListOptions options) const;
  ApplicationPtr findById(const QString &id) const;
  // By what a window reports of its program (class, executable, application identity).
  ApplicationPtr findByWindowClass(const QString &key) const;
  ApplicationPtr findByIdOrClass(const QString &key) const;
  std::vector<ApplicationPtr> findOpeners(const QString &target) const;
  // The openers with one application per name: the first of each, in the database's order.
  std::vector<ApplicationPtr> findUniqueOpeners(const QString &target) const;
  ApplicationPtr findDefaultOpener(const QString &target) const;
  std::vector<ApplicationPtr> findOpenersForMime(const QString &mimeType) const;
  ApplicationPtr findDefaultOpenerForMime(const QString &mimeType) const;

  bool launch(const AbstractApplication &application, const QStringList &arguments);
  // Launches the default opener of the path or URL with it; false, silently, without one.
  bool openTarget(const QString &target);
  bool openUrl(const QUrl &url);
  // Starts the program argv[0] with the other elements as its arguments, as they are (no shell),
  // detached, its output discarded. False for an empty vector (silently) or a failed start
  // (logged). Uses nothing of the service.
  static bool startDetachedProgram(const QStringList &argv);
  bool runInTerminal(const QStringList &commandLine, const RunInTerminalOptions &options);
  std::unique_ptr<QProcess> startShellProcess(const QString &script);
  bool showInFileBrowser(const std::filesystem::path &path, bool select);
  // To the recycle bin; see AbstractAppDatabase::moveToTrash.
  std::expected<void, QString> moveToTrash(const std::vector<std::filesystem::path> &paths);
  // The application's file, selected in the file browser.
  bool revealApplication(const AbstractApplication &application);

  ApplicationPtr fileBrowser() const;
  ApplicationPtr textEditor() const;
  ApplicationPtr webBrowser() const;
  ApplicationPtr terminalEmulator() const;

  bool canUninstall(const AbstractApplication &application) const;
  // Removes the application through the database and reindexes; false when refused or failed.
  bool uninstall(const AbstractApplication &application);

  // Watches the database's current search paths, scans, and always emits appsChanged. Gives the
  // scan's result: whether any application was found.
  bool reindex();

  // Keeps the existing directories among `paths`; the watcher is only touched when that set
  // differs from what it watches.
  void updateWatchedDirectories(const std::vector<std::filesystem::path> &paths);
  QStringList watchedDirectories() const;
  // The debounce timer, for tests that fire it rather than wait for it.
  QTimer *rescanTimer() const { return m_rescanTimer; }

signals:
  void appsChanged();

private:
  void scheduleRescan();
  void rescan();

  QFileSystemWatcher *m_watcher;
  QTimer *m_rescanTimer;
  std::unique_ptr<AbstractAppDatabase> m_database;
};
