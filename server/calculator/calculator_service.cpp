/*
 * Keeps the calculator's history as one ordered list in memory and holds the expression engines,
 * of which at most one is current. A change to a single record is made in the list first;
 * writeRecord then turns what the list now says of it into an upsert or a delete for DatabaseFile
 * to run. Outcomes return through then(this, ...), so the list is changed on the service's thread,
 * and a failure that DatabaseFile does not keep is undone there. When the database opens,
 * mergeLoaded adds the rows read to the list, leaving out removed ids and records already listed.
 * Searching and grouping return copies and leave the list as it is.
 */
#include "server/calculator/calculator_service.h"

#include "server/calculator/tallix_calculator_backend.h"
#include "server/core/database.h"
#include "server/core/database_file.h"
#include "server/core/main_database.h"
#include "server/search/fuzzy_matcher.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcCalculator, "orvanta.calculator")

namespace {

// The default factory. The order here matters: startFirstAvailableBackend tries the backends in
// this order, and setBackend takes the first one whose id matches.
std::vector<std::unique_ptr<AbstractCalculatorBackend>> registeredBackends() {
  std::vector<std::unique_ptr<AbstractCalculatorBackend>> candidates;
  candidates.push_back(std::make_unique<TallixCalculatorBackend>());
  return candidates;
}

// Names the statement does not have are skipped.
void bindText(sqlite3_stmt *statement, const char *name, const QString &text) {
  // SQLite numbers parameters from 1 and returns 0 for an unknown name, so the index doubles as
  // the test.
  if (const int index = sqlite3_bind_parameter_index(statement, name)) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes. utf8 is gone at the end of this block, before
    // the statement is stepped.
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
  }
}

void bindInt64(sqlite3_stmt *statement, const char *name, std::int64_t value) {
  if (const int index = sqlite3_bind_parameter_index(statement, name))
    sqlite3_bind_int64(statement, index, value);
}

// Asks for the text before its size, so that the byte count is that of the UTF-8 form. A NULL
// column gives a null QString.
QString columnText(sqlite3_stmt *statement, int column) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

QString groupTitle(const char *title) { return QCoreApplication::translate("CalculatorService", title); }

QString serviceText(const char *text) { return QCoreApplication::translate("CalculatorService", text); }

// Every row, in the list's order, on the history's thread.
core::DatabaseFile::Result<std::vector<CalculatorHistoryRecord>> readRecords(sqlite3 *connection,
                                                                            const std::filesystem::path &path) {
  std::vector<CalculatorHistoryRecord> records;
  const db::Statement statement =
      db::prepare(connection, "SELECT id, type_hint, question, answer, created_at, pinned_at FROM calculator_history "
                              "ORDER BY pinned_at DESC, created_at DESC, rowid DESC");
  if (!statement)
    return std::unexpected(db::failure(connection, path));
  // SQLite sorts NULL below every number, so the pinned rows come first. Times are whole seconds:
  // the row order keeps records written within one second newest first, as they were listed.
  int rc = SQLITE_OK;
  // rc outlives the loop because both the end of the rows and an error leave it; only SQLITE_DONE
  // means that the list is complete. After an error the rows read so far are dropped, not returned
  // as a short history.
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    CalculatorHistoryRecord record;
    record.id = columnText(statement.get(), 0);
    record.typeHint = sqlite3_column_int(statement.get(), 1);
    record.question = columnText(statement.get(), 2);
    record.answer = columnText(statement.get(), 3);
    record.createdAt = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(statement.get(), 4));
    // sqlite3_column_int64 gives 0 for NULL, which would turn each unpinned record into one pinned
    // at the start of 1970.
    if (sqlite3_column_type(statement.get(), 5) != SQLITE_NULL)
      record.pinnedAt = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(statement.get(), 5));
    records.push_back(std::move(record));
  }
  if (rc != SQLITE_DONE)
    return std::unexpected(db::failure(connection, path));
  return records;
}

