#include "server/root/file_service.h"

#include "server/commands/builtin_preferences.h"

#include <utility>

FileService::FileService(std::unique_ptr<AbstractFileIndexer> indexer,
                         std::unique_ptr<AbstractRecentFilesProvider> recentFiles)
    : m_indexer(std::move(indexer)), m_recentFiles(std::move(recentFiles)) {
  Q_ASSERT(m_indexer && m_recentFiles);
}

FileService::~FileService() = default;

bool FileService::isIndexerAvailable() const { return m_indexer->isAvailable(); }

void FileService::setPreferences(const FilePreferences &preferences) { m_indexer->setPreferences(preferences); }

QFuture<std::vector<IndexerFileResult>> FileService::search(std::string_view query,
                                                            const IndexerQueryParams &params) {
  return m_indexer->queryAsync(query, params);
}

void FileService::addRecentFile(const std::filesystem::path &path) { m_recentFiles->addRecentFile(path); }
