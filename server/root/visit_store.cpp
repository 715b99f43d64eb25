#include "server/root/visit_store.h"

#include "server/root/root_logging.h"

#include <QtGlobal>

#include <glaze/glaze.hpp>

#include <algorithm>
#include <limits>
#include <utility>

// Each field is read into a temporary and taken only once it was read whole: a number that fails
// half-way ("1.5", "-1") leaves the field as it was rather than holding the digits read so far.
template <> struct glz::meta<VisitStats> {
  using T = VisitStats;
  static constexpr auto value = object(
      "last_visited_at",
      custom<[](T &stats, std::optional<std::uint64_t> time) { stats.last_visited_at = time; }, &T::last_visited_at>,
      "visit_count", custom<[](T &stats, std::int32_t count) { stats.visit_count = count; }, &T::visit_count>);
};

namespace {

// Comments are skipped; unknown keys stop the read.
constexpr glz::opts kReadOptions{.comments = true};

} // namespace

std::optional<std::string> readVisitFile(const std::string &text, VisitFile &file) {
  if (const glz::error_ctx error = glz::read<kReadOptions>(file, text))
    return glz::format_error(error);
  return std::nullopt;
}

std::optional<std::string> writeVisitFile(const VisitFile &file, std::string &out) {
  out.clear();
  if (const glz::error_ctx error = glz::write_json(file, out))
    return glz::format_error(error);
  return std::nullopt;
}

VisitStore::VisitStore(std::filesystem::path path, root::UnixClock clock)
    : m_stateFile(std::move(path), {.category = &lcRoot(), .component = "RootSearch", .what = QT_TRANSLATE_NOOP("StateFile", "the launch history")}), m_clock(root::orSystemClock(std::move(clock))) {
  load();
}

void VisitStore::registerVisit(const EntrypointId &id) {
  VisitStats &stats = m_file.visited[id.toString()];
  stats.last_visited_at = static_cast<std::uint64_t>(std::max<std::int64_t>(m_clock(), 0));
  // A count read from the file may already stand at the top of its range.
  if (stats.visit_count < std::numeric_limits<std::int32_t>::max())
    ++stats.visit_count;
  save();
}

void VisitStore::remove(const EntrypointId &id) {
  m_file.visited.erase(id.toString());
  save();
}

VisitStats VisitStore::lookup(const EntrypointId &id) const {
  const auto found = m_file.visited.find(id.toString());
  return found == m_file.visited.end() ? VisitStats{} : found->second;
}

void VisitStore::load() {
  core::ReadFailure failure;
  switch (m_stateFile.read(m_buffer, failure)) {
  case core::StateFileRead::Missing: // a fresh profile: nothing to say
    return;
  case core::StateFileRead::Failed:
    root::warnStateFile("Failed to load visits file from", m_stateFile.path(), core::failureLogText(failure));
    return;
  case core::StateFileRead::Read:
    break;
  }
  if (const std::optional<std::string> rejected = readVisitFile(m_buffer, m_file)) {
    root::warnStateFile("Failed to load visits file from", m_stateFile.path(), *rejected);
    m_stateFile.reject();
  }
}

void VisitStore::save() {
  if (const std::optional<std::string> error = writeVisitFile(m_file, m_buffer)) {
    root::warnStateFile("Failed to save visit to", m_stateFile.path(), *error);
    return;
  }
  // A failure is kept, written again and told to the person by the state file.
  // Logged once while it stays unsaved: the next writes that fail for it say nothing new.
  const bool wasUnsaved = m_stateFile.unsaved();
  if (const core::WriteResult written = m_stateFile.write(m_buffer); !written && !wasUnsaved)
    root::warnStateFile("Failed to save visit to", m_stateFile.path(), core::failureLogText(written.error()));
}