// One statement with the record's fields bound by name (names it lacks are skipped), stepped once.
core::WriteResult runStatement(sqlite3 *connection, const std::filesystem::path &path, const char *sql,
                               const std::optional<CalculatorHistoryRecord> &record, const QString &id) {
  const db::Statement statement = db::prepare(connection, sql);
  if (!statement)
    return std::unexpected(db::failure(connection, path));
  // The statement that deletes all rows has no :id, so the empty id passed with it is never bound.
  bindText(statement.get(), ":id", id);
  if (record) {
    if (const int index = sqlite3_bind_parameter_index(statement.get(), ":type_hint"))
      sqlite3_bind_int(statement.get(), index, record->typeHint);
    bindText(statement.get(), ":question", record->question);
    bindText(statement.get(), ":answer", record->answer);
    bindInt64(statement.get(), ":created", record->createdAt.toSecsSinceEpoch());
    // Looked up here and not through bindInt64, because a record without a pin has to be stored as
    // NULL; readRecords relies on that to tell the two apart.
    if (const int index = sqlite3_bind_parameter_index(statement.get(), ":pinned")) {
      if (record->pinnedAt)
        sqlite3_bind_int64(statement.get(), index, record->pinnedAt->toSecsSinceEpoch());
      else
        sqlite3_bind_null(statement.get(), index);
    }
  }
  const int rc = sqlite3_step(statement.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    return std::unexpected(db::failure(connection, path));
  return {};
}

// Where the list's order puts a record: pinned ones first, the most recently pinned first, then
// the others newest first, each before a record of the same time.
bool comesBefore(const CalculatorHistoryRecord &a, const CalculatorHistoryRecord &b) {
  // A strict order: for equal times it is false both ways, and place relies on that to put a new
  // record in front of its equals.
  if (a.pinnedAt.has_value() != b.pinnedAt.has_value())
    return a.pinnedAt.has_value();
  if (a.pinnedAt)
    return *a.pinnedAt > *b.pinnedAt;
  return a.createdAt > b.createdAt;
}

// The key of the one state a record's writes carry; "*" for the removal of all of them.
std::string recordKey(const QString &id) { return id.toStdString(); }
// addRecord makes ids of hexadecimal digits and hyphens, so none of them can collide with this
// key.
constexpr const char *kAllRecords = "*";

} // namespace

CalculatorService::CalculatorService(core::MainDatabase *database) : CalculatorService(database, registeredBackends) {}

CalculatorService::CalculatorService(core::MainDatabase *database, const BackendFactory &candidates) {
  // Without a database, or with one that has no path, m_database stays null. Each write then fails
  // at once in writeRecord, and an added record is taken out again.
  if (database && !database->path().empty()) {
    core::DatabaseFile::Options options;
    options.category = &lcCalculator();
    options.component = "Calculator";
    options.what = serviceText("the calculator history");
    options.keptNote = serviceText("The entries marked \"Not saved\" are saved as soon as it can be written");
    options.closedNote = QStringLiteral("calculations are kept until it opens");
    options.threadName = QStringLiteral("CalculatorHistory");
    options.maxKept = 256;
    m_database = std::make_unique<core::DatabaseFile>(
        database->path(),
        [path = database->path(), key = database->key()](bool) { return core::openMainConnection(path, key); },
        options, this);
    connect(m_database.get(), &core::DatabaseFile::unsavedChanged, this, &CalculatorService::recordsChanged);
    connect(m_database.get(), &core::DatabaseFile::opened, this, [this] {
      // Reads the rows again whenever the database reports that it opened. The continuation has
      // this as its context, so m_records is touched on the service's thread and not on the one
      // that read the rows.
      m_database->run<std::vector<CalculatorHistoryRecord>>([path = m_database->path()](sqlite3 *connection) {
            return readRecords(connection, path);
          }).then(this, [this](core::DatabaseFile::Result<std::vector<CalculatorHistoryRecord>> loaded) {
        if (loaded)
          mergeLoaded(std::move(*loaded));
      });
    });
    // Read once here, at the start: the one wait on it. A database that does not open leaves the
    // list empty until it does.
    auto loaded = m_database->runAndWait<std::vector<CalculatorHistoryRecord>>(
        [path = m_database->path()](sqlite3 *connection) { return readRecords(connection, path); });
    // The query already returns the rows in the list's order, so they are taken over whole instead
    // of being placed one by one.
    if (loaded)
      m_records = std::move(*loaded);
  }
  // Backends that are not activatable are destroyed with the temporary vector after the loop. None
  // is started here; that is left to setBackend or startFirstAvailableBackend.
  for (auto &backend : candidates())
    if (backend->isActivatable())
      m_backends.push_back(std::move(backend));
}

