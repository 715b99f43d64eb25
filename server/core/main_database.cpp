#include "server/core/main_database.h"

#include "server/core/migration_manager.h"

#include <QLoggingCategory>

#include <format>
#include <optional>
#include <string_view>

Q_LOGGING_CATEGORY(lcMainDatabase, "orvanta.maindb")

namespace core {

namespace {

// Damage beyond the schema shows only on a full read; writing on into a damaged file spreads it.
std::optional<std::string> damage(sqlite3 *connection) {
  const db::Statement check = db::prepare(connection, "PRAGMA quick_check(1)");
  if (!check || sqlite3_step(check.get()) != SQLITE_ROW)
    return db::errorMessage(connection);
  const auto *verdict = reinterpret_cast<const char *>(sqlite3_column_text(check.get(), 0));
  if (verdict && std::string_view(verdict) == "ok")
    return std::nullopt;
  return verdict ? verdict : "damaged";
}

} // namespace

std::expected<db::Connection, WriteFailure> openMainConnection(const std::filesystem::path &path,
                                                              const std::optional<db::Key> &key) {
  auto opened = db::openChecked(path, key);
  if (!opened)
    return std::unexpected(std::move(opened.error()));
  db::Connection connection = std::move(*opened);
  if (const auto damaged = damage(connection.get()))
    return std::unexpected(db::failure(SQLITE_CORRUPT, path, WriteFailure::Step::OpenStore, *damaged));
  (void)db::exec(connection.get(), "PRAGMA journal_mode = WAL");
  (void)db::exec(connection.get(), "PRAGMA foreign_keys = ON");
  MigrationManager(connection.get(), QStringLiteral("zephrane")).runMigrations();
  return connection;
}

MainDatabase openMainDatabase(const std::filesystem::path &path, const DatabaseKeys &keys) {
  std::expected<db::Connection, WriteFailure> opened = std::unexpected(WriteFailure{});
  if (const WriteFailure *refused = keys.unusableError(path))
    opened = std::unexpected(*refused);
  else
    opened = openMainConnection(path, keys.dbKey);
  MainDatabase database;
  if (!opened) {
    const std::string error = describeFailure(opened.error());
    qCCritical(lcMainDatabase).noquote() << "Could not open main zephrane SQLite database:"
                                         << QString::fromStdString(std::format("{}; {}", error, kMainDatabaseOutage));
    database = MainDatabase::unavailable(error);
  } else {
    database = MainDatabase(std::move(*opened));
  }
  database.setFile(path, keys.dbKey);
  return database;
}

} // namespace core
