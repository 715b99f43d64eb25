// The files the user used lately, from the shortcuts the shell keeps in its Recent folder: newest
// shortcut first, each resolved to its target, a target listed once whatever the case of its
// path. Only the kMaxReadLinks newest shortcuts are ever read: a folder of a hundred thousand
// stale ones is walked for their times, never loaded whole, and what it holds beyond them is too
// old to be a recent file. Shortcuts are resolved only until the limit is reached.
//
// One walk at a time, on a thread of its own, for every caller: a listing asked for while one
// runs joins it (RecentFilesWalker), and the walk stops early only when every caller was given
// its list or cancelled it (its view went).
#pragma once

#include "server/files/file_indexer.h"
#include "server/files/recent_files_walker.h"

#include <QFuture>

#include <cstddef>
#include <functional>

class WinRecentFilesProvider : public AbstractRecentFilesProvider {
public:
  // The newest shortcuts a walk reads, whatever the limit.
  static constexpr std::size_t kMaxReadLinks = 512;

  WinRecentFilesProvider();
  // Cancels the walk in progress and waits for it.
  ~WinRecentFilesProvider() override = default;

  bool isAvailable() const override { return true; }
  QFuture<std::vector<std::filesystem::path>> listAsync(const RecentFilesParams &params) override;
  void addRecentFile(const std::filesystem::path &path) override;

  // The listing itself, on the calling thread; a failing walk of the folder throws its
  // filesystem_error. `stopped` is asked before each step of the walk and of the reads: true
  // ends the listing with what it found so far.
  static std::vector<std::filesystem::path> list(const RecentFilesParams &params,
                                                 const std::function<bool()> &stopped = {});
  // The walk under both: every existing target, newest first and each once, handed to `found`
  // until it answers false.
  static void walk(const std::function<bool()> &stopped, const RecentFilesWalker::Found &found);

private:
  RecentFilesWalker m_walker;
};
