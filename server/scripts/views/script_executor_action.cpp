#include "server/scripts/views/script_executor_action.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/root/root_item_manager.h"
#include "server/scripts/script_command_service.h"
#include "server/scripts/script_logging.h"
#include "server/scripts/script_process.h"
#include "server/scripts/views/script_executor_view_host.h"
#include "server/views/navigation_controller.h"

#include <utility>

namespace {

QString executorText(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString executorTr(const char *text) { return QCoreApplication::translate("ScriptExecutorAction", text); }

ToastService *executorToasts(ApplicationContext *context) {
  return context && context->services ? context->services->toastService() : nullptr;
}

void executorToast(ApplicationContext *context, const QString &title, ToastStyle style) {
  if (ToastService *service = executorToasts(context))
    service->setToast(title, style, QString(), ToastService::kDefaultDurationMs);
}

// The first output line, or `fallback` when the script printed none.
QString lineOr(const QString &line, const QString &fallback) { return line.isEmpty() ? fallback : line; }

// A result reported while the launcher was hidden (a run from a global shortcut) brings it back
// with the script in the search bar, so that the result can be seen.
void revealResult(NavigationController *navigation, const QString &title) {
  if (!navigation || navigation->isWindowVisible())
    return;
  navigation->setSearchText(title);
  navigation->showWindow();
}

RunInTerminalOptions scriptTerminalOptions(const ScriptMetadata &metadata) {
  RunInTerminalOptions options;
  options.hold = true;
  if (const std::optional<ScriptTerminalOptions> &terminal = metadata.terminal) {
    if (terminal->hold)
      options.hold = *terminal->hold;
    if (terminal->appId)
      options.appId = executorText(*terminal->appId);
    if (terminal->title)
      options.title = executorText(*terminal->title);
    if (terminal->workingDirectory)
      options.workingDirectory = executorText(*terminal->workingDirectory);
  }
  if (!options.title && !metadata.title.empty())
    options.title = executorText(metadata.title);
  if (!options.workingDirectory && metadata.currentDirectoryPath)
    options.workingDirectory = core::pathText(*metadata.currentDirectoryPath);
  return options;
}

void runScriptInTerminal(const ScriptCommandFilePtr &file, const QStringList &values, ApplicationContext *context) {
  NavigationController *navigation = context->navigation;
  AppService *apps = context->services ? context->services->appService() : nullptr;
  // The platform quotes the command line and escapes what the console would read.
  if (!apps || !apps->runInTerminal(file->commandLine(values), scriptTerminalOptions(file->metadata()))) {
    executorToast(context, executorTr("Failed to execute script"), ToastStyle::danger);
    return;
  }
  if (navigation) {
    navigation->closeWindow(CloseWindowOptions{});
    navigation->clearSearchText();
  }
}

void showScriptOutput(const ScriptCommandFilePtr &file, const QStringList &values, ApplicationContext *context) {
  NavigationController *navigation = context->navigation;
  if (!navigation)
    return;
  // The view starts the process itself, and owns it.
  navigation->pushView(new ScriptExecutorViewHost(new ScriptProcess(*file, values)));
  navigation->setNavigationIcon(file->icon());
}

void runScript(const ScriptCommandFilePtr &file, ScriptOutputMode mode, ApplicationContext *context) {
  NavigationController *navigation = context->navigation;
  const QStringList values = navigation ? navigation->argumentValues() : QStringList();
  const QString title = executorText(file->metadata().title);
  switch (mode) {
  case ScriptOutputMode::fullOutput:
    showScriptOutput(file, values, context);
    return;
  case ScriptOutputMode::compact:
    runScriptInBackground(*file, values, [context, title](bool success, const QString &line) {
      if (success)
        executorToast(context, lineOr(line, executorTr("Script executed")), ToastStyle::success);
      else
        executorToast(context, lineOr(line, executorTr("Script execution failed")), ToastStyle::danger);
      revealResult(context->navigation, title);
    });
    return;
  case ScriptOutputMode::inline_:
    runScriptInBackground(*file, values, [context, title, id = file->id()](bool success, const QString &line) {
      if (!success) {
        executorToast(context, lineOr(line, executorTr("Script exited with error code")), ToastStyle::danger);
        return;
      }
      ServiceRegistry *services = context->services;
      if (ScriptCommandService *scripts = services ? services->scriptCommands() : nullptr)
        scripts->metadataStore().recordInlineRun(id, line);
      if (RootItemManager *manager = services ? services->rootItemManager() : nullptr)
        emit manager->subtitleChanged();
      revealResult(context->navigation, title);
    });
    return;
  case ScriptOutputMode::silent:
    runScriptInBackground(*file, values, [context](bool success, const QString &line) {
      if (!success) {
        executorToast(context, lineOr(line, executorTr("Failed to execute script")), ToastStyle::danger);
        return;
      }
      if (NavigationController *nav = context->navigation) {
        nav->showHud(lineOr(line, executorTr("Script executed")));
        nav->clearSearchText();
      }
    });
    return;
  case ScriptOutputMode::terminal:
    runScriptInTerminal(file, values, context);
    return;
  }
  qCWarning(lcScripts).noquote() << "script command has invalid mode" << int(mode);
}

} // namespace

ScriptExecutorAction::ScriptExecutorAction(ScriptCommandFilePtr file, std::optional<ScriptOutputMode> mode)
    : AbstractAction(tr("Run script"), defaultScriptIcon()), m_file(std::move(file)), m_mode(mode) {}

void ScriptExecutorAction::execute(ApplicationContext *context) {
  if (!context || !m_file)
    return;
  if (Result<void> reloaded = m_file->reload(); !reloaded) {
    executorToast(context, executorTr("Failed to parse script: %1").arg(reloaded.error()), ToastStyle::danger);
    return;
  }
  const ScriptOutputMode mode = m_mode.value_or(m_file->metadata().mode);
  if (!m_file->metadata().needsConfirmation) {
    runScript(m_file, mode, context);
    return;
  }
  NavigationController *navigation = context->navigation;
  if (!navigation)
    return;
  navigation->confirmAlert(tr("Are you sure?"), tr("This script needs confirmation to execute"),
                           [file = m_file, mode, context] { runScript(file, mode, context); });
}
