/*
 * Forwards searches, preferences and recent files to the two objects handed over at construction,
 * and adds only the texts shown while no index answers and a log line when availability changes.
 */
#include "server/files/file_service.h"

#include "server/commands/builtin_preferences.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcFiles, "orvanta.files")
} // namespace

FileService::FileService(std::unique_ptr<AbstractFileIndexer> indexer,
                         std::unique_ptr<AbstractRecentFilesProvider> recentFiles)
    : m_indexer(std::move(indexer)), m_recentFiles(std::move(recentFiles)) {
  // Checks the members, as the parameters are already empty after the moves; later calls
  // dereference both without a null check.
  Q_ASSERT(m_indexer && m_recentFiles);
}

FileService::~FileService() = default;

bool FileService::isIndexerAvailable() const {
  const bool available = m_indexer->isAvailable();
  // An unset m_lastAvailable differs from false as well as from true, so a first answer of no is
  // logged but a first answer of yes is not. The answers no, no, yes, yes give one warning at the
  // first and one info line at the third.
  if (!available && m_lastAvailable != false)
    qCWarning(lcFiles).noquote() << "FileService: no file index answers; file searches find nothing until Windows "
                                   "Search or Everything runs";
  else if (available && m_lastAvailable == false)
    qCInfo(lcFiles) << "FileService: a file index answers again";
  m_lastAvailable = available;
  return available;
}

QString FileService::unavailableReason() {
  return QCoreApplication::translate("FileService", "No file index answers on this computer");
}

QString FileService::unavailableAdvice() {
  return QCoreApplication::translate("FileService",
                                     "Neither Windows Search nor Everything is running. Start the Windows Search "
                                     "service, or run Everything and choose it as the search backend in the System "
                                     "files settings.");
}

void FileService::setPreferences(const FilePreferences &preferences) { m_indexer->setPreferences(preferences); }

QFuture<std::vector<IndexerFileResult>> FileService::search(std::string_view query,
                                                            const IndexerQueryParams &params) {
  return m_indexer->queryAsync(query, params);
}

void FileService::addRecentFile(const std::filesystem::path &path) { m_recentFiles->addRecentFile(path); }
