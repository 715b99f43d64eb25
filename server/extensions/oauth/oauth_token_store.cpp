/*
 * Keeps OAuth token sets in one SQLite table through four fixed statements: read one, list, upsert
 * and delete. Each TokenStore method prepares its statement on the shared connection, binds values
 * through the helpers below, steps it and turns the outcome into an optional, a vector or a bool.
 * Both writes go through stepWrite and emit their signal only once it has succeeded, so a listener
 * that queries the store from its slot sees the new state. bindKey is the one place that turns an
 * extension and provider into a row key, which keeps reading, writing and removing in agreement.
 */
#include "server/extensions/oauth/oauth_token_store.h"

#include "server/core/database.h"

#include <QLoggingCategory>

#include <string_view>

Q_LOGGING_CATEGORY(lcOAuthTokens, "orvanta.oauth.tokens")

namespace OAuth {

namespace {

// getTokenSet reads these columns by position, 0 for access_token up to 5 for updated_at, so a
// change of order here needs the same change there.
constexpr std::string_view kGetSql = "SELECT access_token, refresh_token, id_token, scope, expires_in, updated_at "
                                     "FROM oauth_token_set WHERE extension_id = :extension_id AND provider_id = "
                                     ":provider_id";
// The two key columns come first, which shifts the others by two against kGetSql: access_token is
// column 2 here and column 0 there.
constexpr std::string_view kListSql = "SELECT extension_id, provider_id, access_token, refresh_token, id_token, "
                                      "scope, expires_in, updated_at FROM oauth_token_set";
// Every column is replaced, so that a value the new set lacks does not survive from the old one.
constexpr std::string_view kSetSql =
    "INSERT INTO oauth_token_set (extension_id, provider_id, access_token, refresh_token, id_token, scope, "
    "expires_in, updated_at) VALUES (:extension_id, :provider_id, :access_token, :refresh_token, :id_token, "
    ":scope, :expires_in, :updated_at) ON CONFLICT (extension_id, provider_id) DO UPDATE SET "
    "access_token = excluded.access_token, refresh_token = excluded.refresh_token, id_token = excluded.id_token, "
    "scope = excluded.scope, expires_in = excluded.expires_in, updated_at = excluded.updated_at";
constexpr std::string_view kRemoveSql =
    "DELETE FROM oauth_token_set WHERE extension_id = :extension_id AND provider_id = :provider_id";

// The name includes its colon, as in the SQL. An unknown name gives index 0, which no bind
// accepts, so the spelling must match the statement exactly.
int parameter(sqlite3_stmt *statement, const char *name) { return sqlite3_bind_parameter_index(statement, name); }

// An empty or null QString is bound as empty text, not as SQL NULL; the key depends on this,
// because "provider_id = NULL" matches no row.
void bindText(sqlite3_stmt *statement, const char *name, const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  // SQLITE_TRANSIENT makes SQLite take its own copy, needed because utf8 is destroyed on return,
  // before the statement is stepped.
  sqlite3_bind_text(statement, parameter(statement, name), utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// An absent value becomes SQL NULL while an empty one stays empty text, so optionalText can tell
// them apart when reading back.
void bindText(sqlite3_stmt *statement, const char *name, const std::optional<QString> &text) {
  if (text)
    bindText(statement, name, *text);
  else
    sqlite3_bind_null(statement, parameter(statement, name));
}

void bindInteger(sqlite3_stmt *statement, const char *name, const std::optional<std::int64_t> &value) {
  if (value)
    sqlite3_bind_int64(statement, parameter(statement, name), *value);
  else
    sqlite3_bind_null(statement, parameter(statement, name));
}

// The key of a set: the empty provider id stands for none.
void bindKey(sqlite3_stmt *statement, const QString &extensionId, const std::optional<QString> &providerId) {
  bindText(statement, ":extension_id", extensionId);
  bindText(statement, ":provider_id", providerId.value_or(QString()));
}

// The text is fetched before its byte count: sqlite3_column_text may convert the value to UTF-8,
// and sqlite3_column_bytes then gives the length of that form. NULL reads as an empty string.
QString columnText(sqlite3_stmt *statement, int column) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

std::optional<QString> optionalText(sqlite3_stmt *statement, int column) {
  // The type is asked before the value is read, since SQLite leaves it undefined after a
  // conversion.
  if (sqlite3_column_type(statement, column) == SQLITE_NULL)
    return std::nullopt;
  return columnText(statement, column);
}

// sqlite3_column_int64 reads NULL as 0, so without the type check a set of unknown lifetime would
// look like one with a lifetime of 0 seconds.
std::optional<std::int64_t> optionalInteger(sqlite3_stmt *statement, int column) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL)
    return std::nullopt;
  return sqlite3_column_int64(statement, column);
}

// A writing step counts when it reports a row or completion; the statement is reset and its
// bindings cleared either way, so that no token stays bound.
bool stepWrite(sqlite3_stmt *statement) {
  // The step's result is kept first, because it alone decides the outcome; the two cleanup calls
  // must not replace it.
  const int result = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return result == SQLITE_ROW || result == SQLITE_DONE;
}

} // namespace

// orSystemClock fills in for an empty clock, so setTokenSet can call m_clock without checking it.
TokenStore::TokenStore(sqlite3 *connection, root::UnixClock clock, QObject *parent)
    : QObject(parent), m_connection(connection), m_clock(root::orSystemClock(std::move(clock))) {}

std::optional<TokenSet> TokenStore::getTokenSet(const QString &extensionId, const std::optional<QString> &providerId) {
  const db::Statement statement = db::prepare(m_connection, kGetSql);
  if (!statement)
    return std::nullopt;
  bindKey(statement.get(), extensionId, providerId);
  // The key is the table's primary key, so one step is enough. No such row and a failed step both
  // give an empty result.
  if (sqlite3_step(statement.get()) != SQLITE_ROW)
    return std::nullopt;
  return TokenSet{.extensionId = extensionId,
                  .accessToken = columnText(statement.get(), 0),
                  .providerId = providerId,
                  .refreshToken = optionalText(statement.get(), 1),
                  .idToken = optionalText(statement.get(), 2),
                  .scope = optionalText(statement.get(), 3),
                  .expiresIn = optionalInteger(statement.get(), 4),
                  .updatedAt = sqlite3_column_int64(statement.get(), 5)};
}

std::vector<TokenSet> TokenStore::listTokenSets() {
  std::vector<TokenSet> sets;
  const db::Statement statement = db::prepare(m_connection, kListSql);
  if (!statement)
    return sets;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    // Undoes what bindKey does on writing. A caller can hand the resulting absent id back to
    // removeTokenSet, where it becomes the empty text again and finds the same row.
    std::optional<QString> providerId = columnText(statement.get(), 1);
    if (providerId->isEmpty())
      providerId.reset();
    sets.push_back(TokenSet{.extensionId = columnText(statement.get(), 0),
                            .accessToken = columnText(statement.get(), 2),
                            .providerId = std::move(providerId),
                            .refreshToken = optionalText(statement.get(), 3),
                            .idToken = optionalText(statement.get(), 4),
                            .scope = optionalText(statement.get(), 5),
                            .expiresIn = optionalInteger(statement.get(), 6),
                            .updatedAt = sqlite3_column_int64(statement.get(), 7)});
  }
  return sets;
}

