/*
 * Carries out what the user picks for an application, file, link or piece of content: launching,
 * opening, quitting, uninstalling and saving. The execute() methods find services through the
 * context they are given, and small helpers turn a missing context or service into a null pointer
 * or a no-op. Launches close the window only after the service reports success; a failure shows a
 * toast and leaves the window and search text alone. Uninstalling and saving outlive execute():
 * they continue in callbacks, a wait object or a worker thread, so those hold their own copies of
 * what they need.
 */
#include "server/apps/app_actions.h"

#include "server/apps/app_service.h"
#include "server/apps/apps_logging.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/file_chooser_service.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/desktop/app_runtime.h"
#include "server/files/file_service.h"
#include "server/themes/theme_file.h"
#include "server/views/action_panel_state.h"
#include "server/views/navigation_controller.h"

#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Null for a missing context, registry or service alike, so callers have a single pointer to test.
AppService *appService(ApplicationContext *context) {
  return context && context->services ? context->services->appService() : nullptr;
}

AppRuntime *appRuntime(ApplicationContext *context) {
  return context && context->services ? context->services->appRuntime() : nullptr;
}

NavigationController *navigation(ApplicationContext *context) { return context ? context->navigation : nullptr; }

// Every failure of these actions: the title alone.
void failureToast(ApplicationContext *context, const QString &title) {
  // With no toast service the failure passes silently, so callers need no check of their own.
  if (context && context->services)
    if (ToastService *toasts = context->services->toastService())
      toasts->failure(title);
}

// Whether or not the launch worked: the user asked for the file.
void recordRecentFile(ApplicationContext *context, const std::filesystem::path &path) {
  if (context && context->services)
    if (FileService *files = context->services->fileService())
      files->addRecentFile(path);
}

void closeWindow(ApplicationContext *context) {
  if (NavigationController *nav = navigation(context))
    nav->closeWindow(CloseWindowOptions{});
}

void clearSearchText(ApplicationContext *context) {
  if (NavigationController *nav = navigation(context))
    nav->clearSearchText();
}

void showHud(ApplicationContext *context, const QString &title, const std::optional<ImageURL> &icon = std::nullopt) {
  if (NavigationController *nav = navigation(context))
    nav->showHud(title, icon);
}

} // namespace

// --- OpenAppAction ---

OpenAppAction::OpenAppAction(ApplicationPtr application, QString title, QStringList arguments, bool clearSearchText)
    : AbstractAction(std::move(title), application ? std::optional(application->icon()) : std::nullopt),
      m_application(std::move(application)), m_arguments(std::move(arguments)), m_clearSearchText(clearSearchText) {}

// The tests run left to right, so the launch is tried only with both a service and an application.
// Closing comes before clearing the search text, and neither happens after a failure.
void OpenAppAction::execute(ApplicationContext *context) {
  AppService *apps = appService(context);
  if (!apps || !m_application || !apps->launch(*m_application, m_arguments)) {
    failureToast(context, tr("Failed to start app"));
    return;
  }
  closeWindow(context);
  if (m_clearSearchText)
    clearSearchText(context);
}

// --- OpenFileAction, OpenFileInAppAction ---

namespace {

// The shell's own opener, for a type no program is registered for, is called "Open": the action
// is then that, not "Open with Open".
QString openFileTitle(const ApplicationPtr &application) {
  // A null application gives an empty name and so the plain "Open" title.
  const QString name = application ? application->name() : QString();
  if (name.isEmpty() || name == QLatin1StringView("Open"))
    return OpenFileAction::tr("Open");
  // The class's own tr() keeps these texts in the translation context of OpenFileAction, though
  // this is a free function.
  return OpenFileAction::tr("Open with %1").arg(name);
}

} // namespace

// The application is copied, not moved, into the base: the title is made from it in the same call,
// and the order in which arguments are evaluated is not fixed. The base is built before m_path, so
// the path's text is taken before the path is moved away.
OpenFileAction::OpenFileAction(std::filesystem::path path, ApplicationPtr application)
    : OpenAppAction(application, openFileTitle(application), {core::pathText(path)}), m_path(std::move(path)) {}

