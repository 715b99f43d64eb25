// The visit store: how often and when the user last launched each root item, kept across runs
// in "metadata.json" in the data folder. The root item manager copies these statistics into its
// item metadata at every reload and turns them into the frecency term of the ranking; it records
// each launch here and removes an item's statistics when its ranking is reset.
//
// The file holds one object:
//   {"visited":{"clipboard:history":{"last_visited_at":1735689600,"visit_count":3}}}
// keyed by the item's EntrypointId text form (compared byte for byte). "last_visited_at" is
// written only while a last visit is known. The reader takes comments, keys in any order and a
// null "last_visited_at"; an unknown key, a fraction, a negative time or a number out of range
// stops it, and the store keeps what it read before the error (whole entries, and the fields
// read so far of the entry that failed); the next save keeps such a file aside before it
// replaces it (core::StateFile).
//
// The file is read once, in the constructor, and written whole after every change. GUI thread
// only; no locking.
#pragma once

#include "server/core/entrypoint_id.h"
#include "server/core/state_file.h"
#include "server/root/unix_clock.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

struct VisitStats {
  std::optional<std::uint64_t> last_visited_at; // seconds since the Unix epoch
  std::int32_t visit_count = 0;

  bool operator==(const VisitStats &) const = default;
};

// The whole file.
struct VisitFile {
  std::unordered_map<std::string, VisitStats> visited;
};

// The file's codec. Reading fills `file` in place and keeps what it read before an error; both
// give glaze's name of the error, if any (with a blank and its detail when it has one).
std::optional<std::string> readVisitFile(const std::string &text, VisitFile &file);
// Compact, "last_visited_at" before "visit_count", entries in the map's order.
std::optional<std::string> writeVisitFile(const VisitFile &file, std::string &out);

class VisitStore {
public:
  // Loads the file; never fails, problems are logged.
  explicit VisitStore(std::filesystem::path path, root::UnixClock clock = {});
  VisitStore(const VisitStore &) = delete;
  VisitStore &operator=(const VisitStore &) = delete;

  // One more launch of the item, now; saved at once.
  void registerVisit(const EntrypointId &id);
  // Forgets the item's statistics; saved at once, also when there were none.
  void remove(const EntrypointId &id);
  // The item's statistics, or the default (no visit) when it has none.
  VisitStats lookup(const EntrypointId &id) const;

  const std::filesystem::path &path() const { return m_stateFile.path(); }

private:
  void load();
  void save();

  core::StateFile m_stateFile;
  root::UnixClock m_clock;
  // Every load and save goes through it, so a save allocates only when the file has grown.
  std::string m_buffer;
  VisitFile m_file;
};
