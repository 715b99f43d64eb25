// The record behind each of dictation's three stores (history, vocabulary, styles): one JSON
// object read once when the store is made and written whole, compactly, after every change.
//
// `StoreRecord<T>` holds a text buffer reused for every read and write and the root record
// `value`, which the owning store reads and changes directly before it calls save(). The record's
// JSON form comes from two functions found for T by argument-dependent lookup,
//   std::optional<std::string> readStoreJson(const std::string &text, T &value);
//   std::optional<std::string> writeStoreJson(const T &value, std::string &out);
// each giving the JSON reader's description of a failure; they live in one codec file, so glaze
// stays out of the stores.
//
// The file itself is a core::StateFile: a file that exists but does not load leaves in `value`
// what was read before the fault and is copied aside before the next save replaces it; saves never
// leave a cut file in place of a good one. A store of texts of megabytes saves a snapshot of its
// own in the background instead (saveInBackground), in the order of its changes.
#pragma once

#include "server/core/state_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace dictation {

// The most a store file may hold: a thousand history entries of twelve-minute dictations.
inline constexpr std::uintmax_t kMaxStoreFileSize = std::uintmax_t{64} * 1024 * 1024;

namespace detail {

core::StateFile::Options storeFileOptions();

// Logs "Dictation: Failed to load", the path and the reader's error.
void warnStoreLoad(const std::filesystem::path &path, std::string_view error);

// Logs "Dictation: Failed to write", the path and the writer's error.
void warnStoreWrite(const std::filesystem::path &path, std::string_view error);

// Puts `bytes` in place of the file. Logs and returns false when the file was not replaced.
bool replaceStoreFile(core::StateFile &file, std::string_view bytes);

// Logs a background write that failed as replaceStoreFile logs a failed write; a serialisation
// error (marked by kNotMade) as "Failed to write". Nothing for a write that went well.
inline constexpr std::string_view kNotMade = "not made: ";
void warnStoreWritten(const core::StateFile &file, const core::StateFile::WriteResult &result);

} // namespace detail

template <typename T> class StoreRecord {
public:
  explicit StoreRecord(std::filesystem::path path) : m_file(std::move(path), detail::storeFileOptions()) {
    m_file.setWrittenHandler(
        [this](const core::StateFile::WriteResult &result) { detail::warnStoreWritten(m_file, result); });
    load();
  }
  StoreRecord(const StoreRecord &) = delete;
  StoreRecord &operator=(const StoreRecord &) = delete;

  const std::filesystem::path &path() const { return m_file.path(); }

  // The store's state. Starts default (empty lists, zero numbers, absent optionals) and keeps
  // what a faulty file held before its fault.
  T value{};

  // Writes `value` to the file; true when the new file is in place. `value` is left as it is
  // either way: the owning store decides what a failure means for its state.
  bool save() {
    std::error_code ignored; // a folder that cannot be made shows as the failed write below
    std::filesystem::create_directories(m_file.path().parent_path(), ignored);
    if (const std::optional<std::string> error = writeStoreJson(value, m_buffer)) {
      detail::warnStoreWrite(m_file.path(), *error);
      return false;
    }
    return detail::replaceStoreFile(m_file, m_buffer);
  }

  // Writes `snapshot` (anything writeStoreJson takes) on the shared thread pool, after the writes
  // asked for before; a failure is logged as save() logs it. `snapshot` must own or share all it
  // holds: it is read there while the GUI thread goes on.
  template <typename Snapshot> void saveInBackground(Snapshot snapshot) {
    m_file.writeInBackground([parent = m_file.path().parent_path(),
                              snapshot = std::move(snapshot)](std::string &out) -> core::StateFile::WriteResult {
      std::error_code ignored; // a folder that cannot be made shows as the failed write that follows
      std::filesystem::create_directories(parent, ignored);
      if (const std::optional<std::string> error = writeStoreJson(snapshot, out))
        return std::unexpected(std::string(detail::kNotMade) + *error);
      return {};
    });
  }
  // Runs the background writes to their end, here and now.
  void finishWrites() { m_file.finishWrites(); }

private:
  void load() {
    std::string error;
    switch (m_file.read(m_buffer, error)) {
    case core::StateFileRead::Missing:
      return;
    case core::StateFileRead::Failed:
      detail::warnStoreLoad(m_file.path(), error);
      return;
    case core::StateFileRead::Read:
      break;
    }
    if (const std::optional<std::string> rejected = readStoreJson(m_buffer, value)) {
      detail::warnStoreLoad(m_file.path(), *rejected);
      m_file.reject();
    }
  }

  core::StateFile m_file;
  std::string m_buffer;
};

} // namespace dictation
