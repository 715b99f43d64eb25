#include "server/ipc/ipc_file_search.h"

#include "server/files/file_service.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

std::uint32_t wireScore(double score) {
  if (!(score > 0)) // also NaN
    return 0;
  constexpr double top = double(std::numeric_limits<std::uint32_t>::max());
  return score >= top ? std::numeric_limits<std::uint32_t>::max() : std::uint32_t(std::lround(score));
}

} // namespace

std::function<ipc_gen::Outcome<QFuture<std::vector<IpcFileHit>>>(const IpcFileQuery &)>
fileSearchThrough(FileService &files) {
  return [&files](const IpcFileQuery &query) -> ipc_gen::Outcome<QFuture<std::vector<IpcFileHit>>> {
    if (!files.isIndexerAvailable())
      return ipc_gen::fail(ipc_gen::IpcErrorCode::Unavailable,
                           (QCoreApplication::translate("FileService", "Failed to search files") + u": "_s +
                            FileService::unavailableReason() + u". "_s + FileService::unavailableAdvice())
                               .toStdString());
    IndexerQueryParams params{.limit = query.limit, .category = std::nullopt};
    if (query.category)
      params.category = FileCategory(*query.category);
    // Converted in whatever thread finishes the search, as the method expects.
    return files.search(query.text, params)
        .then(QtFuture::Launch::Sync, [](const std::vector<IndexerFileResult> &results) {
          std::vector<IpcFileHit> hits;
          hits.reserve(results.size());
          for (const IndexerFileResult &result : results)
            hits.push_back({result.path, wireScore(result.score), std::int32_t(result.category), result.mimeType});
          return hits;
        });
  };
}
