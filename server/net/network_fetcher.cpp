#include "server/net/network_fetcher.h"

#include "server/core/directories.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

Q_LOGGING_CATEGORY(lcFetcher, "orvanta.fetcher")

FetcherWorker::FetcherWorker(std::filesystem::path cacheDirectory, std::chrono::milliseconds transferTimeout)
    : m_cacheDirectory(std::move(cacheDirectory)), m_timeoutMs(transferTimeout.count()) {}

FetcherWorker::~FetcherWorker() {
  for (QNetworkReply *reply : std::as_const(m_transfers)) {
    reply->disconnect(this);
    reply->abort();
    delete reply;
  }
  m_transfers.clear();
}

void FetcherWorker::start() {
  m_manager = new QNetworkAccessManager(this);
  m_cache = new QNetworkDiskCache(m_manager);
  m_cache->setCacheDirectory(QString::fromStdString(m_cacheDirectory.string()));
  m_cache->setMaximumCacheSize(NetworkFetcher::diskCacheSize);
  m_manager->setCache(m_cache);
  // Signals emitted on the fetcher's thread arrive here as queued calls.
  connect(this, &FetcherWorker::fetchRequested, this, &FetcherWorker::transfer);
  connect(this, &FetcherWorker::abortRequested, this, &FetcherWorker::abort);
}

void FetcherWorker::transfer(const QString &id, const QUrl &url) {
  if (!m_manager)
    return;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  request.setTransferTimeout(static_cast<int>(m_timeoutMs.load()));
  QNetworkReply *reply = m_manager->get(request);
  connect(reply, &QNetworkReply::finished, this, [this, id] { replyFinished(id); });
  m_transfers.insert(id, reply);
}

void FetcherWorker::abort(const QString &id) {
  // Nobody waits for the result any more: stop the transfer instead of letting it run out.
  QNetworkReply *reply = m_transfers.value(id);
  if (!reply)
    return;
  reply->disconnect(this);
  reply->abort();
  removeTransfer(id);
}

void FetcherWorker::replyFinished(const QString &id) {
  QNetworkReply *reply = m_transfers.value(id);
  if (!reply)
    return;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const bool succeeded = reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300));
  if (reply->error() != QNetworkReply::NoError)
    qCDebug(lcFetcher) << "fetch of" << reply->url() << "failed:" << reply->errorString();
  emit fetchFinished(id, reply->readAll(), succeeded, status);
  removeTransfer(id);
}

void FetcherWorker::removeTransfer(const QString &id) {
  if (QNetworkReply *reply = m_transfers.take(id))
    reply->deleteLater();
}

NetworkFetcher *NetworkFetcher::instance() {
  static NetworkFetcher *const fetcher = [] {
    auto *made = new NetworkFetcher(core::cacheDir() / "images");
    // Let the worker finish its transfers' clean-up on its own thread before the process ends.
    if (auto *app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, made, [made] {
        made->m_thread.quit();
        made->m_thread.wait();
      });
    return made;
  }();
  return fetcher;
}

NetworkFetcher::NetworkFetcher(std::filesystem::path cacheDirectory, std::chrono::milliseconds transferTimeout)
    : m_worker(new FetcherWorker(std::move(cacheDirectory), transferTimeout)) {
  // Signal to signal: the request crosses to the worker's thread as a queued call.
  connect(this, &NetworkFetcher::fetchRequested, m_worker, &FetcherWorker::fetchRequested);
  connect(this, &NetworkFetcher::abortRequested, m_worker, &FetcherWorker::abortRequested);
  connect(&m_thread, &QThread::started, m_worker, &FetcherWorker::start);
  connect(m_worker, &FetcherWorker::fetchFinished, this, &NetworkFetcher::complete, Qt::QueuedConnection);
  // The worker and its manager are deleted on their own thread as it stops.
  connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
  m_thread.setObjectName(QStringLiteral("NetworkFetcher"));
  m_worker->moveToThread(&m_thread);
  m_thread.start(QThread::InheritPriority);
}

NetworkFetcher::~NetworkFetcher() {
  m_thread.quit();
  m_thread.wait();
}

void NetworkFetcher::setTransferTimeout(std::chrono::milliseconds timeout) { m_worker->setTransferTimeout(timeout); }

FetchReply *NetworkFetcher::fetch(const QUrl &url) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  auto *reply = new FetchReply(url);
  connect(reply, &FetchReply::aborted, this, [this, reply, id] { abort(reply, id); });
  // A handle deleted without aborting first must not be left behind to be signalled.
  connect(reply, &QObject::destroyed, this, [this, reply, id] { abort(reply, id); });
  m_pending.push_back({id, reply});
  processQueue();
  return reply;
}

void NetworkFetcher::processQueue() {
  // Newest first: the images the user looks at now come before scrolled-away ones.
  while (!m_pending.empty() && m_inFlight.size() < maxConcurrentTransfers) {
    PendingEntry entry = m_pending.back();
    m_pending.pop_back();
    emit fetchRequested(entry.id, entry.reply->url());
    m_inFlight.insert(entry.id, entry.reply);
  }
}

void NetworkFetcher::complete(const QString &id, const QByteArray &data, bool succeeded, int httpStatus) {
  if (FetchReply *reply = m_inFlight.take(id)) {
    reply->setOutcome(succeeded, httpStatus);
    emit reply->finished(data);
  }
  processQueue();
}

void NetworkFetcher::abort(FetchReply *reply, const QString &id) {
  // Only the pointer's value is compared: on destruction the handle is half gone.
  const auto queued = std::ranges::find(m_pending, reply, &PendingEntry::reply);
  if (queued != m_pending.end())
    m_pending.erase(queued);
  m_inFlight.remove(id);
  emit abortRequested(id);
}
