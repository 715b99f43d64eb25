/*
 * Runs one download as a state machine driven by network signals, a retry timer and a digest job.
 * start() opens the partial file and calls attempt(), which sends the request through send(); the
 * reply's signals then append bytes, and onFinished() picks the next step: another hop,
 * scheduleRetry(), verifyAndCommit() or fail(). The length of the partial file is the resume
 * point, so each attempt reads it afresh. The state is set before a final signal goes out, and
 * late callbacks test it, so that a cancelled or failed download does not come back to life.
 */
#include "server/ai/model_download.h"

#include "server/ai/ai_logging.h"
#include "server/core/file_io.h"
#include "server/core/text_utils.h"
#include "server/net/http_client.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The network errors after which the same request may well succeed later: connection refused,
// remote host closed, host not found, time-out, temporary network failure, network session
// failed, unknown network error, proxy connection closed, proxy time-out, content re-send needed,
// internal server error, service unavailable, unknown server error.
bool isTransient(QNetworkReply::NetworkError error) {
  switch (error) {
  case QNetworkReply::ConnectionRefusedError:
  case QNetworkReply::RemoteHostClosedError:
  case QNetworkReply::HostNotFoundError:
  case QNetworkReply::TimeoutError:
  case QNetworkReply::TemporaryNetworkFailureError:
  case QNetworkReply::NetworkSessionFailedError:
  case QNetworkReply::UnknownNetworkError:
  case QNetworkReply::ProxyConnectionClosedError:
  case QNetworkReply::ProxyTimeoutError:
  case QNetworkReply::ContentReSendError:
  case QNetworkReply::InternalServerError:
  case QNetworkReply::ServiceUnavailableError:
  case QNetworkReply::UnknownServerError:
    return true;
  // Other errors, such as a missing page or refused access, end the download unless onFinished()
  // finds a status that calls for a retry.
  default:
    return false;
  }
}

// Gives 0 while no HTTP status exists, for example after a failed connection, because an absent
// attribute converts to 0.
int statusOf(const QNetworkReply &reply) { return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

// A text that is a decimal integer of 0 or more, as a number of seconds.
std::optional<int> seconds(QByteArrayView text) {
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value < 0)
    return std::nullopt;
  // The cap is applied while the value is still 64 bits wide, so the cast cannot overflow:
  // "1000000000000" becomes 300.
  return int(std::min<qlonglong>(value, ModelDownload::kMaxRetryDelaySeconds));
}

// Decides whether the bearer token may go along. Scheme, host and port must all match; a port that
// is left out counts as the scheme's default, so https without a port equals https with port 443,
// while http on the same host differs.
bool sameOrigin(const QUrl &a, const QUrl &b) {
  const auto defaultPort = [](const QUrl &url) { return url.scheme().toLower() == u"https" ? 443 : 80; };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// The SHA-256 of the file in lower-case hex, read piece by piece; empty when it cannot be read.
QString fileSha256(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Fails when the file cannot be read to its end, so a digest of only a part is never returned.
  if (!hash.addData(&file))
    return {};
  return QString::fromLatin1(hash.result().toHex());
}

} // namespace

