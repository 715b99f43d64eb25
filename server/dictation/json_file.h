// The file behind each of dictation's three stores (history, vocabulary, styles): one JSON object
// read once when the store is made and written whole, compactly, after every change.
//
// `JsonFile<T>` holds the path, a text buffer reused for every read and write, and the root
// record `value`, which the owning store reads and changes directly before it calls save(). The
// record's JSON form comes from two functions found for T by argument-dependent lookup,
//   std::optional<std::string> readStoreJson(const std::string &text, T &value);
//   std::optional<std::string> writeStoreJson(const T &value, std::string &out);
// each giving the JSON reader's description of a failure; they live in one codec file, so glaze
// stays out of the stores.
//
// A file that exists but does not load leaves in `value` what was read before the fault. Before a
// save replaces such a file it is copied to "<file>.invalid": one bad entry must not cost the user
// the rest of the file for good. Saves go through core::replaceFile, so a full disk or a crash
// never leaves a cut file in place of a good one.
#pragma once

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

enum class StoreFileRead {
  Missing, // no file; nothing logged
  Read,    // the whole file is in the buffer
  Failed,  // logged
};

// Reads the file at `path` into `buffer`. `keepAside` is set when there is a regular file
// whose content cannot be used, so that it is copied aside before it is replaced.
StoreFileRead readStoreFile(const std::filesystem::path &path, std::string &buffer, bool &keepAside);

// Logs "Dictation: Failed to load", the path and the reader's error.
void warnStoreLoad(const std::filesystem::path &path, std::string_view error);

// Logs "Dictation: Failed to write", the path and the writer's error.
void warnStoreWrite(const std::filesystem::path &path, std::string_view error);

// Puts `bytes` in place of the file, first copying an unusable one aside when `keepAside` is
// set (cleared once the copy is made). Logs and returns false when the file was not replaced.
bool replaceStoreFile(const std::filesystem::path &path, std::string_view bytes, bool &keepAside);

} // namespace detail

template <typename T> class JsonFile {
public:
  explicit JsonFile(std::filesystem::path path) : m_path(std::move(path)) { load(); }
  JsonFile(const JsonFile &) = delete;
  JsonFile &operator=(const JsonFile &) = delete;

  const std::filesystem::path &path() const { return m_path; }

  // The store's state. Starts default (empty lists, zero numbers, absent optionals) and keeps
  // what a faulty file held before its fault.
  T value{};

  // Writes `value` to the file; true when the new file is in place. `value` is left as it is
  // either way: the owning store decides what a failure means for its state.
  bool save() {
    std::error_code ignored; // a folder that cannot be made shows as the failed write below
    std::filesystem::create_directories(m_path.parent_path(), ignored);
    if (const std::optional<std::string> error = writeStoreJson(value, m_buffer)) {
      detail::warnStoreWrite(m_path, *error);
      return false;
    }
    return detail::replaceStoreFile(m_path, m_buffer, m_keepAside);
  }

private:
  void load() {
    if (detail::readStoreFile(m_path, m_buffer, m_keepAside) != detail::StoreFileRead::Read)
      return;
    if (const std::optional<std::string> error = readStoreJson(m_buffer, value)) {
      detail::warnStoreLoad(m_path, *error);
      m_keepAside = true;
    }
  }

  std::filesystem::path m_path;
  std::string m_buffer;
  bool m_keepAside = false;
};

} // namespace dictation
