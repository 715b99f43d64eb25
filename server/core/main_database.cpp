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

MainDatabase openMainDatabase(const std::filesystem::path &path, const DatabaseKeys &keys) {
  const auto unavailable = [](std::string error) {
    qCCritical(lcMainDatabase).noquote()
        << "Could not open main zephrane SQLite database:"
        << QString::fromStdString(std::format("{}; {}", error, kMainDatabaseOutage));
    return MainDatabase::unavailable(std::move(error));
  };
  if (const std::string *refused = keys.unusableError(path))
    return unavailable(*refused);
  auto opened = db::openChecked(path, keys.dbKey);
  if (!opened)
    return unavailable(opened.error());
  db::Connection connection = std::move(*opened);
  if (const auto damaged = damage(connection.get()))
    return unavailable(path.string() + ": " + *damaged);
  (void)db::exec(connection.get(), "PRAGMA journal_mode = WAL");
  (void)db::exec(connection.get(), "PRAGMA foreign_keys = ON");
  MigrationManager(connection.get(), QStringLiteral("zephrane")).runMigrations();
  return MainDatabase(std::move(connection));
}

} // namespace core