// The current backend is not stopped first; the backends go before the records and the QObject part.
CalculatorService::~CalculatorService() {
  // A plain pointer to an object that m_backends owns, so it is cleared before that object is
  // destroyed.
  m_currentBackend = nullptr;
  m_backends.clear();
  m_records.clear();
}

// An unknown id, or a backend that fails to start, returns false and leaves the current backend
// running.
bool CalculatorService::setBackend(const QString &id) {
  for (const auto &backend : m_backends)
    if (backend->id() == id)
      return activate(backend.get());
  qCWarning(lcCalculator).noquote() << "Trying to set non existent" << id << "as a calculator backend";
  return false;
}

bool CalculatorService::activate(AbstractCalculatorBackend *backend) {
  if (backend == m_currentBackend)
    return true;
  // The new backend starts before the old one is stopped, so a failed start costs nothing. During
  // a switch both are started for a short while.
  if (!backend->start()) {
    qCWarning(lcCalculator).noquote() << "Failed to start new calculator backend" << backend->id();
    return false;
  }
  qCInfo(lcCalculator).noquote() << "Started" << backend->displayName() << "calculator backend";
  // Only the presence of the variable counts: set to 0 it turns the refresh off too. The future is
  // not waited on, so the switch does not depend on the rates arriving.
  if (backend->canRefreshExchangeRates() && !qEnvironmentVariableIsSet("ORVANTA_DISABLE_AUTO_RATE_REFRESH"))
    backend->refreshExchangeRates();
  if (m_currentBackend)
    m_currentBackend->stop();
  m_currentBackend = backend;
  // prepare() may have been called before this backend became current; the flag passes that
  // request on.
  if (m_prepare)
    backend->prepare();
  return true;
}

void CalculatorService::prepare() {
  // Remembered even when there is no current backend, so that one activated later is prepared as
  // well.
  m_prepare = true;
  if (m_currentBackend)
    m_currentBackend->prepare();
}

// Unlike activate, this stops the current backend first, and that same backend may be started
// again by the loop. If no backend starts, there is no current one afterwards.
void CalculatorService::startFirstAvailableBackend() {
  if (m_currentBackend)
    m_currentBackend->stop();
  // A stopped backend is no longer current, whether or not another one starts.
  m_currentBackend = nullptr;
  for (const auto &backend : m_backends) {
    if (backend->start()) {
      qCInfo(lcCalculator).noquote() << "Started" << backend->displayName() << "calculator backend";
      m_currentBackend = backend.get();
      if (m_prepare)
        backend->prepare();
      return;
    }
  }
}

// --- history ---

CalculatorHistoryRecord *CalculatorService::find(const QString &id) {
  // The pointer leads into m_records, so it holds only until the next insertion or removal there.
  const auto found = std::ranges::find(m_records, id, &CalculatorHistoryRecord::id);
  return found == m_records.end() ? nullptr : &*found;
}

// Removes the record from the list and hands it over, or returns nullopt for an unknown id.
// Changing a pin time moves a record in the order, so callers take it out, change it and insert it
// again.
std::optional<CalculatorHistoryRecord> CalculatorService::take(const QString &id) {
  const auto found = std::ranges::find(m_records, id, &CalculatorHistoryRecord::id);
  if (found == m_records.end())
    return std::nullopt;
  CalculatorHistoryRecord record = std::move(*found);
  m_records.erase(found);
  return record;
}

// Inserts before the first record that does not come before the new one, which keeps a sorted list
// sorted. With unpinned records created at 30, 20 and 10, a new one of 20 goes to index 1, ahead
// of the older entry of the same time.
void CalculatorService::place(CalculatorHistoryRecord record) {
  const auto at = std::ranges::find_if(m_records, [&](const auto &each) { return !comesBefore(each, record); });
  m_records.insert(at, std::move(record));
}

