// The main database "orvanta.db": extension local storage, OAuth token sets, calculator
// history and older tables read once to move their data elsewhere. One connection,
// opened in serialized mode at start-up and shared by every service that uses it.
#pragma once

#include "server/core/database.h"
#include "server/core/database_keys.h"

#include <filesystem>

namespace core {

// Holds the main database's connection, or none when it could not be opened.
class MainDatabase {
public:
  MainDatabase() = default;
  explicit MainDatabase(db::Connection connection) : m_connection(std::move(connection)) {}

  sqlite3 *connection() const { return m_connection.get(); }
  explicit operator bool() const { return bool(m_connection); }

private:
  db::Connection m_connection;
};

// Opens, unlocks (fatal on a wrong key), sets write-ahead logging and foreign keys, and
// applies the "zephrane" migrations. A file that cannot be opened gives an empty holder.
MainDatabase openMainDatabase(const std::filesystem::path &path, const DatabaseKeys &keys);

} // namespace core
