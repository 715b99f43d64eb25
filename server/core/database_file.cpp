#include "server/core/database_file.h"

#include "server/core/state_file.h"
#include "server/core/text_utils.h"
#include "server/core/write_retry.h"

#include <QThread>

#include <algorithm>
#include <atomic>

namespace fs = std::filesystem;

namespace core {

namespace {

// A failure that may lie with the connection itself (its file moved, gone, or unreadable): the
// next try opens the file anew.
bool needsNewConnection(const WriteFailure &failure) {
  if (failure.code.category() != db::sqliteCategory())
    return false;
  switch (failure.code.value() & 0xff) {
  case SQLITE_READONLY:
  case SQLITE_IOERR:
  case SQLITE_CANTOPEN:
  case SQLITE_NOTADB:
  case SQLITE_CORRUPT:
    return true;
  default:
    return false;
  }
}

} // namespace

// Lives on the database's thread and holds the connection there.
class DatabaseFile::Worker : public QObject {
public:
  Worker(DatabaseFile *owner, Opener opener) : m_owner(owner), m_opener(std::move(opener)) {}

  // On the thread: opens when it must, tells the owner how that went, then runs the task.
  void run(const Task &task) {
    if (!m_connection) {
      Result<db::Connection> opened = m_opener ? m_opener(m_first)
                                               : Result<db::Connection>(std::unexpected(WriteFailure{}));
      if (!opened) {
        const WriteFailure failure = std::move(opened.error());
        QMetaObject::invokeMethod(m_owner, [owner = m_owner, failure] { owner->noteClosed(failure); },
                                  Qt::QueuedConnection);
        task(nullptr, &failure);
        return;
      }
      m_connection = std::move(*opened);
      QMetaObject::invokeMethod(m_owner, [owner = m_owner] { owner->noteOpened(); }, Qt::QueuedConnection);
      m_first = false;
    }
    task(m_connection.get(), nullptr);
  }

