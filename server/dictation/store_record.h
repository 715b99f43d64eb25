// The record behind each of dictation's three stores (history, vocabulary, styles): one JSON
// object read once when the store is made and written whole, compactly, after every change.
//
// `StoreRecord<T>` is a core::StoreRecord (its JSON form, readStoreJson and writeStoreJson, in
// dictation_codec.cpp, so glaze stays out of the stores) whose failures are logged here. The owning
// store reads and changes `value` directly before it calls save(). A file that exists but does not
// load leaves in `value` what was read before the fault and is copied aside before the next save
// replaces it; saves never leave a cut file in place of a good one. A store of texts of megabytes
// saves a snapshot of its own in the background instead (saveInBackground), in the order of its
// changes.
#pragma once

#include "server/core/state_file.h"
#include "server/core/store_record.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace dictation {

// The most a store file may hold: a thousand history entries of twelve-minute dictations.
inline constexpr std::uintmax_t kMaxStoreFileSize = std::uintmax_t{64} * 1024 * 1024;

namespace detail {

core::StateFile::Options storeFileOptions();

// Logs "Dictation: Failed to load", the path and the reader's error.
void warnStoreLoad(const std::filesystem::path &path, std::string_view error);

// Logs a failed write: "Dictation: Failed to write" where the text was not made or the new file
// not written, "Dictation: Failed to replace" where it did not take the old one's place; the path
// and the error after it. Nothing for a write that went well.
void warnStoreWritten(const core::StateFile &file, const core::StoreWriteResult &result);

} // namespace detail

// core::StoreRecord with dictation's file options, its folder made on every write and every
// failure logged.
template <typename T> class StoreRecord : public core::StoreRecord<T> {
public:
  explicit StoreRecord(std::filesystem::path path)
      : core::StoreRecord<T>(std::move(path), detail::storeFileOptions(), core::StoreFolder::MadeOnWrite) {
    this->setWrittenHandler(
        [this](const core::StoreWriteResult &result) { detail::warnStoreWritten(this->file(), result); });
    if (const std::expected<bool, std::string> loaded = this->read(this->value); !loaded)
      detail::warnStoreLoad(this->path(), loaded.error());
  }

  // Writes `value` to the file; true when the new file is in place. `value` is left as it is
  // either way: the owning store decides what a failure means for its state.
  bool save() {
    const core::StoreWriteResult saved = core::StoreRecord<T>::save();
    detail::warnStoreWritten(this->file(), saved);
    return saved.has_value();
  }

  // Writes `snapshot` (anything writeStoreJson takes) on the shared thread pool, after the writes
  // asked for before; a failure is logged as save() logs it. `snapshot` must own or share all it
  // holds: it is read there while the GUI thread goes on.
  template <typename Snapshot> void saveInBackground(Snapshot snapshot) {
    this->writeInBackground(std::move(snapshot));
  }
};

} // namespace dictation
