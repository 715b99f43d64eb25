#include "server/core/local_storage_service.h"

#include <QLoggingCategory>

#include <charconv>
#include <iterator>

Q_LOGGING_CATEGORY(lcLocalStorage, "orvanta.localstorage")

namespace {

constexpr std::string_view kClearSql = "DELETE FROM storage_data_item WHERE namespace_id = :namespace_id";
constexpr std::string_view kListItemsSql =
    "SELECT key, value, value_type FROM storage_data_item WHERE namespace_id = :namespace_id";
constexpr std::string_view kRemoveSql =
    "DELETE FROM storage_data_item WHERE namespace_id = :namespace_id AND key = :key";
constexpr std::string_view kSetSql = "\n    INSERT INTO storage_data_item (namespace_id, key, value, value_type)"
                                     "\n    VALUES (:namespace_id, :key, :value, :value_type)"
                                     "\n    ON CONFLICT (namespace_id, key) DO UPDATE SET value = :value, "
                                     "value_type = :value_type\n  ";
constexpr std::string_view kGetSql =
    "SELECT value, value_type FROM storage_data_item WHERE namespace_id = :namespace_id AND key = :key";
constexpr std::string_view kNamespacesSql = "SELECT DISTINCT(namespace_id) FROM storage_data_item";

constexpr int kNumberType = 0;
constexpr int kTextType = 1;
constexpr int kBooleanType = 2;

struct StoredValue {
  QByteArray text;
  int type = kTextType;
};

// Shortest round-trip text: extensions keep timestamps and ids as numbers, which six significant
// digits would round.
QByteArray numberText(double number) {
  char buffer[64];
  const auto written = std::to_chars(std::begin(buffer), std::end(buffer), number);
  return QByteArray(buffer, written.ptr - buffer);
}

StoredValue encodeStored(const QJsonValue &value) {
  switch (value.type()) {
  case QJsonValue::Double:
    return {numberText(value.toDouble()), kNumberType};
  case QJsonValue::String:
    return {value.toString().toUtf8(), kTextType};
  case QJsonValue::Bool:
    return {value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0"), kBooleanType};
  default:
    return {QByteArray(""), kTextType};
  }
}

QJsonValue decodeStored(const QByteArray &text, int type) {
  switch (type) {
  case kNumberType: {
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? number : 0.0;
  }
  case kTextType:
    return QString::fromUtf8(text);
  case kBooleanType:
    return text == "1";
  default:
    return QJsonValue(QJsonValue::Null);
  }
}

// SQL NULL reads as empty text.
QByteArray columnText(sqlite3_stmt *statement, int column) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  return text ? QByteArray(text, sqlite3_column_bytes(statement, column)) : QByteArray("");
}

} // namespace

QJsonValue LocalStorageScope::getItem(const QString &key) const {
  return m_service ? m_service->getItem(m_namespace, key) : QJsonValue(QJsonValue::Null);
}

bool LocalStorageScope::setItem(const QString &key, const QJsonValue &value) const {
  return m_service && m_service->setItem(m_namespace, key, value);
}

LocalStorageService::LocalStorageService(sqlite3 *connection)
    : m_connection(connection), m_clear(db::prepare(connection, kClearSql)),
      m_listItems(db::prepare(connection, kListItemsSql)), m_remove(db::prepare(connection, kRemoveSql)),
      m_set(db::prepare(connection, kSetSql)), m_get(db::prepare(connection, kGetSql)) {}

LocalStorageService::LocalStorageService(db::Connection owned) : LocalStorageService(owned.get()) {
  m_owned = std::move(owned);
}

std::unique_ptr<LocalStorageService> LocalStorageService::inMemory() {
  auto connection = db::open(":memory:");
  if (!connection) {
    qCCritical(lcLocalStorage).noquote() << "Failed to make a store in memory:"
                                         << QString::fromStdString(connection.error());
    return nullptr;
  }
  // The table of the main database, as its first migration makes it.
  const auto made = db::exec(connection->get(), "CREATE TABLE storage_data_item (namespace_id TEXT NOT NULL, "
                                                "value_type INT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, "
                                                "PRIMARY KEY (namespace_id, key))");
  if (!made) {
    qCCritical(lcLocalStorage).noquote() << "Failed to make a store in memory:" << QString::fromStdString(made.error());
    return nullptr;
  }
  return std::unique_ptr<LocalStorageService>(new LocalStorageService(std::move(*connection)));
}

