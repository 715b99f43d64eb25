// The platform's application database: finds the installed applications, indexes them and
// reports when its sources may have changed. The application index service owns the one
// instance and decides when to rescan; the database never rescans on its own signal.
//
// Always called from the GUI thread. `changed` may be emitted from other threads (platform
// notifications); receivers get it queued.
#pragma once

#include "server/desktop/abstract_application.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QProcess;

// How a command line runs in a console.
struct RunInTerminalOptions {
  bool hold = false; // keep the console open after the command ends
  std::optional<QString> appId{};
  std::optional<QString> workingDirectory{};
  std::optional<QString> title{};
  const AbstractApplication *terminal = nullptr; // not owned; the platform may ignore it
};

class AbstractAppDatabase : public QObject {
  Q_OBJECT

public:
  ~AbstractAppDatabase() override;

  // The built-in directories applications come from.
  virtual std::vector<std::filesystem::path> defaultSearchPaths() const = 0;
  // Every directory scanned: the custom ones first, then the built-in ones.
  virtual std::vector<std::filesystem::path> searchPaths() const = 0;
  // Rebuilds the index from every source; true when at least one application was found.
  virtual bool scan() = 0;
  // Starts the application with the arguments; true when it started. Never throws; messages
  // are the caller's.
  virtual bool launch(const AbstractApplication &application, const QStringList &arguments) = 0;
  // Runs the command line in a console window; true when it started.
  virtual bool runInTerminal(const QStringList &commandLine, const RunInTerminalOptions &options) = 0;
  // A shell process for the script, not started; the caller starts, reads and deletes it.
  virtual std::unique_ptr<QProcess> startShellProcess(const QString &script) = 0;
  // The directories the user configured (UTF-8 texts); emits changed() when they differ.
  virtual void setCustomSearchPaths(const std::vector<std::string> &paths) = 0;
  // The applications able to open a path or URL, and the default one (null when none).
  virtual std::vector<ApplicationPtr> findOpeners(const QString &target) = 0;
  virtual ApplicationPtr findDefaultOpener(const QString &target) = 0;
  // The same for a MIME type name.
  virtual std::vector<ApplicationPtr> findOpenersForMime(const QString &mimeType) = 0;
  virtual ApplicationPtr findDefaultOpenerForMime(const QString &mimeType) = 0;
  // Exact lookup by identifier; also finds the actions of indexed applications.
  virtual ApplicationPtr findById(const QString &id) const = 0;
  // Every indexed application, in discovery order.
  virtual std::vector<ApplicationPtr> list() const = 0;
  // Lookup by what a window reports of its program (executable path or file name, application
  // identity), ignoring case.
  virtual ApplicationPtr findByKey(const QString &key) const = 0;
  // The applications of four roles, or null; the terminal is never null.
  virtual ApplicationPtr fileBrowser() = 0;
  virtual ApplicationPtr textEditor() = 0;
  virtual ApplicationPtr webBrowser() = 0;
  virtual ApplicationPtr terminalEmulator() = 0;
  // Shows the application's file, selected, in the file browser; true on success.
  virtual bool revealApp(const AbstractApplication &application) = 0;
  // The application that shows the application's location, or null.
  virtual ApplicationPtr locationOpener(const AbstractApplication &application) = 0;
  virtual bool canUninstall(const AbstractApplication &application) const = 0;
  virtual bool uninstall(const AbstractApplication &application) = 0;
  // Shows the path in the file browser, selected when asked; a path that does not exist opens
  // its parent folder. True on success.
  virtual bool showInFileBrowser(const std::filesystem::path &path, bool select) = 0;
  // Moves the files and folders to the recycle bin, where the user can restore them. A path that
  // does not exist fails the whole call with "No such file: <path>", before anything is moved.
  virtual std::expected<void, QString> moveToTrash(const std::vector<std::filesystem::path> &paths) = 0;

signals:
  void changed();
};
