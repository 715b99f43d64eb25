// The actions that start, open, quit or remove applications, and the one that saves content to
// a file the user picks. Application items put most of them into their panels; file search,
// clipboard history and the program sections create the others. Each keeps what it works on
// (applications by shared pointer, so an application lives while a panel or a pending uninstall
// refers to it) and reports its outcome: a toast on failure, and on success it closes the launcher
// window or shows a HUD message.
//
// Everything runs on the GUI thread, except the write of SaveAsAction, which runs on the global
// thread pool and reports back on the GUI thread.
#pragma once

#include "server/desktop/abstract_app_database.h"
#include "server/desktop/abstract_application.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

class OpenAppAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenAppAction)

public:
  OpenAppAction(ApplicationPtr application, QString title, QStringList arguments = {},
                bool clearSearchText = false);

  void execute(ApplicationContext *context) override;

  const ApplicationPtr &application() const { return m_application; }
  const QStringList &arguments() const { return m_arguments; }
  bool clearsSearchText() const { return m_clearSearchText; }

private:
  ApplicationPtr m_application;
  QStringList m_arguments;
  bool m_clearSearchText;
};

// Opens a file or folder with a chosen application: the path is the one launch argument, as UTF-8
// text. OpenFileAction is titled after the application ("Open with Notepad") and lets the panel
// close once it has run; OpenFileInAppAction takes its caller's title and keeps the panel open (a
// successful launch closes the window anyway). Both record the path among the recent files,
// whether the launch worked or not.
class OpenFileAction : public OpenAppAction {
  Q_DECLARE_TR_FUNCTIONS(OpenFileAction)

public:
  OpenFileAction(std::filesystem::path path, ApplicationPtr application);

  void execute(ApplicationContext *context) override;

  const std::filesystem::path &path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

class OpenFileInAppAction : public OpenAppAction {
public:
  OpenFileInAppAction(std::filesystem::path path, ApplicationPtr application, QString title);

  void execute(ApplicationContext *context) override;
  bool keepsPanelOpen() const override { return true; }
  const std::filesystem::path &path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

// A sub-panel with one OpenAppAction per application able to open the target.
class OpenWithAction : public ListSubmenuAction {
  Q_DECLARE_TR_FUNCTIONS(OpenWithAction)

public:
  explicit OpenWithAction(QString target);

  std::unique_ptr<ActionPanelState> buildState(ApplicationContext *context) override;

private:
  QString m_target;
};

class OpenInTerminalAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenInTerminalAction)

public:
  // Titled `title` when given, else "Open in <terminal's name>".
  OpenInTerminalAction(ApplicationPtr terminal, QStringList commandLine, RunInTerminalOptions options = {},
                       std::optional<QString> title = std::nullopt, bool clearSearchText = true);

  void execute(ApplicationContext *context) override;

private:
  ApplicationPtr m_terminal;
  QStringList m_commandLine;
  RunInTerminalOptions m_options;
  bool m_clearSearchText;
};

// Runs a program directly: the vector's first element, the others its arguments.
class OpenRawProgramAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenRawProgramAction)

public:
  explicit OpenRawProgramAction(QStringList argv, bool clearSearchText = false);

  void execute(ApplicationContext *context) override;

private:
  QStringList m_argv;
  bool m_clearSearchText;
};

class OpenInBrowserAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenInBrowserAction)

public:
  OpenInBrowserAction(QUrl url, QString title);

  void execute(ApplicationContext *context) override;

private:
  QUrl m_url;
};

// Shows the application's file, selected, in the file browser. `icon` is that of the application
// showing it.
class OpenAppLocationAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenAppLocationAction)

public:
  OpenAppLocationAction(ApplicationPtr application, ImageURL icon);

  void execute(ApplicationContext *context) override;

private:
  ApplicationPtr m_application;
};

// Asks the application's windows to close.
class QuitAppAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(QuitAppAction)

public:
  explicit QuitAppAction(ApplicationPtr application);

  void execute(ApplicationContext *context) override;

private:
  ApplicationPtr m_application;
};

class ForceQuitAppAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(ForceQuitAppAction)

public:
  explicit ForceQuitAppAction(ApplicationPtr application);

  void execute(ApplicationContext *context) override;

private:
  ApplicationPtr m_application;
};

// Asks first; a running application is asked to quit and the removal waits until it has gone,
// for at most kQuitWait.
class UninstallAppAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(UninstallAppAction)

public:
  static constexpr std::chrono::milliseconds kQuitWait{15000};

  explicit UninstallAppAction(ApplicationPtr application);

  void execute(ApplicationContext *context) override;

private:
  ApplicationPtr m_application;
};

// What "Save as…" writes: bytes, or a copy of an existing file.
struct SaveAsPayload {
  std::string suggestedFileName; // UTF-8
  std::variant<QByteArray, std::filesystem::path> content;
};

// Writes `content` to `target`, replacing a file there only once the whole content is written: a
// failed write leaves an earlier file as it was. Gives the error text on failure. Any thread.
std::expected<void, QString> writeSaveAsContent(const std::variant<QByteArray, std::filesystem::path> &content,
                                                const std::filesystem::path &target);

class SaveAsAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(SaveAsAction)

public:
  // Called when the action runs; gives the content or the reason there is none.
  using PayloadProducer = std::function<std::expected<SaveAsPayload, QString>()>;

  explicit SaveAsAction(PayloadProducer producer);

  void execute(ApplicationContext *context) override;

private:
  PayloadProducer m_producer;
};
