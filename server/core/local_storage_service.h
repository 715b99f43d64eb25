// The server's small key-value store: JSON scalars kept per namespace in the main database's
// `storage_data_item` table. Extensions keep their data here, each in namespaces of its own; the
// root item manager keeps password preferences here so that they never reach the configuration
// file; views keep small state.
//
// Encoding of a stored value (`value` text, `value_type` code):
//   number          the shortest text that reads back as the same double ("0.1", "1700000000123",
//                   "1e-300"), type 0; rows written earlier with six significant digits read as
//                   they always did
//   string          the string, type 1
//   boolean         "1" or "0", type 2
//   null, array, object
//                   "", type 1 (they come back as the empty string)
// Reading: type 0 parses the text as a number (0 when it is none), 1 gives the text, 2 gives true
// for exactly "1", any other code gives null. A missing item reads as null. Namespaces and keys
// compare byte for byte.
//
// Two kinds of store. Over a connection (a test's, or one in memory) every call reads and writes
// it here and now; a failed write is logged at critical level with the connection's error, never
// with the value, and reported as false. Over the main database (the server's) reads go through
// its connection here and writes run on a thread of the store's own under the write rule of
// core::DatabaseFile: a value set or removed counts at once for every read, a write the storage
// cannot take yet (a full disk, a main database that does not open at all) is kept in the item's
// newest state and the person told once, and it lands by itself once it can; a main database that
// did not open is opened here for the reads once the store's own opening works.
//
// The five frequent statements are prepared once and shared by every call, so the service is
// neither reentrant nor thread-safe: GUI thread only. Nothing throws.
#pragma once

#include "server/core/database.h"
#include "server/core/local_storage_scope.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace core {
class DatabaseFile;
class MainDatabase;
} // namespace core

class LocalStorageService {
public:
  // `connection` is the main database's, shared: it must outlive the service.
  explicit LocalStorageService(sqlite3 *connection);
  // The server's store over the main database, whether or not it opened; `database` must outlive
  // the service.
  explicit LocalStorageService(const core::MainDatabase &database);
  ~LocalStorageService();
  // A store over a database of its own in memory, for the passwords typed while the server runs
  // without its main database: what it holds is used until the process ends and never written to
  // disk. Null when SQLite cannot make one.
  static std::unique_ptr<LocalStorageService> inMemory();
  LocalStorageService(const LocalStorageService &) = delete;
  LocalStorageService &operator=(const LocalStorageService &) = delete;

  // The distinct namespaces present, in the database's order.
  QStringList listNamespaces();
  // Every key of the namespace with its decoded value.
  QJsonObject listNamespaceItems(const QString &namespaceId);
  // True on success, also when there was nothing to delete.
  bool clearNamespace(const QString &namespaceId);
  // Null when absent.
  QJsonValue getItem(const QString &namespaceId, const QString &key);
  // Inserts the item or replaces its value and type.
  bool setItem(const QString &namespaceId, const QString &key, const QJsonValue &value);
  // True when an item was deleted; false when there was none or the statement failed.
  bool removeItem(const QString &namespaceId, const QString &key);

  LocalStorageScope scope(const QString &namespaceId) { return LocalStorageScope(this, namespaceId); }

  // Runs after every value setItem took, with its namespace: a store that does not keep what it
  // takes says so there.
  void setWriteObserver(std::function<void(const QString &namespaceId)> observer) {
    m_writeObserver = std::move(observer);
  }

  // Why the item's newest value (or its removal) is not stored yet, in words; none when it is.
  std::optional<QString> unsavedReason(const QString &namespaceId, const QString &key) const;
  // For tests: the writes' database and its rule; null for a store over a connection.
  core::DatabaseFile *database() const { return m_database.get(); }

private:
  // A value set or removed (no text) that the database may not hold yet, and the number of the
  // write that carries it.
  struct Pending {
    std::optional<std::pair<QByteArray, int>> stored;
    std::uint64_t number = 0;
  };
  using ItemKey = std::pair<QString, QString>;

  void prepareStatements();
  // The write of `key`'s newest state, and what is pending until it lands.
  void writeItem(const QString &namespaceId, const QString &key, std::optional<std::pair<QByteArray, int>> stored);
  // The main database opened after it did not: a connection for the reads.
  void openReads();

  // A named parameter and its value; `:value_type` binds as an integer, the rest as UTF-8 text.
  struct Binding {
    const char *name;
    QByteArray text;
    int integer = 0;
  };
  // Reset, clear, bind: step 1 and 2 of every operation. False when the statement is missing.
  bool prepareRun(sqlite3_stmt *statement, std::initializer_list<Binding> bindings);
  // Steps a writing statement once and resets it; true for a row or completion. A missing
  // statement or a failed step logs `failureLine` with the connection's error.
  bool runWrite(sqlite3_stmt *statement, std::initializer_list<Binding> bindings, const char *failureLine);

  explicit LocalStorageService(db::Connection owned);

  // Set for a store in memory, and for the reads of a main database that opened late; it goes
  // after the statements.
  db::Connection m_owned;
  sqlite3 *m_connection;
  const core::MainDatabase *m_main = nullptr;
  std::unique_ptr<core::DatabaseFile> m_database;
  std::map<ItemKey, Pending> m_pending;
  // Namespaces cleared whose clearing may not be stored yet, with its write's number.
  std::map<QString, std::uint64_t> m_cleared;
  std::uint64_t m_writes = 0;
  std::function<void(const QString &)> m_writeObserver;
  db::Statement m_clear;
  db::Statement m_listItems;
  db::Statement m_remove;
  db::Statement m_set;
  db::Statement m_get;
};
