/*
 * Opens and unlocks SQLite databases, runs statements on them and turns SQLite's result codes into
 * the program's error types. openChecked is the longest path: resolveDatabaseFile checks the
 * names, openWithCode opens the file, and applyKey or a plain schema read proves it readable.
 * Outside Windows, the hook that checks each opened descriptor can only hand SQLite a failed open,
 * so it leaves its reason in a thread-local that openWithCode picks up on the same thread.
 * Failures become core::WriteFailure through failure(), with writeRetryable deciding which codes
 * are worth another try.
 */
#include "server/core/database.h"

#include "server/core/file_io.h"

#include <QLoggingCategory>

#include <format>
#include <mutex>
#include <string_view>
#include <utility>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcDatabase, "orvanta.db")

namespace db {

namespace {

#ifndef _WIN32
// Checks made on the path before SQLite opens it can be outrun: the file may be swapped for a
// FIFO, a device or another user's file in between. So every descriptor SQLite's unix layer opens
// is checked itself, through the system-call hook SQLite offers for this. A FIFO is opened
// without blocking and refused, as is anything but a regular file the user owns; folders (opened
// for a sync) and the random source stay allowed.
sqlite3_syscall_ptr g_systemOpen = nullptr;
// Why checkedOpen last refused a file on this thread. Being thread-local, it cannot carry a reason
// into an open running on another thread. It points to string literals, so nothing is freed.
thread_local const char *t_refusal = nullptr;

int checkedOpen(const char *path, int flags, int mode) {
  const auto realOpen = reinterpret_cast<int (*)(const char *, int, int)>(g_systemOpen);
  const int fd = realOpen(path, flags | O_NONBLOCK, mode);
  if (fd < 0)
    return fd;
  struct stat info{};
  const char *refusal = nullptr;
  // Examines the descriptor and not the path, so the answer is about the very file SQLite will
  // use.
  if (::fstat(fd, &info) != 0)
    refusal = "cannot be examined";
  else if (S_ISDIR(info.st_mode))
    refusal = nullptr;
  else if (S_ISCHR(info.st_mode) && std::string_view(path) == "/dev/urandom" && (flags & O_ACCMODE) == O_RDONLY)
    refusal = nullptr;
  else if (!S_ISREG(info.st_mode))
    refusal = "not a regular file";
  else if (info.st_uid != ::geteuid())
    refusal = "owned by another user";
  if (refusal) {
    ::close(fd);
    t_refusal = refusal;
    // Set after close, which may change errno itself.
    errno = EACCES;
    return -1;
  }
  // The flag was wanted only for the open itself, so it is taken off again unless the caller had
  // asked for it.
  if (!(flags & O_NONBLOCK))
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void checkOpenedFiles() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    // The system-call members exist only from version 3 of the structure, so the version is tested
    // before they are read.
    if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
      return;
    // Fetched before the replacement: afterwards the lookup would return checkedOpen, which would
    // then call itself without end.
    g_systemOpen = vfs->xGetSystemCall(vfs, "open");
    if (!g_systemOpen ||
        vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&checkedOpen)) != SQLITE_OK)
      qCWarning(lcDatabase, "db: the files SQLite opens cannot be checked");
  });
}
#else
void checkOpenedFiles() {}
#endif

} // namespace

void closeConnection(sqlite3 *connection) {
  if (connection)
    sqlite3_close_v2(connection);
}

void finalizeStatement(sqlite3_stmt *statement) {
  if (statement)
    sqlite3_finalize(statement);
}

namespace {

// open() with SQLite's code kept: the refusal of the descriptor check gives no code of its own.
struct Opened {
  // Null exactly when opening failed; `code` and `error` then say why.
  Connection connection;
  int code = SQLITE_OK;
  std::string error;
  bool refused = false; // the descriptor SQLite opened was no regular file of the user's
};

Opened openWithCode(const std::filesystem::path &path) {
  checkOpenedFiles();
  sqlite3 *raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
#ifndef _WIN32
  // Clears a reason left by an earlier open on this thread, for instance of a journal during a
  // statement, which would otherwise be blamed on this file.
  t_refusal = nullptr;
#endif
  const int rc = sqlite3_open_v2(path.string().c_str(), &raw, flags, nullptr);
  // Owned before the result is looked at, because SQLite usually hands out a handle on failure
  // too, and it has to be closed.
  Opened opened{Connection(raw), rc, {}, false};
  if (rc != SQLITE_OK) {
    if (!opened.connection) {
      opened.error = "failed to allocate sqlite handle";
    } else {
      // Code and message belong to the connection, so both are read before the reset below.
      opened.code = sqlite3_extended_errcode(opened.connection.get());
      opened.error = errorMessage(opened.connection.get());
    }
#ifndef _WIN32
    if (const char *refusal = std::exchange(t_refusal, nullptr)) {
      opened.error = refusal;
      opened.refused = true;
    }
#endif
    opened.connection.reset();
    return opened;
  }
  sqlite3_busy_timeout(opened.connection.get(), 5000);
  return opened;
}

} // namespace

