/*
 * Wraps the platform's application database, forwards lookups and launches to it, and keeps its
 * index current. Directory changes seen by the watcher and the database's own changed signal both
 * restart one single-shot timer; when it fires, rescan calls reindex, which refreshes the watched
 * directories, scans and emits appsChanged. A successful uninstall calls reindex at once, without
 * the timer. startDetachedProgram goes past the database and starts a process itself.
 */
#include "server/apps/app_service.h"

#include "server/apps/apps_logging.h"
#include "server/core/child_process.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <set>
#include <system_error>

// Members initialise in declaration order, so the watcher and timer exist before the factory runs.
// The constructor emits no appsChanged: whoever needs the first list has to read it.
AppService::AppService(const DatabaseFactory &createDatabase, QObject *parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)), m_rescanTimer(new QTimer(this)),
      m_database(createDatabase()) {
  Q_ASSERT(m_database);
  // Single shot, so a scan runs once per burst. With changes at 0 ms and 300 ms, the restarted
  // timer fires at about 800 ms.
  m_rescanTimer->setSingleShot(true);
  m_rescanTimer->setInterval(kRescanDelay);
  connect(m_rescanTimer, &QTimer::timeout, this, &AppService::rescan);
  updateWatchedDirectories(m_database->searchPaths());
  connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &AppService::scheduleRescan);
  // With the service as the context, an emission on a platform thread arrives queued.
  connect(m_database.get(), &AbstractAppDatabase::changed, this, &AppService::scheduleRescan);
}

// Resetting here, rather than leaving it to member destruction, lets the database go while the
// service, its watcher and its timer are still whole.
AppService::~AppService() { m_database.reset(); }

// Restarting a running timer moves its deadline: a burst ends in one rescan.
void AppService::scheduleRescan() { m_rescanTimer->start(); }

void AppService::rescan() {
  qCInfo(lcApps, "Scanning apps again, following a directory change...");
  QElapsedTimer clock;
  clock.start();
  reindex();
  qCInfo(lcApps) << "Done scanning apps, took" << double(clock.nsecsElapsed()) / 1000000.0 << "ms";
}

// Compares what should be watched with what is, both sorted, and replaces the whole set when they
// differ.
void AppService::updateWatchedDirectories(const std::vector<std::filesystem::path> &paths) {
  QStringList wanted;
  for (const std::filesystem::path &path : paths) {
    // With an error code, a missing or unreadable path counts as no directory instead of throwing.
    // It is tested again at each reindex, so a directory created later is picked up then.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
      wanted.append(QString::fromStdString(path.string()));
  }
  std::ranges::sort(wanted);
  // unique drops only neighbouring duplicates, so it relies on the sort above. Search paths B, A,
  // B become A, B.
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  // The watcher promises no order for its list, so it is sorted as well before the comparison.
  QStringList current = m_watcher->directories();
  std::ranges::sort(current);
  if (current == wanted)
    return;
  // QFileSystemWatcher warns when given an empty list, hence the checks here and before addPaths.
  if (!current.isEmpty())
    m_watcher->removePaths(current);
  if (!wanted.isEmpty())
    m_watcher->addPaths(wanted);
}

QStringList AppService::watchedDirectories() const { return m_watcher->directories(); }

bool AppService::reindex() {
  // Watching comes before scanning, so a change made in a new directory during the scan still
  // schedules another rescan.
  updateWatchedDirectories(m_database->searchPaths());
  const bool found = m_database->scan();
  // Emitted after the scan, so that listeners who read the list from their slot get the new one,
  // and emitted even when nothing was found.
  emit appsChanged();
  return found;
}

// Sorts its own copy of the list, leaving the database's order alone. Names differing only in case
// compare equal, and their relative order is not fixed.
std::vector<ApplicationPtr> AppService::list(ListOptions options) const {
  std::vector<ApplicationPtr> applications = m_database->list();
  if (options.sortAlphabetically)
    std::ranges::sort(applications, [](const ApplicationPtr &a, const ApplicationPtr &b) {
      return a->name().compare(b->name(), Qt::CaseInsensitive) < 0;
    });
  return applications;
}

