/*
 * Brings a set of SQLite files to one encryption state and hands back the keys to open them with.
 * setupDatabaseKeys resolves the paths, probes the files, reads or creates a master key in the
 * system's credential store, derives two keys from it and converts the files that are not yet in
 * the wanted state. A file that fails to resolve or convert is listed as unusable, while a key
 * that is needed but cannot be had ends the process through qFatal. The conversion swaps files on
 * disk, so it has to run before anything else holds a connection to them.
 */
#include "server/core/database_keys.h"

#include "server/core/crypto.h"

#include <QEventLoop>
#include <QLoggingCategory>

#include <qt6keychain/keychain.h>

#include <array>
#include <format>
#include <fstream>
#include <span>

namespace core {

namespace {

// Appends to the file name itself: "a.db" and "-wal" give "a.db-wal", where the / operator would
// name a child of it.
std::filesystem::path withSuffix(std::filesystem::path path, const char *suffix) { return path += suffix; }

// A file that is not there is no error, and a failed removal goes unreported: the error_code
// overload keeps it from throwing.
void removeFile(const std::filesystem::path &path) {
  std::error_code error;
  std::filesystem::remove(path, error);
}

// Runs a credential-store job to its end, processing events meanwhile.
void runJob(QKeychain::Job &job) {
  // QEventLoop needs the application object to exist. Other events are handled inside exec(), so a
  // caller can be re-entered before this returns.
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

std::optional<db::Key> derive(const db::Key &master, std::string_view label) {
  return deriveKey(std::span<const std::uint8_t>(master),
                   std::span(reinterpret_cast<const std::uint8_t *>(label.data()), label.size()));
}

// Closes the connection, drops the copy and reports SQLite's error in `what`.
std::unexpected<std::string> abandonConversion(db::Connection &connection, const std::filesystem::path &copy,
                                               std::string_view what, const std::string &sqliteError) {
  // Closed first, as the copy may still be attached to this connection. The source file is not
  // touched. `what` is a format string with one {} for SQLite's error.
  connection.reset();
  removeFile(copy);
  removeWalFiles(copy);
  return std::unexpected(std::vformat(what, std::make_format_args(sqliteError)));
}

// The header is 16 bytes with its closing NUL, hence the explicit length. A file of 10 bytes gives
// a gcount of 10 and so false, as does one that cannot be opened.
bool hasPlainHeader(const std::filesystem::path &path) {
  static constexpr std::string_view kHeader{"SQLite format 3\0", 16};
  std::ifstream file(path, std::ios::binary);
  std::array<char, kHeader.size()> start{};
  file.read(start.data(), std::streamsize(start.size()));
  return file.gcount() == std::streamsize(start.size()) && std::string_view(start.data(), start.size()) == kHeader;
}

} // namespace

// Call it only once no connection has the database open: the -wal file can hold commits that have
// not reached the main file.
void removeWalFiles(const std::filesystem::path &path) {
  removeFile(withSuffix(path, "-wal"));
  removeFile(withSuffix(path, "-shm"));
}

// Compares with the path as it was passed to setupDatabaseKeys, not with a link's target. The
// pointer leads into `unusable` and is valid only while that list stays unchanged.
const WriteFailure *DatabaseKeys::unusableError(const std::filesystem::path &path) const {
  for (const UnusableDatabase &file : unusable)
    if (file.path == path)
      return &file.failure;
  return nullptr;
}

DatabaseEncryption probeDatabaseEncryption(const std::filesystem::path &path) {
  // Opening a FIFO read-only would wait for a writer.
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::status(path, error)) || error)
    return DatabaseEncryption::Undetermined;
  sqlite3 *raw = nullptr;
  const int opened = sqlite3_open_v2(path.string().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Owned before the result is checked: sqlite3_open_v2 can hand out a handle even when it fails,
  // and that one needs closing too.
  db::Connection connection(raw);
  if (opened != SQLITE_OK)
    return DatabaseEncryption::Undetermined;
  // Opening does not read the file yet; this first query does. No key is set, so an encrypted file
  // answers SQLITE_NOTADB, while an empty file counts as a plain database.
  switch (sqlite3_exec(connection.get(), "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr)) {
  case SQLITE_OK:
    return DatabaseEncryption::Plain;
  case SQLITE_NOTADB:
    // A keyed file begins with random bytes; SQLite's header there means a damaged plain file,
    // which no key can open and which must not end the start as a missing key would.
    return hasPlainHeader(path) ? DatabaseEncryption::Undetermined : DatabaseEncryption::Encrypted;
  default:
    return DatabaseEncryption::Undetermined;
  }
}

// An empty optional means that the store answered and has no entry; an error means that it could
// not be read or holds something else. The caller may create a new key only in the first case.
std::expected<std::optional<db::Key>, std::string> readMasterKey() {
  QKeychain::ReadPasswordJob job(QString::fromLatin1(kKeychainService));
  // The job lives on the stack, so it must not delete itself when it finishes.
  job.setAutoDelete(false);
  job.setKey(QString::fromLatin1(kMasterKeyName));
  runJob(job);
  if (job.error() == QKeychain::EntryNotFound)
    return std::nullopt;
  if (job.error() != QKeychain::NoError)
    return std::unexpected(job.errorString().toStdString());
  const QByteArray data = job.binaryData();
  db::Key key;
  // std::copy checks no bounds, so the size has to match before the bytes go into the fixed-size
  // key.
  if (data.size() != qsizetype(key.size()))
    return std::unexpected("stored key has unexpected size");
  std::copy(data.begin(), data.end(), key.begin());
  return key;
}

std::expected<db::Key, std::string> createMasterKey() {
  const std::optional<db::Key> key = generateRandomKey();
  if (!key)
    return std::unexpected("system random generator unavailable");
  QKeychain::WritePasswordJob job(QString::fromLatin1(kKeychainService));
  job.setAutoDelete(false);
  job.setKey(QString::fromLatin1(kMasterKeyName));
  job.setBinaryData(QByteArray(reinterpret_cast<const char *>(key->data()), qsizetype(key->size())));
  runJob(job);
  if (job.error() != QKeychain::NoError)
    return std::unexpected(job.errorString().toStdString());
  // Given out only once the store has confirmed the write: files encrypted with a key that was not
  // stored could not be opened in the next run.
  return *key;
}

std::expected<void, std::string> convertDatabaseEncryption(const std::filesystem::path &path, bool encrypt,
                                                           const db::Key &key) {
  const DatabaseEncryption state = probeDatabaseEncryption(path);
  const DatabaseEncryption wanted = encrypt ? DatabaseEncryption::Encrypted : DatabaseEncryption::Plain;
  if (state == DatabaseEncryption::Undetermined || state == wanted)
    return {};

  // Beside the original, so that the rename at the end stays within one file system and replaces
  // the file in one step.
  const std::filesystem::path copy = withSuffix(path, ".migrate");
  removeFile(copy); // a leftover of an interrupted run
  removeWalFiles(copy);

  auto opened = db::open(path);
  if (!opened)
    return std::unexpected(opened.error());
  db::Connection connection = std::move(*opened);
  sqlite3 *raw = connection.get();

  // The key has to be set before the first read. Setting it does not test it; the query below
  // does.
  if (state == DatabaseEncryption::Encrypted) {
    if (auto keyed = db::exec(raw, db::keyStatement(key)); !keyed)
      return abandonConversion(connection, copy, "set key: {}", keyed.error());
  }
  if (auto read = db::exec(raw, "SELECT count(*) FROM sqlite_master;"); !read)
    return abandonConversion(connection, copy, "cannot read source database (bad key?): {}", read.error());
  (void)db::exec(raw, "PRAGMA wal_checkpoint(TRUNCATE);");

  const std::string targetKey = encrypt ? db::rawKeyLiteral(key) : std::string("''");
  // %Q adds the quotes and doubles those inside: it's.db becomes 'it''s.db' and stays one SQL
  // literal.
  char *quoted = sqlite3_mprintf("%Q", copy.string().c_str());
  const std::string copyLiteral = quoted ? quoted : "''";
  sqlite3_free(quoted);

  if (auto attached = db::exec(raw, std::format("ATTACH DATABASE {} AS migrate KEY {};", copyLiteral, targetKey));
      !attached)
    return abandonConversion(connection, copy, "attach: {}", attached.error());
  if (auto exported = db::exec(raw, "SELECT sqlcipher_export('migrate');"); !exported)
    return abandonConversion(connection, copy, "export: {}", exported.error());
  if (auto detached = db::exec(raw, "DETACH DATABASE migrate;"); !detached)
    return abandonConversion(connection, copy, "detach: {}", detached.error());

  // Closed before the files are swapped, or the connection would go on using the replaced file. A
  // -wal file left from the old database would lie beside the new one under the name SQLite looks
  // for.
  connection.reset();
  removeWalFiles(path);
  removeWalFiles(copy);
  std::error_code error;
  std::filesystem::rename(copy, path, error);
  if (error)
    return std::unexpected(std::format("rename migrated database: {}", error.message()));
  return {};
}

DatabaseKeys setupDatabaseKeys(bool encrypt, const std::vector<std::filesystem::path> &files) {
  DatabaseKeys keys;
  // Each usable file as given and as it is opened (a link's target, so that a conversion
  // replaces the file and keeps the link).
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> usable;
  for (const auto &file : files) {
    if (auto resolved = db::resolveDatabaseFile(file))
      usable.emplace_back(file, std::move(*resolved));
    else
      keys.unusable.push_back({file, resolved.error()});
  }

  bool anyEncrypted = false;
  for (const auto &[file, resolved] : usable)
    anyEncrypted = anyEncrypted || probeDatabaseEncryption(resolved) == DatabaseEncryption::Encrypted;
  // With nothing to encrypt or decrypt the credential store is not asked, so a plain setup starts
  // without a keyring.
  if (!encrypt && !anyEncrypted)
    return keys;

  auto stored = readMasterKey();
  if (!stored)
    qFatal("Database keychain unavailable: %s", stored.error().c_str());
  db::Key master;
  if (*stored) {
    master = **stored;
  } else if (encrypt && !anyEncrypted) {
    // A new key is made only while no file is encrypted, as it could not open one that is.
    auto created = createMasterKey();
    if (!created)
      qFatal("Failed to store master key in keychain: %s", created.error().c_str());
    master = *created;
  } else {
    qFatal("A database is encrypted but its key is missing from the keychain. If your keyring is locked or its "
           "daemon is not running, unlock/start it and retry; otherwise the affected database files must be "
           "deleted to reset.");
  }

  // The label is part of what the key is made from: with another label, files encrypted before
  // would no longer open.
  const std::optional<db::Key> dbKey = derive(master, "orvanta-db");
  const std::optional<db::Key> clipboardKey = derive(master, "orvanta-clipboard");
  master.fill(0);
  if (!dbKey || !clipboardKey)
    qFatal("Failed to derive encryption keys from the master key");

  // A file that cannot be converted is one that cannot be read: it stays as it is, and only the
  // feature that needs it goes without.
  const DatabaseEncryption wanted = encrypt ? DatabaseEncryption::Encrypted : DatabaseEncryption::Plain;
  for (const auto &[file, resolved] : usable) {
    // Probed again, as the loop above stops probing at the first encrypted file and keeps no state
    // for each.
    const DatabaseEncryption state = probeDatabaseEncryption(resolved);
    if (state == DatabaseEncryption::Undetermined || state == wanted)
      continue;
    if (auto converted = convertDatabaseEncryption(resolved, encrypt, *dbKey); !converted)
      keys.unusable.push_back({file, WriteFailure{.step = WriteFailure::Step::OpenStore, .path = file, .code = {},
                                                  .detail = std::format("failed to migrate database: {}", converted.error())}});
  }
  // Without encryption the derived key served only to decrypt, and the result carries no keys.
  if (encrypt) {
    keys.dbKey = dbKey;
    keys.clipboardKey = clipboardKey;
  }
  return keys;
}

} // namespace core
