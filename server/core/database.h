// Small helpers around SQLCipher's C interface that every database of the server uses:
// opening a connection, owning connections and statements, preparing with the logged
// failure, unlocking a keyed file and a transaction guard.
//
// Every database is SQLCipher, so any of them can be keyed; an unkeyed one is plain SQLite.
#pragma once

#include "server/core/write_failure.h"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace db {

using Key = std::array<std::uint8_t, 32>;

// Closes with SQLite's deferred close: the connection goes once its last statement is finalized.
void closeConnection(sqlite3 *connection);
void finalizeStatement(sqlite3_stmt *statement);

struct ConnectionDeleter {
  void operator()(sqlite3 *connection) const { closeConnection(connection); }
};
struct StatementDeleter {
  void operator()(sqlite3_stmt *statement) const { finalizeStatement(statement); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Opens (creating it when missing) read-write, in serialized mode, with a 5000 ms busy
// timeout. The error is SQLite's message.
std::expected<Connection, std::string> open(const std::filesystem::path &path);

// The file to open for the database at `path`: core::checkOwnedFile for it and for SQLite's
// "-wal", "-shm" and "-journal" companions beside the file it leads to, since SQLite opens those
// too. The failure names the path at fault.
std::expected<std::filesystem::path, core::WriteFailure> resolveDatabaseFile(const std::filesystem::path &path);

// Opens a database that the server keeps in the profile: resolveDatabaseFile, open(), the key when
// one is given, and a read of the schema either way, so that a damaged or foreign file is refused
// here instead of failing every later statement. Nothing is written to a refused file. A failure
// is Step::OpenStore at `path` with the system's or SQLite's code and SQLite's words as its detail
// (or Step::NotRegular); describeFailure gives "<path>: file is not a database".
std::expected<Connection, core::WriteFailure> openChecked(const std::filesystem::path &path,
                                                          const std::optional<Key> &key);

// SQLite's current error message of the connection.
std::string errorMessage(sqlite3 *connection);

// Whether a write that SQLite refused with `code` (an extended result code) may land once
// something outside changes: room on the disk, the file's rights, a lock let go. A statement or
// a schema at fault is not.
bool writeRetryable(int code);
// SQLite's result codes as error codes: the message is SQLite's words for it ("database or disk
// is full"), and core::retryable asks writeRetryable.
const core::StoreErrorCategory &sqliteCategory();
std::error_code errorCode(int code);
// The last failure on `connection` as data: its extended code and message, at `path` (the
// database's), as `step` (a statement's Write, or OpenStore).
core::WriteFailure failure(sqlite3 *connection, const std::filesystem::path &path,
                           core::WriteFailure::Step step = core::WriteFailure::Step::Write);
// A failure of `code` with SQLite's or the store's own words.
core::WriteFailure failure(int code, const std::filesystem::path &path, core::WriteFailure::Step step,
                           std::string detail = {});

// Prepares one statement. A failure logs "db::prepare failed: …" and gives null.
Statement prepare(sqlite3 *connection, std::string_view sql);

// Executes SQL text (several statements allowed). The error is SQLite's message, or
// "sqlite error" when it gives none.
std::expected<void, std::string> exec(sqlite3 *connection, const std::string &sql);

// The key as 64 lower-case hexadecimal digits.
std::string keyToHex(const Key &key);

// SQLCipher's raw-key literal for the key, in its double quotes: "x'<64 hex digits>'".
// A raw key is used as it is, without SQLCipher's passphrase derivation.
std::string rawKeyLiteral(const Key &key);

// "PRAGMA key = <raw key literal>;": keys a new file or unlocks a keyed one.
std::string keyStatement(const Key &key);

// Unlocks a keyed database with the raw key (no passphrase derivation) and proves it by
// reading the schema. The key never reaches the log.
std::expected<void, std::string> applyKey(sqlite3 *connection, const Key &key);

// BEGIN on construction; ROLLBACK on destruction unless committed or rolled back.
//
// BEGIN fails when the connection is already inside a transaction (or is busy, read-only, ...).
// Such a guard owns nothing: its COMMIT or ROLLBACK would end the caller's outer transaction, so
// it executes neither. The owner must check begun() before doing its work.
class Transaction {
public:
  explicit Transaction(sqlite3 *connection);
  ~Transaction();
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;

  // Whether BEGIN succeeded; when not, beginError() holds SQLite's message.
  bool begun() const { return m_beginResult == SQLITE_OK; }
  const std::string &beginError() const { return m_beginError; }

  // Marks the transaction finished and executes COMMIT; returns SQLite's result code. Without a
  // successful BEGIN it executes nothing and returns BEGIN's result code.
  int commit();
  // Marks the transaction finished and executes ROLLBACK; returns SQLite's result code. Without a
  // successful BEGIN it executes nothing and returns BEGIN's result code.
  int rollback();

private:
  sqlite3 *m_connection;
  int m_beginResult;
  std::string m_beginError;
  bool m_finished = false;
};

} // namespace db
