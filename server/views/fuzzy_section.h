// A list section of records of one type that the user narrows by typing: bookmarks, windows,
// snippets, extensions and the like are each one of these with their own record type. A subclass
// says how a record reads (title, subtitle, icon, accessories, shortcut, id), builds its action
// panel, and says which of its texts the filter looks at, with what weight; the section answers
// the list model for the rows that survive the filter, best first.
//
// Filtering is FuzzyFilter's: a record is kept at coverage fuzzy::kMinCoverage or more, ordered by
// score, equal scores in record order; an empty filter keeps everything in order, blanks keep
// nothing; the filter text survives item updates.
//
// Always called from the GUI thread.
#pragma once

#include "server/search/fuzzy_filter.h"
#include "server/views/action_panel_state.h"
#include "server/views/section_source.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <typename T>
class FuzzySection : public SectionSource {
public:
  using Row = typename FuzzyFilter<T>::Row;
  // Called with the selected row's record, or with null when the selection is cleared.
  using SelectionCallback = std::function<void(const T *)>;

  // The section's own title is SectionSource::title(); these read one record.
  using SectionSource::title;
  virtual QString title(const T &item) const = 0;
  virtual QString subtitle(const T &item) const {
    static_cast<void>(item);
    return {};
  }
  virtual ImageURL icon(const T &item) const = 0;
  virtual std::vector<ListItemAccessory> accessories(const T &item) const {
    static_cast<void>(item);
    return {};
  }
  virtual Keyboard::Shortcut shortcut(const T &item) const {
    static_cast<void>(item);
    return {};
  }
  virtual QString id(const T &item) const { return title(item); }
  // Null when the record has no actions.
  virtual std::unique_ptr<ActionPanelState> buildActionPanel(const T &item) = 0;
  // The record against a query with words: matcher.matchWeighted over its weighted fields.
  virtual fuzzy::Match match(const T &item, const fzf::Query &query, fzf::Matcher &matcher) const = 0;

  // Replaces the records and filters them with the stored text; `notify` tells the list model,
  // which keeps the selected record when `keepSelection` is set.
  void setItems(std::vector<T> items, bool notify = true, bool keepSelection = false) {
    m_filter.setItems(std::move(items));
    refilter();
    if (notify)
      notifyChanged(keepSelection);
  }
  // Filters again, after the records changed in place.
  void refilter() {
    m_filter.run([this](const T &item, const fzf::Query &query, fzf::Matcher &matcher) {
      return match(item, query, matcher);
    });
    filtered();
  }

  const std::vector<T> &items() const { return m_filter.items(); }
  std::vector<T> &items() { return m_filter.items(); }
  std::span<const Row> rows() const { return m_filter.rows(); }
  const std::string &filterText() const { return m_filter.text(); }
  // `row` must be below count().
  const T &itemAt(int row) const { return m_filter.itemAt(row); }

  void setSelectionCallback(SelectionCallback callback) { m_onSelected = std::move(callback); }

  // What the list model reads, row by row.
  int count() const override { return m_filter.count(); }
  QString itemId(int row) const override { return id(itemAt(row)); }
  QString itemTitle(int row) const override { return title(itemAt(row)); }
  QString itemSubtitle(int row) const override { return subtitle(itemAt(row)); }
  std::optional<ImageURL> itemIcon(int row) const override {
    ImageURL url = icon(itemAt(row));
    if (!url.isValid())
      return std::nullopt;
    return url;
  }
  std::vector<ListItemAccessory> itemAccessories(int row) const override { return accessories(itemAt(row)); }
  Keyboard::Shortcut itemShortcut(int row) const override { return shortcut(itemAt(row)); }
  std::unique_ptr<ActionPanelState> actionPanel(int row) override { return buildActionPanel(itemAt(row)); }
  void onItemSelected(int row) override {
    if (m_onSelected && row >= 0 && row < count())
      m_onSelected(&itemAt(row));
  }
  void onSelectionCleared() override {
    if (m_onSelected)
      m_onSelected(nullptr);
  }
  // Stores the text and filters.
  void setFilter(std::string_view text) override {
    m_filter.setText(text);
    refilter();
  }

protected:
  // After every filter run.
  virtual void filtered() {}
  // From filtered(): the kept records in record order rather than by score.
  void keepRecordOrder() { m_filter.sortRowsByIndex(); }

private:
  FuzzyFilter<T> m_filter;
  SelectionCallback m_onSelected;
};
