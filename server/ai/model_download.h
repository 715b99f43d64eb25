// One download of a large model file into "<destination>.part": resumed with range requests after
// interruptions, retried with back-off on transient failures and after the server's rate-limit
// hints, checked for size and SHA-256 digest, and only then moved into place. The partial file is
// kept after a failure or a cancel, so the next download object of the same file resumes from it.
// An object is used once.
//
// What reaches the partial file: only the bodies of 200 and 206 answers, so an error page never
// becomes part of the model. The address must be https, or http to this machine (a hub run
// locally); redirects follow the same rule, and a bearer token travels only to the address's own
// origin, never to the host a redirect leads to. The token is never logged.
//
// GUI thread only; the digest is computed on the shared thread pool.
#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class ModelDownload : public QObject {
  Q_OBJECT

public:
  struct Request {
    QUrl url;
    std::filesystem::path destination;
    std::string sha256; // 64 hex digits, either case; empty: no digest check
    std::int64_t size = 0; // 0: unknown
    std::optional<QString> bearerToken;
  };

  enum class State : std::uint8_t {
    Idle = 0,
    Downloading = 1,
    WaitingToRetry = 2,
    Verifying = 3,
    Finished = 4,
    Failed = 5,
    Cancelled = 6,
  };

  // Attempts in all, the first one included.
  static constexpr int kMaxAttempts = 6;
  static constexpr int kMaxRetryDelaySeconds = 300;
  // A transfer that receives nothing for this long is aborted and retried.
  static constexpr int kTransferTimeoutMs = 30000;
  static constexpr int kMaxRedirects = 10;

  explicit ModelDownload(Request request, QObject *parent = nullptr);
  ~ModelDownload() override;

  // Only from Idle.
  void start();
  // Only while active; the partial file stays.
  void cancel();

  State state() const { return m_state; }
  bool isActive() const {
    return m_state == State::Downloading || m_state == State::WaitingToRetry || m_state == State::Verifying;
  }
  std::int64_t received() const { return m_received; }
  std::int64_t total() const { return m_total; }
  const QString &lastError() const { return m_lastError; }
  std::filesystem::path partialPath() const;

  // The manager all model downloads share, made on first use.
  static QNetworkAccessManager *networkManager();

signals:
  void progress(qint64 received, qint64 total); // total -1 when unknown
  void finished(const std::filesystem::path &path);
  void failed(const QString &error);
  void cancelled();

private:
  void attempt();
  void send(const QUrl &url, int redirects);
  void onMetaData();
  void onReadyRead();
  void onProgress(qint64 bytesReceived, qint64 bytesTotal);
  void onFinished();
  // Whether the current reply's body belongs in the partial file.
  bool bodyWanted() const;
  void append(const QByteArray &bytes);
  void truncatePartial();
  void scheduleRetry(const QString &text, std::optional<int> delaySeconds);
  // The server's "Retry-After" seconds, else the "t=" part of its "RateLimit" header.
  static std::optional<int> retryHint(const QNetworkReply &reply);
  void verifyAndCommit();
  void commit();
  void fail(const QString &text);
  void dropReply();

  Request m_request;
  State m_state = State::Idle;
  QFile m_partial;
  QPointer<QNetworkReply> m_reply;
  QTimer *m_retryTimer;
  QUrl m_currentUrl; // where the current reply was sent: the address or a redirect's target
  int m_redirects = 0;
  std::int64_t m_offset = 0;
  std::int64_t m_received = 0;
  std::int64_t m_total = 0;
  int m_attempts = 0;
  bool m_writeFailed = false;
  QString m_lastError;
};