bool TokenStore::setTokenSet(const TokenSet &set) {
  const db::Statement statement = db::prepare(m_connection, kSetSql);
  bool written = false;
  if (statement) {
    sqlite3_stmt *s = statement.get();
    bindKey(s, set.extensionId, set.providerId);
    bindText(s, ":access_token", set.accessToken);
    bindText(s, ":refresh_token", set.refreshToken);
    bindText(s, ":id_token", set.idToken);
    bindText(s, ":scope", set.scope);
    bindInteger(s, ":expires_in", set.expiresIn);
    // The time comes from the store's clock; set.updatedAt is not read.
    bindInteger(s, ":updated_at", m_clock());
    written = stepWrite(s);
  }
  if (!written) {
    qCWarning(lcOAuthTokens).noquote() << "Failed to setTokenSet for extension" << set.extensionId
                                       << QString::fromStdString(db::errorMessage(m_connection));
    return false;
  }
  // stepWrite has already reset the statement, so the write is over before any slot runs.
  emit setUpdated(set.extensionId);
  return true;
}

bool TokenStore::removeTokenSet(const QString &extensionId, const std::optional<QString> &providerId) {
  const db::Statement statement = db::prepare(m_connection, kRemoveSql);
  bool removed = false;
  if (statement) {
    bindKey(statement.get(), extensionId, providerId);
    // A DELETE that matches no row still completes with SQLITE_DONE, so removing an absent set
    // counts as success and emits setRemoved too.
    removed = stepWrite(statement.get());
  }
  if (!removed) {
    qCWarning(lcOAuthTokens).noquote() << "Failed to delete token set with id" << extensionId;
    return false;
  }
  emit setRemoved(extensionId);
  return true;
}

} // namespace OAuth
