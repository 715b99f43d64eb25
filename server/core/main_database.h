// The main database "orvanta.db": extension local storage, OAuth token sets, calculator
// history and older tables read once to move their data elsewhere. One connection,
// opened in serialized mode at start-up and shared by every service that uses it.
#pragma once

#include "server/core/database.h"
#include "server/core/database_keys.h"

#include <filesystem>
#include <optional>
#include <string>

namespace core {

// Holds the main database's connection, or none when it could not be opened, with the reason;
// and where the file is with its key, for a store of it with a connection of its own.
class MainDatabase {
public:
  MainDatabase() = default;
  explicit MainDatabase(db::Connection connection) : m_connection(std::move(connection)) {}
  static MainDatabase unavailable(std::string error) {
    MainDatabase database;
    database.m_error = std::move(error);
    return database;
  }

  sqlite3 *connection() const { return m_connection.get(); }
  explicit operator bool() const { return bool(m_connection); }
  // Why there is no connection; empty when there is one.
  const std::string &error() const { return m_error; }

  // The file and its key; an empty path when not known (a holder made by hand).
  const std::filesystem::path &path() const { return m_path; }
  const std::optional<db::Key> &key() const { return m_key; }
  void setFile(std::filesystem::path path, std::optional<db::Key> key) {
    m_path = std::move(path);
    m_key = std::move(key);
  }

private:
  db::Connection m_connection;
  std::string m_error;
  std::filesystem::path m_path;
  std::optional<db::Key> m_key;
};

// What goes without the main database, for the messages that say it is missing.
inline constexpr const char *kMainDatabaseUsers = "extension storage, sign-ins and the calculator history";
// All that the messages say about it: extension storage (passwords among it) and the calculator
// history keep what is made meanwhile and store it once the file can be used.
inline constexpr const char *kMainDatabaseOutage =
    "sign-ins are unavailable; extension storage and the calculator history are kept until it can be used";

// Opens (the path's checks of db::openChecked), unlocks, checks the whole file for damage, sets
// write-ahead logging and foreign keys, and applies the "zephrane" migrations. A file that cannot
// be used, one that setupDatabaseKeys refused included, is logged once and left exactly as it
// is; the holder is then empty and says why.
MainDatabase openMainDatabase(const std::filesystem::path &path, const DatabaseKeys &keys);
// The same opening without the log line and without the key setup's verdict, for a store of the
// main database with a connection of its own (the calculator's history), which tries again later:
// the file's checks, the key, the damage check, the pragmas and the migrations, the failure as data.
std::expected<db::Connection, WriteFailure> openMainConnection(const std::filesystem::path &path,
                                                              const std::optional<db::Key> &key);

} // namespace core
