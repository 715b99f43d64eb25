// The calculation history view: the past calculations in date groups, filtered by the search
// text, and above them the search text's own answer from the current backend. Every pin, unpin or
// removal rebuilds the list for the same search text from the service's in-memory history, and so
// does every other change of it (a change taken back, rows read late); an entry not stored yet is
// marked "Not saved" with why.
//
// The model holds the live section first, then one section per date group that has records.
// GUI thread only.
#pragma once

#include "server/calculator/calculator_backend.h"
#include "server/calculator/calculator_service.h"
#include "server/views/list_view_host.h"
#include "server/views/section_source.h"

#include <QCoreApplication>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class ServiceRootCalculator;

// The computed answer of the search text; one row while there is one.
class CalcLiveSection : public SectionSource {
  Q_DECLARE_TR_FUNCTIONS(CalcLiveSection)

public:
  enum Role {
    IsCalculatorRole = Qt::UserRole + 100, // 356
    CalcQuestionRole,
    CalcQuestionUnitRole,
    CalcAnswerRole,
    CalcAnswerUnitRole, // 360
  };

  const std::optional<AbstractCalculatorBackend::CalculatorResult> &result() const { return m_result; }
  // The section changed; the model is told with `keepSelection`.
  void setResult(std::optional<AbstractCalculatorBackend::CalculatorResult> result, bool keepSelection);
  // Where the copy actions record what they copied.
  void setHistory(std::weak_ptr<ServiceRootCalculator> history) { m_history = std::move(history); }

  QString title() const override { return tr("Calculator"); }
  int count() const override { return m_result ? 1 : 0; }
  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  QVariant data(int item, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  QHash<int, QVariant> defaultRoleValues() const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  bool has(int item) const { return m_result && item == 0; }

  std::optional<AbstractCalculatorBackend::CalculatorResult> m_result;
  std::weak_ptr<ServiceRootCalculator> m_history;
};

// One date group of past calculations.
class CalcHistorySection : public SectionSource {
  Q_DECLARE_TR_FUNCTIONS(CalcHistorySection)

public:
  // `unsaved`: why the records of these ids are not stored yet; each is marked "Not saved".
  CalcHistorySection(QString title, std::vector<CalculatorHistoryRecord> records,
                     std::map<QString, QString> unsaved = {})
      : m_title(std::move(title)), m_records(std::move(records)), m_unsaved(std::move(unsaved)) {}

  const std::vector<CalculatorHistoryRecord> &records() const { return m_records; }

  QString title() const override { return m_title; }
  int count() const override { return int(m_records.size()); }
  // The record id, so that a rebuild keeps the selected record.
  QString itemId(int item) const override;
  QString itemTitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  std::vector<ListItemAccessory> itemAccessories(int item) const override;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  const CalculatorHistoryRecord *at(int item) const {
    return item >= 0 && item < count() ? &m_records[std::size_t(item)] : nullptr;
  }

  QString m_title;
  std::vector<CalculatorHistoryRecord> m_records;
  std::map<QString, QString> m_unsaved;
};

class CalcHistoryViewHost : public ListViewHost {
  Q_OBJECT

public:
  CalcHistoryViewHost();
  ~CalcHistoryViewHost() override;

  // "CalcHistoryListView".
  QUrl qmlComponentUrl() const override;
  void initialize() override;
  void textChanged(const QString &text) override;
  void pushed() override;

  const CalcLiveSection &liveSection() const { return m_liveSection; }
  const std::vector<std::unique_ptr<CalcHistorySection>> &historySections() const { return m_historySections; }

private:
  void refresh(const QString &text);

  CalculatorService *m_service = nullptr; // the registry's
  std::shared_ptr<ServiceRootCalculator> m_history;
  QString m_searchText;
  std::vector<std::unique_ptr<CalcHistorySection>> m_historySections;
  CalcLiveSection m_liveSection;
};