// The timer is single-shot: each scheduleRetry() arms exactly one further attempt. As a child of
// this object it is deleted along with it.
ModelDownload::ModelDownload(Request request, QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_retryTimer(new QTimer(this)) {
  m_retryTimer->setObjectName(QStringLiteral("retryTimer"));
  m_retryTimer->setSingleShot(true);
  connect(m_retryTimer, &QTimer::timeout, this, &ModelDownload::attempt);
}

// dropReply() disconnects before it aborts, so the abort cannot call back into an object that is
// being destroyed.
ModelDownload::~ModelDownload() { dropReply(); }

// Appends to the file name itself, with no separator: "model.bin" becomes "model.bin.part" in the
// same directory, which lets commit() finish with a plain rename.
fs::path ModelDownload::partialPath() const {
  fs::path path = m_request.destination;
  path += ".part";
  return path;
}

QNetworkAccessManager *ModelDownload::networkManager() {
  static QNetworkAccessManager *const manager = http::createNetworkManager();
  return manager;
}

// Can emit failed() or finished() before it returns, for example when the partial file is already
// complete and no digest is asked for, so connect the signals first.
void ModelDownload::start() {
  if (m_state != State::Idle)
    return;
  // A model is code-like data the speech service loads: never over plain http from elsewhere.
  if (!http::isSecureOrLoopback(m_request.url))
    return fail(tr("Model downloads need an https address"));
  const fs::path directory = m_request.destination.parent_path();
  std::error_code error;
  fs::create_directories(directory, error);
  if (error)
    return fail(tr("Could not create %1: %2").arg(core::pathText(directory), QString::fromStdString(error.message())));
  // A FIFO or another user's file in the partial file's place is never opened.
  const auto partial = core::resolveOwnedFile(partialPath());
  if (!partial)
    return fail(tr("Could not open %1 for writing: %2")
                    .arg(core::pathText(partialPath()), QString::fromStdString(partial.error())));
  m_partial.setFileName(core::pathText(*partial));
  // Unbuffered: what arrived is on the disk, so the next try resumes after it.
  if (!m_partial.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
    return fail(tr("Could not open %1 for writing: %2").arg(m_partial.fileName(), m_partial.errorString()));
  m_offset = m_partial.size();
  m_received = m_offset;
  m_total = m_request.size;
  // A partial file longer than the expected size cannot be the beginning of this model, so it is
  // emptied and the download starts at 0.
  if (m_request.size > 0 && m_offset > m_request.size)
    truncatePartial();
  // All bytes are already there, so no request is sent; the file still has to pass the checks.
  if (m_request.size > 0 && m_offset == m_request.size)
    return verifyAndCommit();
  attempt();
}

// The state changes first because abort() can emit finished() at once, and onFinished() must then
// see Cancelled and not treat the abort as a network error. While waiting or verifying there is no
// reply to wait for, so the signal is sent directly.
void ModelDownload::cancel() {
  if (!isActive())
    return;
  const State was = m_state;
  m_state = State::Cancelled;
  m_retryTimer->stop();
  if (was == State::Downloading && m_reply) {
    // Its finished handler closes the file and tells.
    m_reply->abort();
    return;
  }
  m_partial.close();
  emit cancelled();
}

// Runs for the first try and on each retry time-out. It starts again from the requested address
// with 0 redirects, not from the last redirect target, and resumes after whatever earlier tries
// left in the file.
void ModelDownload::attempt() {
  if (m_state == State::Failed || m_state == State::Cancelled)
    return;
  m_state = State::Downloading;
  m_offset = m_partial.size();
  m_received = m_offset;
  qCInfo(lcAi).noquote() << "[download]" << m_request.url.toString(QUrl::RemoveUserInfo) << "offset" << m_offset
                         << "attempt" << m_attempts + 1;
  send(m_request.url, 0);
}

void ModelDownload::send(const QUrl &url, int redirects) {
  m_currentUrl = url;
  m_redirects = redirects;
  QNetworkRequest request(url);
  // Redirects are followed here, so that each hop is checked and the token stays with its origin.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // The cache is neither read nor filled, so the model's bytes are not stored a second time.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setTransferTimeout(kTransferTimeoutMs);
  // Tested on each hop: a redirect to another host gets no token, and one that leads back to the
  // first origin gets it again.
  if (m_request.bearerToken && sameOrigin(url, m_request.url))
    request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(*m_request.bearerToken).toUtf8());
  // With 1000 bytes on disk this asks for "bytes=1000-", everything from the 1001st byte on. An
  // empty file sends no range and expects a plain 200.
  if (m_offset > 0)
    request.setRawHeader("Range", "bytes=" + QByteArray::number(m_offset) + '-');
  m_writeFailed = false;
  QNetworkReply *reply = networkManager()->get(request);
  m_reply = reply;
  connect(reply, &QNetworkReply::metaDataChanged, this, &ModelDownload::onMetaData);
  connect(reply, &QNetworkReply::readyRead, this, &ModelDownload::onReadyRead);
  connect(reply, &QNetworkReply::downloadProgress, this, &ModelDownload::onProgress);
  connect(reply, &QNetworkReply::finished, this, &ModelDownload::onFinished);
}

bool ModelDownload::bodyWanted() const {
  if (!m_reply)
    return false;
  const int status = statusOf(*m_reply);
  return status == 200 || status == 206;
}

// Settles where the body belongs before any of it is appended. Redirects and replies without a
// status are passed over, so the length of a redirect's own body is not taken for the model's
// size.
void ModelDownload::onMetaData() {
  if (!m_reply)
    return;
  const int status = statusOf(*m_reply);
  if (status == 0 || (status >= 300 && status <= 399))
    return;
  // A 200 carries the whole file from byte 0; appending it to the kept bytes would duplicate the
  // beginning.
  if (status == 200 && m_offset > 0) {
    qCWarning(lcAi) << "[download] server ignored range request, restarting from scratch";
    truncatePartial();
  }
  // The length of a 206 covers only the rest, so the offset is added: 1000 bytes kept and 500
  // announced make a total of 1500. A total that is already known is left as it is.
  if (m_total <= 0 && (status == 200 || status == 206)) {
    bool ok = false;
    const qlonglong length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && length >= 0)
      m_total = m_offset + length;
  }
}

