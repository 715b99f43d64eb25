#include "server/calculator/calculator_service.h"

#include "server/calculator/tallix_calculator_backend.h"
#include "server/core/database.h"
#include "server/core/main_database.h"
#include "server/search/fuzzy_matcher.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <array>

Q_LOGGING_CATEGORY(lcCalculator, "orvanta.calculator")

namespace {

std::vector<std::unique_ptr<AbstractCalculatorBackend>> registeredBackends() {
  std::vector<std::unique_ptr<AbstractCalculatorBackend>> candidates;
  candidates.push_back(std::make_unique<TallixCalculatorBackend>());
  return candidates;
}

// Names the statement does not have are skipped.
void bindText(sqlite3_stmt *statement, const char *name, const QString &text) {
  if (const int index = sqlite3_bind_parameter_index(statement, name)) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
  }
}

void bindInt64(sqlite3_stmt *statement, const char *name, std::int64_t value) {
  if (const int index = sqlite3_bind_parameter_index(statement, name))
    sqlite3_bind_int64(statement, index, value);
}

QString columnText(sqlite3_stmt *statement, int column) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

bool stepWrites(sqlite3_stmt *statement) {
  const int rc = sqlite3_step(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE)
    return false;
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return true;
}

QString groupTitle(const char *title) { return QCoreApplication::translate("CalculatorService", title); }

} // namespace

CalculatorService::CalculatorService(core::MainDatabase *database) : CalculatorService(database, registeredBackends) {}

CalculatorService::CalculatorService(core::MainDatabase *database, const BackendFactory &candidates)
    : m_database(database) {
  m_records = loadRecords();
  for (auto &backend : candidates())
    if (backend->isActivatable())
      m_backends.push_back(std::move(backend));
}

// The current backend is not stopped first; the backends go before the records and the QObject part.
CalculatorService::~CalculatorService() {
  m_currentBackend = nullptr;
  m_backends.clear();
  m_records.clear();
}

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
  if (!backend->start()) {
    qCWarning(lcCalculator).noquote() << "Failed to start new calculator backend" << backend->id();
    return false;
  }
  qCInfo(lcCalculator).noquote() << "Started" << backend->displayName() << "calculator backend";
  if (backend->canRefreshExchangeRates() && !qEnvironmentVariableIsSet("ORVANTA_DISABLE_AUTO_RATE_REFRESH"))
    backend->refreshExchangeRates();
  if (m_currentBackend)
    m_currentBackend->stop();
  m_currentBackend = backend;
  if (m_prepare)
    backend->prepare();
  return true;
}

void CalculatorService::prepare() {
  m_prepare = true;
  if (m_currentBackend)
    m_currentBackend->prepare();
}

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

QString CalculatorService::lastError() const {
  sqlite3 *connection = m_database ? m_database->connection() : nullptr;
  return connection ? QString::fromStdString(db::errorMessage(connection)) : QStringLiteral("no main database");
}

std::vector<CalculatorHistoryRecord> CalculatorService::loadRecords() const {
  std::vector<CalculatorHistoryRecord> records;
  sqlite3 *connection = m_database ? m_database->connection() : nullptr;
  if (!connection)
    return records;
  const db::Statement statement =
      db::prepare(connection, "SELECT id, type_hint, question, answer, created_at, pinned_at FROM calculator_history "
                              "ORDER BY pinned_at DESC, created_at DESC, rowid DESC");
  if (!statement)
    return records;
  // SQLite sorts NULL below every number, so the pinned rows come first. Times are whole seconds:
  // the row order keeps records written within one second newest first, as they were listed.
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    CalculatorHistoryRecord record;
    record.id = columnText(statement.get(), 0);
    record.typeHint = sqlite3_column_int(statement.get(), 1);
    record.question = columnText(statement.get(), 2);
    record.answer = columnText(statement.get(), 3);
    record.createdAt = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(statement.get(), 4));
    if (sqlite3_column_type(statement.get(), 5) != SQLITE_NULL)
      record.pinnedAt = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(statement.get(), 5));
    records.push_back(std::move(record));
  }
  return records;
}

bool CalculatorService::runWrite(const char *sql, const QString &id, std::optional<std::int64_t> epoch) const {
  sqlite3 *connection = m_database ? m_database->connection() : nullptr;
  if (!connection)
    return false;
  const db::Statement statement = db::prepare(connection, sql);
  if (!statement)
    return false;
  bindText(statement.get(), ":id", id);
  if (epoch)
    bindInt64(statement.get(), ":epoch", *epoch);
  return stepWrites(statement.get());
}

