// Brings an open SQLite database up to date from its numbered SQL files, carried as Qt
// resources in ":/database/<set>/migrations" (one folder per database). Applied files are
// recorded in the database's own table schema_migrations; all files of one run are applied
// in one transaction, so a failed run leaves the database as it was. A connection already inside
// a transaction gets nothing applied: the run's own transaction cannot begin there. Failures are
// logged, never returned: the owner goes on with the schema it has.
#pragma once

#include "common/result.h"

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <vector>

// One shipped migration file.
struct MigrationFile {
  QString id;       // the file name, e.g. "001_init.sql"
  int version = 0;  // the number in the file name
  QString sql;      // the whole file; may hold several statements
};

// One row of schema_migrations.
struct AppliedMigration {
  QString id;
  int version = 0;
  std::int64_t applied_at = 0; // seconds since the epoch
  QString checksum;            // MD5 of the SQL text, lower-case hex
};

class MigrationManager {
public:
  // The connection stays the caller's and must outlive the manager. Creates
  // schema_migrations when missing; a failure is logged and the manager stays usable.
  MigrationManager(sqlite3 *database, QString set);

  // Applies the pending files of the set. Reports nothing to the caller.
  void runMigrations();

  // Rows of schema_migrations in version order.
  std::vector<AppliedMigration> appliedMigrations() const;
  // The set's parseable files in version order; files without a version are skipped.
  std::vector<MigrationFile> migrationFiles() const;
  // Reads one file; the error names the path. An unreadable file gives an empty text.
  static Result<MigrationFile> parseMigrationFile(const QString &path);
  Result<void> recordMigration(const MigrationFile &file) const;
  bool foreignKeysEnabled() const;
  std::int64_t foreignKeyViolationCount() const;

private:
  sqlite3 *m_database;
  QString m_set;
};
