#include "server/platform/windows/indexer_results.h"

#include "server/search/fuzzy_matcher.h"

#include <QString>

#include <algorithm>

namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

FileCategory categoryOf(const IndexerRawEntry &entry) {
  return fileCategory(std::filesystem::path(entry.path), entry.isDirectory);
}

std::u16string_view fileNameOf(std::u16string_view path) {
  while (!path.empty() && isSeparator(path.back()))
    path.remove_suffix(1);
  const auto slash = path.find_last_of(u"\\/");
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::string utf8Of(std::u16string_view text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

} // namespace

bool windowsPathLess(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool sepA = isSeparator(a[i]);
    const bool sepB = isSeparator(b[j]);
    if (sepA && sepB) {
      while (i < a.size() && isSeparator(a[i]))
        ++i;
      while (j < b.size() && isSeparator(b[j]))
        ++j;
      continue;
    }
    if (sepA != sepB)
      return sepA;
    if (a[i] != b[j])
      return a[i] < b[j];
    ++i;
    ++j;
  }
  return i == a.size() && j < b.size();
}

std::vector<IndexerFileResult> browseOrderResults(const std::vector<IndexerRawEntry> &entries,
                                                  const IndexerQueryParams &params) {
  std::vector<IndexerFileResult> results;
  const double total = double(entries.size());
  for (const IndexerRawEntry &entry : entries) {
    const FileCategory category = categoryOf(entry);
    if (params.category && *params.category != category)
      continue;
    results.push_back({std::filesystem::path(entry.path), total - double(results.size()), category, entry.mimeType});
  }
  return results;
}

std::vector<IndexerFileResult> rankByFileName(const std::vector<IndexerRawEntry> &entries, std::string_view query,
                                              const IndexerQueryParams &params) {
  fzf::Matcher &matcher = fzf::Matcher::threadInstance();
  const fzf::Query parsed(query, matcher);
  struct Candidate {
    const IndexerRawEntry *entry;
    FileCategory category;
    std::int32_t score;
  };
  std::vector<Candidate> kept;
  for (const IndexerRawEntry &entry : entries) {
    const FileCategory category = categoryOf(entry);
    if (params.category && *params.category != category)
      continue;
    const std::string name = utf8Of(fileNameOf(entry.path));
    const fuzzy::Match match = matcher.matchWeighted({fzf::WeightedField{name, 1.0}}, parsed);
    if (match.coverage >= fuzzy::kMinCoverage)
      kept.push_back({&entry, category, match.score});
  }
  std::ranges::stable_sort(kept, [](const Candidate &a, const Candidate &b) {
    if (a.score != b.score)
      return a.score > b.score;
    return windowsPathLess(a.entry->path, b.entry->path);
  });
  const std::size_t count = std::min(kept.size(), std::size_t(std::max(params.limit, 0)));
  std::vector<IndexerFileResult> results;
  results.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    results.push_back({std::filesystem::path(kept[i].entry->path), double(kept[i].score), kept[i].category,
                       kept[i].entry->mimeType});
  return results;
}
