// The platform's file search and its list of recently used files, as the rest of the program sees
// them. On Windows these are Windows Search or Everything, and the shell's recent documents; the
// start-up hands the concrete objects to FileService, and everyone else reaches them through it.
#pragma once

#include "server/files/file_category.h"

#include <QFuture>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FilePreferences;

// One search: at most `limit` results (zero or less gives none), only of `category` when set.
struct IndexerQueryParams {
  std::int32_t limit = 0;
  std::optional<FileCategory> category;
};

// One hit, best first in a result list.
struct IndexerFileResult {
  std::filesystem::path path;
  double score = 0;
  FileCategory category = FileCategory::Other;
  std::optional<std::string> mimeType; // UTF-8
};

// One listing of recent files: at most `limit` paths (zero or less gives none), only of
// `category` when set.
struct RecentFilesParams {
  std::int32_t limit = 0;
  std::optional<FileCategory> category;
};

class AbstractFileIndexer : public QObject {
  Q_OBJECT

public:
  // What an indexer that scans for itself reports of a scan.
  struct ScanStatus {
    bool finished = false;
    std::filesystem::path path;
    std::int64_t fileCount = 0;
  };

  using QObject::QObject;

  // The file search preferences changed; an indexer with no choices ignores them.
  virtual void setPreferences(const FilePreferences &) {}
  // The query text is UTF-8. The future may finish on a worker thread of the indexer; a failed
  // search finishes with an empty list. An empty query lists the most recently modified files of
  // the category, or nothing without one.
  virtual QFuture<std::vector<IndexerFileResult>> queryAsync(std::string_view query,
                                                             const IndexerQueryParams &params) = 0;
  // Whether a search can be answered now.
  virtual bool isAvailable() const = 0;
  // How long a view waits after the last keystroke before it searches.
  virtual std::chrono::milliseconds debounceInterval() const = 0;

signals:
  void scanStatusChanged(const AbstractFileIndexer::ScanStatus &status);
};

class AbstractRecentFilesProvider {
public:
  virtual ~AbstractRecentFilesProvider() = default;

  virtual bool isAvailable() const = 0;
  // Most recent first; the future may finish on a worker thread.
  virtual QFuture<std::vector<std::filesystem::path>> listAsync(const RecentFilesParams &params) = 0;
  // Records that the file was just opened or run.
  virtual void addRecentFile(const std::filesystem::path &path) = 0;
};
