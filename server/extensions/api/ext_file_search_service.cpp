#include "server/extensions/api/ext_file_search_service.h"

#include "server/desktop/wallpaper_manager.h"
#include "server/files/file_service.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

// Both enumerations number the same categories alike; anything else is "Other".
::FileCategory toIndexerCategory(tsapi::FileCategory category) {
  const int value = int(category);
  return value >= 1 && value <= 7 ? ::FileCategory(value) : ::FileCategory::Other;
}

tsapi::FileCategory toApiCategory(::FileCategory category) {
  const int value = int(category);
  return value >= 1 && value <= 7 ? tsapi::FileCategory(value) : tsapi::FileCategory::Other;
}

WallpaperPlacement toPlacement(tsapi::WallpaperFit fit) {
  const int value = int(fit);
  return value <= 3 ? WallpaperPlacement(value) : WallpaperPlacement::Tile;
}

std::string pathUtf8(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

} // namespace

ExtFileSearchService::ExtFileSearchService(tsapi::RpcTransport *channel, FileService *files)
    : tsapi::AbstractFileSearch(channel), m_files(files) {}

tsapi::Future<std::vector<tsapi::FileInfo>> ExtFileSearchService::search(std::string q, tsapi::FileSearchOptions opts) {
  if (!m_files)
    return tsapi::failed<std::vector<tsapi::FileInfo>>(
        QCoreApplication::translate("ExtFileSearchService", "File search is not available").toStdString());
  IndexerQueryParams params;
  // The indexer counts in a signed integer: a larger limit is as good as no limit.
  params.limit = std::int32_t(std::min<std::uint32_t>(opts.limit, std::numeric_limits<std::int32_t>::max()));
  if (opts.filters.category)
    params.category = toIndexerCategory(*opts.filters.category);
  // A cancelled or failed search stays so: the server answers it as such.
  return m_files->search(q, params).then([](const std::vector<IndexerFileResult> &hits) {
    std::vector<tsapi::FileInfo> files;
    files.reserve(hits.size());
    for (const IndexerFileResult &hit : hits)
      files.push_back(
          tsapi::FileInfo{.path = pathUtf8(hit.path), .category = toApiCategory(hit.category), .mimeType = hit.mimeType});
    return tsapi::Result<std::vector<tsapi::FileInfo>>(std::move(files));
  });
}

ExtWallpaperService::ExtWallpaperService(tsapi::RpcTransport *channel, WallpaperManager *wallpapers)
    : tsapi::AbstractWallpaper(channel), m_wallpapers(wallpapers) {}

tsapi::Future<void> ExtWallpaperService::set(std::string path, tsapi::WallpaperOptions options) {
  if (!m_wallpapers)
    return tsapi::failed<void>(
        QCoreApplication::translate("WallpaperManager", "Setting the wallpaper is not supported in the current environment")
            .toStdString());
  const WallpaperRequest request{.path = std::move(path),
                                 .screen = std::move(options.screen),
                                 .placement = toPlacement(options.fit.value_or(tsapi::WallpaperFit::Cover))};
  return m_wallpapers->setWallpaper(request).then([](const WallpaperResult &result) -> tsapi::Result<void> {
    if (!result)
      return std::unexpected(result.error().toStdString());
    return {};
  });
}