bool LocalStorageService::prepareRun(sqlite3_stmt *statement, std::initializer_list<Binding> bindings) {
  if (!statement)
    return false;
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  for (const Binding &binding : bindings) {
    const int index = sqlite3_bind_parameter_index(statement, binding.name);
    if (index == 0)
      continue;
    if (std::string_view(binding.name) == ":value_type")
      sqlite3_bind_int(statement, index, binding.integer);
    else
      sqlite3_bind_text(statement, index, binding.text.constData(), int(binding.text.size()), SQLITE_TRANSIENT);
  }
  return true;
}

bool LocalStorageService::runWrite(sqlite3_stmt *statement, std::initializer_list<Binding> bindings,
                                   const char *failureLine) {
  int result = SQLITE_MISUSE;
  if (prepareRun(statement, bindings)) {
    result = sqlite3_step(statement);
    if (result == SQLITE_ROW || result == SQLITE_DONE) {
      sqlite3_reset(statement);
      sqlite3_clear_bindings(statement);
      return true;
    }
  }
  // The connection's error only, read before the reset: the bindings may hold a password.
  qCCritical(lcLocalStorage).noquote() << failureLine << QString::fromStdString(db::errorMessage(m_connection));
  if (statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
  return false;
}

QStringList LocalStorageService::listNamespaces() {
  QStringList namespaces;
  const db::Statement statement = db::prepare(m_connection, kNamespacesSql);
  if (!statement)
    return namespaces;
  while (sqlite3_step(statement.get()) == SQLITE_ROW)
    namespaces.append(QString::fromUtf8(columnText(statement.get(), 0)));
  return namespaces;
}

QJsonObject LocalStorageService::listNamespaceItems(const QString &namespaceId) {
  QJsonObject items;
  sqlite3_stmt *statement = m_listItems.get();
  if (!prepareRun(statement, {{":namespace_id", namespaceId.toUtf8()}}))
    return items;
  while (sqlite3_step(statement) == SQLITE_ROW)
    items.insert(QString::fromUtf8(columnText(statement, 0)),
                 decodeStored(columnText(statement, 1), sqlite3_column_int(statement, 2)));
  // Reset at once, so that no read stays open on the shared connection.
  sqlite3_reset(statement);
  return items;
}

bool LocalStorageService::clearNamespace(const QString &namespaceId) {
  return runWrite(m_clear.get(), {{":namespace_id", namespaceId.toUtf8()}},
                  "LocalStorageService::clearNamespace: failed to execute query");
}

QJsonValue LocalStorageService::getItem(const QString &namespaceId, const QString &key) {
  sqlite3_stmt *statement = m_get.get();
  if (!prepareRun(statement, {{":namespace_id", namespaceId.toUtf8()}, {":key", key.toUtf8()}}))
    return QJsonValue(QJsonValue::Null);
  QJsonValue value(QJsonValue::Null);
  if (sqlite3_step(statement) == SQLITE_ROW)
    value = decodeStored(columnText(statement, 0), sqlite3_column_int(statement, 1));
  sqlite3_reset(statement);
  return value;
}

bool LocalStorageService::setItem(const QString &namespaceId, const QString &key, const QJsonValue &value) {
  const StoredValue stored = encodeStored(value);
  const bool written = runWrite(m_set.get(),
                                {{":namespace_id", namespaceId.toUtf8()},
                                 {":key", key.toUtf8()},
                                 {":value", stored.text},
                                 {":value_type", {}, stored.type}},
                                "LocalStorageService::setItem: failed to execute query");
  if (written && m_writeObserver)
    m_writeObserver(namespaceId);
  return written;
}

bool LocalStorageService::removeItem(const QString &namespaceId, const QString &key) {
  return runWrite(m_remove.get(), {{":namespace_id", namespaceId.toUtf8()}, {":key", key.toUtf8()}},
                  "LocalStorageService::removeItem: failed to execute query") &&
         sqlite3_changes(m_connection) > 0;
}
