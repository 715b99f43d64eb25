/*
 * Keeps namespaced items in one table, along one of two paths chosen by whether m_database is set.
 * Without it, each write steps a shared prepared statement at once. With it, a write goes to
 * DatabaseFile as a closure with its own copies, while m_pending and m_cleared hold the newest
 * state until the write lands. Reads of an item ask m_pending first, then m_cleared, then the
 * table, so the order of those checks matters. Each queued write takes a number from m_writes, by
 * which its callback tells whether it is still the newest.
 */
#include "server/core/local_storage_service.h"

#include "server/core/database_file.h"
#include "server/core/main_database.h"

#include <QCoreApplication>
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
// The conflict clause needs the table's primary key over exactly these two columns. A named
// parameter used twice is one parameter in SQLite, so one bind of :value serves both the insert
// and the update.
constexpr std::string_view kSetSql = "\n    INSERT INTO storage_data_item (namespace_id, key, value, value_type)"
                                     "\n    VALUES (:namespace_id, :key, :value, :value_type)"
                                     "\n    ON CONFLICT (namespace_id, key) DO UPDATE SET value = :value, "
                                     "value_type = :value_type\n  ";
constexpr std::string_view kGetSql =
    "SELECT value, value_type FROM storage_data_item WHERE namespace_id = :namespace_id AND key = :key";
constexpr std::string_view kNamespacesSql = "SELECT DISTINCT(namespace_id) FROM storage_data_item";

// These codes are stored in the rows; a changed number would make existing rows decode as another
// type.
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
  // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
  // the buffer cannot run out.
  char buffer[64];
  const auto written = std::to_chars(std::begin(buffer), std::end(buffer), number);
  // std::to_chars writes no terminating zero; the length comes from the end pointer.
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
  // The text is asked for before its size, since this call may convert the column and the size
  // then counts the converted bytes. SQLite's pointer lasts only until the next step or reset, so
  // the bytes are copied out.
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

LocalStorageService::LocalStorageService(sqlite3 *connection) : m_connection(connection) { prepareStatements(); }

LocalStorageService::LocalStorageService(db::Connection owned) : LocalStorageService(owned.get()) {
  // The statements were already prepared on the raw handle; only its ownership moves here, and the
  // handle stays the same.
  m_owned = std::move(owned);
}

// The connection is null when the main database did not open. The statements then stay empty and
// reads see only what is pending, until openReads finds a connection.
LocalStorageService::LocalStorageService(const core::MainDatabase &database)
    : m_connection(database.connection()), m_main(&database) {
  prepareStatements();
  core::DatabaseFile::Options options;
  options.category = &lcLocalStorage();
  options.component = "LocalStorage";
  options.what = QCoreApplication::translate("LocalStorageService", "extension storage");
  options.keptNote = QCoreApplication::translate(
      "LocalStorageService", "What extensions keep is used meanwhile and saved as soon as it can be written");
  options.closedNote = QStringLiteral("what extensions keep meanwhile is kept until it opens");
  options.threadName = QStringLiteral("LocalStorage");
  options.maxKept = 1024;
  // 16777216 bytes; writeItem reports the size of each write that counts towards it.
  options.maxKeptBytes = 16 * 1024 * 1024;
  m_database = std::make_unique<core::DatabaseFile>(
      database.path(), [path = database.path(), key = database.key()](bool) { return core::openMainConnection(path, key); },
      options);
  // DatabaseFile is also the context object, so the connection ends with it and the lambda cannot
  // run on a service that is gone.
  QObject::connect(m_database.get(), &core::DatabaseFile::opened, m_database.get(), [this] { openReads(); });
}

// Left to themselves, members go in reverse order of declaration: m_pending and m_cleared, which
// the write callbacks touch, would be destroyed before m_database.
LocalStorageService::~LocalStorageService() {
  // Its last tries first, while the reads' connection is still there.
  m_database.reset();
}

void LocalStorageService::prepareStatements() {
  if (!m_connection)
    return;
  m_clear = db::prepare(m_connection, kClearSql);
  m_listItems = db::prepare(m_connection, kListItemsSql);
  m_remove = db::prepare(m_connection, kRemoveSql);
  m_set = db::prepare(m_connection, kSetSql);
  m_get = db::prepare(m_connection, kGetSql);
}

// Does nothing when reads already have a connection, so a repeated signal neither replaces it nor
// invalidates the statements prepared on it.
void LocalStorageService::openReads() {
  if (m_connection || !m_main)
    return;
  auto opened = core::openMainConnection(m_main->path(), m_main->key());
  if (!opened)
    return; // the store's own tries say why
  m_owned = std::move(*opened);
  // Set before prepareStatements, which works on m_connection and returns at once while it is
  // null.
  m_connection = m_owned.get();
  prepareStatements();
}

