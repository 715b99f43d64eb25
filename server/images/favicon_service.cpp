/*
 * Answers a request for a domain's icon from memory, then from disk, then from the chosen
 * provider, and hands the result back as a future. Requests for a domain already being worked on
 * wait together in m_pending, and complete() answers them all at once. Disk reads and decoding run
 * on the global pool, file and database writes on m_writer, and continuations come back to the
 * service's thread, where the maps are used without a lock.
 */
#include "server/images/favicon_service.h"

#include "server/net/network_fetcher.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QImageReader>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcFavicon, "orvanta.favicon")

namespace {

FaviconService *s_instance = nullptr;

const std::vector<FaviconProviderInfo> &providerTable() {
  static const std::vector<FaviconProviderInfo> table{
      {QStringLiteral("google"), QStringLiteral("Google"), ImageURL::builtin(BuiltinIcon::Google),
       FaviconProviderKind::Google},
      {QStringLiteral("twenty"), QStringLiteral("Twenty"), ImageURL::builtin(BuiltinIcon::Twenty),
       FaviconProviderKind::Twenty},
      {QStringLiteral("none"), QStringLiteral("None"), ImageURL::builtin(BuiltinIcon::Image),
       FaviconProviderKind::None},
  };
  return table;
}

// Runs work on pool and gives its result as a future.
template <typename Work> auto runOn(QThreadPool *pool, Work work) -> QFuture<std::invoke_result_t<Work>> {
  using T = std::invoke_result_t<Work>;
  // QPromise can only be moved, so the shared pointer keeps the task copyable and the promise
  // alive after this function has returned.
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  pool->start([promise, work = std::move(work)]() mutable {
    promise->addResult(work());
    promise->finish();
  });
  return future;
}

// Whether the domain can be a host name at all (IDN allowed). Anything else would make the
// provider's URL mean something else, so it is never sent.
bool isPlausibleHost(const QString &domain) {
  if (domain.isEmpty() || domain.size() > 253)
    return false;
  // An international name is judged in its ASCII form: "bücher.example" is checked as
  // "xn--bcher-kva.example". A name that cannot be converted comes back empty and is refused.
  const QByteArray ace = QUrl::toAce(domain, QUrl::IgnoreIDNWhitelist);
  if (ace.isEmpty() || ace.startsWith('.') || ace.contains(".."))
    return false;
  return std::ranges::all_of(ace, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
  });
}

void logStatementFailure(sqlite3 *connection, const char *what) {
  qCWarning(lcFavicon).noquote() << what << QString::fromStdString(db::errorMessage(connection));
}

} // namespace

TemplateFaviconRequester::TemplateFaviconRequester(QString domain, QString urlTemplate, QObject *parent)
    : AbstractFaviconRequest(std::move(domain), parent), m_urlTemplate(std::move(urlTemplate)) {}

// Destroying the request in mid-transfer gives up its reply too, so no transfer is left running
// for nobody.
TemplateFaviconRequester::~TemplateFaviconRequester() { dropReply(); }

// The template takes the domain as %1 and the icon size as %2. Strict parsing turns a malformed
// result into an invalid URL instead of repairing it.
QUrl TemplateFaviconRequester::url() const {
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(domain()));
  // One pass: a chained arg() would read the "%2F" of an encoded slash as the size's marker.
  return QUrl(m_urlTemplate.arg(encoded, QString::number(faviconSize)), QUrl::StrictMode);
}

void TemplateFaviconRequester::dropReply() {
  if (!m_reply)
    return;
  // Tell the fetcher first, so the transfer is cancelled and its handle is forgotten.
  emit m_reply->aborted();
  m_reply->deleteLater();
  m_reply = nullptr;
}

void TemplateFaviconRequester::start() {
  dropReply();
  FetchReply *reply = NetworkFetcher::instance()->fetch(url());
  m_reply = reply;
  connect(reply, &FetchReply::finished, this, [this, reply](const QByteArray &data) {
    // Deletion waits for the event loop, so reply can still be asked for its status below. m_reply
    // is cleared before any signal goes out, so a handler that destroys or restarts this object
    // does not abort a finished reply.
    reply->deleteLater();
    m_reply = nullptr;
    // An error status or a broken transfer is a failure, whatever body came with it.
    if (!reply->succeeded()) {
      emit failed();
      return;
    }
    emit finished(data);
  });
}

FaviconService::FaviconService(const std::filesystem::path &databasePath, QObject *parent)
    : FaviconService(databasePath, FaviconServiceOptions{}, parent) {}