void OpenFileAction::execute(ApplicationContext *context) {
  // Returns nothing, so a failed launch, already reported by a toast, still goes on to the recent
  // files.
  OpenAppAction::execute(context);
  recordRecentFile(context, m_path);
}

// The title comes ready from the caller, so here the application can be moved. The path must still
// be read for the base's arguments before m_path takes it.
OpenFileInAppAction::OpenFileInAppAction(std::filesystem::path path, ApplicationPtr application, QString title)
    : OpenAppAction(std::move(application), std::move(title), {core::pathText(path)}), m_path(std::move(path)) {}

void OpenFileInAppAction::execute(ApplicationContext *context) {
  OpenAppAction::execute(context);
  recordRecentFile(context, m_path);
}

// --- OpenWithAction ---

OpenWithAction::OpenWithAction(QString target)
    : ListSubmenuAction(tr("Open with..."), ImageURL(BuiltinIcon::ArrowUp)), m_target(std::move(target)) {
  shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::OpenAction)};
}

// Looks the openers up when the submenu is built, not when the action is made. Without an
// application service the panel has one empty section. The entries are plain OpenAppAction
// objects, so a choice made here does not add to the recent files.
std::unique_ptr<ActionPanelState> OpenWithAction::buildState(ApplicationContext *context) {
  auto state = std::make_unique<ActionPanelState>();
  state->setShortcutPreset(ActionPanelState::NoShortcutPreset);
  ActionPanelSectionState *section = state->addSection();
  if (AppService *apps = appService(context))
    for (const ApplicationPtr &opener : apps->findOpeners(m_target))
      section->addAction(std::make_shared<OpenAppAction>(opener, opener->name(), QStringList{m_target}));
  return state;
}

// --- OpenInTerminalAction ---

OpenInTerminalAction::OpenInTerminalAction(ApplicationPtr terminal, QStringList commandLine,
                                           RunInTerminalOptions options, std::optional<QString> title,
                                           bool clearSearchText)
    : AbstractAction(title ? *title : tr("Open in %1").arg(terminal ? terminal->name() : QString()),
                     terminal ? std::optional(terminal->icon()) : std::nullopt),
      m_terminal(std::move(terminal)), m_commandLine(std::move(commandLine)), m_options(std::move(options)),
      m_clearSearchText(clearSearchText) {}

void OpenInTerminalAction::execute(ApplicationContext *context) {
  // The options carry a bare pointer, while m_terminal keeps the application alive for as long as
  // this action exists. It is set again at each run, and is null when no terminal was given.
  m_options.terminal = m_terminal.get();
  AppService *apps = appService(context);
  if (!apps || !apps->runInTerminal(m_commandLine, m_options)) {
    failureToast(context, tr("Failed to start app"));
    return;
  }
  closeWindow(context);
  if (m_clearSearchText)
    clearSearchText(context);
}

// --- OpenRawProgramAction ---

OpenRawProgramAction::OpenRawProgramAction(QStringList argv, bool clearSearchText)
    : AbstractAction(tr("Execute program"), ImageURL(BuiltinIcon::Terminal)), m_argv(std::move(argv)),
      m_clearSearchText(clearSearchText) {}

// The start is a static call, so it works without an application service; the context serves only
// for the toast, the window and the search text.
void OpenRawProgramAction::execute(ApplicationContext *context) {
  // The service logs why a start failed.
  if (!AppService::startDetachedProgram(m_argv)) {
    failureToast(context, tr("Failed to start app"));
    return;
  }
  closeWindow(context);
  if (m_clearSearchText)
    clearSearchText(context);
}

// --- OpenInBrowserAction ---

OpenInBrowserAction::OpenInBrowserAction(QUrl url, QString title)
    : AbstractAction(std::move(title), ImageURL(BuiltinIcon::Link)), m_url(std::move(url)) {}