// Does no path checks and no read. SQLite reads the file only when a statement needs it, so a file
// that is no database can still open successfully here.
std::expected<Connection, std::string> open(const std::filesystem::path &path) {
  Opened opened = openWithCode(path);
  if (!opened.connection)
    return std::unexpected(std::move(opened.error));
  return std::move(opened.connection);
}

std::expected<std::filesystem::path, core::WriteFailure> resolveDatabaseFile(const std::filesystem::path &path) {
  auto resolved = core::checkOwnedFile(path);
  if (!resolved)
    return resolved;
  for (const char *suffix : {"-wal", "-shm", "-journal"}) {
    std::filesystem::path companion = *resolved;
    // Appends to the file name itself: "a.db" gives "a.db-wal". The operator /= would name an
    // entry inside a folder instead.
    companion += suffix;
    if (auto checked = core::checkOwnedFile(companion); !checked)
      return std::unexpected(checked.error());
  }
  return resolved;
}

std::expected<Connection, core::WriteFailure> openChecked(const std::filesystem::path &path,
                                                          const std::optional<Key> &key) {
  using Step = core::WriteFailure::Step;
  // The resolved path is the one opened, while failures from here on name the path the caller
  // gave.
  const auto resolved = resolveDatabaseFile(path);
  if (!resolved)
    return std::unexpected(resolved.error());
  Opened opened = openWithCode(*resolved);
  if (!opened.connection) {
    if (opened.refused)
      return std::unexpected(failure(SQLITE_CANTOPEN, path, Step::OpenStore, std::move(opened.error)));
    return std::unexpected(failure(opened.code, path, Step::OpenStore, std::move(opened.error)));
  }
  Connection connection = std::move(opened.connection);
  // The key has to be set before anything reads the file. applyKey ends with the same schema read
  // as the other branch, so both prove the file readable.
  if (key) {
    if (auto unlocked = applyKey(connection.get(), *key); !unlocked)
      return std::unexpected(
          failure(sqlite3_extended_errcode(connection.get()), path, Step::OpenStore, std::move(unlocked.error())));
  } else if (auto read = exec(connection.get(), "SELECT count(*) FROM sqlite_master;"); !read) {
    return std::unexpected(
        failure(sqlite3_extended_errcode(connection.get()), path, Step::OpenStore, std::move(read.error())));
  }
  return connection;
}

bool writeRetryable(int code) {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff is 10, SQLITE_IOERR.
  switch (code & 0xff) {
  case SQLITE_FULL:
  case SQLITE_IOERR:
  case SQLITE_READONLY:
  case SQLITE_CANTOPEN:
  case SQLITE_BUSY:
  case SQLITE_LOCKED:
  case SQLITE_PERM:
    return true;
  default:
    return false;
  }
}

namespace {

class SqliteCategory : public core::StoreErrorCategory {
public:
  const char *name() const noexcept override { return "sqlite"; }
  std::string message(int code) const override {
    const char *words = sqlite3_errstr(code);
    return words ? words : "unknown error";
  }
  bool retryable(int code) const override { return writeRetryable(code); }
  // A full database is a full disk to everyone who asks what kind of failure it was.
  std::error_condition default_error_condition(int code) const noexcept override {
    if ((code & 0xff) == SQLITE_FULL)
      return std::errc::no_space_on_device;
    return {code, *this};
  }
};

} // namespace

// Error categories are compared by address, so there must be one object for the whole process.
const core::StoreErrorCategory &sqliteCategory() {
  static const SqliteCategory category;
  return category;
}

