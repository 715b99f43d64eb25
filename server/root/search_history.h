// The search history: the texts the user had typed in the root search when running an action,
// newest first and each text once, so that the root view can step back through earlier
// searches. Kept across runs in "search-history.json" in the data folder:
//   {"entries":[{"q":"notes","ts":1735689600},{"q":"calc","ts":1735689000}]}
// Texts are stored exactly as typed (not trimmed, compared byte for byte).
//
// After every record the history holds at most 1000 entries and the recorded text once, at the
// front. Entries read from the file are taken as they are (more than 1000, a text twice, an
// empty text) until the next record trims or replaces them. The reader takes comments and keys
// in any order; an unknown key, a "ts" that is not a non-negative integer (null included) stops
// it, and the history keeps what it read before the error; the next record keeps such a file
// aside before it replaces it (core::StateFile).
//
// The file is read once, in the constructor, and written whole after every record. GUI thread
// only; no locking.
#pragma once

#include "server/core/state_file.h"
#include "server/root/unix_clock.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct SearchHistoryEntry {
  std::string q;        // the search text as typed, UTF-8
  std::uint64_t ts = 0; // when it was recorded, seconds since the Unix epoch

  bool operator==(const SearchHistoryEntry &) const = default;
};

// The whole file.
struct SearchHistoryFile {
  std::deque<SearchHistoryEntry> entries; // newest first
};

// The file's codec. Reading appends to `file` in place and keeps what it read before an error;
// both give glaze's name of the error, if any (with a blank and its detail when it has one).
std::optional<std::string> readSearchHistoryFile(const std::string &text, SearchHistoryFile &file);
// Compact, "q" before "ts", newest first.
std::optional<std::string> writeSearchHistoryFile(const SearchHistoryFile &file, std::string &out);

class SearchHistory {
public:
  using Entry = SearchHistoryEntry;

  static constexpr std::size_t kMaxEntries = 1000;

  // Loads the file; never fails, problems are logged. No file is no history, and no warning.
  explicit SearchHistory(std::filesystem::path path, root::UnixClock clock = {});
  SearchHistory(const SearchHistory &) = delete;
  SearchHistory &operator=(const SearchHistory &) = delete;

  // Puts the text at the front, now, and saves. An empty text changes nothing and saves nothing.
  void record(std::string_view query);
  // A copy of the entry at `index` (0 is the newest); none outside the history.
  std::optional<Entry> entryAt(std::int32_t index) const;

  const std::filesystem::path &path() const { return m_stateFile.path(); }

private:
  void load();
  void save();

  core::StateFile m_stateFile;
  root::UnixClock m_clock;
  // Every load and save goes through it, so a save allocates only when the file has grown.
  std::string m_buffer;
  SearchHistoryFile m_file;
};