FaviconService::FaviconService(const std::filesystem::path &databasePath, FaviconServiceOptions options,
                               QObject *parent)
    : QObject(parent), m_options(std::move(options)) {
  // A single thread makes the pool a queue: writes run in the order they were submitted, and one
  // task at a time uses the connection. An INSERT queued before an UPDATE for the same domain is
  // therefore done first.
  m_writer.setMaxThreadCount(1);
  m_imageDir = QDir(QString::fromStdString(databasePath.parent_path().string()))
                   .filePath(QStringLiteral("favicon-data"));
  // Making this folder also makes the database's own folder above it, so it comes before the
  // database is opened.
  m_imageDir.mkpath(QStringLiteral("."));

  // Holds only host names and icons, so it is not encrypted.
  if (auto connection = db::open(databasePath)) {
    m_connection = std::move(*connection);
    (void)db::exec(m_connection.get(), "CREATE TABLE IF NOT EXISTS favicon ("
                                       "id TEXT PRIMARY KEY, "
                                       "size INTEGER, "
                                       "created_at INTEGER NOT NULL, "
                                       "last_used_at INTEGER, "
                                       "updated_at INTEGER)");
  }
}

FaviconService::~FaviconService() {
  // Queued writes hold this and use m_connection, so they must end before the members are
  // destroyed.
  m_writer.waitForDone();
  if (s_instance == this)
    s_instance = nullptr;
}

FaviconService *FaviconService::instance() { return s_instance; }
void FaviconService::setInstance(FaviconService *service) { s_instance = service; }

// When the guard ends, no instance is set; an earlier one is not put back, so these scopes do not
// nest.
core::HookGuard FaviconService::scopedInstance(FaviconService *service) {
  setInstance(service);
  return core::HookGuard([] { setInstance(nullptr); });
}

std::vector<FaviconProviderInfo> FaviconService::providers() { return providerTable(); }

// Lookups come here before the domain is checked as a host name, so the name must suit any text:
// hashing always gives 64 hex digits, with no separators from the domain in the path.
QString FaviconService::filePath(const QString &domain) const {
  const QByteArray hash = QCryptographicHash::hash(domain.toUtf8(), QCryptographicHash::Sha256).toHex();
  return m_imageDir.filePath(QString::fromLatin1(hash) + QStringLiteral(".png"));
}

void FaviconService::waitForWrites() { m_writer.waitForDone(); }

// An unknown id is logged and leaves the current provider in place.
void FaviconService::setProvider(const QString &id) {
  for (const FaviconProviderInfo &info : providerTable()) {
    if (info.id == id) {
      m_provider = info.kind;
      return;
    }
  }
  qCCritical(lcFavicon) << "no favicon provider for id" << id;
}

QFuture<FaviconService::Result> FaviconService::makeRequest(const QString &domain, QObject *context) {
  if (const QImage *cached = m_memory.object(domain))
    return QtFuture::makeReadyValueFuture(Result(*cached));

  auto promise = std::make_shared<QPromise<Result>>();
  promise->start();
  QFuture<Result> future = promise->future();
  // The first request for a domain creates the entry and starts the work; later ones only add
  // their promise. Three calls made before the answer cause one disk read and three finished
  // futures. Only the first caller's context goes on to own the download.
  auto [entry, created] = m_pending.try_emplace(domain);
  entry->second.push_back(promise);
  if (!created)
    return future; // the work under way answers this one too

  const QString path = filePath(domain);
  // The context may be deleted during the disk read; the pointer then turns null and a download
  // starts without a parent.
  QPointer<QObject> guardedContext(context);
  runOn(QThreadPool::globalInstance(),
        [path] {
          QImageReader reader(path);
          reader.setDecideFormatFromContent(true);
          return reader.read();
        })
      .then(this, [this, domain, guardedContext](const QImage &image) {
        afterDiskLookup(domain, image, guardedContext.data());
      });
  return future;
}

// A null image stands for a missing file as well as an unreadable one, and both lead to a
// download.
void FaviconService::afterDiskLookup(const QString &domain, const QImage &image, QObject *context) {
  if (image.isNull()) {
    fetch(domain, context);
    return;
  }
  m_writer.start([this, domain] { recordUse(domain); });
  complete(domain, image);
}