// Success is told by a HUD message; unlike the launch actions, this one does not call
// closeWindow() itself.
void OpenInBrowserAction::execute(ApplicationContext *context) {
  AppService *apps = appService(context);
  if (!apps || !apps->openUrl(m_url)) {
    failureToast(context, tr("Failed to open in browser"));
    return;
  }
  showHud(context, tr("Opened in browser"));
}

// --- OpenAppLocationAction ---

OpenAppLocationAction::OpenAppLocationAction(ApplicationPtr application, ImageURL icon)
    : AbstractAction(tr("Open Location"), std::move(icon)), m_application(std::move(application)) {}

void OpenAppLocationAction::execute(ApplicationContext *context) {
  AppService *apps = appService(context);
  // A null application takes the same path as a failed reveal: a toast, with the window left open.
  if (!apps || !m_application || !apps->revealApplication(*m_application)) {
    failureToast(context, tr("Failed to open app location"));
    return;
  }
  closeWindow(context);
}

// --- QuitAppAction, ForceQuitAppAction ---

QuitAppAction::QuitAppAction(ApplicationPtr application)
    : AbstractAction(tr("Quit Application"), ImageURL(BuiltinIcon::XMarkCircle)),
      m_application(std::move(application)) {
  // execute() makes no closeWindow() call of its own, so this flag is what asks for the closing.
  closeWindowOnExecute = true;
}

// The application must not be null, as its name is read before anything else. Success means that
// quit() accepted the request; whether the application has ended is not checked here.
void QuitAppAction::execute(ApplicationContext *context) {
  const QString name = m_application->name();
  AppRuntime *runtime = appRuntime(context);
  if (!runtime || !runtime->quit(*m_application)) {
    failureToast(context, tr("Failed to quit %1").arg(name));
    return;
  }
  showHud(context, tr("Quit %1").arg(name));
}

ForceQuitAppAction::ForceQuitAppAction(ApplicationPtr application)
    : AbstractAction(tr("Force Quit Application"), ImageURL(BuiltinIcon::XMarkCircle)),
      m_application(std::move(application)) {
  closeWindowOnExecute = true;
}

// Follows the same steps as QuitAppAction, but through forceQuit() and with its own texts.
void ForceQuitAppAction::execute(ApplicationContext *context) {
  const QString name = m_application->name();
  AppRuntime *runtime = appRuntime(context);
  if (!runtime || !runtime->forceQuit(*m_application)) {
    failureToast(context, tr("Failed to force quit %1").arg(name));
    return;
  }
  showHud(context, tr("Force quit %1").arg(name));
}

// --- UninstallAppAction ---

namespace {

// The last step of each uninstall path: not running at confirmation, ended within quit(), or ended
// during the wait. The translation context is spelled out because a free function has no tr(); it
// must stay the class's name for the texts to be found.
void removeApplication(ApplicationContext *context, const ApplicationPtr &application) {
  const QString name = application->name();
  AppService *apps = appService(context);
  if (!apps || !apps->uninstall(*application)) {
    failureToast(context, QCoreApplication::translate("UninstallAppAction", "Failed to uninstall %1").arg(name));
    return;
  }
  showHud(context, QCoreApplication::translate("UninstallAppAction", "Uninstalled %1").arg(name));
}

// Waits for an application asked to quit to be gone, then removes it; gives up after the timer.
// A child of the runtime, so the wait also ends with the runtime. Ending it disconnects both the
// signal and the timer at once, so whichever comes second finds nothing to run.
class QuitWait : public QObject {
public:
  QuitWait(AppRuntime *runtime, ApplicationContext *context, ApplicationPtr application,
           std::chrono::milliseconds limit)
      : QObject(runtime), m_runtime(runtime), m_context(context), m_application(std::move(application)) {
    // Being a child, the timer is found by end() and deleted along with the wait.
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(limit);
    connect(timer, &QTimer::timeout, this, [this] {
      const QString name = m_application->name();
      ApplicationContext *context = m_context;
      // Name and context are copied out first, so nothing after end() reads this object.
      end();
      failureToast(context,
                   QCoreApplication::translate("UninstallAppAction", "%1 did not quit, uninstall cancelled").arg(name));
    });
    connect(runtime, &AppRuntime::runningAppsChanged, this, [this] {
      // The signal tells of any change in the running applications. If another program starts
      // while this one is still closing, the wait goes on.
      if (m_runtime->isRunning(*m_application))
        return;
      const ApplicationPtr application = m_application;
      ApplicationContext *context = m_context;
      // Ended before the removal, so that a change announced while uninstalling cannot start a
      // second removal.
      end();
      removeApplication(context, application);
    });
    timer->start();
  }

private:
  // Called from within the object's own slots, so deletion is left to the event loop; deleting at
  // once would destroy the object under the running slot.
  void end() {
    disconnect(m_runtime, nullptr, this, nullptr);
    for (QTimer *timer : findChildren<QTimer *>())
      timer->stop();
    deleteLater();
  }

