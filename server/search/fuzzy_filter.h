// The filter core of a list of records of one type that the user narrows by typing: it keeps the
// records in the owner's order, the filter text and the rows that survive it, best first. The
// launcher's fuzzy-filtered list sections run on it; it knows nothing of how a record is shown,
// only how a record meets a query, which the caller hands to run().
//
// A record is kept when its match's coverage is at least fuzzy::kMinCoverage; kept rows are ordered
// by score, highest first, equal scores in record order. An empty filter keeps every record in
// order; a filter of blanks keeps none. The filter text survives item updates.
//
// Always called from the GUI thread.
#pragma once

#include "server/search/fuzzy_matcher.h"

#include <QStringView>

#include <algorithm>
#include <cstdint>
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
class FuzzyFilter {
public:
  struct Row {
    std::int32_t index; // into items()
    std::int32_t score;
  };

  // Only stored: the rows change at the next run().
  void setText(std::string_view text) { m_text.assign(text); }
  const std::string &text() const { return m_text; }

  void setItems(std::vector<T> items) { m_items = std::move(items); }
  const std::vector<T> &items() const { return m_items; }
  std::vector<T> &items() { return m_items; }

  // Filters the items with the stored text. `match(item, query, matcher)` gives a record's
  // fuzzy::Match against a query that has words.
  template <typename MatchFn> void run(const MatchFn &match) {
    m_rows.clear();
    m_rows.reserve(m_items.size());
    if (m_text.empty()) {
      for (std::size_t i = 0; i < m_items.size(); ++i)
        m_rows.push_back({static_cast<std::int32_t>(i), 0});
      return;
    }
    fzf::Matcher &matcher = fzf::Matcher::threadInstance();
    const fzf::Query query(m_text, matcher);
    if (!query.hasWords())
      return; // blanks only: nothing reaches the coverage
    for (std::size_t i = 0; i < m_items.size(); ++i) {
      const fuzzy::Match m = match(std::as_const(m_items[i]), query, matcher);
      if (m.coverage >= fuzzy::kMinCoverage)
        m_rows.push_back({static_cast<std::int32_t>(i), m.score});
    }
    // Rows are in record order, so breaking ties by index keeps the sort stable without a buffer.
    std::sort(m_rows.begin(), m_rows.end(),
              [](const Row &a, const Row &b) { return a.score != b.score ? a.score > b.score : a.index < b.index; });
  }

  // Puts the kept rows back in record order, for lists whose order is the user's own.
  void sortRowsByIndex() {
    std::sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) { return a.index < b.index; });
  }

  std::span<const Row> rows() const { return m_rows; }
  int count() const { return static_cast<int>(m_rows.size()); }
  // `row` must be below count().
  const T &itemAt(int row) const {
    return m_items[static_cast<std::size_t>(m_rows[static_cast<std::size_t>(row)].index)];
  }

private:
  std::vector<T> m_items;
  std::vector<Row> m_rows;
  std::string m_text; // UTF-8
};
