// The OAuth tokens that extensions obtain, kept by the launcher rather than by the extensions: one
// token set per extension and provider, in the main database's table `oauth_token_set` (primary key
// extension id and provider id; a set without a provider is stored under the empty provider id).
// The extension API reads, writes and removes a calling extension's set; the token-set view lists
// them all and removes them on the user's request.
//
// Token values are stored as they are: the table is protected by the encryption of the main
// database as a whole, and is plain when the user turned that off. They never reach the log: the
// statements bind them by parameter name, and failures log the database's error text only.
//
// Every operation prepares its statement on the shared connection, runs it at once and finalizes
// it before returning; nothing throws, failures are logged and reported by the result. Both
// signals carry only the extension id.
//
// GUI thread only.
#pragma once

#include "server/root/unix_clock.h"

#include <QObject>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace OAuth {

struct TokenSet {
  QString extensionId;
  QString accessToken;
  std::optional<QString> providerId;
  std::optional<QString> refreshToken;
  std::optional<QString> idToken;
  std::optional<QString> scope;
  // The lifetime in seconds as the extension reported it; the store does not interpret it.
  std::optional<std::int64_t> expiresIn;
  // Seconds since the Unix epoch of the last write; set by the store, ignored when writing.
  std::int64_t updatedAt = 0;

  bool operator==(const TokenSet &) const = default;
};

class TokenStore : public QObject {
  Q_OBJECT

public:
  // `connection` is the main database's, shared and not owned: it must outlive the store. `clock`
  // gives the time written as `updated_at` (the system clock when empty).
  explicit TokenStore(sqlite3 *connection, root::UnixClock clock = {}, QObject *parent = nullptr);

  // An absent provider id and the empty one name the same set; the set read back carries the
  // provider id as it was asked for.
  std::optional<TokenSet> getTokenSet(const QString &extensionId, const std::optional<QString> &providerId = {});
  // In the database's order; a stored empty provider id reads as none. Empty when unreadable.
  std::vector<TokenSet> listTokenSets();
  // Inserts the set or replaces every column of the stored one (an absent value clears it).
  // False, with the row left as it was and nothing emitted, when the write fails.
  bool setTokenSet(const TokenSet &set);
  // True also when there was no such set.
  bool removeTokenSet(const QString &extensionId, const std::optional<QString> &providerId = {});

signals:
  void setUpdated(const QString &extensionId);
  void setRemoved(const QString &extensionId);

private:
  sqlite3 *m_connection;
  root::UnixClock m_clock;
};

} // namespace OAuth
