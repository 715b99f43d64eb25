// The database behind a store that keeps the person's data in SQLite (the clipboard history, the
// chat's conversations, the calculator's history): its one connection, on a thread of the
// store's own, and the one write rule for it, as core::StateFile is that rule for a JSON file.
//
// - Opening is the store's own (its Opener: the path's checks, the key, the pragmas, the
//   migrations, what an earlier run left unfinished) and runs on that thread with the first job.
//   A database that does not open (its folder missing or no folder, a full disk, a file that is
//   refused) is a write that fails: every job gets that failure, the writes are kept, and the
//   opening is tried again as a write is (core::WriteRetry: a change of its folder, the timer, a
//   write landing beside it). Once it opens after such a failure opened() says so, for the store
//   to read again what it shows, and the writes kept follow it.
// - Jobs (run) run on that thread one at a time, in the order asked; each gives its value or a
//   core::WriteFailure (SQLite's code, or the system's), and finishes its future on the GUI thread
//   in a later turn.
// - A write (write) that fails for the storage (core::retryable) keeps the store's newest state
//   under its key, up to Options::maxKept writes and maxKeptBytes (the oldest go first), and is
//   tried again as above, in the order the writes were asked, each on a connection opened anew when
//   the file's own may be at fault (moved, gone, unreadable). A write refused for what it holds is
//   not kept: its caller says why. A write that lands brings the kept ones after it.
// - What is written lands in the order it was asked: a write asked while others are kept waits
//   behind them (kept itself, and unsaved, until it lands) and tries them at once, and a write
//   that fails so holds back every write asked after it until the next try, so that a new item
//   never lands before a removal kept from earlier, which would then take it too. One held back
//   so, and refused for what it holds once it runs, goes then with the log's word of why.
// - The key names what the state is (the turn's id, the copy, the record's id), never the view,
//   the session or the place in a list that made it: a view closed and opened again, another
//   object writing the same thing or a new item beside it then replaces nothing it should not.
//   Each write may carry the state it keeps (a value of the store's own), which the store's reads
//   lay over what the database holds (unsavedStates) while it waits, so that a view opened again
//   shows what is kept and builds on it.
// - The person is told once that what the store keeps is not saved and why ("Failed to save
//   <what>": the reason and the store's own note), and once all of it landed, that it is saved;
//   the log says each reason once, however often the tries fail meanwhile.
// - As the store goes, its kept writes get a last try, after the jobs queued before.
//
// GUI thread only; jobs and writes run on the database's thread and own or share all they read.
#pragma once

#include "server/core/database.h"
#include "server/core/write_failure.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QObject>
#include <QPromise>
#include <QString>

#include <any>
#include <atomic>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QThread;

namespace core {

class WriteRetry;

class DatabaseFile : public QObject {
  Q_OBJECT

public:
  template <typename T> using Result = std::expected<T, WriteFailure>;
  // Makes the connection, on the database's thread. `first` while no connection opened in this
  // run: the repairs of what an earlier run left unfinished belong to that one.
  using Opener = std::function<Result<db::Connection>(bool first)>;
  // Writes the store's state, on the database's thread.
  using Write = std::function<WriteResult(sqlite3 *connection)>;
  // Runs on the GUI thread each time the write it came with lands, a try of it included.
  using Landed = std::function<void()>;

  struct Options {
    const QLoggingCategory *category = nullptr;
    const char *component = "";
    // What the store keeps, as the notices name it ("your copies"), and what the person reads
    // after the reason ("They are kept and saved … as soon as it can be written").
    QString what;
    QString keptNote;
    // What the log says goes on while it does not open ("copies are kept until it opens").
    QString closedNote;
    QString threadName = QStringLiteral("Database");
    std::size_t maxKept = 64;
    qint64 maxKeptBytes = 0; // 0: no limit
  };

  DatabaseFile(std::filesystem::path path, Opener opener, Options options, QObject *parent = nullptr);
  // Gives the kept writes their last try, runs the jobs queued and closes the connection.
  ~DatabaseFile() override;
  DatabaseFile(const DatabaseFile &) = delete;
  DatabaseFile &operator=(const DatabaseFile &) = delete;

  const std::filesystem::path &path() const { return m_path; }

  // Runs `job` (Result<T>(sqlite3 *)) with the open connection, opening it first when it is not;
  // when it does not open, the job does not run and gives that failure.
  template <typename T, typename Job> QFuture<Result<T>> run(Job job) {
    auto promise = std::make_shared<QPromise<Result<T>>>();
    promise->start();
    // Attached before the job is queued: it never runs inside the call that queued it.
    QFuture<Result<T>> future = promise->future().then(this, [](Result<T> result) { return result; });
    post([promise, job = std::move(job)](sqlite3 *connection, const WriteFailure *closed) mutable {
      promise->addResult(closed ? Result<T>(std::unexpected(*closed)) : job(connection));
      promise->finish();
    });
    return future;
  }

  // run() waited for here and now: for a store's first read at the start, before any window
  // shows. Nowhere else: the GUI thread never waits on the disk.
  template <typename T, typename Job> Result<T> runAndWait(Job job) {
    auto promise = std::make_shared<QPromise<Result<T>>>();
    promise->start();
    QFuture<Result<T>> future = promise->future();
    post([promise, job = std::move(job)](sqlite3 *connection, const WriteFailure *closed) mutable {
      promise->addResult(closed ? Result<T>(std::unexpected(*closed)) : job(connection));
      promise->finish();
    });
    future.waitForFinished();
    return future.result();
  }