// Empty when the record has no write waiting, and also when there is no database at all.
std::optional<QString> CalculatorService::unsavedReason(const QString &id) const {
  if (!m_database || !m_database->unsaved(recordKey(id)))
    return std::nullopt;
  return m_database->unsavedReason();
}

// Callers must change m_records first, since the statement is chosen from what the list holds now:
// a listed id is upserted, a missing one deleted. The pointer what is kept until the write ends,
// so it has to be a string literal or live as long.
CalculatorService::WriteFuture CalculatorService::writeRecord(const QString &id, const char *what,
                                                              std::function<void()> undo) {
  // Here undo runs before the function returns, not later from a continuation.
  if (!m_database) {
    qCCritical(lcCalculator).noquote() << what << "no main database";
    if (undo)
      undo();
    return QtFuture::makeReadyValueFuture(core::WriteResult(std::unexpected(
        core::WriteFailure{.step = core::WriteFailure::Step::OpenStore, .path = {}, .code = {}, .detail = "no main database"})));
  }
  const std::filesystem::path path = m_database->path();
  // A copy, because the write runs later and the list may have moved or dropped the record by
  // then.
  std::optional<CalculatorHistoryRecord> state;
  if (const CalculatorHistoryRecord *record = find(id))
    state = *record;
  core::DatabaseFile::Write write;
  // On a row that already exists only pinned_at is updated; the other fields do not change after
  // addRecord. The same statement thus serves adding, pinning and unpinning, even if the row was
  // never stored before.
  if (state)
    write = [path, state, id](sqlite3 *connection) {
      return runStatement(connection, path,
                          "INSERT INTO calculator_history (id, type_hint, question, answer, created_at, pinned_at) "
                          "VALUES (:id, :type_hint, :question, :answer, :created, :pinned) "
                          "ON CONFLICT(id) DO UPDATE SET pinned_at = excluded.pinned_at",
                          state, id);
    };
  else
    write = [path, id](sqlite3 *connection) {
      return runStatement(connection, path, "DELETE FROM calculator_history WHERE id = :id", std::nullopt, id);
    };
  return m_database->write(recordKey(id), std::move(write))
      .then(this, [this, what, undo = std::move(undo)](core::WriteResult result) {
        // A failure that DatabaseFile keeps leaves the list as it is, and unsavedReason reports
        // the record. Any other failure rolls the list back through undo before recordsChanged is
        // emitted, so listeners see the restored state.
        if (!result && !core::DatabaseFile::keeps(result.error())) {
          qCCritical(lcCalculator).noquote() << what << QString::fromStdString(core::describeFailure(result.error()));
          if (undo)
            undo();
          emit recordsChanged();
        }
        return result;
      });
}

CalculatorService::WriteFuture CalculatorService::addRecord(const AbstractCalculatorBackend::CalculatorResult &result) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  CalculatorHistoryRecord record{id, result.question, result.answer, std::int32_t(result.type),
                                 QDateTime::currentDateTime(), std::nullopt};
  // Goes directly below the pinned records without comparing times, so a new result is first among
  // the unpinned even if the clock went back.
  const auto firstUnpinned = std::ranges::find_if(m_records, [](const auto &each) { return !each.pinnedAt; });
  m_records.insert(firstUnpinned, std::move(record));
  return writeRecord(id, "Failed to add calculator record", [this, id] { take(id); });
}