  AppRuntime *m_runtime;
  ApplicationContext *m_context;
  ApplicationPtr m_application;
};

} // namespace

UninstallAppAction::UninstallAppAction(ApplicationPtr application)
    : AbstractAction(tr("Uninstall Application"), ImageURL(BuiltinIcon::Trash)), m_application(std::move(application)) {
  style = Style::Danger;
}

void UninstallAppAction::execute(ApplicationContext *context) {
  NavigationController *nav = navigation(context);
  // With no controller there is no way to ask, so nothing is removed.
  if (!nav)
    return;
  const QString name = m_application->name();
  // Without a runtime nothing is known to run.
  const AppRuntime *runtime = appRuntime(context);
  // Used only to word the question. The answer may come much later, so the callback asks the
  // runtime again.
  const bool running = runtime && runtime->isRunning(*m_application);
  const QString message = running ? tr("%1 is running. It will be quit and moved to the trash.").arg(name)
                                  : tr("The application will be moved to the trash.");
  // Captures a copy of the application pointer and not the action itself, so the callback does not
  // depend on the action still existing when the user confirms.
  nav->confirmAlert(tr("Uninstall %1?").arg(name), message, [context, application = m_application] {
    AppRuntime *runtime = appRuntime(context);
    // A missing runtime counts as not running, as it did for the question, and leads straight to
    // the removal.
    if (!runtime || !runtime->isRunning(*application)) {
      removeApplication(context, application);
      return;
    }
    // A refused quit stops the uninstall, and the application stays installed.
    if (!runtime->quit(*application)) {
      failureToast(context, tr("Failed to quit %1").arg(application->name()));
      return;
    }
    // A runtime may end the application within quit() and announce it there, before any wait
    // could hear it; waiting then would only end in the time-out.
    if (!runtime->isRunning(*application)) {
      removeApplication(context, application);
      return;
    }
    // Not stored: the runtime is its parent, and it deletes itself once the application has gone
    // or the time is up.
    new QuitWait(runtime, context, application, kQuitWait);
  });
}

// --- SaveAsAction ---

namespace {

// Bounds the memory a copy takes whatever the file's size: a 1 MiB file goes through in four reads
// of 256 KiB.
constexpr qint64 kCopyChunk = 256 * 1024;

// Expects the target to be open already and leaves the commit to the caller, so an error returned
// here means that the target must not be committed.
std::expected<void, QString> copyInto(const std::filesystem::path &source, QSaveFile &target) {
  // With an error code the check below does not throw. A set code gives the system's message, a
  // clear one means that the path is something other than a regular file.
  std::error_code error;
  // A FIFO or a device would block the copy or never end it.
  if (!std::filesystem::is_regular_file(source, error))
    return std::unexpected(error ? QString::fromStdString(error.message()) : QStringLiteral("Not a regular file"));
  QFile input(core::pathText(source));
  if (!input.open(QIODevice::ReadOnly))
    return std::unexpected(input.errorString());
  QByteArray chunk;
  while (!input.atEnd()) {
    chunk = input.read(kCopyChunk);
    // An empty read alone is no failure; only together with an error does it end the copy.
    if (chunk.isEmpty() && input.error() != QFileDevice::NoError)
      return std::unexpected(input.errorString());
    // Covers both an outright error, returned as -1, and a write that took fewer bytes than given.
    if (target.write(chunk) != chunk.size())
      return std::unexpected(target.errorString());
  }
  // The loop can also end because a failing file claims to be at its end; without this check a
  // cut-off copy would pass as complete.
  if (input.error() != QFileDevice::NoError)
    return std::unexpected(input.errorString());
  return {};
}

} // namespace