  // Whether a write that failed so is kept to be written again: the storage may take it later
  // (core::retryable), or the database did not open. What else fails was refused for what it
  // holds; its store takes its change back and says why.
  static bool keeps(const WriteFailure &failure) {
    return retryable(failure) || failure.step == WriteFailure::Step::OpenStore;
  }

  // Writes the store's newest state under `key` (kept when it fails for the storage); `bytes` is
  // what it holds, for the limit of what is kept; `state`, what the write carries, for the store's
  // reads while it is kept (unsavedStates).
  QFuture<WriteResult> write(std::string key, Write write, qint64 bytes = 0, Landed landed = {}, std::any state = {});
  // Drops the kept writes whose key `which` names, all of them without it: their states are no
  // longer the store's (a removal of what they wrote follows).
  void forgetUnsaved(const std::function<bool(const std::string &key)> &which = {});

  // Why it does not open, while it does not; its last successful open cleared it.
  const std::optional<WriteFailure> &openFailure() const { return m_openFailure; }
  bool unsaved(const std::string &key) const;
  // The states of type State that the writes kept under keys beginning with `prefix` carry, in
  // the order they failed: what a read of the store shows over what the database holds.
  template <typename State> std::vector<std::pair<std::string, State>> unsavedStates(std::string_view prefix = {}) const {
    std::vector<std::pair<std::string, State>> states;
    for (const Kept &kept : m_kept)
      if (kept.key.starts_with(prefix) && kept.state)
        if (const State *state = std::any_cast<State>(kept.state.get()))
          states.emplace_back(kept.key, *state);
    return states;
  }
  std::size_t unsavedCount() const { return m_kept.size(); }
  // Why the kept writes wait: the latest failure among them.
  const std::optional<WriteFailure> &unsavedFailure() const { return m_unsavedFailure; }
  // The words a person reads of it, empty while nothing waits.
  QString unsavedReason() const;
  // Why a write asked now would be kept rather than saved, as far as is known before it runs: the
  // database does not open, or writes wait already; empty otherwise.
  QString keepingReason() const;
  // Writes that went for newer ones past the limits, since the file was made.
  std::size_t droppedCount() const { return m_dropped; }
  // Whether writes or tries run or wait on the thread.
  bool busy() const { return m_running > 0; }

  // Tries the kept writes now (a person asked), or the opening when nothing is kept.
  void retry();

signals:
  // It opened after it did not.
  void opened();
  // unsavedCount(), unsaved() or unsavedReason() changed.
  void unsavedChanged();

private:
  class Worker;
  // A task on the thread: the connection, or the failure of its opening.
  using Task = std::function<void(sqlite3 *connection, const WriteFailure *closed)>;
  // The writes asked one after another, on the thread: once one of them fails so that it is
  // kept, the ones after it do not run (they would land before it) and are kept behind it. Made
  // anew for each try of the kept writes; read and written on the database's thread only.
  struct Gate {
    std::optional<WriteFailure> held;
    bool closed = false; // the one held back for found the database closed
  };

  struct Kept {
    std::string key;
    std::shared_ptr<const Write> write;
    Landed landed;
    qint64 bytes = 0;
    std::uint64_t number = 0; // of the write that carried this state
    WriteFailure failure;
    std::shared_ptr<const std::any> state;
    // Kept from the start, behind the ones kept before it: once forgotten, it stays so.
    bool queued = false;
  };

  // `gate`: a write's, whose holding back spares the opening too.
  void post(Task task, std::shared_ptr<const Gate> gate = {});
  QFuture<WriteResult> attempt(Kept kept, bool retried);
  void written(const Kept &kept, bool retried, const WriteResult &result, bool closed);
  // `retried`: a try of a write kept already, which stays in its place (and stays gone when it
  // was forgotten meanwhile); any other goes behind the ones kept.
  void keep(Kept kept, bool retried = false);
  // On the GUI thread, from the worker: how its opening went.
  void noteOpened();
  void noteClosed(const WriteFailure &failure);
  void tryKept();
  // After a try, or a failure with no try out: the next one armed, or nothing owed any more.
  void settle(const std::optional<WriteFailure> &failure);
  void tell();
  WriteRetry &retryTimer();

  std::filesystem::path m_path;
  Options m_options;
  QThread *m_thread;
  Worker *m_worker;
  // The writes asked for under each key, so that only the newest one's outcome counts.
  std::map<std::string, std::uint64_t> m_numbers;
  std::deque<Kept> m_kept;
  qint64 m_keptBytes = 0;
  std::size_t m_dropped = 0;
  std::optional<WriteFailure> m_unsavedFailure;
  std::optional<WriteFailure> m_openFailure;
  // The reason the log last gave for the opening, while it fails, and for a refusal.
  std::string m_loggedOpen;
  std::string m_loggedRefusal;
  std::unique_ptr<WriteRetry> m_retry;
  std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
  // Set as the store goes: the last tries run whatever a gate holds back.
  std::shared_ptr<std::atomic<bool>> m_exiting = std::make_shared<std::atomic<bool>>(false);
  int m_retrying = 0; // the writes of a try out
  int m_running = 0;  // writes and tries out
  bool m_told = false;
};

} // namespace core
