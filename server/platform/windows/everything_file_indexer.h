// File search through Everything, an outside file-search program, and the indexer the file
// service owns: the selector that sends each call to Everything or to Windows Search, as the file
// search preferences choose ("Automatic uses Everything when it is running and falls back to
// Windows Search otherwise.").
//
// Everything is reached over its named pipe (the only way to a named instance) or, when the pipe
// cannot be opened, over its window messages. The client is made on first use, replaced when it
// stops answering and dropped after a failed search, so the next search connects again.
#pragma once

#include "server/files/file_indexer.h"
#include "server/platform/windows/everything_pipe.h"
#include "server/platform/windows/indexer_results.h"
#include "server/platform/windows/win_file_indexer.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct EverythingSearchRequest {
  std::u16string search; // Everything's query syntax
  bool regex = false;
  std::int32_t maxResults = 0;

  bool operator==(const EverythingSearchRequest &) const = default;
};

// A query of the file search as Everything is asked it: a leading "@" asks for a regular
// expression; otherwise the category becomes a filter in front of the text.
EverythingSearchRequest everythingRequest(std::string_view query, const IndexerQueryParams &params);

class EverythingClient {
public:
  virtual ~EverythingClient() = default;
  virtual bool isAvailable() = 0;
  // None: the exchange failed.
  virtual std::optional<std::vector<IndexerRawEntry>> search(const EverythingSearchRequest &request) = 0;
};

class EverythingPipeClient : public EverythingClient {
public:
  // None when the pipe cannot be opened.
  static std::unique_ptr<EverythingPipeClient> connect(std::u16string_view instance,
                                                       const everything::Limits &limits = {});
  ~EverythingPipeClient() override;

  bool isAvailable() override;
  std::optional<std::vector<IndexerRawEntry>> search(const EverythingSearchRequest &request) override;

private:
  explicit EverythingPipeClient(everything::ConnectionPtr connection);
  everything::ConnectionPtr m_connection;
};

// Everything's window-message interface. The reply window lives only during one search, on the
// searching thread.
class EverythingWindowClient : public EverythingClient {
public:
  // The fixed tag that marks our requests' replies.
  static constexpr std::uint32_t kReplyTag = 0x4F52564E; // "ORVN"
  static constexpr std::uint64_t kReplyWaitMs = 5000;

  // Whether Everything's window exists.
  static bool windowExists();

  bool isAvailable() override { return windowExists(); }
  std::optional<std::vector<IndexerRawEntry>> search(const EverythingSearchRequest &request) override;
};

class EverythingFileIndexer : public AbstractFileIndexer {
  Q_OBJECT

public:
  using AbstractFileIndexer::AbstractFileIndexer;
  ~EverythingFileIndexer() override;

  QFuture<std::vector<IndexerFileResult>> queryAsync(std::string_view query, const IndexerQueryParams &params) override;
  // May connect to Everything and ask it, on the calling thread.
  bool isAvailable() const override;
  std::chrono::milliseconds debounceInterval() const override { return std::chrono::milliseconds(0); }

  // Another instance name drops the connection; the same one keeps it.
  void setInstanceName(const std::u16string &name);
  // For tests: the limits new pipe connections get, and the client in use (may be null).
  void setPipeLimits(const everything::Limits &limits);
  const EverythingClient *currentClient() const;

  // The search itself, on the calling thread.
  std::vector<IndexerFileResult> search(const std::string &query, const IndexerQueryParams &params);

private:
  // Shared with running searches, which may outlive the indexer.
  struct State {
    std::mutex mutex;
    std::unique_ptr<EverythingClient> client;
    std::u16string instance;
    everything::Limits limits;

    // Called with the mutex held.
    bool ensureClientLocked();
    std::vector<IndexerFileResult> search(const std::string &query, const IndexerQueryParams &params);
  };

  std::shared_ptr<State> m_state = std::make_shared<State>();
};

class WinFileIndexerSelector : public AbstractFileIndexer {
  Q_OBJECT

public:
  enum class Backend { Automatic = 0, WindowsSearch = 1, Everything = 2 };

  explicit WinFileIndexerSelector(QObject *parent = nullptr);

  void setPreferences(const FilePreferences &preferences) override;
  QFuture<std::vector<IndexerFileResult>> queryAsync(std::string_view query, const IndexerQueryParams &params) override;
  bool isAvailable() const override;
  std::chrono::milliseconds debounceInterval() const override;

  Backend backend() const { return m_backend; }
  WinFileIndexer &windowsSearch() { return m_windowsSearch; }
  EverythingFileIndexer &everything() { return m_everything; }

private:
  AbstractFileIndexer &chosen() const;

  Backend m_backend = Backend::Automatic;
  mutable WinFileIndexer m_windowsSearch;
  mutable EverythingFileIndexer m_everything;
};
