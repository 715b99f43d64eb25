// The files the user used lately, from the shortcuts the shell keeps in its Recent folder: newest
// shortcut first, each resolved to its target, a target listed once whatever the case of its
// path. Shortcuts are resolved only until the limit is reached.
#pragma once

#include "server/files/file_indexer.h"

class WinRecentFilesProvider : public AbstractRecentFilesProvider {
public:
  bool isAvailable() const override { return true; }
  QFuture<std::vector<std::filesystem::path>> listAsync(const RecentFilesParams &params) override;
  void addRecentFile(const std::filesystem::path &path) override;

  // The listing itself, on the calling thread; a failing walk of the folder throws its
  // filesystem_error.
  static std::vector<std::filesystem::path> list(const RecentFilesParams &params);
};