void ModelDownload::onReadyRead() {
  if (!m_reply)
    return;
  // Read even when the body is unwanted, so that the bytes of an error page are taken out of the
  // reply and dropped.
  const QByteArray bytes = m_reply->readAll();
  if (!bodyWanted())
    return;
  append(bytes);
  // The network layer reports progress at most every so often, and may never report the last
  // bytes before a stall; what is in the file counts now.
  m_received += bytes.size();
  emit progress(m_received, m_total > 0 ? m_total : -1);
}

void ModelDownload::onProgress(qint64 bytesReceived, qint64 bytesTotal) {
  if (!bodyWanted())
    return;
  // The larger count wins because onReadyRead() may be ahead: with offset 1000, a report of 200
  // gives 1200, but 1300 already counted stays 1300.
  m_received = std::max<std::int64_t>(m_received, m_offset + bytesReceived);
  if (m_total <= 0 && bytesTotal > 0)
    m_total = m_offset + bytesTotal;
  emit progress(m_received, m_total > 0 ? m_total : -1);
}

// After the first failed write nothing more is written by this request, so no later bytes can land
// behind a gap. onFinished() turns the flag into a failure.
void ModelDownload::append(const QByteArray &bytes) {
  // A short write sets no error on the file (a full disk): it is counted here.
  if (!m_writeFailed && m_partial.write(bytes) != bytes.size())
    m_writeFailed = true;
}

// The file is opened for appending, so after the resize the next write lands at byte 0; both
// counters have to follow.
void ModelDownload::truncatePartial() {
  m_partial.resize(0);
  m_offset = 0;
  m_received = 0;
}

void ModelDownload::onFinished() {
  QNetworkReply *reply = m_reply;
  if (!reply)
    return;
  if (m_state == State::Cancelled) {
    dropReply();
    m_partial.close();
    emit cancelled();
    return;
  }
  // Everything needed from the reply is taken before dropReply() clears m_reply, since the steps
  // below may send a new request that sets it again.
  const QNetworkReply::NetworkError error = reply->error();
  const int status = statusOf(*reply);
  if (error == QNetworkReply::NoError && bodyWanted())
    append(reply->readAll());
  const QString errorText = http::replyErrorText(*reply);
  const std::optional<int> hint = retryHint(*reply);
  const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
  dropReply();

  // Tested before the network result: a transfer that succeeded is no use if its bytes did not
  // reach the disk, and a retry would not cure that.
  if (m_writeFailed || m_partial.error() != QFileDevice::NoError)
    return fail(tr("Could not write %1: %2").arg(m_partial.fileName(), m_partial.errorString()));
  if (status >= 300 && status <= 399 && location.isValid()) {
    // A relative target is completed from the address that sent it, which after several hops is no
    // longer the requested one.
    const QUrl target = m_currentUrl.resolved(location);
    if (m_redirects >= kMaxRedirects)
      return fail(tr("Too many redirects"));
    // The general rule would allow plain http to this machine; this test also refuses that step
    // once the chain has been on https.
    const bool downgrade = m_currentUrl.scheme().toLower() == u"https" && target.scheme().toLower() != u"https";
    if (downgrade || !http::isSecureOrLoopback(target))
      return fail(tr("Model downloads need an https address"));
    qCInfo(lcAi).noquote() << "[download] redirected to" << target.host();
    return send(target, m_redirects + 1);
  }
  if (error == QNetworkReply::NoError)
    return verifyAndCommit();
  // The server rejects the range, so the kept bytes are given up and the next try asks for the
  // whole file. The delay is 0 seconds, but the try still counts towards the limit.
  if (status == 416) {
    truncatePartial();
    return scheduleRetry(tr("Server could not resume the download"), 0);
  }
  // Needs its own case because isTransient() does not cover it: Qt has no specific error code for
  // this status.
  if (status == 429)
    return scheduleRetry(tr("Rate limited by the server"), hint);
  if (status >= 500 || isTransient(error))
    return scheduleRetry(errorText, hint);
  fail(errorText);
}

