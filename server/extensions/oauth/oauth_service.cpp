#include "server/extensions/oauth/oauth_service.h"

#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcOAuth, "orvanta.oauth")

namespace {

// Cancels and finishes an unanswered promise; one already finished stays as it is.
void cancel(QPromise<QString> &promise) {
  if (promise.future().isFinished())
    return;
  promise.future().cancel();
  promise.finish();
}

} // namespace

void logUnknownOAuthState(const QString &state) {
  qCCritical(lcOAuth).noquote() << "No oauth request for state" << state;
}

OAuthService::OAuthService(sqlite3 *connection, root::UnixClock clock) : m_tokenStore(connection, std::move(clock)) {}

QFuture<QString> OAuthService::registerRequest(const QString &state) {
  QPromise<QString> promise;
  promise.start();
  QFuture<QString> future = promise.future();
  const auto found = m_pending.find(state);
  if (found == m_pending.end()) {
    m_pending.emplace(state, std::move(promise));
    return future;
  }
  qCWarning(lcOAuth, "OAuthService: a new sign-in replaces the one waiting under the same state");
  // The new one is in place before the old one's continuations run.
  QPromise<QString> previous = std::exchange(found->second, std::move(promise));
  cancel(previous);
  return future;
}

void OAuthService::completeRequest(const QString &state, const QString &code) {
  const auto found = m_pending.find(state);
  if (found == m_pending.end()) {
    logUnknownOAuthState(state);
    return;
  }
  // Out of the table before the continuations run, so that they find the table as it will stay.
  QPromise<QString> promise = std::move(found->second);
  m_pending.erase(found);
  if (!promise.future().isCanceled() && !promise.future().isFinished())
    promise.addResult(code);
  promise.finish();
}

bool OAuthService::cancelRequest(const QString &state) {
  const auto found = m_pending.find(state);
  if (found == m_pending.end())
    return false;
  QPromise<QString> promise = std::move(found->second);
  m_pending.erase(found);
  cancel(promise);
  return true;
}
