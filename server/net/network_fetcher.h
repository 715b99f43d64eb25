// The one process-wide downloader of web images (icons given as URLs, favicons). It runs its
// transfers on a worker thread of its own, at most six at a time, newest request first, and
// keeps a large disk cache so that a remote icon is downloaded once.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

// The caller's handle of one fetch. The fetcher creates it without parent and the caller owns
// it. A caller that gives up emits aborted() and then deletes the handle later; a handle must
// not be deleted while its fetch is pending or in flight without that signal.
class FetchReply : public QObject {
  Q_OBJECT

public:
  explicit FetchReply(QUrl url) : m_url(std::move(url)) {}

  QUrl url() const { return m_url; }

  // Known once finished has been emitted: whether the transfer ended without a network error
  // and with a success status, and the HTTP status (0 when none arrived). finished carries the
  // body either way, so callers that decode it check this first.
  bool succeeded() const { return m_succeeded; }
  int httpStatus() const { return m_httpStatus; }
  void setOutcome(bool succeeded, int httpStatus) {
    m_succeeded = succeeded;
    m_httpStatus = httpStatus;
  }

signals:
  void finished(QByteArray data);
  void aborted();

private:
  QUrl m_url;
  bool m_succeeded = false;
  int m_httpStatus = 0;
};

// Lives on the fetcher's thread: owns the network access manager, the disk cache and the
// running transfers.
class FetcherWorker : public QObject {
  Q_OBJECT

public:
  FetcherWorker(std::filesystem::path cacheDirectory, std::chrono::milliseconds transferTimeout);
  ~FetcherWorker() override;

  // Safe from any thread; applies to transfers started afterwards. Zero means no timeout.
  void setTransferTimeout(std::chrono::milliseconds timeout) { m_timeoutMs = timeout.count(); }

  // Runs once on the worker thread when it starts.
  void start();

signals:
  void fetchRequested(QString id, QUrl url);
  void abortRequested(QString id);
  void fetchFinished(QString id, QByteArray array, bool succeeded, int httpStatus);

private:
  void transfer(const QString &id, const QUrl &url);
  void abort(const QString &id);
  void replyFinished(const QString &id);
  // Forgets the transfer; its reply is deleted later on this thread's event loop.
  void removeTransfer(const QString &id);

  std::filesystem::path m_cacheDirectory;
  std::atomic<qint64> m_timeoutMs;
  QHash<QString, QNetworkReply *> m_transfers; // each entry owns its reply
  QNetworkAccessManager *m_manager = nullptr; // made on the worker thread by start()
  QNetworkDiskCache *m_cache = nullptr;       // owned by the manager
};

class NetworkFetcher : public QObject {
  Q_OBJECT

public:
  static constexpr qint64 maxConcurrentTransfers = 6;
  static constexpr qint64 diskCacheSize = 5'000'000'000;
  // A transfer that has not moved for this long is cancelled and reported as failed, so that a
  // server that never answers cannot hold a place (and its callers) forever.
  static constexpr std::chrono::milliseconds defaultTransferTimeout{30'000};

  // The process-wide fetcher, made on first use, with its disk cache in the "images" folder of
  // the per-user cache directory. Kept until the process exits. GUI thread only.
  static NetworkFetcher *instance();

  // A fetcher of its own (tests); the process uses instance().
  explicit NetworkFetcher(std::filesystem::path cacheDirectory,
                          std::chrono::milliseconds transferTimeout = defaultTransferTimeout);
  ~NetworkFetcher() override;

  // Queues one GET of url and returns its handle at once (owned by the caller).
  FetchReply *fetch(const QUrl &url);

  void setTransferTimeout(std::chrono::milliseconds timeout);

  // Starts queued fetches, newest first, while fewer than the limit are in flight.
  void processQueue();

  qsizetype pendingCount() const { return static_cast<qsizetype>(m_pending.size()); }
  qsizetype inFlightCount() const { return m_inFlight.size(); }

signals:
  void fetchRequested(QString id, QUrl url);
  void abortRequested(QString id);

private:
  struct PendingEntry {
    QString id;
    FetchReply *reply;
  };

  void complete(const QString &id, const QByteArray &data, bool succeeded, int httpStatus);
  void abort(FetchReply *reply, const QString &id);

  FetcherWorker *m_worker;
  QThread m_thread;
  QHash<QString, FetchReply *> m_inFlight;
  std::deque<PendingEntry> m_pending;
};