bool CalculatorService::addRecord(const AbstractCalculatorBackend::CalculatorResult &result) {
  sqlite3 *connection = m_database ? m_database->connection() : nullptr;
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  bool written = false;
  if (connection) {
    if (const db::Statement statement = db::prepare(
            connection, "INSERT INTO calculator_history (id, type_hint, question, answer, created_at) "
                        "VALUES (:id, :type_hint, :question, :answer, :epoch)")) {
      bindText(statement.get(), ":id", id);
      if (const int index = sqlite3_bind_parameter_index(statement.get(), ":type_hint"))
        sqlite3_bind_int(statement.get(), index, std::int32_t(result.type));
      bindText(statement.get(), ":question", result.question);
      bindText(statement.get(), ":answer", result.answer);
      bindInt64(statement.get(), ":epoch", QDateTime::currentSecsSinceEpoch());
      written = stepWrites(statement.get());
    }
  }
  if (!written) {
    qCCritical(lcCalculator).noquote() << "Failed to add calculator record" << lastError();
    return false;
  }
  CalculatorHistoryRecord record{id, result.question, result.answer, std::int32_t(result.type),
                                 QDateTime::currentDateTime(), std::nullopt};
  const auto firstUnpinned = std::ranges::find_if(m_records, [](const auto &each) { return !each.pinnedAt; });
  m_records.insert(firstUnpinned, std::move(record));
  return true;
}

bool CalculatorService::pinRecord(const QString &id) {
  if (!runWrite("UPDATE calculator_history SET pinned_at = :epoch WHERE id = :id", id,
                QDateTime::currentSecsSinceEpoch())) {
    qCCritical(lcCalculator).noquote() << "Failed to pin record with id" << id << lastError();
    return false;
  }
  if (const auto found = std::ranges::find(m_records, id, &CalculatorHistoryRecord::id); found != m_records.end()) {
    CalculatorHistoryRecord record = std::move(*found);
    m_records.erase(found);
    record.pinnedAt = QDateTime::currentDateTime();
    m_records.insert(m_records.begin(), std::move(record));
  }
  emit recordPinned(id);
  return true;
}

bool CalculatorService::unpinRecord(const QString &id) {
  if (!runWrite("UPDATE calculator_history SET pinned_at = NULL WHERE id = :id", id, std::nullopt)) {
    qCCritical(lcCalculator).noquote() << "Failed to unpin record with id" << id << lastError();
    return false;
  }
  if (const auto found = std::ranges::find(m_records, id, &CalculatorHistoryRecord::id); found != m_records.end()) {
    CalculatorHistoryRecord record = std::move(*found);
    m_records.erase(found);
    record.pinnedAt.reset();
    auto place = std::ranges::find_if(m_records, [](const auto &each) { return !each.pinnedAt; });
    // Before the first record that is not later, so it goes before one of the same time.
    place = std::find_if(place, m_records.end(), [&](const auto &each) { return each.createdAt <= record.createdAt; });
    m_records.insert(place, std::move(record));
  }
  emit recordUnpinned(id);
  return true;
}

bool CalculatorService::removeRecord(const QString &id) {
  if (!runWrite("DELETE FROM calculator_history WHERE id = :id", id, std::nullopt)) {
    qCCritical(lcCalculator).noquote() << "Failed to remove record with id" << id << lastError();
    return false;
  }
  if (const auto found = std::ranges::find(m_records, id, &CalculatorHistoryRecord::id); found != m_records.end())
    m_records.erase(found);
  emit recordRemoved(id);
  return true;
}

bool CalculatorService::removeAllRecords() {
  if (!runWrite("DELETE FROM calculator_history", {}, std::nullopt)) {
    qCCritical(lcCalculator).noquote() << "Failed to remove all calculator records" << lastError();
    return false;
  }
  m_records.clear();
  emit allRecordsRemoved();
  return true;
}

std::vector<CalculatorHistoryRecord> CalculatorService::searchRecords(const QString &query) const {
  if (query.isEmpty())
    return m_records;
  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  const std::string text = query.toStdString();
  const fzf::Query parsed(text, matcher);
  std::vector<CalculatorHistoryRecord> kept;
  if (!parsed.hasWords())
    return kept;
  for (const CalculatorHistoryRecord &record : m_records) {
    const std::string question = record.question.toStdString();
    const std::string answer = record.answer.toStdString();
    const fuzzy::Match match =
        matcher.matchWeighted({fzf::WeightedField{question, 1.0}, fzf::WeightedField{answer, 0.5}}, parsed);
    if (match.coverage >= fuzzy::kMinCoverage)
      kept.push_back(record);
  }
  return kept;
}

std::vector<CalculatorHistoryGroup> CalculatorService::groupRecordsByDate(
    const std::vector<CalculatorHistoryRecord> &records, const QDateTime &now) {
  const QDate today = now.date();
  const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
  const QDate firstOfMonth(today.year(), today.month(), 1);
  const QDate firstOfYear(today.year(), 1, 1);
  const auto within = [](const QDateTime &time, const QDateTime &from, const QDateTime &to) {
    return from <= time && time <= to;
  };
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
    std::size_t group = 0;
    while (group < tests.size() && !tests[group](record))
      ++group;
    groups[group].records.push_back(record);
  }
  return groups;
}
