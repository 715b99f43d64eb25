#include "server/files/recent_files_walker.h"

#include "server/files/file_category.h"

#include <QPromise>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace fs = std::filesystem;

// One walk and the callers it serves. Everything below the mutex is shared between the GUI
// thread, where callers join, and the walker's thread. Invariant: a closed run takes no callers,
// and a run closes under the same lock that finds it with none left, so a caller either joins a
// walk that will serve it or starts the next one.
struct RecentFilesWalker::Run {
  struct Caller {
    RecentFilesParams params;
    QPromise<std::vector<fs::path>> promise;
    std::vector<fs::path> found;
  };
  struct Target {
    fs::path path;
    FileCategory category;
  };

  std::mutex mutex;
  bool closed = false;
  std::vector<std::unique_ptr<Caller>> callers;
  std::vector<Target> targets; // every one found so far, newest first

  // Whether `caller` has its whole list once given `target`.
  static bool offer(Caller &caller, const Target &target) {
    if (!caller.params.category || *caller.params.category == target.category)
      caller.found.push_back(target.path);
    return caller.found.size() >= std::size_t(caller.params.limit);
  }
  static void finish(Caller &caller) {
    caller.promise.addResult(std::move(caller.found));
    caller.promise.finish();
  }

  // Drops the callers that are done or gave up; closes the run when none is left.
  // Holds the lock.
  bool settle(const std::function<bool(Caller &)> &done) {
    std::erase_if(callers, [&](const std::unique_ptr<Caller> &caller) {
      if (caller->promise.isCanceled()) {
        caller->promise.finish();
        return true;
      }
      if (!done(*caller))
        return false;
      finish(*caller);
      return true;
    });
    closed = closed || callers.empty();
    return callers.empty();
  }

  // A new caller of this run, or none when the run is closed. The targets found so far are its
  // first; a caller they already satisfy finishes at once.
  std::optional<QFuture<std::vector<fs::path>>> join(const RecentFilesParams &params) {
    const std::lock_guard lock(mutex);
    if (closed)
      return std::nullopt;
    auto caller = std::make_unique<Caller>();
    caller->params = params;
    caller->promise.start();
    QFuture<std::vector<fs::path>> future = caller->promise.future();
    bool whole = false;
    for (const Target &target : targets)
      if ((whole = offer(*caller, target)))
        break;
    if (whole)
      finish(*caller);
    else
      callers.push_back(std::move(caller));
    return future;
  }

  void execute(const Walk &walk) {
    const auto stopped = [this] {
      const std::lock_guard lock(mutex);
      return settle([](Caller &) { return false; });
    };
    const auto found = [this](const fs::path &path, bool isDirectory) {
      const std::lock_guard lock(mutex);
      const Target &target = targets.emplace_back(Target{path, fileCategory(path, isDirectory)});
      return !settle([&target](Caller &caller) { return offer(caller, target); });
    };
    try {
      walk(stopped, found);
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      const std::lock_guard lock(mutex);
      closed = true;
      for (const std::unique_ptr<Caller> &caller : callers) {
        caller->promise.setException(error);
        caller->promise.finish();
      }
      callers.clear();
      return;
    }
    // The walk is over: whoever still waits has all there is.
    const std::lock_guard lock(mutex);
    settle([](Caller &) { return true; });
  }

  void cancelAll() {
    const std::lock_guard lock(mutex);
    for (const std::unique_ptr<Caller> &caller : callers)
      caller->promise.future().cancel();
  }
};

RecentFilesWalker::RecentFilesWalker(Walk walk) : m_walk(std::move(walk)) { m_pool.setMaxThreadCount(1); }

RecentFilesWalker::~RecentFilesWalker() {
  for (const std::weak_ptr<Run> &run : m_runs)
    if (const std::shared_ptr<Run> held = run.lock())
      held->cancelAll();
  m_pool.waitForDone();
}

QFuture<std::vector<fs::path>> RecentFilesWalker::listAsync(const RecentFilesParams &params) {
  if (params.limit <= 0)
    return QtFuture::makeReadyValueFuture(std::vector<fs::path>());
  if (m_open)
    if (auto joined = m_open->join(params))
      return *joined;
  auto run = std::make_shared<Run>();
  QFuture<std::vector<fs::path>> future = *run->join(params);
  m_open = run;
  std::erase_if(m_runs, [](const std::weak_ptr<Run> &old) { return old.expired(); });
  m_runs.push_back(run);
  m_pool.start([this, run] { run->execute(m_walk); });
  return future;
}

void RecentFilesWalker::renew() {
  if (!m_open)
    return;
  const std::lock_guard lock(m_open->mutex);
  m_open->closed = true;
}