// Both kinds go through a save file, so the target is replaced only by a complete copy.
std::expected<void, QString> writeSaveAsContent(const std::variant<QByteArray, std::filesystem::path> &content,
                                                const std::filesystem::path &target) {
  QSaveFile file(core::pathText(target));
  if (!file.open(QIODevice::WriteOnly))
    return std::unexpected(file.errorString());
  if (const auto *bytes = std::get_if<QByteArray>(&content)) {
    if (file.write(*bytes) != bytes->size())
      return std::unexpected(file.errorString());
  } else if (auto copied = copyInto(std::get<std::filesystem::path>(content), file); !copied) {
    // Leaving without commit() makes QSaveFile discard its temporary file, so an existing target
    // keeps its old content.
    return copied;
  }
  // Buffered data may reach the disk only here, so a full disk can show up at this point although
  // every write succeeded.
  if (!file.commit())
    return std::unexpected(file.errorString());
  return {};
}

SaveAsAction::SaveAsAction(PayloadProducer producer)
    : AbstractAction(tr("Save as…"), ImageURL(BuiltinIcon::SaveDocument)), m_producer(std::move(producer)) {}

void SaveAsAction::execute(ApplicationContext *context) {
  // The producer runs before the user is asked for a place, on the calling thread. A missing
  // producer is treated like one that failed.
  std::expected<SaveAsPayload, QString> payload =
      m_producer ? m_producer() : std::unexpected(QStringLiteral("Nothing to save"));
  if (!payload) {
    qCWarning(lcApps).noquote() << "Save as: failed to load content:" << payload.error();
    // The producer's own error text becomes the toast's title, so it is read by the user as it
    // stands.
    failureToast(context, payload.error());
    return;
  }
  FileChooserService *chooser = context && context->services ? context->services->fileChooser() : nullptr;
  if (!chooser)
    return;
  // Turns null when the controller is destroyed, which may happen while the chooser is open or the
  // file is being written.
  QPointer<NavigationController> nav = navigation(context);
  chooser->saveFile(
      SaveFileRequest{.fileName = payload->suggestedFileName, .directory = std::nullopt},
      [content = std::move(payload->content), nav](std::optional<std::filesystem::path> chosen) {
        // No path means that nothing was chosen. With the controller gone the save is dropped too,
        // before anything is written.
        if (!chosen || !nav)
          return;
        const std::filesystem::path target = *chosen;
        // The controller is the continuation's context: once it is gone, the report is dropped.
        QtConcurrent::run([content, target] {
          // Runs on a pool thread with its own copies of content and target. When the content is a
          // path, the source is read only now, so it must still exist after the user has chosen.
          const std::expected<void, QString> written = writeSaveAsContent(content, target);
          if (!written)
            qCWarning(lcApps).noquote() << "Save as: failed to write" << core::pathText(target) << ":" << written.error();
          // Only success or failure goes back; the detailed reason stays in the log.
          return written.has_value();
        }).then(nav.data(), [nav, name = QString::fromStdString(target.filename().string())](bool saved) {
          if (!nav)
            return;
          if (saved)
            nav->showHud(tr("Saved %1").arg(name), ImageURL(BuiltinIcon::SaveDocument));
          else
            nav->showHud(tr("Failed to save %1").arg(name),
                         ImageURL(BuiltinIcon::Warning).setFill(ThemeColorRole::AccentRed));
        });
      });
}