CalculatorService::WriteFuture CalculatorService::pinRecord(const QString &id) {
  // Two levels: the outer one is empty when the id is not listed, the inner one when the record
  // was listed but not pinned. The undo needs the inner value.
  std::optional<std::optional<QDateTime>> before;
  if (std::optional<CalculatorHistoryRecord> record = take(id)) {
    before = record->pinnedAt;
    record->pinnedAt = QDateTime::currentDateTime();
    // The newest pin comes first, so no search for the place is needed. Pinning a pinned record
    // again renews its time and moves it to the top.
    m_records.insert(m_records.begin(), std::move(*record));
  }
  // Emitted for an unknown id as well; in that case nothing is written and the future reports
  // success.
  emit recordPinned(id);
  if (!before)
    return QtFuture::makeReadyValueFuture(core::WriteResult());
  // Puts back the earlier pin time and sorts the record in by it. If the record was removed in the
  // meantime, take finds nothing and the undo has no effect.
  return writeRecord(QString(id), "Failed to pin record", [this, id, was = *before] {
    if (std::optional<CalculatorHistoryRecord> record = take(id)) {
      record->pinnedAt = was;
      place(std::move(*record));
    }
  });
}

CalculatorService::WriteFuture CalculatorService::unpinRecord(const QString &id) {
  std::optional<std::optional<QDateTime>> before;
  if (std::optional<CalculatorHistoryRecord> record = take(id)) {
    before = record->pinnedAt;
    record->pinnedAt.reset();
    // Returns to its place by creation time, not to the top: a record created at 20 lands between
    // unpinned ones of 30 and 10.
    place(std::move(*record));
  }
  emit recordUnpinned(id);
  if (!before)
    return QtFuture::makeReadyValueFuture(core::WriteResult());
  return writeRecord(QString(id), "Failed to unpin record", [this, id, was = *before] {
    if (std::optional<CalculatorHistoryRecord> record = take(id)) {
      record->pinnedAt = was;
      place(std::move(*record));
    }
  });
}

CalculatorService::WriteFuture CalculatorService::removeRecord(const QString &id) {
  const std::optional<CalculatorHistoryRecord> removed = take(id);
  // Keeps mergeLoaded from bringing the row back when the rows are read before the delete has
  // reached the database.
  m_removed.insert(id);
  emit recordRemoved(id);
  // The delete is written even if the id was not listed, since the row may exist in a database
  // that has not been read yet. The undo lifts the mark in m_removed and restores the record only
  // if there was one and it is not listed again.
  return writeRecord(id, "Failed to remove record", [this, id, removed] {
    m_removed.erase(id);
    if (removed && !find(id))
      place(*removed);
  });
}

CalculatorService::WriteFuture CalculatorService::removeAllRecords() {
  // Empties the list at once and keeps the old records for the undo below.
  std::vector<CalculatorHistoryRecord> removed = std::exchange(m_records, {});
  for (const CalculatorHistoryRecord &record : removed)
    m_removed.insert(record.id);
  emit allRecordsRemoved();
  // Without a database there is nothing to put back, as each added record was already undone; the
  // call just yields the finished failure.
  if (!m_database)
    return writeRecord({}, "Failed to remove all calculator records", {});
  // What was kept of any record goes: the removal of all of them is the newest state.
  m_database->forgetUnsaved();
  return m_database
      ->write(kAllRecords,
              [path = m_database->path()](sqlite3 *connection) {
                return runStatement(connection, path, "DELETE FROM calculator_history", std::nullopt, {});
              })
      .then(this, [this, removed = std::move(removed)](core::WriteResult result) {
        if (!result && !core::DatabaseFile::keeps(result.error())) {
          qCCritical(lcCalculator).noquote() << "Failed to remove all calculator records"
                                             << QString::fromStdString(core::describeFailure(result.error()));
          // Records added since the removal stay. The old ones are sorted in among them, and an id
          // that is listed again is not doubled.
          for (const CalculatorHistoryRecord &record : removed) {
            m_removed.erase(record.id);
            if (!find(record.id))
              place(record);
          }
          emit recordsChanged();
        }
        return result;
      });
}

void CalculatorService::mergeLoaded(std::vector<CalculatorHistoryRecord> loaded) {
  // A removal of all of them not stored yet hides every row read; the records of this run stay
  // over what the rows say of them.
  const bool clearedAll = m_database->unsaved(kAllRecords);
  // Only adds to the list. A record pinned in this run while its row still says unpinned keeps its
  // pin, because find already knows the id. The rows go through place, so they mix in order with
  // records added before the database opened.
  for (CalculatorHistoryRecord &row : loaded)
    if (!clearedAll && !m_removed.contains(row.id) && !find(row.id))
      place(std::move(row));
  emit recordsChanged();
}