void FaviconService::fetch(const QString &domain, QObject *context) {
  // Checked only after memory and disk, so icons already stored are still given out with fetching
  // disabled.
  if (m_provider == FaviconProviderKind::None) {
    complete(domain, std::unexpected(QStringLiteral("Favicon fetching is disabled")));
    return;
  }
  if (!isPlausibleHost(domain)) {
    complete(domain, std::unexpected(QStringLiteral("Failed to fetch favicon")));
    return;
  }
  // Until the waiting time is over, the remembered error is given again without touching the
  // network; after that the entry is dropped and a new attempt is made.
  if (auto failure = m_recentFailures.constFind(domain); failure != m_recentFailures.cend()) {
    if (!failure->until.hasExpired()) {
      complete(domain, std::unexpected(failure->error));
      return;
    }
    m_recentFailures.erase(failure);
  }

  AbstractFaviconRequest *request = nullptr;
  if (m_provider == FaviconProviderKind::Google)
    request = new GoogleFaviconRequester(domain, m_options.googleBaseUrl, context);
  else
    request = new TwentyFaviconRequester(domain, m_options.twentyBaseUrl, context);

  // A context that goes away takes its request along; its waiters must still be answered.
  auto gone = std::make_shared<QMetaObject::Connection>();
  *gone = connect(request, &QObject::destroyed, this,
                  [this, domain] { complete(domain, std::unexpected(QStringLiteral("Failed to fetch favicon"))); });
  // Both handlers cut the destroyed connection before deleting the request. Otherwise its ordinary
  // deletion would report a failure, here possibly while the image is still being decoded, and the
  // waiters would get the error instead of the icon.
  connect(request, &AbstractFaviconRequest::finished, this, [this, request, domain, gone](const QByteArray &data) {
    disconnect(*gone);
    request->deleteLater();
    runOn(QThreadPool::globalInstance(), [data] { return QImage::fromData(data); })
        .then(this, [this, domain](const QImage &image) { afterDownload(domain, image); });
  });
  connect(request, &AbstractFaviconRequest::failed, this, [this, request, domain, gone] {
    disconnect(*gone);
    request->deleteLater();
    fail(domain, QStringLiteral("Failed to fetch favicon"));
  });
  request->start();
}

void FaviconService::afterDownload(const QString &domain, const QImage &image) {
  // The transfer can succeed and still bring something that is not an image, such as an HTML page;
  // this counts as a failure and is remembered like one.
  if (image.isNull()) {
    fail(domain, QStringLiteral("Invalid favicon data"));
    return;
  }
  const QString path = filePath(domain);
  // The waiters are not held up by the write, and a failed write does not change their answer.
  m_writer.start([this, domain, image, path] { storeFavicon(domain, image, path); });
  complete(domain, image);
}

// Remembers the failure before answering, unless the backoff is zero. A disabled provider, an
// implausible host and a vanished context go straight to complete() and are not remembered.
void FaviconService::fail(const QString &domain, const QString &error) {
  if (m_options.retryBackoff.count() > 0)
    m_recentFailures.insert(domain, {QDeadlineTimer(m_options.retryBackoff), error});
  complete(domain, std::unexpected(error));
}

void FaviconService::complete(const QString &domain, const Result &result) {
  // The cache owns the copy. Each image costs 1, so the cache's limit counts images, not bytes.
  // Errors are not cached.
  if (result)
    m_memory.insert(domain, new QImage(*result), 1);
  // The entry is taken out before any promise is answered, so a continuation that requests the
  // same domain again does not alter the list being walked. If nobody is waiting, there is nothing
  // left to do.
  auto node = m_pending.extract(domain);
  if (node.empty())
    return;
  for (const Promise &promise : node.mapped()) {
    if (promise->isCanceled() || promise->future().isFinished())
      continue;
    promise->addResult(result);
    promise->finish();
  }
}

// Runs on m_writer. The file is saved before the row is inserted, so a failed save leaves no row
// behind.
void FaviconService::storeFavicon(const QString &domain, const QImage &image, const QString &path) {
  if (!image.save(path, "PNG")) {
    qCWarning(lcFavicon) << "Failed to save favicon on disk";
    return;
  }
  db::Statement statement = db::prepare(m_connection.get(), "INSERT INTO favicon (id, created_at, size) "
                                                            "VALUES (:id, :epoch, :size)");
  if (!statement) {
    logStatementFailure(m_connection.get(), "Favicon DB: failed to insert favicon:");
    return;
  }
  const QByteArray id = domain.toUtf8();
  sqlite3_stmt *s = statement.get();
  sqlite3_bind_text(s, sqlite3_bind_parameter_index(s, ":id"), id.constData(), int(id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":epoch"), QDateTime::currentSecsSinceEpoch());
  // Only the width is recorded as the size.
  sqlite3_bind_int(s, sqlite3_bind_parameter_index(s, ":size"), image.width());
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    logStatementFailure(m_connection.get(), "Favicon DB: failed to insert favicon:");
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
}

// Runs on m_writer. A domain without a row is no error: the UPDATE simply changes nothing. Answers
// from memory do not come through here, so last_used_at follows disk hits only.
void FaviconService::recordUse(const QString &domain) {
  db::Statement statement =
      db::prepare(m_connection.get(), "UPDATE favicon SET last_used_at = :epoch WHERE id = :domain;");
  if (!statement) {
    logStatementFailure(m_connection.get(), "Favicon DB: failed to update last_used_at");
    return;
  }
  const QByteArray id = domain.toUtf8();
  sqlite3_stmt *s = statement.get();
  sqlite3_bind_text(s, sqlite3_bind_parameter_index(s, ":domain"), id.constData(), int(id.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(s, sqlite3_bind_parameter_index(s, ":epoch"), QDateTime::currentSecsSinceEpoch());
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    logStatementFailure(m_connection.get(), "Favicon DB: failed to update last_used_at");
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
}
