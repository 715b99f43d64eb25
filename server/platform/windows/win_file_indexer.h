// File search through the Windows Search index, read with its OLE DB provider. With words the
// index is asked for many candidates whose file names contain every word, ranked here by the
// fuzzy matcher; without words (a category alone) it lists the category's most recently modified
// items in the index's order. Holds no state, so searches may overlap on the thread pool.
#pragma once

#include "server/files/file_indexer.h"

#include <QString>

#include <optional>
#include <string_view>

// The SQL of a search; none when there is nothing to ask (no words and no category).
std::optional<QString> windowsSearchSql(std::string_view query, const IndexerQueryParams &params);

class WinFileIndexer : public AbstractFileIndexer {
  Q_OBJECT

public:
  using AbstractFileIndexer::AbstractFileIndexer;

  QFuture<std::vector<IndexerFileResult>> queryAsync(std::string_view query, const IndexerQueryParams &params) override;
  // Whether the "WSearch" service runs.
  bool isAvailable() const override;
  std::chrono::milliseconds debounceInterval() const override { return std::chrono::milliseconds(100); }

  // The search itself, on the calling thread.
  static std::vector<IndexerFileResult> search(const std::string &query, const IndexerQueryParams &params);
};
