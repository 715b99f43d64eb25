// A file indexer and a recent-files provider whose answers the test scripts and whose calls it
// reads back. Answers are ready at once unless `hold` is set: then every call waits until the test
// finishes it by its number (finishQuery / finishListing), in any order, so a test can let an old
// search end after a newer one.
#pragma once

#include "server/commands/builtin_preferences.h"
#include "server/files/file_indexer.h"

#include <QFuture>
#include <QPromise>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline IndexerFileResult fileHit(std::filesystem::path path, double score = 1.0,
                                 FileCategory category = FileCategory::Other) {
  return IndexerFileResult{.path = std::move(path), .score = score, .category = category, .mimeType = std::nullopt};
}

class FakeFileIndexer final : public AbstractFileIndexer {
public:
  struct Query {
    std::string text;
    IndexerQueryParams params;
  };

  // Answers per query text; any other text gets `otherResults`.
  std::map<std::string, std::vector<IndexerFileResult>> results;
  std::vector<IndexerFileResult> otherResults;
  bool available = true;
  std::chrono::milliseconds delay{0};
  bool hold = false;
  std::vector<Query> queries;
  std::vector<FilePreferences> preferences;
  // Set to true when the indexer is destroyed, when given.
  bool *destroyed = nullptr;

  ~FakeFileIndexer() override {
    if (destroyed)
      *destroyed = true;
  }

  void setPreferences(const FilePreferences &given) override { preferences.push_back(given); }
  QFuture<std::vector<IndexerFileResult>> queryAsync(std::string_view query,
                                                     const IndexerQueryParams &params) override {
    queries.push_back({std::string(query), params});
    auto promise = std::make_shared<QPromise<std::vector<IndexerFileResult>>>();
    promise->start();
    QFuture<std::vector<IndexerFileResult>> future = promise->future();
    m_pending.push_back(promise);
    if (!hold)
      finishQuery(m_pending.size() - 1);
    return future;
  }
  bool isAvailable() const override { return available; }
  std::chrono::milliseconds debounceInterval() const override { return delay; }

  // Finishes query number `index` with its scripted answer, or with `answer` when given.
  void finishQuery(std::size_t index, std::optional<std::vector<IndexerFileResult>> answer = std::nullopt) {
    auto &promise = m_pending.at(index);
    if (!promise)
      return;
    if (!answer) {
      const auto found = results.find(queries.at(index).text);
      answer = found == results.end() ? otherResults : found->second;
    }
    promise->addResult(*std::move(answer));
    promise->finish();
    promise.reset();
  }

private:
  std::vector<std::shared_ptr<QPromise<std::vector<IndexerFileResult>>>> m_pending;
};

class FakeRecentFilesProvider final : public AbstractRecentFilesProvider {
public:
  std::vector<std::filesystem::path> recent;
  bool available = true;
  bool hold = false;
  // A listing that ends without a list, as when no worker can run it.
  bool fails = false;
  std::vector<RecentFilesParams> listings;
  // The future of each listing, as its caller holds it.
  std::vector<QFuture<std::vector<std::filesystem::path>>> futures;
  std::vector<std::filesystem::path> added;
  bool *destroyed = nullptr;

  ~FakeRecentFilesProvider() override {
    if (destroyed)
      *destroyed = true;
  }

  bool isAvailable() const override { return available; }
  QFuture<std::vector<std::filesystem::path>> listAsync(const RecentFilesParams &params) override {
    listings.push_back(params);
    auto promise = std::make_shared<QPromise<std::vector<std::filesystem::path>>>();
    promise->start();
    QFuture<std::vector<std::filesystem::path>> future = promise->future();
    futures.push_back(future);
    m_pending.push_back(promise);
    if (!hold)
      finishListing(m_pending.size() - 1);
    return future;
  }
  void addRecentFile(const std::filesystem::path &path) override { added.push_back(path); }

  // Finishes listing number `index` with `recent` (or cancels it when `fails` is set).
  void finishListing(std::size_t index) {
    auto &promise = m_pending.at(index);
    if (!promise)
      return;
    if (fails) {
      promise->future().cancel();
    } else {
      const RecentFilesParams &params = listings.at(index);
      std::vector<std::filesystem::path> paths;
      for (const auto &path : recent)
        if (std::int32_t(paths.size()) < params.limit &&
            (!params.category ||
             fileCategory(path, std::filesystem::is_directory(path)) == *params.category))
          paths.push_back(path);
      promise->addResult(std::move(paths));
    }
    promise->finish();
    promise.reset();
  }

private:
  std::vector<std::shared_ptr<QPromise<std::vector<std::filesystem::path>>>> m_pending;
};

} // namespace testsupport