std::error_code errorCode(int code) { return {code, sqliteCategory()}; }

core::WriteFailure failure(int code, const std::filesystem::path &path, core::WriteFailure::Step step,
                           std::string detail) {
  // SQLITE_OK is 0, and an error code of 0 reads as "no error", so a failure without a code of its
  // own becomes SQLITE_ERROR.
  return core::WriteFailure{.step = step, .path = path, .code = errorCode(code == SQLITE_OK ? SQLITE_ERROR : code),
                            .detail = std::move(detail)};
}

// Call it before anything else uses the connection, since the next SQLite call may replace the
// code and message.
core::WriteFailure failure(sqlite3 *connection, const std::filesystem::path &path, core::WriteFailure::Step step) {
  if (!connection)
    return failure(SQLITE_CANTOPEN, path, step);
  return failure(sqlite3_extended_errcode(connection), path, step, errorMessage(connection));
}

std::string errorMessage(sqlite3 *connection) {
  const char *message = sqlite3_errmsg(connection);
  // Copied because SQLite owns the text and may overwrite it on a later call.
  return message ? message : std::string();
}

// The length is passed, so `sql` needs no terminating null. Only the first statement is compiled;
// text after it is ignored. Blank or comment-only text gives null without a log line.
Statement prepare(sqlite3 *connection, std::string_view sql) {
  sqlite3_stmt *raw = nullptr;
  if (sqlite3_prepare_v2(connection, sql.data(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
    qCWarning(lcDatabase, "db::prepare failed: %s (sql: %.*s)", errorMessage(connection).c_str(), int(sql.size()),
              sql.data());
    finalizeStatement(raw);
    return nullptr;
  }
  return Statement(raw);
}

// Stops at the first statement that fails. Outside a transaction, the statements before it keep
// their effect.
std::expected<void, std::string> exec(sqlite3 *connection, const std::string &sql) {
  char *message = nullptr;
  if (sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
    return {};
  std::string error = message ? message : "sqlite error";
  sqlite3_free(message);
  return std::unexpected(std::move(error));
}

std::string keyToHex(const Key &key) {
  std::string hex;
  hex.reserve(key.size() * 2);
  // Two digits with a leading zero: 10 becomes "0a". Without the padding the literal would fall
  // short of 64 digits.
  for (std::uint8_t byte : key)
    hex += std::format("{:02x}", byte);
  return hex;
}

std::string rawKeyLiteral(const Key &key) { return std::format("\"x'{}'\"", keyToHex(key)); }

std::string keyStatement(const Key &key) { return std::format("PRAGMA key = {};", rawKeyLiteral(key)); }

std::expected<void, std::string> applyKey(sqlite3 *connection, const Key &key) {
  std::string statement = keyStatement(key);
  const int rc = sqlite3_exec(connection, statement.c_str(), nullptr, nullptr, nullptr);
  // Done before the result is looked at, so the failing return passes through it too.
  std::fill(statement.begin(), statement.end(), '\0');
  if (rc != SQLITE_OK) {
    const std::string message = errorMessage(connection);
    return std::unexpected(message.empty() ? "failed to set database key" : message);
  }
  if (sqlite3_exec(connection, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string message = errorMessage(connection);
    return std::unexpected(message.empty() ? "invalid database key" : message);
  }
  return {};
}

Transaction::Transaction(sqlite3 *connection)
    : m_connection(connection), m_beginResult(sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr)) {
  if (!begun()) {
    m_beginError = errorMessage(m_connection);
    // Keeps the destructor from rolling back a transaction this guard did not begin.
    m_finished = true;
  }
}

Transaction::~Transaction() {
  if (!m_finished)
    rollback();
}

int Transaction::commit() {
  // Set whatever COMMIT returns, so the destructor does nothing after a failed one. The caller has
  // to act on the code; rollback() still executes then, as it tests only begun().
  m_finished = true;
  if (!begun())
    return m_beginResult;
  return sqlite3_exec(m_connection, "COMMIT", nullptr, nullptr, nullptr);
}

int Transaction::rollback() {
  m_finished = true;
  if (!begun())
    return m_beginResult;
  // SQLite rolls back by itself after some errors, such as a full disk; ROLLBACK then finds no
  // transaction and returns an error code.
  return sqlite3_exec(m_connection, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace db
