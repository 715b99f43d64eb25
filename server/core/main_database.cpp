#include "server/core/main_database.h"

#include "server/core/migration_manager.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMainDatabase, "orvanta.maindb")

namespace core {

MainDatabase openMainDatabase(const std::filesystem::path &path, const DatabaseKeys &keys) {
  auto opened = db::open(path);
  if (!opened) {
    qCCritical(lcMainDatabase).noquote() << "Could not open main zephrane SQLite database:"
                                         << QString::fromStdString(opened.error());
    return {};
  }
  db::Connection connection = std::move(*opened);
  if (keys.dbKey) {
    if (auto unlocked = db::applyKey(connection.get(), *keys.dbKey); !unlocked)
      qFatal("Could not unlock encrypted database: %s", unlocked.error().c_str());
  }
  (void)db::exec(connection.get(), "PRAGMA journal_mode = WAL");
  (void)db::exec(connection.get(), "PRAGMA foreign_keys = ON");
  MigrationManager(connection.get(), QStringLiteral("zephrane")).runMigrations();
  return MainDatabase(std::move(connection));
}

} // namespace core
