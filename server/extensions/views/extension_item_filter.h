// The local filter of one section of an extension's list or grid. The section keeps its own copy
// of the rendered items; while the extension leaves filtering on, the search text narrows them with
// the launcher's fuzzy matcher (title weight 1.0, subtitle 0.5, each keyword 0.3): an item stays
// at coverage fuzzy::kMinCoverage or more, best score first, equal scores in payload order. With
// filtering off, or no text, every item shows in payload order. Sections never reorder each other;
// a section left without items shows no rows at all.
//
// Display positions (what the models ask about) map to items through the hits; a position out of
// range has no item.
//
// Always called from the GUI thread: the matcher is the calling thread's.
#pragma once

#include "server/search/fuzzy_filter.h"
#include "server/search/fuzzy_matcher.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace extension_views {

// Title 1.0, subtitle 0.5, each keyword 0.3. Empty texts take no part.
fuzzy::Match scoreItemFields(std::string_view title, std::string_view subtitle,
                             std::span<const std::string> keywords, const fzf::Query &query, fzf::Matcher &matcher);

template <typename Item>
class ItemFilter {
public:
  // An item kept by the filter: its index among the items and its score.
  using FilterHit = typename FuzzyFilter<Item>::Row;

  ItemFilter(std::vector<Item> items, bool filtering) : m_filtering(filtering) {
    m_filter.setItems(std::move(items));
  }

  // Stores the text; filters only while filtering is on. `score(item, query, matcher)` gives an
  // item's match.
  template <typename ScoreFn> void setText(std::string_view text, const ScoreFn &score) {
    m_filter.setText(text);
    if (!m_filtering || text.empty())
      return; // every item shows; no index list is kept for that
    m_filter.run(score);
  }

  bool filtering() const { return m_filtering; }
  const std::string &text() const { return m_filter.text(); }
  const std::vector<Item> &items() const { return m_filter.items(); }
  std::span<const FilterHit> hits() const { return m_filter.rows(); }

  int count() const { return narrowed() ? int(m_filter.rows().size()) : int(m_filter.items().size()); }
  // Null for a position out of range.
  const Item *at(int position) const {
    if (position < 0 || position >= count())
      return nullptr;
    const std::size_t index = narrowed() ? std::size_t(m_filter.rows()[std::size_t(position)].index)
                                         : std::size_t(position);
    return &m_filter.items()[index];
  }

private:
  bool narrowed() const { return m_filtering && !m_filter.text().empty(); }

  FuzzyFilter<Item> m_filter;
  bool m_filtering;
};

} // namespace extension_views
