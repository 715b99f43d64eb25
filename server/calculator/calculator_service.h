// The calculator's long-lived service: owns the backends, knows the current one, starts and
// switches them, and keeps the calculation history: the rows of the main database's
// `calculator_history` and an in-memory copy of them in display order, which every successful
// write changes in step and nothing reloads (rows written by anyone else show at the next start).
//
// Invariant of records(): pinned records first, the most recently pinned first, then the others,
// newest first. Without a main database the history is empty and every write fails.
//
// GUI thread only.
#pragma once

#include "server/calculator/calculator_backend.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace core {
class MainDatabase;
}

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

  // Stores the copied result right after the pinned records; no signal. False (logged) when the
  // row could not be written.
  bool addRecord(const AbstractCalculatorBackend::CalculatorResult &result);
  // Each emits its signal after its statement succeeded, also for an id that no row has; false
  // (logged) when the statement failed, the list then unchanged.
  bool pinRecord(const QString &id);
  bool unpinRecord(const QString &id);
  bool removeRecord(const QString &id);
  // Empties the table and the list, then emits allRecordsRemoved.
  bool removeAllRecords();

  std::vector<CalculatorHistoryRecord> records() const { return m_records; }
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

private:
  bool activate(AbstractCalculatorBackend *backend);
  std::vector<CalculatorHistoryRecord> loadRecords() const;
  // Prepares, binds by name (names the statement lacks are skipped) and steps once.
  bool runWrite(const char *sql, const QString &id, std::optional<std::int64_t> epoch) const;
  QString lastError() const;

  core::MainDatabase *m_database = nullptr; // not owned
  std::vector<CalculatorHistoryRecord> m_records;
  AbstractCalculatorBackend *m_currentBackend = nullptr;
  bool m_prepare = false; // prepare() was asked for
  std::vector<std::unique_ptr<AbstractCalculatorBackend>> m_backends;
};