std::vector<CalculatorHistoryRecord> CalculatorService::searchRecords(const QString &query) const {
  if (query.isEmpty())
    return m_records;
  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  const std::string text = query.toStdString();
  const fzf::Query parsed(text, matcher);
  std::vector<CalculatorHistoryRecord> kept;
  // A query that is not empty but holds no words matches nothing, whereas an empty one returns the
  // whole history.
  if (!parsed.hasWords())
    return kept;
  for (const CalculatorHistoryRecord &record : m_records) {
    const std::string question = record.question.toStdString();
    const std::string answer = record.answer.toStdString();
    const fuzzy::Match match =
        matcher.matchWeighted({fzf::WeightedField{question, 1.0}, fzf::WeightedField{answer, 0.5}}, parsed);
    // The match only decides whether a record is kept. The result stays in the list's order,
    // pinned first, and is not sorted by score.
    if (match.coverage >= fuzzy::kMinCoverage)
      kept.push_back(record);
  }
  return kept;
}

std::vector<CalculatorHistoryGroup> CalculatorService::groupRecordsByDate(
    const std::vector<CalculatorHistoryRecord> &records, const QDateTime &now) {
  const QDate today = now.date();
  // dayOfWeek runs from 1 for Monday to 7 for Sunday. On Wednesday the 15th this goes back two
  // days to the 13th; on a Sunday it goes back six.
  const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
  const QDate firstOfMonth(today.year(), today.month(), 1);
  const QDate firstOfYear(today.year(), 1, 1);
  // Both ends count.
  const auto within = [](const QDateTime &time, const QDateTime &from, const QDateTime &to) {
    return from <= time && time <= to;
  };
  // The first test that holds wins, so they run from the narrowest span to the widest, with the
  // pin ahead of any date. On Wednesday the 2nd, a record from that week's Monday, the last day of
  // the previous month, still falls under the week.
  const std::array<std::function<bool(const CalculatorHistoryRecord &)>, 5> tests{
      [](const auto &record) { return record.pinnedAt.has_value(); },
      [&](const auto &record) { return within(record.createdAt, today.startOfDay(), today.endOfDay()); },
      [&](const auto &record) { return within(record.createdAt, monday.startOfDay(), monday.addDays(7).startOfDay()); },
      [&](const auto &record) {
        return within(record.createdAt, firstOfMonth.startOfDay(), firstOfMonth.addMonths(1).startOfDay());
      },
      [&](const auto &record) {
        return within(record.createdAt, firstOfYear.startOfDay(), firstOfYear.addYears(1).startOfDay());
      },
  };
  // In the order of the tests, with one more group at the end for records that pass none of them.
  // Empty groups are returned too, so callers get six each time. QT_TRANSLATE_NOOP marks the
  // literals for extraction, since groupTitle passes translate a variable.
  std::vector<CalculatorHistoryGroup> groups{
      {groupTitle(QT_TRANSLATE_NOOP("CalculatorService", "Pinned")), {}},
      {groupTitle(QT_TRANSLATE_NOOP("CalculatorService", "Today")), {}},
      {groupTitle(QT_TRANSLATE_NOOP("CalculatorService", "This week")), {}},
      {groupTitle(QT_TRANSLATE_NOOP("CalculatorService", "This month")), {}},
      {groupTitle(QT_TRANSLATE_NOOP("CalculatorService", "This year")), {}},
      {groupTitle(QT_TRANSLATE_NOOP("CalculatorService", "A few years ago")), {}},
  };
  // Each record on its own: one out of order (a clock that went back or ahead when it was
  // written) does not carry the records after it into its group.
  for (const CalculatorHistoryRecord &record : records) {
    // Ends at 5 when no test holds, which is the index of the last group. Adding a test therefore
    // needs a group at the same position.
    std::size_t group = 0;
    while (group < tests.size() && !tests[group](record))
      ++group;
    groups[group].records.push_back(record);
  }
  return groups;
}