// A "Retry-After" that holds a date is not a number, so the search goes on to "RateLimit", where a
// part such as "t=42" gives 42 seconds. Without a usable value the caller backs off by itself.
std::optional<int> ModelDownload::retryHint(const QNetworkReply &reply) {
  if (reply.hasRawHeader("Retry-After")) {
    if (const auto value = seconds(reply.rawHeader("Retry-After")))
      return value;
  }
  if (reply.hasRawHeader("RateLimit")) {
    for (const QByteArray &part : reply.rawHeader("RateLimit").split(';')) {
      const QByteArray trimmed = part.trimmed();
      if (!trimmed.startsWith("t="))
        continue;
      if (const auto value = seconds(QByteArrayView(trimmed).sliced(2)))
        return value;
    }
  }
  return std::nullopt;
}

void ModelDownload::scheduleRetry(const QString &text, std::optional<int> delaySeconds) {
  ++m_attempts;
  if (m_attempts >= kMaxAttempts)
    return fail(tr("Gave up after %n attempt(s): %1", nullptr, m_attempts).arg(text));
  // Without a hint the waits double: 2, 4, 8, 16 and 32 seconds after failures one to five; the
  // sixth failure gives up. The count is not reset when a try makes progress.
  const int delay = std::min(delaySeconds.value_or(1 << m_attempts), kMaxRetryDelaySeconds);
  qCWarning(lcAi).noquote() << "[download] retrying in" << delay << "s:" << text;
  m_state = State::WaitingToRetry;
  m_retryTimer->start(delay * 1000);
}

// The file is closed before it is hashed by name and renamed. A file of the wrong size is deleted,
// so the next download does not resume from it; an expected size of 0 skips this test.
void ModelDownload::verifyAndCommit() {
  m_state = State::Verifying;
  m_partial.flush();
  const std::int64_t size = m_partial.size();
  m_partial.close();
  if (m_request.size > 0 && size != m_request.size) {
    QFile::remove(m_partial.fileName());
    return fail(tr("Downloaded file has the wrong size (%1 instead of %2 bytes)")
                    .arg(QString::number(size), QString::number(m_request.size)));
  }
  if (m_request.sha256.empty())
    return commit();
  // The hash runs on a pool thread and works on a copy of the name, not on this object. Passing
  // this as context brings the result back to the object's own thread and drops it if the object
  // is gone.
  QtConcurrent::run(fileSha256, m_partial.fileName()).then(this, [this](const QString &digest) {
    // A cancel during hashing has already been reported; the partial file then stays, whatever the
    // digest says.
    if (m_state != State::Verifying)
      return;
    // An empty digest means the file could not be read and counts as a mismatch. If the file were
    // kept, a next download of known size would find it complete and fail on it again.
    if (digest.isEmpty() || digest.compare(QString::fromStdString(m_request.sha256), Qt::CaseInsensitive) != 0) {
      QFile::remove(m_partial.fileName());
      return fail(tr("Checksum mismatch, the downloaded file was discarded"));
    }
    commit();
  });
}

void ModelDownload::commit() {
  // The rename replaces an older file of the same name in one step.
  std::error_code error;
  fs::rename(fs::path(m_partial.fileName().toStdU16String()), m_request.destination, error);
  if (error)
    return fail(tr("Could not move the download into place: %1").arg(QString::fromStdString(error.message())));
  m_state = State::Finished;
  emit finished(m_request.destination);
}

// The common end of every failure. The guard lets only the first one through, and the partial file
// is closed but not deleted here.
void ModelDownload::fail(const QString &text) {
  if (m_state == State::Failed || m_state == State::Cancelled)
    return;
  m_retryTimer->stop();
  m_partial.close();
  m_lastError = text;
  m_state = State::Failed;
  qCWarning(lcAi).noquote() << "[download] failed:" << text;
  emit failed(text);
}

void ModelDownload::dropReply() {
  QNetworkReply *reply = m_reply;
  m_reply = nullptr;
  if (!reply)
    return;
  // Must come before abort(), which can emit finished() at once and would re-enter onFinished().
  reply->disconnect(this);
  if (reply->isRunning())
    reply->abort();
  reply->deleteLater();
}
