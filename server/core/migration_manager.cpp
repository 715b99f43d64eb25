#include "server/core/migration_manager.h"

#include "server/core/database.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>
#include <format>
#include <string>

Q_LOGGING_CATEGORY(lcMigrations, "orvanta.db.migrations")

namespace {

QString fromUtf8Column(sqlite3_stmt *statement, int column) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

QString fromStd(const std::string &text) { return QString::fromStdString(text); }

bool bindText(sqlite3_stmt *statement, const char *name, const QByteArray &value) {
  return sqlite3_bind_text(statement, sqlite3_bind_parameter_index(statement, name), value.constData(),
                           int(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool bindInt64(sqlite3_stmt *statement, const char *name, std::int64_t value) {
  return sqlite3_bind_int64(statement, sqlite3_bind_parameter_index(statement, name), value) == SQLITE_OK;
}

} // namespace

MigrationManager::MigrationManager(sqlite3 *database, QString set) : m_database(database), m_set(std::move(set)) {
  const auto created = db::exec(m_database, "CREATE TABLE IF NOT EXISTS schema_migrations ("
                                            "id TEXT PRIMARY KEY, "
                                            "applied_at INTEGER NOT NULL, "
                                            "version INTEGER, "
                                            "checksum TEXT NOT NULL)");
  if (!created)
    qCCritical(lcMigrations, "Failed to initialize migration manager: %s", created.error().c_str());
}

void MigrationManager::runMigrations() {
  const std::vector<AppliedMigration> applied = appliedMigrations();
  const std::vector<MigrationFile> files = migrationFiles();
  const bool pending = files.size() > applied.size();

  // Migrations may rebuild tables (create, copy, drop, rename), which enforced foreign keys
  // would refuse or cascade; integrity is checked as a whole at the end instead.
  bool restoreForeignKeys = false;
  std::int64_t baselineViolations = 0;
  if (pending) {
    if (foreignKeysEnabled()) {
      (void)db::exec(m_database, "PRAGMA foreign_keys = OFF");
      restoreForeignKeys = true;
      // The pragma is a no-op inside an open transaction.
      if (foreignKeysEnabled()) {
        qCCritical(lcMigrations, "Failed to run migrations: could not disable foreign keys");
        return;
      }
    }
    baselineViolations = foreignKeyViolationCount();
  }

  {
    db::Transaction transaction(m_database);
    const Result<void> outcome = [&]() -> Result<void> {
      // Inside the caller's own transaction a failure here could only be undone by rolling back
      // the caller's work with it, so nothing is run.
      if (!transaction.begun())
        return std::unexpected(fromStd("Failed to begin transaction: " + transaction.beginError()));
      for (std::size_t i = 0; i < files.size(); ++i) {
        const MigrationFile &file = files[i];
        if (i < applied.size()) {
          // Both lists are in version order, so an applied file must sit at the same position.
          if (file.version != applied[i].version)
            return std::unexpected(QStringLiteral("Migration version mismatch"));
          continue;
        }
        if (!applied.empty() && file.version <= applied.back().version)
          return std::unexpected(
              QStringLiteral("New migration should have greater version than the last database migration"));

        qCInfo(lcMigrations, "Applying migration %s", qUtf8Printable(file.id));
        if (const auto executed = db::exec(m_database, file.sql.toStdString()); !executed)
          return std::unexpected(
              fromStd(std::format("Failed to execute migration {}: {}", file.version, executed.error())));
        if (auto recorded = recordMigration(file); !recorded)
          return recorded;
      }
      // Orphans that were there before the run are the data's own problem, not this run's.
      if (pending && foreignKeyViolationCount() > baselineViolations)
        return std::unexpected(QStringLiteral("Migrations left rows pointing at missing parents"));
      if (transaction.commit() != SQLITE_OK)
        return std::unexpected(QStringLiteral("Failed to commit transaction"));
      return {};
    }();
    if (!outcome) {
      qCCritical(lcMigrations, "Failed to run migrations: %s", qUtf8Printable(outcome.error()));
      transaction.rollback();
    }
  }

  if (restoreForeignKeys)
    (void)db::exec(m_database, "PRAGMA foreign_keys = ON");
}

std::vector<AppliedMigration> MigrationManager::appliedMigrations() const {
  std::vector<AppliedMigration> rows;
  const db::Statement statement =
      db::prepare(m_database, "SELECT id, version, applied_at, checksum FROM schema_migrations ORDER BY version");
  if (!statement)
    return rows;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    rows.push_back({
        .id = fromUtf8Column(statement.get(), 0),
        .version = sqlite3_column_int(statement.get(), 1),
        .applied_at = sqlite3_column_int64(statement.get(), 2),
        .checksum = fromUtf8Column(statement.get(), 3),
    });
  }
  return rows;
}

std::vector<MigrationFile> MigrationManager::migrationFiles() const {
  std::vector<MigrationFile> files;
  const QDir folder(QStringLiteral(":/database/%1/migrations").arg(m_set));
  // Files only: a folder named like a migration would otherwise read as an empty one.
  for (const QFileInfo &entry : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    if (auto file = parseMigrationFile(entry.filePath()))
      files.push_back(std::move(*file));
  }
  std::stable_sort(files.begin(), files.end(), [](const MigrationFile &a, const MigrationFile &b) {
    return a.version < b.version;
  });
  return files;
}

Result<MigrationFile> MigrationManager::parseMigrationFile(const QString &path) {
  // Searched, not matched whole: "010_extra.sql.bak" is version 10.
  static const QRegularExpression pattern(QStringLiteral(R"((\d+)_.*\.sql)"));
  const QString id = QFileInfo(path).fileName();
  const QRegularExpressionMatch match = pattern.match(id);
  bool ok = false;
  const int version = match.hasMatch() ? match.captured(1).toInt(&ok, 10) : 0;
  // A number too large for the version is no version either.
  if (!ok)
    return std::unexpected(QStringLiteral("%1: Could not parse version from migration file name: %2").arg(path, id));

  MigrationFile file{.id = id, .version = version, .sql = {}};
  QFile source(path);
  if (source.open(QIODevice::ReadOnly))
    file.sql = QString::fromUtf8(source.readAll());
  return file;
}

Result<void> MigrationManager::recordMigration(const MigrationFile &file) const {
  const auto failed = [&] {
    return std::unexpected(
        fromStd(std::format("Failed to insert migration entry for migration: {}", file.id.toStdString())));
  };
  const db::Statement statement =
      db::prepare(m_database, "INSERT INTO schema_migrations (id, applied_at, version, checksum) "
                              "VALUES (:id, :applied_at, :version, :checksum)");
  if (!statement)
    return failed();
  const QByteArray checksum = QCryptographicHash::hash(file.sql.toUtf8(), QCryptographicHash::Md5).toHex();
  const bool bound = bindText(statement.get(), ":id", file.id.toUtf8()) &&
                     bindInt64(statement.get(), ":applied_at", QDateTime::currentSecsSinceEpoch()) &&
                     bindInt64(statement.get(), ":version", file.version) &&
                     bindText(statement.get(), ":checksum", checksum);
  if (!bound || sqlite3_step(statement.get()) != SQLITE_DONE)
    return failed();
  return {};
}

bool MigrationManager::foreignKeysEnabled() const {
  const db::Statement statement = db::prepare(m_database, "PRAGMA foreign_keys");
  return statement && sqlite3_step(statement.get()) == SQLITE_ROW && sqlite3_column_int64(statement.get(), 0) != 0;
}

std::int64_t MigrationManager::foreignKeyViolationCount() const {
  const db::Statement statement = db::prepare(m_database, "PRAGMA foreign_key_check");
  std::int64_t count = 0;
  if (!statement)
    return count;
  while (sqlite3_step(statement.get()) == SQLITE_ROW)
    ++count;
  return count;
}
