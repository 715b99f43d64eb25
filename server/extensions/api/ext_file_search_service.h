// The FileSearch and Wallpaper namespaces of one command run: a search through the program's file
// indexer, and setting the desktop wallpaper through the wallpaper manager. Both pass the
// neighbour's answer on: the indexer's hits in its order (its cancellation or exception as well),
// the manager's error texts unchanged.
//
// Requests arrive on the GUI thread; the conversion of the hits runs where the indexer's future
// finishes.
#pragma once

#include "server/extensions/api/services.h"

class FileService;
class WallpaperManager;

class ExtFileSearchService final : public tsapi::AbstractFileSearch {
  Q_OBJECT

public:
  // `files` is borrowed; null when there is no indexer: searching is then not available.
  ExtFileSearchService(tsapi::RpcTransport *channel, FileService *files);

  tsapi::Future<std::vector<tsapi::FileInfo>> search(std::string q, tsapi::FileSearchOptions opts) override;

private:
  FileService *m_files;
};

class ExtWallpaperService final : public tsapi::AbstractWallpaper {
  Q_OBJECT

public:
  // `wallpapers` is borrowed; null answers as a manager without backend does.
  ExtWallpaperService(tsapi::RpcTransport *channel, WallpaperManager *wallpapers);

  // Without a fit the wallpaper covers the screen.
  tsapi::Future<void> set(std::string path, tsapi::WallpaperOptions options) override;

private:
  WallpaperManager *m_wallpapers;
};
