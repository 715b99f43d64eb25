// The file behind a store that keeps its state in one JSON file, read whole once and written whole
// after every change. The store parses and serialises; this reads, writes, keeps what must not be
// lost and tells the person. One rule for every such store:
//
// - A file that is there but cannot be used (it cannot be read, is too large, or the store's
//   reader rejects what it holds) leaves the store with what it read before the fault, and stays
//   in place untouched until the store next saves. Before that save replaces it, it is copied
//   aside as "<file>.invalid", or "<file>.invalid-2", "-3" … when that name is taken, so no older
//   copy is ever overwritten. When the copy cannot be made the save does not happen.
// - Something in the file's place that is no regular file (a folder, a FIFO, a device) is never
//   read and never written in this run.
// - An empty file holds nothing to keep: the store logs its reader's error and the next save
//   replaces it, with no copy and no word to the person.
// - The person is told once per file per run: a toast "Failed to read <file name>" through the
//   registry's toast service, shown the next time a window of the program is active, with a
//   message that says where what the file held is kept (the copy's name once it is made).
// - Saves go through core::replaceFile: never a half-written file. The temporary file of a save
//   that a kill cut short is removed when the store opens its file at the next start.
//
// GUI thread only, like the stores.
#pragma once

#include "server/core/file_io.h"

#include <QLoggingCategory>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

enum class StateFileRead {
  Missing, // nothing at the path (its folder may be missing too): nothing to report
  Read,    // the whole file is in the buffer
  Failed,  // there, but not usable; the error says why
};

class StateFile {
public:
  struct Options {
    // A larger file is not read; one that is is kept aside like a damaged one.
    std::uintmax_t maxSize = kMaxProfileFileSize;
    // The store's log category and the word its lines begin with ("Dictation").
    const QLoggingCategory *category = nullptr;
    const char *component = "";
  };

  StateFile(std::filesystem::path path, Options options);
  StateFile(const StateFile &) = delete;
  StateFile &operator=(const StateFile &) = delete;

  const std::filesystem::path &path() const { return m_path; }

  // Reads the whole file into `buffer`. On Failed `error` holds "file_open_failure" and, unless
  // the file merely did not open, a blank and what was wrong with it ("not a regular file",
  // "larger than 64 MiB", "cannot be read"). Logs nothing: the store says what failed.
  StateFileRead read(std::string &buffer, std::string &error);

  // The store's reader rejected what read() gave: the file is kept aside before the next write.
  void reject();
  // The store found its path unusable by itself (it holds no regular file, or cannot be looked
  // at): the file is never written in this run.
  void refuse();

  // Puts `bytes` in place of the file, first copying a file that could not be used aside. On
  // failure the file is as it was and the error names the failed step; a refused file gives
  // "<path>: not a regular file", as core::replaceFile does.
  std::expected<void, std::string> write(std::string_view bytes);

  // Whether a copy is still owed before the next write.
  bool unusable() const { return m_unusable; }
  bool refused() const { return m_refused; }
  // Where the last copy was made, if one was.
  const std::optional<std::filesystem::path> &keptCopy() const { return m_keptCopy; }

private:
  void tell();

  std::filesystem::path m_path;
  Options m_options;
  bool m_unusable = false;
  bool m_refused = false;
  bool m_readEmpty = false;
  std::optional<std::filesystem::path> m_keptCopy;
};

// Tells the person about another file of the profile that could not be used, once per run, in the
// same queue and the same way as a state file that does not read: a danger toast `title` with
// `message`. forgetFileNotice, once the file is read well again, lets a new fault in it be told
// (and drops its notice if it was not shown yet).
void tellFileNotice(const std::filesystem::path &file, const QString &title, const QString &message,
                    const QLoggingCategory *category, const char *component);
void forgetFileNotice(const std::filesystem::path &file);

// For tests: forgets which files the person was told about and drops the notices not yet shown.
void forgetStateFileNotices();

} // namespace core
