#include "server/extensions/views/extension_item_filter.h"

namespace extension_views {

namespace {

constexpr double kTitleWeight = 1.0;
constexpr double kSubtitleWeight = 0.5;
// Below the root search's keyword weight: an extension's keywords are hints, its titles are what
// the user reads.
constexpr double kKeywordWeight = 0.3;

} // namespace

fuzzy::Match scoreItemFields(std::string_view title, std::string_view subtitle,
                             std::span<const std::string> keywords, const fzf::Query &query, fzf::Matcher &matcher) {
  // One field list per thread, reused from item to item: a filter pass over a long list allocates
  // nothing per item.
  thread_local std::vector<fzf::WeightedField> fields;
  fields.clear();
  if (!title.empty())
    fields.push_back({title, kTitleWeight});
  if (!subtitle.empty())
    fields.push_back({subtitle, kSubtitleWeight});
  for (const std::string &keyword : keywords)
    if (!keyword.empty())
      fields.push_back({keyword, kKeywordWeight});
  return matcher.matchWeighted(std::span<const fzf::WeightedField>(fields), query);
}

} // namespace extension_views