ApplicationPtr AppService::findById(const QString &id) const { return m_database->findById(id); }

ApplicationPtr AppService::findByWindowClass(const QString &key) const { return m_database->findByKey(key); }

// An id match wins over a window class match for the same key.
ApplicationPtr AppService::findByIdOrClass(const QString &key) const {
  if (ApplicationPtr application = findById(key))
    return application;
  return findByWindowClass(key);
}

std::vector<ApplicationPtr> AppService::findOpeners(const QString &target) const {
  return m_database->findOpeners(target);
}

std::vector<ApplicationPtr> AppService::findUniqueOpeners(const QString &target) const {
  std::vector<ApplicationPtr> unique;
  std::set<QString> taken;
  // insert reports true only for the first application of a name, so the database's order is kept.
  // The comparison is exact: "Editor" and "editor" both stay.
  for (ApplicationPtr &application : m_database->findOpeners(target))
    if (taken.insert(application->name()).second)
      unique.push_back(std::move(application));
  return unique;
}

ApplicationPtr AppService::findDefaultOpener(const QString &target) const {
  return m_database->findDefaultOpener(target);
}

std::vector<ApplicationPtr> AppService::findOpenersForMime(const QString &mimeType) const {
  return m_database->findOpenersForMime(mimeType);
}

ApplicationPtr AppService::findDefaultOpenerForMime(const QString &mimeType) const {
  return m_database->findDefaultOpenerForMime(mimeType);
}

bool AppService::launch(const AbstractApplication &application, const QStringList &arguments) {
  return m_database->launch(application, arguments);
}

bool AppService::openTarget(const QString &target) {
  const ApplicationPtr opener = m_database->findDefaultOpener(target);
  if (!opener)
    return false;
  // The target is passed as the single launch argument, so spaces in a path do not split it.
  return launch(*opener, {target});
}

bool AppService::openUrl(const QUrl &url) { return openTarget(url.toString()); }

std::expected<void, QString> AppService::moveToTrash(const std::vector<std::filesystem::path> &paths) {
  return m_database->moveToTrash(paths);
}

// The list {"tool", "a b.txt"} runs tool with the one argument "a b.txt"; no quoting is needed or
// interpreted.
bool AppService::startDetachedProgram(const QStringList &argv) {
  if (argv.isEmpty())
    return false;
  QProcess process;
  core::prepareChildProcess(process);
  process.setProgram(argv.first());
  process.setArguments(argv.mid(1));
  // Both streams go to the null device, so the program's output does not land in this process's
  // own.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  // Success means the program was started; how it ends is not known here.
  if (!process.startDetached()) {
    qCWarning(lcApps) << "Failed to start app" << argv.first() << argv << process.errorString();
    return false;
  }
  return true;
}

bool AppService::runInTerminal(const QStringList &commandLine, const RunInTerminalOptions &options) {
  return m_database->runInTerminal(commandLine, options);
}

std::unique_ptr<QProcess> AppService::startShellProcess(const QString &script) {
  return m_database->startShellProcess(script);
}

bool AppService::showInFileBrowser(const std::filesystem::path &path, bool select) {
  return m_database->showInFileBrowser(path, select);
}

bool AppService::revealApplication(const AbstractApplication &application) {
  return m_database->revealApp(application);
}

ApplicationPtr AppService::fileBrowser() const { return m_database->fileBrowser(); }

ApplicationPtr AppService::textEditor() const { return m_database->textEditor(); }

ApplicationPtr AppService::webBrowser() const { return m_database->webBrowser(); }

ApplicationPtr AppService::terminalEmulator() const { return m_database->terminalEmulator(); }

bool AppService::canUninstall(const AbstractApplication &application) const {
  return m_database->canUninstall(application);
}

bool AppService::uninstall(const AbstractApplication &application) {
  // The permission check comes first, so a refused application never reaches the database's
  // uninstall. Either failure returns before reindex, leaving the index as it was and emitting
  // nothing.
  if (!m_database->canUninstall(application) || !m_database->uninstall(application))
    return false;
  // The application is not used past this point, since the scan may drop the database's own
  // reference to it.
  reindex();
  return true;
}
