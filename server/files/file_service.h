// The one way into file search and the recent files. FileService owns the platform's indexer and
// recent-files provider and passes every call on unchanged; it keeps no state a search could
// touch, so searches may run on any thread of the indexer while the service stays on the GUI
// thread.
//
// GUI thread only.
#pragma once

#include "server/files/file_indexer.h"

#include <QFuture>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct FilePreferences;

class FileService {
public:
  // Both are required; the start-up, the only place that knows the platform's classes, makes them.
  FileService(std::unique_ptr<AbstractFileIndexer> indexer, std::unique_ptr<AbstractRecentFilesProvider> recentFiles);
  ~FileService();
  FileService(const FileService &) = delete;
  FileService &operator=(const FileService &) = delete;

  AbstractFileIndexer *indexer() const { return m_indexer.get(); }
  AbstractRecentFilesProvider *recentFilesProvider() const { return m_recentFiles.get(); }

  // Whether the indexer can answer now. A change from the last answer is logged, so the log says
  // when searches began or stopped finding nothing for want of an index.
  bool isIndexerAvailable() const;
  // What the person is told while no indexer answers: a heading without a full stop, and a
  // sentence or two on why and what to do about it.
  static QString unavailableReason();
  static QString unavailableAdvice();
  void setPreferences(const FilePreferences &preferences);
  // The query is UTF-8; the results come in the indexer's order.
  QFuture<std::vector<IndexerFileResult>> search(std::string_view query, const IndexerQueryParams &params);
  void addRecentFile(const std::filesystem::path &path);

private:
  std::unique_ptr<AbstractFileIndexer> m_indexer;
  std::unique_ptr<AbstractRecentFilesProvider> m_recentFiles;
  mutable std::optional<bool> m_lastAvailable; // none until first asked
};