  void dropConnection() { m_connection.reset(); }

private:
  DatabaseFile *m_owner;
  Opener m_opener;
  db::Connection m_connection;
  bool m_first = true;
};

DatabaseFile::DatabaseFile(fs::path path, Opener opener, Options options, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_options(std::move(options)), m_thread(new QThread(this)),
      m_worker(new Worker(this, std::move(opener))) {
  m_thread->setObjectName(m_options.threadName);
  m_worker->moveToThread(m_thread);
  connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
  // The thread starts with the first job: a store never asked opens nothing.
}

DatabaseFile::~DatabaseFile() {
  if (!m_thread->isRunning() && !m_thread->isFinished()) {
    delete m_worker;
    return;
  }
  // The writes not stored get a last try behind what is queued: they go with the process
  // otherwise. Only the log hears how it went.
  // The writes on their way run too, held back or not: the kept ones follow them in order.
  *m_exiting = true;
  auto lost = std::make_shared<std::atomic<int>>(0);
  for (const Kept &kept : m_kept)
    post([write = kept.write, lost](sqlite3 *connection, const WriteFailure *closed) {
      if (closed || !(*write)(connection))
        ++*lost;
    });
  QMetaObject::invokeMethod(
      m_worker,
      [worker = m_worker, thread = m_thread] {
        worker->dropConnection();
        thread->quit();
      },
      Qt::QueuedConnection);
  m_thread->wait();
  if (*lost > 0 && m_options.category)
    qCWarning(*m_options.category).noquote()
        << QStringLiteral("%1: %2 writes kept unsaved could not be saved before the exit")
               .arg(QLatin1StringView(m_options.component))
               .arg(lost->load());
  m_retry.reset();
}

void DatabaseFile::post(Task task, std::shared_ptr<const Gate> gate) {
  if (!m_thread->isRunning())
    m_thread->start();
  QMetaObject::invokeMethod(
      m_worker,
      [worker = m_worker, task = std::move(task), gate = std::move(gate), exiting = m_exiting] {
        // Held back: it does not run, so nothing is opened for it.
        if (gate && gate->held && !*exiting)
          task(nullptr, nullptr);
        else
          worker->run(task);
      },
      Qt::QueuedConnection);
}

QFuture<WriteResult> DatabaseFile::write(std::string key, Write write, qint64 bytes, Landed landed, std::any state) {
  const std::uint64_t number = ++m_numbers[key];
  Kept kept{std::move(key), std::make_shared<const Write>(std::move(write)), std::move(landed), bytes, number, {},
            state.has_value() ? std::make_shared<const std::any>(std::move(state)) : nullptr};
  if (m_kept.empty()) {
    // Nothing on its way that it must follow: the writes after it follow it alone.
    if (m_running == 0)
      m_gate = std::make_shared<Gate>();
    return attempt(std::move(kept), false);
  }
  // Writes are kept: it goes behind them, kept itself until it lands, and they are tried now
  // (or are being tried) ahead of it.
  if (m_retrying == 0)
    tryKept();
  Kept queued = kept;
  kept.queued = true;
  queued.failure = m_unsavedFailure ? *m_unsavedFailure : m_openFailure ? *m_openFailure : WriteFailure{};
  keep(std::move(queued));
  emit unsavedChanged();
  return attempt(std::move(kept), false);
}

QFuture<WriteResult> DatabaseFile::attempt(Kept kept, bool retried) {
  ++m_running;
  // How the write went, and whether it found the database closed.
  using Outcome = std::pair<WriteResult, bool>;
  auto promise = std::make_shared<QPromise<Outcome>>();
  promise->start();
  std::shared_ptr<const Write> write = kept.write;
  QFuture<WriteResult> future =
      promise->future().then(this, [this, kept = std::move(kept), retried](const Outcome &outcome) {
        written(kept, retried, outcome.first, outcome.second);
        return outcome.first;
      });
  post([promise, write, worker = m_worker, gate = m_gate, exiting = m_exiting](sqlite3 *connection,
                                                                             const WriteFailure *closed) {
    if (gate->held && !*exiting) {
      // One asked before it is kept: landing now, it would go before that one.
      promise->addResult(Outcome{WriteResult(std::unexpected(*gate->held)), gate->closed});
      promise->finish();
      return;
    }
    WriteResult result = closed ? WriteResult(std::unexpected(*closed)) : (*write)(connection);
    if (!closed && !result && needsNewConnection(result.error()))
      worker->dropConnection();
    if (!result && (closed || keeps(result.error()))) {
      gate->held = result.error();
      gate->closed = closed != nullptr;
    }
    promise->addResult(Outcome{std::move(result), closed != nullptr});
    promise->finish();
  }, m_gate);
  return future;
}

void DatabaseFile::written(const Kept &write, bool retried, const WriteResult &result, bool closed) {
  --m_running;
  if (retried)
    --m_retrying;
  const std::string &key = write.key;
  const bool newest = m_numbers[key] == write.number;
  const auto keptAt = std::ranges::find(m_kept, key, &Kept::key);
  bool changed = false;
  const auto dropKept = [&] {
    if (newest && keptAt != m_kept.end()) {
      m_keptBytes -= keptAt->bytes;
      m_kept.erase(keptAt);
      changed = true;
    }
  };
  if (result) {
    dropKept();
    if (write.landed)
      write.landed();
  } else if (closed || keeps(result.error())) {
    // A database that does not open keeps what is written meanwhile, whatever keeps it closed:
    // the person may mend that.
    if (newest) {
      Kept kept = write;
      kept.failure = result.error();
      keep(std::move(kept), retried);
      changed = true;
    }
  } else {
    // Refused for what it holds: trying again changes nothing, and an older state kept under the
    // key would take the newer one back.
    dropKept();
    if (const std::string words = describeFailure(result.error()); m_options.category && words != m_loggedRefusal) {
      m_loggedRefusal = words;
      qCWarning(*m_options.category).noquote()
          << QStringLiteral("%1: could not save to %2: %3")
                 .arg(QLatin1StringView(m_options.component), pathText(m_path), QString::fromStdString(words));
    }
  }
  // Nothing of the key is on its way or kept any more: its count starts anew, and a store of
  // many keys (a copy each) keeps no trace of the ones done.
  if (newest && !unsaved(key))
    m_numbers.erase(key);
  if (m_retrying == 0) {
    if (result && !retried && !m_kept.empty()) {
      // A write that landed says there is room again: the kept ones not on their way go now.
      if (m_running == 0)
        tryKept();
    } else {
      settle(result ? std::nullopt : std::optional(result.error()));
    }
  }
  if (changed)
    emit unsavedChanged();
}

void DatabaseFile::keep(Kept kept, bool retried) {
  const auto same = std::ranges::find(m_kept, kept.key, &Kept::key);
  if (same != m_kept.end() && same->number == kept.number) {
    // Kept already, in its place among the others.
    m_unsavedFailure = kept.failure;
    m_keptBytes += kept.bytes - same->bytes;
    *same = std::move(kept);
  } else if (retried || kept.queued) {
    // Forgotten while it was on its way (a removal of what it wrote followed): it stays so.
    return;
  } else if (m_unsavedFailure = kept.failure; same != m_kept.end()) {
    // A newer state than the one kept: it goes where it was asked, behind the others.
    m_keptBytes -= same->bytes;
    m_kept.erase(same);
    m_keptBytes += kept.bytes;
    m_kept.push_back(std::move(kept));
  } else if (m_options.maxKeptBytes > 0 && kept.bytes > m_options.maxKeptBytes) {
    ++m_dropped;
    if (m_options.category)
      qCWarning(*m_options.category).noquote()
          << QStringLiteral("%1: a write of %2 could not be saved and is too large to keep until it can")
                 .arg(QLatin1StringView(m_options.component), formatSize(std::uint64_t(kept.bytes)));
  } else {
    m_keptBytes += kept.bytes;
    m_kept.push_back(std::move(kept));
  }
  while (!m_kept.empty() && (m_kept.size() > m_options.maxKept ||
                             (m_options.maxKeptBytes > 0 && m_keptBytes > m_options.maxKeptBytes))) {
    m_keptBytes -= m_kept.front().bytes;
    m_kept.pop_front();
    ++m_dropped;
    if (m_options.category)
      qCWarning(*m_options.category).noquote()
          << QStringLiteral("%1: the oldest write kept unsaved is dropped for a newer one")
                 .arg(QLatin1StringView(m_options.component));
  }
  if (!m_kept.empty())
    tell();
}

void DatabaseFile::forgetUnsaved(const std::function<bool(const std::string &key)> &which) {
  const std::size_t before = m_kept.size();
  std::erase_if(m_kept, [&](const Kept &kept) { return !which || which(kept.key); });
  if (m_kept.size() == before)
    return;
  m_keptBytes = 0;
  for (const Kept &kept : m_kept)
    m_keptBytes += kept.bytes;
  if (!m_kept.empty()) {
    emit unsavedChanged();
    return;
  }
  m_unsavedFailure.reset();
  // Nothing of it is kept to be saved: no word of it is owed, now or once it opens.
  if (std::exchange(m_told, false))
    unsavedGone(m_path);
  if (m_retrying == 0)
    settle(std::nullopt);
  emit unsavedChanged();
}

bool DatabaseFile::unsaved(const std::string &key) const {
  return std::ranges::find(m_kept, key, &Kept::key) != m_kept.end();
}

QString DatabaseFile::unsavedReason() const {
  if (m_kept.empty() || !m_unsavedFailure)
    return {};
  return QString::fromStdString(failureReason(*m_unsavedFailure));
}

QString DatabaseFile::keepingReason() const {
  if (m_openFailure)
    return QString::fromStdString(failureReason(*m_openFailure));
  return unsavedReason();
}

void DatabaseFile::tell() {
  if (!m_unsavedFailure)
    return;
  m_told = true;
  QString reason = QString::fromStdString(failureReason(*m_unsavedFailure));
  if (!m_options.keptNote.isEmpty())
    reason = QStringLiteral("%1. %2").arg(reason, m_options.keptNote);
  tellUnsaved(m_path, m_options.what, reason, m_options.category, m_options.component);
}

WriteRetry &DatabaseFile::retryTimer() {
  if (!m_retry)
    m_retry = std::make_unique<WriteRetry>(m_path, [this] { tryKept(); });
  return *m_retry;
}

void DatabaseFile::tryKept() {
  if (m_retrying > 0)
    return;
  if (m_kept.empty()) {
    if (!m_openFailure) {
      settle(std::nullopt);
      return;
    }
    // Nothing kept, and it does not open: the opening is the try.
    ++m_retrying;
    ++m_running;
    auto promise = std::make_shared<QPromise<WriteResult>>();
    promise->start();
    promise->future().then(this, [this](WriteResult result) {
      --m_running;
      --m_retrying;
      if (m_retrying == 0)
        settle(result ? std::nullopt : std::optional(result.error()));
    });
    post([promise](sqlite3 *, const WriteFailure *closed) {
      promise->addResult(closed ? WriteResult(std::unexpected(*closed)) : WriteResult());
      promise->finish();
    });
    return;
  }
  // In the order they were asked, after whatever was asked before the try; the first that fails
  // again holds back the ones after it.
  m_gate = std::make_shared<Gate>();
  std::vector<Kept> tries;
  for (const Kept &kept : m_kept)
    if (m_numbers[kept.key] == kept.number)
      tries.push_back(kept);
  m_retrying = int(tries.size());
  for (Kept &kept : tries)
    attempt(std::move(kept), true);
  // A newer state of each is on its way: its end arms the next try.
  if (m_retrying == 0)
    settle(m_unsavedFailure);
}

void DatabaseFile::settle(const std::optional<WriteFailure> &failure) {
  if (m_kept.empty() && !m_openFailure) {
    if (m_retry && m_retry->waiting())
      m_retry->landed();
    else if (!failure)
      WriteRetry::landedBeside(m_path);
    if (std::exchange(m_told, false)) {
      if (m_options.category)
        qCInfo(*m_options.category).noquote()
            << QStringLiteral("%1: what was kept unsaved is saved").arg(QLatin1StringView(m_options.component));
      unsavedLanded(m_path, m_options.what);
    }
    return;
  }
  const WriteFailure &reason = failure ? *failure : m_openFailure ? *m_openFailure : *m_unsavedFailure;
  retryTimer().failed(wantsRoom(reason));
}

void DatabaseFile::retry() { tryKept(); }

void DatabaseFile::noteOpened() {
  if (!m_openFailure)
    return;
  m_openFailure.reset();
  m_loggedOpen.clear();
  if (m_options.category)
    qCInfo(*m_options.category).noquote()
        << QStringLiteral("%1: opened %2").arg(QLatin1StringView(m_options.component), pathText(m_path));
  emit opened();
}

void DatabaseFile::noteClosed(const WriteFailure &failure) {
  m_openFailure = failure;
  if (const std::string words = describeFailure(failure); words != m_loggedOpen) {
    m_loggedOpen = words;
    if (m_options.category)
      qCCritical(*m_options.category).noquote()
          << QStringLiteral("%1: could not open %2%3")
                 .arg(QLatin1StringView(m_options.component), QString::fromStdString(words),
                      m_options.closedNote.isEmpty() ? QString() : QStringLiteral("; ") + m_options.closedNote);
  }
  // A job that found it closed, with no try out: the opening is tried again like a write.
  if (m_retrying == 0 && (!m_retry || !m_retry->armed()))
    retryTimer().failed(wantsRoom(failure));
}

} // namespace core
