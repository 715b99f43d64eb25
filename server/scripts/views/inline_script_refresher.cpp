/*
 * Takes each inline script through a cycle kept in its record in m_scripts: rowShown() marks a due
 * script as queued, runQueued() starts it from the event loop, and finished() stores the result
 * and sets the timer again. The timer never starts a script. It leads to askRowsOfDueScripts(),
 * which only announces stale rows, and a row that is still drawn comes back through rowShown().
 * Each step asks showsRoot() anew, because the window or the view can change in between.
 */
#include "server/scripts/views/inline_script_refresher.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/root/root_item_manager.h"
#include "server/scripts/script_command_service.h"
#include "server/scripts/script_logging.h"
#include "server/scripts/script_process.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <utility>

InlineScriptRefresher::InlineScriptRefresher(QObject *parent)
    : QObject(parent), m_clock([] { return std::chrono::steady_clock::now(); }) {
  // Each check sets the timer for the next one through scheduleNext(), so it must not repeat by
  // itself.
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &InlineScriptRefresher::askRowsOfDueScripts);
}

std::optional<std::chrono::seconds> InlineScriptRefresher::refreshOf(const ScriptCommandFile &file) {
  const std::optional<std::chrono::seconds> &refresh = file.metadata().refreshTime;
  if (!refresh)
    return std::nullopt;
  // A header asking for 3 seconds gets 10, and one asking for 60 keeps 60.
  return std::max(*refresh, kMinRefresh);
}

// False for an unknown script and for one that is only queued.
bool InlineScriptRefresher::isRunning(const QString &scriptId) const {
  const auto found = m_scripts.find(scriptId);
  return found != m_scripts.end() && found->second.running;
}

void InlineScriptRefresher::watch(ApplicationContext *context) {
  // The first context with a navigation controller is kept for good. Until there is one, each
  // drawn row tries again, and the signals are connected only once.
  if (m_context || !context || !context->navigation)
    return;
  m_context = context;
  NavigationController *navigation = context->navigation;
  // The rows drawn while the window was hidden, or under another view, report again once seen.
  connect(navigation, &NavigationController::windowVisiblityChanged, this, [this](bool visible) {
    if (visible)
      askRowsOfDueScripts();
  });
  connect(navigation, &NavigationController::currentViewChanged, this, [this] {
    if (showsRoot())
      askRowsOfDueScripts();
  });
}

bool InlineScriptRefresher::showsRoot() const {
  const NavigationController *navigation = m_context ? m_context->navigation : nullptr;
  return navigation && navigation->isWindowVisible() && navigation->isAtRoot();
}

bool InlineScriptRefresher::isDue(const Script &script) const {
  // A script waiting or running is never due, which is what keeps a second run from starting
  // beside the first.
  if (script.running || script.queued)
    return false;
  if (!script.lastRun)
    return true;
  const std::optional<std::chrono::seconds> refresh = refreshOf(*script.file);
  // Measured from the start of the last run, with the limit included: started at 100 s with a
  // refresh of 30 s, it is due at 130 s. Without a refresh time, one run is all it gets.
  return refresh && now() - *script.lastRun >= *refresh;
}

void InlineScriptRefresher::rowShown(const ScriptCommandFilePtr &file, const QString &rowId,
                                     ApplicationContext *context) {
  if (!file || file->metadata().mode != ScriptOutputMode::inline_)
    return;
  // Nobody is there to type a value.
  if (std::ranges::any_of(file->metadata().arguments, [](const ScriptArgument &argument) { return !argument.optional; }))
    return;
  watch(context);
  // The record is made even if nothing runs now, so that askRowsOfDueScripts() can name this row
  // later.
  Script &script = m_scripts[file->id()];
  script.file = file; // the latest record: a rescan may have changed the header
  script.rowId = rowId;
  if (!showsRoot() || !isDue(script))
    return;
  script.queued = true;
  // Rows drawn in the same pass share one call: the first schedules it, the others only set their
  // flag.
  if (std::exchange(m_runScheduled, true))
    return;
  // The list is in the middle of reading its rows.
  QMetaObject::invokeMethod(this, &InlineScriptRefresher::runQueued, Qt::QueuedConnection);
}

