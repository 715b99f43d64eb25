#include "server/scripts/script_command_service.h"

#include "server/core/directories.h"
#include "server/core/text_utils.h"
#include "server/scripts/script_logging.h"
#include "server/scripts/script_scan.h"

#include <QThreadPool>
#include <QtConcurrentRun>

#include <algorithm>
#include <utility>

ScriptCommandService::ScriptCommandService()
    : ScriptCommandService(core::dataDir() / "script-metadata.json", core::dataDirs("scripts")) {}

ScriptCommandService::ScriptCommandService(std::filesystem::path metadataPath,
                                           std::vector<std::filesystem::path> defaultDirectories)
    : m_metadataStore(std::move(metadataPath)), m_watcher(this), m_debounceTimer(this), m_rescanTimer(this),
      m_defaultDirectories(std::move(defaultDirectories)), m_scanWatcher(this) {
  // Named so that tests can reach them.
  m_debounceTimer.setObjectName(QStringLiteral("scriptChangeDebounce"));
  m_rescanTimer.setObjectName(QStringLiteral("scriptRescanTimer"));
  m_rescanTimer.setInterval(kRescanInterval);
  m_rescanTimer.start();
  m_debounceTimer.setInterval(kChangeDebounce);
  m_debounceTimer.setSingleShot(true);

  connect(&m_scanWatcher, &QFutureWatcherBase::finished, this, &ScriptCommandService::takeScanResult);
  connect(&m_watcher, &core::FolderWatch::changed, &m_debounceTimer, qOverload<>(&QTimer::start));
  connect(&m_rescanTimer, &QTimer::timeout, this, &ScriptCommandService::rescan);
  connect(&m_debounceTimer, &QTimer::timeout, this, [this] {
    qCInfo(lcScripts) << "Scripts: script directory changed, triggering rescan";
    rescan();
  });
}

// A scan still running goes on to its end; nothing waits for it and its result is dropped.
ScriptCommandService::~ScriptCommandService() = default;

void ScriptCommandService::setCustomDirectories(std::vector<std::filesystem::path> directories) {
  // Path equality compares element by element, so "a//b" is "a/b" (and on Windows "a\b" too).
  if (m_scanCount > 0 && std::ranges::equal(directories, m_customDirectories))
    return;
  m_customDirectories = std::move(directories);
  rescan();
  watchDirectories();
}

void ScriptCommandService::rescan() {
  m_rescanTimer.start();
  std::vector<std::filesystem::path> roots = m_customDirectories;
  roots.insert(roots.end(), m_defaultDirectories.begin(), m_defaultDirectories.end());
  // Pointing the watcher at the new scan drops whatever the previous one would still deliver.
  m_scanWatcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), scanScriptDirectories, std::move(roots)));
  ++m_scanCount;
}

void ScriptCommandService::takeScanResult() {
  const QFuture<std::vector<ScriptCommandFilePtr>> future = m_scanWatcher.future();
  // A scan that ended without a result (it threw) leaves the list as it was.
  if (future.resultCount() == 0) {
    qCWarning(lcScripts) << "Scripts: a scan of the script directories ended without a result";
    return;
  }
  m_scripts = future.result();
  emit scriptsChanged();
}

// As deep as the scan goes, so that a script saved into any folder it reads is found.
void ScriptCommandService::watchDirectories() {
  std::vector<std::filesystem::path> roots = m_customDirectories;
  roots.insert(roots.end(), m_defaultDirectories.begin(), m_defaultDirectories.end());
  m_watcher.setRoots(std::move(roots), kMaxScriptFolderDepth);
}