std::optional<QString> LocalStorageService::unsavedReason(const QString &namespaceId, const QString &key) const {
  if (!m_database)
    return std::nullopt;
  // The same keys that writeItem and clearNamespace queue under: U+001F joins namespace and key,
  // U+001E ends the name of a clearing. The separator keeps "ab" with "c" apart from "a" with
  // "bc". An unsaved clearing counts for every item of its namespace.
  const std::string item = (namespaceId + QChar(0x1f) + key).toStdString();
  const std::string cleared = (namespaceId + QChar(0x1e)).toStdString();
  if (!m_database->unsaved(item) && !m_database->unsaved(cleared))
    return std::nullopt;
  return m_database->unsavedReason();
}

// Needs m_database, so callers check it first. An empty `stored` means removal.
void LocalStorageService::writeItem(const QString &namespaceId, const QString &key,
                                    std::optional<std::pair<QByteArray, int>> stored) {
  const std::uint64_t number = ++m_writes;
  // Entered before the write is queued, so reads see the new state at once and the callback has an
  // entry to compare with. An older pending state of the same item is replaced.
  m_pending[{namespaceId, key}] = Pending{stored, number};
  const std::filesystem::path path = m_database->path();
  // Runs on the store's thread with the connection it is handed, so it captures copies instead of
  // `this` and prepares its own statement; the shared ones belong to the reads' connection.
  core::DatabaseFile::Write write = [path, ns = namespaceId.toUtf8(), name = key.toUtf8(),
                                     stored](sqlite3 *connection) -> core::WriteResult {
    const db::Statement statement = db::prepare(connection, stored ? kSetSql : kRemoveSql);
    if (!statement)
      return std::unexpected(db::failure(connection, path));
    const auto bind = [&](const char *parameter, const QByteArray &text) {
      if (const int index = sqlite3_bind_parameter_index(statement.get(), parameter))
        sqlite3_bind_text(statement.get(), index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    };
    bind(":namespace_id", ns);
    bind(":key", name);
    if (stored) {
      bind(":value", stored->first);
      if (const int index = sqlite3_bind_parameter_index(statement.get(), ":value_type"))
        sqlite3_bind_int(statement.get(), index, stored->second);
    }
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      return std::unexpected(db::failure(connection, path));
    return {};
  };
  m_database->write((namespaceId + QChar(0x1f) + key).toStdString(), std::move(write),
                    qint64((stored ? stored->first.size() : 0) + key.size()), [this, namespaceId, key, number] {
                      const auto pending = m_pending.find({namespaceId, key});
                      // If write 7 sets "a" and write 8 sets "b" before 7 lands, the callback of 7
                      // finds number 8 and leaves the entry. Erasing it would let reads fall back
                      // to the "a" in the table.
                      if (pending != m_pending.end() && pending->second.number == number)
                        m_pending.erase(pending);
                    });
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
  // The constructor taking an owned connection is private, so std::make_unique cannot reach it.
  return std::unique_ptr<LocalStorageService>(new LocalStorageService(std::move(*connection)));
}

bool LocalStorageService::prepareRun(sqlite3_stmt *statement, std::initializer_list<Binding> bindings) {
  if (!statement)
    return false;
  // SQLite refuses to bind on a statement that was stepped and not reset. Clearing as well makes a
  // parameter left out of `bindings` NULL instead of the last call's value.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  for (const Binding &binding : bindings) {
    // Index 0 means the statement has no parameter of that name; such a binding is skipped.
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
      // Ends the statement's hold on the shared connection and drops its copies of the bound text,
      // which would otherwise stay until the next call.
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
  // Prepared for each call, unlike the five shared statements. Without a connection the answer
  // comes from m_pending alone.
  if (const db::Statement statement = m_connection ? db::prepare(m_connection, kNamespacesSql) : nullptr)
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
      const QString found = QString::fromUtf8(columnText(statement.get(), 0));
      // Rows of a cleared namespace may still be in the table. If something was set in it since,
      // the loop below lists it again.
      if (!m_cleared.contains(found))
        namespaces.append(found);
    }
  // What was set meanwhile and not stored yet counts as well.
  for (const auto &[item, pending] : m_pending)
    if (pending.stored && !namespaces.contains(item.first))
      namespaces.append(item.first);
  return namespaces;
}

// Lays the pending changes over the table's rows, in that order, so that a newer value replaces
// the stored one and a pending removal takes it out.
QJsonObject LocalStorageService::listNamespaceItems(const QString &namespaceId) {
  QJsonObject items;
  sqlite3_stmt *statement = m_listItems.get();
  if (!m_cleared.contains(namespaceId) && prepareRun(statement, {{":namespace_id", namespaceId.toUtf8()}})) {
    while (sqlite3_step(statement) == SQLITE_ROW)
      items.insert(QString::fromUtf8(columnText(statement, 0)),
                   decodeStored(columnText(statement, 1), sqlite3_column_int(statement, 2)));
    // Reset at once, so that no read stays open on the shared connection.
    sqlite3_reset(statement);
  }
  // The map sorts by namespace, then key, and no key sorts before an empty one. The search
  // therefore lands on the namespace's first entry, and its entries follow without a gap.
  for (auto pending = m_pending.lower_bound({namespaceId, QString()});
       pending != m_pending.end() && pending->first.first == namespaceId; ++pending) {
    if (pending->second.stored)
      items.insert(pending->first.second, decodeStored(pending->second.stored->first, pending->second.stored->second));
    else
      items.remove(pending->first.second);
  }
  return items;
}

