// What a file index hands back before it becomes search results, and the two ways of making
// results of it: keeping the index's own order, or ranking by file name with the fuzzy matcher.
// Both Windows indexers (Windows Search and Everything) share them.
#pragma once

#include "server/files/file_indexer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct IndexerRawEntry {
  std::u16string path;
  std::optional<std::string> mimeType; // UTF-8
  bool isDirectory = false;
};

// The entries of the wanted category in their order, the first scored with the number of raw
// entries and each later one 1 less, so the order survives any sort by score.
std::vector<IndexerFileResult> browseOrderResults(const std::vector<IndexerRawEntry> &entries,
                                                  const IndexerQueryParams &params);

// The entries of the wanted category whose file name matches `query` (UTF-8) with a coverage of
// 60 or more, best score first and equal scores by path, cut at the limit. Uses the calling
// thread's matcher.
std::vector<IndexerFileResult> rankByFileName(const std::vector<IndexerRawEntry> &entries, std::string_view query,
                                              const IndexerQueryParams &params);

// File-system path order of Windows paths: element by element, a run of separators counting as
// one separator that sorts before any other character, code units compared as numbers.
bool windowsPathLess(std::u16string_view a, std::u16string_view b);
