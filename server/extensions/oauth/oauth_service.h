// The OAuth member of the service registry: the sign-ins in progress and the token store.
//
// An extension's sign-in registers a pending request under the "state" of the authorisation URL it
// opens, and waits on the request's future for the authorisation code. The provider's redirect
// comes back as the "oauth" deep link, whose code completes the request of its state; a sign-in
// the user abandons removes its request, which cancels the future. Each request is answered or
// cancelled exactly once and leaves the table when it is.
//
// Codes never reach the log; states do, when a link names one that nothing waits for.
//
// GUI thread only. The continuations of a request's future run when it completes, after the
// request has left the table.
#pragma once

#include "server/extensions/oauth/oauth_token_store.h"

#include <QFuture>
#include <QPromise>
#include <QString>

#include <sqlite3.h>

#include <unordered_map>

class OAuthService {
public:
  // `connection` is the main database's, shared and not owned; the token store keeps it.
  explicit OAuthService(sqlite3 *connection, root::UnixClock clock = {});
  OAuthService(const OAuthService &) = delete;
  OAuthService &operator=(const OAuthService &) = delete;

  // Registers a request under `state`; the future receives the code. A request already waiting
  // under the same state is cancelled in its favour.
  QFuture<QString> registerRequest(const QString &state);
  // Completes and removes the request of `state` with `code`; with none, logs (critical) "No oauth
  // request for state" and the state.
  void completeRequest(const QString &state, const QString &code);
  // Cancels and removes the request of `state`; false when there was none.
  bool cancelRequest(const QString &state);
  bool hasRequest(const QString &state) const { return m_pending.contains(state); }
  std::size_t pendingCount() const { return m_pending.size(); }

  OAuth::TokenStore &tokenStore() { return m_tokenStore; }

private:
  std::unordered_map<QString, QPromise<QString>> m_pending;
  OAuth::TokenStore m_tokenStore;
};

// The line logged for a state that nothing waits for, also by callers that have no service.
void logUnknownOAuthState(const QString &state);
