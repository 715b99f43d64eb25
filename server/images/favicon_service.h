// Favicons by web domain, at three levels: a small memory cache, a folder of PNG files in the
// data directory (with a small record database beside it), and an outside favicon web service
// asked only when neither has the domain. Overlapping requests for one domain share one disk
// read and one download.
#pragma once

#include "server/core/database.h"
#include "server/core/hook_guard.h"
#include "server/images/image_url.h"

#include <QCache>
#include <QDeadlineTimer>
#include <QDir>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

class FetchReply;

enum class FaviconProviderKind : std::int32_t { None = 0, Google = 1, Twenty = 2 };

struct FaviconProviderInfo {
  QString id;
  QString title;
  ImageURL icon;
  FaviconProviderKind kind;
};

// Fetches the favicon bytes of one domain from an outside service.
class AbstractFaviconRequest : public QObject {
  Q_OBJECT

public:
  explicit AbstractFaviconRequest(QString domain, QObject *parent = nullptr)
      : QObject(parent), m_domain(std::move(domain)) {}

  virtual void start() = 0;
  QString domain() const { return m_domain; }

signals:
  void finished(QByteArray data);
  void failed();

private:
  QString m_domain;
};

// A provider reached by one URL template: %1 is the domain (percent-encoded, so it cannot add
// path segments or query items), %2 the size in pixels.
class TemplateFaviconRequester : public AbstractFaviconRequest {
  Q_OBJECT

public:
  static constexpr int faviconSize = 128;

  TemplateFaviconRequester(QString domain, QString urlTemplate, QObject *parent = nullptr);
  ~TemplateFaviconRequester() override;

  void start() override;
  QUrl url() const;

private:
  void dropReply();

  QString m_urlTemplate;
  QPointer<FetchReply> m_reply;
};

class GoogleFaviconRequester : public TemplateFaviconRequester {
  Q_OBJECT

public:
  GoogleFaviconRequester(QString domain, const QString &baseUrl, QObject *parent = nullptr)
      : TemplateFaviconRequester(std::move(domain), baseUrl + QStringLiteral("/s2/favicons?domain=%1&sz=%2"),
                                 parent) {}
};

class TwentyFaviconRequester : public TemplateFaviconRequester {
  Q_OBJECT

public:
  TwentyFaviconRequester(QString domain, const QString &baseUrl, QObject *parent = nullptr)
      : TemplateFaviconRequester(std::move(domain), baseUrl + QStringLiteral("/%1/%2"), parent) {}
};

struct FaviconServiceOptions {
  // The outside services' addresses, without a trailing slash.
  QString googleBaseUrl = QStringLiteral("https://www.google.com");
  QString twentyBaseUrl = QStringLiteral("https://twenty-icons.com");
  // After a failed or unusable download, requests for the domain get the same error without
  // asking the provider again until this has passed, so a broken host is not hammered.
  std::chrono::milliseconds retryBackoff{30'000};
};

class FaviconService : public QObject {
  Q_OBJECT

public:
  using Result = std::expected<QImage, QString>;

  static constexpr int memoryCacheSize = 256;

  // databasePath: the record database "favicon"; the PNG files go to "favicon-data" beside it.
  explicit FaviconService(const std::filesystem::path &databasePath, QObject *parent = nullptr);
  FaviconService(const std::filesystem::path &databasePath, FaviconServiceOptions options,
                 QObject *parent = nullptr);
  ~FaviconService() override;

  // The process-wide service, recorded by the start-up; null before.
  static FaviconService *instance();
  static void setInstance(FaviconService *service);
  // The instance until the guard goes.
  static core::HookGuard scopedInstance(FaviconService *service);

  // The favicon of domain or an error text. context becomes the parent of a provider request
  // made for this call. GUI thread only.
  QFuture<Result> makeRequest(const QString &domain, QObject *context = nullptr);

  // Selects the provider by its table id ("google", "twenty", "none"), exactly.
  void setProvider(const QString &id);
  FaviconProviderKind provider() const { return m_provider; }

  static std::vector<FaviconProviderInfo> providers();

  // The file that holds the domain's favicon. Domains are outside text, so the name is a hash
  // of the domain: nothing can be read or written outside the favicon folder.
  QString filePath(const QString &domain) const;
  QDir imageDirectory() const { return m_imageDir; }

  // Blocks until the queued file and database writes are done (tests, shutdown).
  void waitForWrites();

private:
  using Promise = std::shared_ptr<QPromise<Result>>;

  void afterDiskLookup(const QString &domain, const QImage &image, QObject *context);
  void fetch(const QString &domain, QObject *context);
  void afterDownload(const QString &domain, const QImage &image);
  void fail(const QString &domain, const QString &error);
  void complete(const QString &domain, const Result &result);
  void storeFavicon(const QString &domain, const QImage &image, const QString &path);
  void recordUse(const QString &domain);

  db::Connection m_connection;
  FaviconProviderKind m_provider = FaviconProviderKind::Google;
  QDir m_imageDir;
  QCache<QString, QImage> m_memory{memoryCacheSize};
  std::unordered_map<QString, std::vector<Promise>> m_pending;
  FaviconServiceOptions m_options;
  struct RecentFailure {
    QDeadlineTimer until;
    QString error;
  };
  QHash<QString, RecentFailure> m_recentFailures;
  QThreadPool m_writer; // last: destroyed (and drained) before the connection it uses
};
