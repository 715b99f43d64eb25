// A list section of records of one type that the user narrows by typing: it keeps the records in
// the owner's order, the filter text and the rows that survive it, best first. Every built-in list
// of bookmarks, windows, snippets, extensions and the like is one of these with its own record
// type; a subclass says how a record reads (title, subtitle, id) and which of its texts the filter
// looks at, with what weight.
//
// A record is kept when its match's coverage is at least fuzzy::kMinCoverage; kept rows are ordered
// by score, highest first, equal scores in record order. An empty filter keeps every record in
// order; a filter of blanks keeps none. The filter survives item updates.
//
// Always called from the GUI thread.
#pragma once

#include "server/search/fuzzy_matcher.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fzf {

// The UTF-8 form of a UTF-16 text, written into a buffer that is reused from call to call; for
// scoring records that hold QStrings without allocating per record.
std::string_view toUtf8(QStringView text, std::string &buffer);

} // namespace fzf

template <typename T>
class FuzzySection {
public:
  struct Row {
    std::int32_t index; // into items()
    std::int32_t score;
  };
  using SelectionCallback = std::function<void(const T *)>;

  FuzzySection() = default;
  FuzzySection(const FuzzySection &) = delete;
  FuzzySection &operator=(const FuzzySection &) = delete;
  virtual ~FuzzySection() = default;

  // How one record reads.
  virtual QString sectionTitle() const { return {}; }
  virtual QString title(const T &item) const = 0;
  virtual QString subtitle(const T &) const { return {}; }
  virtual QString id(const T &item) const { return title(item); }
  // The record against a query with words: matcher.matchWeighted over its weighted fields.
  virtual fuzzy::Match match(const T &item, const fzf::Query &query, fzf::Matcher &matcher) const = 0;

  // Stores the text (UTF-8) and filters.
  void setFilter(std::string_view filter) {
    m_filter.assign(filter);
    refilter();
  }
  const std::string &filterText() const { return m_filter; }

  // Replaces the records and filters them with the stored text; `notify` tells the owner.
  void setItems(std::vector<T> items, bool notify = true) {
    m_items = std::move(items);
    refilter();
    if (notify)
      sectionChanged();
  }
  // Filters again, after the records changed in place.
  void refilter() {
    runFilter();
    filtered();
  }

  const std::vector<T> &items() const { return m_items; }
  std::vector<T> &items() { return m_items; }
  std::span<const Row> rows() const { return m_rows; }

  int count() const { return static_cast<int>(m_rows.size()); }
  const T &itemAt(int row) const {
    return m_items[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(row)].index)];
  }
  QString rowTitle(int row) const { return title(itemAt(row)); }
  QString rowSubtitle(int row) const { return subtitle(itemAt(row)); }
  QString rowId(int row) const { return id(itemAt(row)); }

  void setSelectionCallback(SelectionCallback callback) { m_onSelected = std::move(callback); }
  void rowSelected(int row) {
    if (m_onSelected && row >= 0 && row < count())
      m_onSelected(&itemAt(row));
  }
  void selectionCleared() {
    if (m_onSelected)
      m_onSelected(nullptr);
  }

protected:
  // After every filter run.
  virtual void filtered() {}
  // The records were replaced: the owner should re-read the section.
  virtual void sectionChanged() {}

private:
  void runFilter() {
    m_rows.clear();
    m_rows.reserve(m_items.size());
    if (m_filter.empty()) {
      for (std::size_t i = 0; i < m_items.size(); ++i)
        m_rows.push_back({static_cast<std::int32_t>(i), 0});
      return;
    }
    fzf::Matcher &matcher = fzf::Matcher::threadInstance();
    const fzf::Query query(m_filter, matcher);
    if (!query.hasWords())
      return; // blanks only: nothing reaches the coverage
    for (std::size_t i = 0; i < m_items.size(); ++i) {
      const fuzzy::Match m = match(m_items[i], query, matcher);
      if (m.coverage >= fuzzy::kMinCoverage)
        m_rows.push_back({static_cast<std::int32_t>(i), m.score});
    }
    // Rows are in record order, so breaking ties by index keeps the sort stable without a buffer.
    std::sort(m_rows.begin(), m_rows.end(),
              [](const Row &a, const Row &b) { return a.score != b.score ? a.score > b.score : a.index < b.index; });
  }

  std::vector<T> m_items;
  std::vector<Row> m_rows;
  std::string m_filter;
  SelectionCallback m_onSelected;
};
