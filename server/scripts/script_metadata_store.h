// What inline script commands printed last: their subtitle in the root search, kept across
// restarts in "script-metadata.json" in the data folder. One member per script id, holding the
// time of the last successful inline run and its output (the first line, Base64-encoded):
//
//   {"inlineRuns":{"tools.weather.sh":{"last_run_at":1760000000,"output":"MTjCsEM="}}}
//
// The file is read once, when the store is made, and written whole after every recorded run,
// through core::StateFile: a file that cannot be read leaves the store empty (with a warning) and
// is kept aside before the next run's write replaces it, and a write that fails is written again
// once it can. The person is not told of a failed write: what a script printed is printed again at
// its next run, and only its subtitle waits for that. Entries are never removed. GUI thread only.
#pragma once

#include "server/core/state_file.h"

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
  // Reads the file into `runs`; on failure why (a missing file included).
  std::optional<core::ReadFailure> load(InlineRuns &runs);
  // Logs a failure as a warning, once while it stays unsaved; the runs stay in memory either way.
  void save();

  InlineRuns m_inlineRuns;
  std::filesystem::path m_path;
  core::StateFile m_file;
  std::string m_buffer;
};
