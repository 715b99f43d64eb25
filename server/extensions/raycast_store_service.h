// The client of the Raycast extension store: listing pages, search, one extension, and archive
// downloads. It installs nothing; the install action hands the bytes to the ExtensionRegistry.
//
// Every extension leaving it carries the system id "store.raycast.<name>", and listings and
// searches drop extensions whose platforms name no Windows. Listing pages are cached by page
// number (per-page size plays no part) for kPageLifetime, then fetched anew, so that a long-running
// launcher sees the store change; failed pages are not cached.
// GUI thread only: replies finish there and so do the continuations.
#pragma once

#include "server/extensions/raycast_store_records.h"
#include "server/net/http_client.h"

#include <QFuture>
#include <QHash>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>

class RaycastStoreService : public QObject {
public:
  static constexpr auto kDefaultBaseUrl = "https://backend.raycast.com/api/v1";
  static constexpr std::chrono::hours kPageLifetime{1};
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit RaycastStoreService(QString baseUrl = QString::fromLatin1(kDefaultBaseUrl));
  RaycastStoreService(const RaycastStoreService &) = delete;
  RaycastStoreService &operator=(const RaycastStoreService &) = delete;

  // Page `page` from the cache when fetched before, else GET /store_listings?page=&per_page=.
  QFuture<http::Result<Raycast::ListResponse>> fetchExtensions(const Raycast::ListPaginationOptions &options);
  // GET /store_listings/search?q=<query, percent-encoded>; never cached.
  QFuture<http::Result<Raycast::ListResponse>> search(const QString &query);
  // GET /extensions/<author>/<name>, each percent-encoded as one path segment; not filtered.
  QFuture<http::Result<Raycast::Extension>> fetchExtension(const QString &author, const QString &name);
  // The archive bytes at `url` (https, or http to this machine).
  QFuture<http::Result<QByteArray>> downloadExtension(const QUrl &url) const;

  // The request as the service sends it for `path`: prefer the cache, no HTTP/2, no user agent of
  // its own, Content-Type "application/json".
  QNetworkRequest buildRequest(const QString &path) const;

  // The clock the cache's ages are read on: the steady clock unless a test drives its own.
  void setClock(Clock clock) { m_clock = std::move(clock); }

private:
  struct CachedPage {
    std::vector<Raycast::Extension> extensions;
    std::chrono::steady_clock::time_point fetchedAt;
  };
  bool isFresh(const CachedPage &page) const { return m_clock() - page.fetchedAt < kPageLifetime; }

  QHash<int, CachedPage> m_pages;
  Clock m_clock = [] { return std::chrono::steady_clock::now(); };
  http::Client m_client;
};
