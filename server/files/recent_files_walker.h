// The walks of a recent-files source, shared by all their callers. A walk finds the recent
// targets newest first; every listing asked for while one runs joins it and takes from it what its
// own limit and category want, so two callers (the file search view and the AI's file tool) never
// cancel each other's listing. Each caller's future finishes as soon as its list is whole; the
// walk stops early only when no caller waits for it any more: every one was satisfied or
// cancelled its future.
//
// One walk runs at a time, on a thread of its own. A listing asked for once the walk took its last
// caller starts the next walk, which runs after it.
#pragma once

#include "server/files/file_indexer.h"

#include <QFuture>
#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class RecentFilesWalker {
public:
  // Takes one target of the walk; false when the walk may stop.
  using Found = std::function<bool(const std::filesystem::path &path, bool isDirectory)>;
  // One walk, on the walker's thread: hands each target to `found`, newest first and each once,
  // and asks `stopped` before each step; true ends the walk. It may throw: every caller still
  // waiting then gets the exception in its future.
  using Walk = std::function<void(const std::function<bool()> &stopped, const Found &found)>;

  explicit RecentFilesWalker(Walk walk);
  // Cancels the callers of the walk in progress and waits for it.
  ~RecentFilesWalker();
  RecentFilesWalker(const RecentFilesWalker &) = delete;
  RecentFilesWalker &operator=(const RecentFilesWalker &) = delete;

  // At most `limit` targets of the category, most recent first; a limit of zero or less finishes
  // at once with none and walks nothing. The future finishes on the walker's thread.
  // Called from the GUI thread.
  QFuture<std::vector<std::filesystem::path>> listAsync(const RecentFilesParams &params);
  // A listing asked for from now on walks afresh, where the walk in progress may have read the
  // source before a change. Called from the GUI thread.
  void renew();

private:
  struct Run;

  Walk m_walk;
  std::shared_ptr<Run> m_open; // the walk callers may still join, if any
  std::vector<std::weak_ptr<Run>> m_runs; // those not yet over, stopped with the walker
  QThreadPool m_pool;
};