void InlineScriptRefresher::runQueued() {
  // Reset before the runs, so that a row drawn from here on can schedule another call.
  m_runScheduled = false;
  for (auto &[id, script] : m_scripts) {
    if (!script.queued)
      continue;
    // Cleared even if the root view is gone by now. lastRun is then unchanged, so the script stays
    // due and is asked for when the view returns.
    script.queued = false;
    if (showsRoot())
      run(script);
  }
}

void InlineScriptRefresher::run(Script &script) {
  script.running = true;
  script.lastRun = now();
  qCDebug(lcScripts).noquote() << "InlineScriptRefresher: running" << script.file->id();
  // The callback holds the id and a guarded pointer, not the record, since the refresher may be
  // destroyed before the script ends. No values are passed, as the arguments let through are all
  // optional.
  runScriptInBackground(*script.file, {}, [self = QPointer(this), id = script.file->id()](bool success, const QString &line) {
    if (self)
      self->finished(id, success, line);
  });
}

void InlineScriptRefresher::finished(const QString &id, bool success, const QString &line) {
  const auto found = m_scripts.find(id);
  if (found == m_scripts.end())
    return;
  Script &script = found->second;
  // Cleared before the signals below, so that a row reading its text in answer no longer finds the
  // script running.
  script.running = false;
  ServiceRegistry *services = m_context ? m_context->services : nullptr;
  if (success) {
    script.lastFailed = false;
    if (ScriptCommandService *scripts = services ? services->scriptCommands() : nullptr)
      scripts->metadataStore().recordInlineRun(id, line);
    // Sent after the line is stored, so that rows reading their subtitle again get the new one.
    if (RootItemManager *manager = services ? services->rootItemManager() : nullptr)
      emit manager->subtitleChanged();
  } else {
    qCWarning(lcScripts).noquote() << "InlineScriptRefresher: the inline script" << id << "failed:" << line;
    // Once per streak of failures: a script that keeps failing would toast at every refresh.
    if (!std::exchange(script.lastFailed, true))
      if (ToastService *toasts = services ? services->toastService() : nullptr)
        toasts->setToast(line.isEmpty() ? QCoreApplication::translate("ScriptExecutorAction", "Script exited with error code")
                                         : line,
                         ToastStyle::danger, QString(), ToastService::kDefaultDurationMs);
  }
  // A running script is passed over when the timer is set, so its next refresh has to be planned
  // here, after success and failure alike.
  scheduleNext();
}

void InlineScriptRefresher::askRowsOfDueScripts() {
  RootItemManager *manager = m_context && m_context->services ? m_context->services->rootItemManager() : nullptr;
  if (!manager || !showsRoot()) {
    scheduleNext();
    return;
  }
  // Collected first and sent after the loop, because rows that answer through rowShown() may add
  // to m_scripts while it would still be iterated.
  QStringList ids;
  for (const auto &[id, script] : m_scripts)
    if (isDue(script))
      ids.append(script.rowId);
  if (!ids.isEmpty())
    emit manager->rowsStale(ids);
  scheduleNext();
}

void InlineScriptRefresher::scheduleNext() {
  std::optional<std::chrono::steady_clock::time_point> next;
  for (const auto &[id, script] : m_scripts) {
    const std::optional<std::chrono::seconds> refresh = refreshOf(*script.file);
    if (!refresh || !script.lastRun || script.running || script.queued)
      continue;
    // Setting the timer for a time already past would make it fire at once, again and again, while
    // the row is out of sight.
    const auto due = *script.lastRun + *refresh;
    // One already due waits for its row to be drawn again (or the window to open).
    if (due <= now())
      continue;
    // The earliest time wins: with scripts due at 30 s and 60 s, the timer is set for 30 s, and
    // that check plans the next.
    if (!next || due < *next)
      next = due;
  }
  if (!next) {
    m_timer.stop();
    return;
  }
  // Rounded up, because a timer ending a fraction of a millisecond early would find the script not
  // yet due. Starting it replaces any earlier setting.
  m_timer.start(std::chrono::ceil<std::chrono::milliseconds>(*next - now()));
}