bool LocalStorageService::clearNamespace(const QString &namespaceId) {
  if (!m_database)
    return runWrite(m_clear.get(), {{":namespace_id", namespaceId.toUtf8()}},
                    "LocalStorageService::clearNamespace: failed to execute query");
  // Newer than anything set in it before: what was kept of its items goes.
  std::erase_if(m_pending, [&](const auto &entry) { return entry.first.first == namespaceId; });
  // Ends with the separator, so that clearing "a" leaves the kept writes of "ab" alone.
  const std::string prefix = (namespaceId + QChar(0x1f)).toStdString();
  m_database->forgetUnsaved([&prefix](const std::string &key) { return key.starts_with(prefix); });
  const std::uint64_t number = ++m_writes;
  // From here on reads pass over the table's rows for this namespace, while values set later go
  // into m_pending and are seen.
  m_cleared[namespaceId] = number;
  m_database->write(
      (namespaceId + QChar(0x1e)).toStdString(),
      [path = m_database->path(), ns = namespaceId.toUtf8()](sqlite3 *connection) -> core::WriteResult {
        const db::Statement statement = db::prepare(connection, kClearSql);
        if (!statement)
          return std::unexpected(db::failure(connection, path));
        // :namespace_id is the statement's only parameter, hence index 1.
        sqlite3_bind_text(statement.get(), 1, ns.constData(), int(ns.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(statement.get()) != SQLITE_DONE)
          return std::unexpected(db::failure(connection, path));
        return {};
      },
      0, [this, namespaceId, number] {
        // A second clearing stores a newer number, and the first one's callback then leaves the
        // mark in place.
        if (const auto cleared = m_cleared.find(namespaceId); cleared != m_cleared.end() && cleared->second == number)
          m_cleared.erase(cleared);
      });
  // The clearing already counts for reads, whether or not the storage has taken it.
  return true;
}

QJsonValue LocalStorageService::getItem(const QString &namespaceId, const QString &key) {
  // Asked before m_cleared: clearNamespace drops the older entries, so one found here was set or
  // removed after the clearing.
  if (const auto pending = m_pending.find({namespaceId, key}); pending != m_pending.end())
    return pending->second.stored ? decodeStored(pending->second.stored->first, pending->second.stored->second)
                                  : QJsonValue(QJsonValue::Null);
  if (m_cleared.contains(namespaceId))
    return QJsonValue(QJsonValue::Null);
  sqlite3_stmt *statement = m_get.get();
  if (!prepareRun(statement, {{":namespace_id", namespaceId.toUtf8()}, {":key", key.toUtf8()}}))
    return QJsonValue(QJsonValue::Null);
  QJsonValue value(QJsonValue::Null);
  if (sqlite3_step(statement) == SQLITE_ROW)
    value = decodeStored(columnText(statement, 0), sqlite3_column_int(statement, 1));
  // The value was copied out by columnText, so the reset cannot pull the text from under it.
  sqlite3_reset(statement);
  return value;
}

bool LocalStorageService::setItem(const QString &namespaceId, const QString &key, const QJsonValue &value) {
  const StoredValue stored = encodeStored(value);
  // Stays true on the queued path, where the value counts at once; unsavedReason tells when it has
  // not reached the disk.
  bool written = true;
  if (m_database)
    writeItem(namespaceId, key, std::pair{stored.text, stored.type});
  else
    written = runWrite(m_set.get(),
                       {{":namespace_id", namespaceId.toUtf8()},
                        {":key", key.toUtf8()},
                        {":value", stored.text},
                        {":value_type", {}, stored.type}},
                       "LocalStorageService::setItem: failed to execute query");
  // Called last, so an observer that reads the item back gets the new value.
  if (written && m_writeObserver)
    m_writeObserver(namespaceId);
  return written;
}

bool LocalStorageService::removeItem(const QString &namespaceId, const QString &key) {
  if (m_database) {
    // Asked before writeItem, whose pending removal would make the answer null every time. An item
    // set to null reads back as text and still counts as there.
    const bool there = !getItem(namespaceId, key).isNull();
    writeItem(namespaceId, key, std::nullopt);
    return there;
  }
  // sqlite3_changes reports the latest completed write on the connection, so it is read right
  // after this one and only if it succeeded; after a failure it would give an earlier statement's
  // count.
  return runWrite(m_remove.get(), {{":namespace_id", namespaceId.toUtf8()}, {":key", key.toUtf8()}},
                  "LocalStorageService::removeItem: failed to execute query") &&
         sqlite3_changes(m_connection) > 0;
}
