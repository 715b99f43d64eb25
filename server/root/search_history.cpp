#include "server/root/search_history.h"

#include "server/root/root_logging.h"

#include <QtGlobal>

#include <glaze/glaze.hpp>

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

// Comments are skipped; unknown keys stop the read.
constexpr glz::opts kHistoryReadOptions{.comments = true};

} // namespace

// Each field is read into a temporary and taken only once it was read whole, so a failing value
// leaves its field at the default rather than half-read.
template <> struct glz::meta<SearchHistoryEntry> {
  using T = SearchHistoryEntry;
  static constexpr auto value =
      object("q", custom<[](T &entry, std::string text) { entry.q = std::move(text); }, &T::q>, "ts",
             custom<[](T &entry, std::uint64_t time) { entry.ts = time; }, &T::ts>);
};

std::optional<std::string> readSearchHistoryFile(const std::string &text, SearchHistoryFile &file) {
  if (const glz::error_ctx error = glz::read<kHistoryReadOptions>(file, text))
    return glz::format_error(error);
  return std::nullopt;
}

std::optional<std::string> writeSearchHistoryFile(const SearchHistoryFile &file, std::string &out) {
  out.clear();
  if (const glz::error_ctx error = glz::write_json(file, out))
    return glz::format_error(error);
  return std::nullopt;
}

SearchHistory::SearchHistory(std::filesystem::path path, root::UnixClock clock)
    : m_stateFile(std::move(path), {.category = &lcRoot(), .component = "RootSearch", .what = QT_TRANSLATE_NOOP("StateFile", "the search history")}), m_clock(root::orSystemClock(std::move(clock))) {
  load();
}

void SearchHistory::record(std::string_view query) {
  if (query.empty())
    return;
  std::erase_if(m_file.entries, [query](const Entry &entry) { return entry.q == query; });
  m_file.entries.push_front({std::string(query), static_cast<std::uint64_t>(std::max<std::int64_t>(m_clock(), 0))});
  while (m_file.entries.size() > kMaxEntries)
    m_file.entries.pop_back();
  save();
}

std::optional<SearchHistory::Entry> SearchHistory::entryAt(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_file.entries.size())
    return std::nullopt;
  return m_file.entries[static_cast<std::size_t>(index)];
}

void SearchHistory::load() {
  core::ReadFailure failure;
  switch (m_stateFile.read(m_buffer, failure)) {
  case core::StateFileRead::Missing: // a fresh profile: nothing to say
    return;
  case core::StateFileRead::Failed:
    root::warnStateFile("Failed to load search history from", m_stateFile.path(), core::failureLogText(failure));
    return;
  case core::StateFileRead::Read:
    break;
  }
  if (const std::optional<std::string> rejected = readSearchHistoryFile(m_buffer, m_file)) {
    root::warnStateFile("Failed to load search history from", m_stateFile.path(), *rejected);
    m_stateFile.reject();
  }
}

void SearchHistory::save() {
  if (const std::optional<std::string> error = writeSearchHistoryFile(m_file, m_buffer)) {
    root::warnStateFile("Failed to save search history to", m_stateFile.path(), *error);
    return;
  }
  // A failure is kept, written again and told to the person by the state file.
  // Logged once while it stays unsaved: the next writes that fail for it say nothing new.
  const bool wasUnsaved = m_stateFile.unsaved();
  if (const core::WriteResult written = m_stateFile.write(m_buffer); !written && !wasUnsaved)
    root::warnStateFile("Failed to save search history to", m_stateFile.path(), core::failureLogText(written.error()));
}
