// What inline script commands printed last: their subtitle in the root search, kept across
// restarts in "script-metadata.json" in the data folder. One member per script id, holding the
// time of the last successful inline run and its output (the first line, Base64-encoded):
//
//   {"inlineRuns":{"tools.weather.sh":{"last_run_at":1760000000,"output":"MTjCsEM="}}}
//
// The file is read once, when the store is made, and written whole after every recorded run,
// through a temporary file that replaces it. A file that cannot be read leaves the store empty
// (with a warning); the next run then overwrites it. Entries are never removed. GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

class ScriptMetadataStore {
public:
  struct InlineRun {
    std::int64_t last_run_at = 0; // seconds since the epoch
    std::string output;           // Base64
  };
  using InlineRuns = std::unordered_map<std::string, InlineRun>;

  // Creates the file holding no run when it is missing (or no regular file), then loads it.
  explicit ScriptMetadataStore(std::filesystem::path path);

  // Records a successful inline run of the script `id` now, and saves.
  void recordInlineRun(const QString &id, const QString &output);
  // The output of the script's last recorded run; nothing when it has none.
  std::optional<QString> inlineOutput(const QString &id) const;

  const std::filesystem::path &path() const { return m_path; }

private:
  // Reads the file into `runs`; on failure the JSON reader's error name ("file_open_failure",
  // "unknown_key" …) and its detail.
  std::optional<std::string> load(InlineRuns &runs) const;
  // Logs a failure as a warning; the runs stay in memory either way.
  void save() const;

  InlineRuns m_inlineRuns;
  std::filesystem::path m_path;
};
