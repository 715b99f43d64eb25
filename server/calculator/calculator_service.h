// The calculator's long-lived service: owns the backends, knows the current one, starts and
// switches them, and keeps the calculation history: the rows of the main database's
// `calculator_history` and an in-memory copy of them in display order. A change takes effect in
// the copy at once and is written on the history's own thread under the write rule of
// core::DatabaseFile (its own connection to the main database): a write the storage cannot take
// yet (a full disk, a database that does not open) is kept in the record's newest state, the
// record marked (unsavedReason) and the person told once, and it lands by itself once it can; a
// write refused for what it holds (the table gone) is taken back in the copy, and its future says
// why. The rows are read once at the start, and again when the database opens after it did not;
// rows written by anyone else show then or at the next start.
//
// Invariant of records(): pinned records first, the most recently pinned first, then the others,
// newest first. Without a main database (none given) the history is empty and every write fails.
//
// GUI thread only.
#pragma once

#include "server/calculator/calculator_backend.h"
#include "server/core/write_failure.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <set>
#include <vector>

namespace core {
class DatabaseFile;
class MainDatabase;
} // namespace core

// One row of the history.
struct CalculatorHistoryRecord {
  QString id; // a UUID without braces
  QString question;
  QString answer;
  std::int32_t typeHint = 0; // the result's CalculatorResultType
  QDateTime createdAt;       // local time
  std::optional<QDateTime> pinnedAt;

  bool operator==(const CalculatorHistoryRecord &) const = default;
};

struct CalculatorHistoryGroup {
  QString title;
  std::vector<CalculatorHistoryRecord> records;
};

class CalculatorService : public QObject {
  Q_OBJECT

public:
  using BackendFactory = std::function<std::vector<std::unique_ptr<AbstractCalculatorBackend>>()>;

  // Registers the engine backend; nothing is started.
  explicit CalculatorService(core::MainDatabase *database);
  // Tests hand in their own candidates; only the activatable ones are kept.
  CalculatorService(core::MainDatabase *database, const BackendFactory &candidates);
  ~CalculatorService() override;

  const std::vector<std::unique_ptr<AbstractCalculatorBackend>> &backends() const { return m_backends; }
  // Null until a backend has been made current; callers test it before computing.
  AbstractCalculatorBackend *currentBackend() const { return m_currentBackend; }

  // The backend with this id made current (started, its rates refreshed once unless
  // ORVANTA_DISABLE_AUTO_RATE_REFRESH is set). False for an unknown id or a failed start.
  bool setBackend(const QString &id);
  // Stops the current backend and makes the first that starts current, without a refresh.
  // When none starts nothing is current.
  void startFirstAvailableBackend();
  // Has the current backend, and every backend made current later, prepare for the first query.
  void prepare();

  using WriteFuture = QFuture<core::WriteResult>;
  // Puts the copied result right after the pinned records; no signal. The future says how its
  // write went: a failure that is kept marks the record, one refused takes it out again.
  WriteFuture addRecord(const AbstractCalculatorBackend::CalculatorResult &result);
  // Each changes the list and emits its signal at once, also for an id that no record has; a
  // write refused later takes the change back (recordsChanged).
  WriteFuture pinRecord(const QString &id);
  WriteFuture unpinRecord(const QString &id);
  WriteFuture removeRecord(const QString &id);
  // Empties the list, emits allRecordsRemoved, and empties the table.
  WriteFuture removeAllRecords();

  std::vector<CalculatorHistoryRecord> records() const { return m_records; }
  // Why the record's newest state is not stored yet, in words ("No space left on device").
  std::optional<QString> unsavedReason(const QString &id) const;
  // For tests: the history's database and its write rule; null without a main database.
  core::DatabaseFile *database() const { return m_database.get(); }
  // The records whose question (weight 1) or answer (weight 0.5) fuzzily match every word of
  // `query`, in list order; all of them for an empty query, none for blanks only.
  std::vector<CalculatorHistoryRecord> searchRecords(const QString &query) const;
  // The six date groups, in order and empty ones included: "Pinned", "Today", "This week",
  // "This month", "This year", "A few years ago". Each record goes to the first group whose
  // test it passes, so a record dated in the future (a wrong clock) lands in the last one.
  static std::vector<CalculatorHistoryGroup> groupRecordsByDate(const std::vector<CalculatorHistoryRecord> &records,
                                                                const QDateTime &now = QDateTime::currentDateTime());

signals:
  void recordRemoved(const QString &id);
  void recordPinned(const QString &id);
  void recordUnpinned(const QString &id);
  void allRecordsRemoved();
  // The list changed otherwise: a change taken back, the rows read after the database opened, a
  // record's mark came or went.
  void recordsChanged();

private:
  bool activate(AbstractCalculatorBackend *backend);
  // Writes the record's state as the list holds it now (its row gone when the list has none);
  // `undo` takes the change back in the list when the write is refused.
  WriteFuture writeRecord(const QString &id, const char *what, std::function<void()> undo);
  // The rows read after the database opened, with what changed meanwhile kept over them.
  void mergeLoaded(std::vector<CalculatorHistoryRecord> loaded);
  // Puts `record` where the list's order says.
  void place(CalculatorHistoryRecord record);
  CalculatorHistoryRecord *find(const QString &id);
  std::optional<CalculatorHistoryRecord> take(const QString &id);

  std::unique_ptr<core::DatabaseFile> m_database;
  std::vector<CalculatorHistoryRecord> m_records;
  // Removed while this run: a row of them read later from a database that opened late is gone.
  std::set<QString> m_removed;
  AbstractCalculatorBackend *m_currentBackend = nullptr;
  bool m_prepare = false; // prepare() was asked for
  std::vector<std::unique_ptr<AbstractCalculatorBackend>> m_backends;
};
