// The record behind each of dictation's three stores (history, vocabulary, styles): one JSON
// object read once when the store is made and written whole, compactly, after every change.
//
// `DictationRecord<T>` is a core::StoreRecord (its JSON form, readStoreJson and writeStoreJson, in
// dictation_codec.cpp, so glaze stays out of the stores) with dictation's file options, its folder
// made on every write and every failure logged. The owning store reads and changes `value`
// directly before it calls save(). A file that exists but does not load leaves in `value` what was
// read before the fault and is copied aside before the next save replaces it; saves never leave a
// cut file in place of a good one. A store of texts of megabytes saves a snapshot of its own in
// the background instead (saveInBackground), in the order of its changes; one that fails is kept,
// written again and told to the person as core::StateFile says.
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

// `what` names the store in the person's notices ("dictation history").
core::StateFile::Options storeFileOptions(const char *what);

// Logs "Dictation: Failed to load", the path and the reader's error.
void warnStoreLoad(const std::filesystem::path &path, std::string_view error);

// Logs a failed write: "Dictation: Failed to write" where the text was not made or the new file
// not written, "Dictation: Failed to replace" where it did not take the old one's place; the path
// and the failure after it. Nothing for a write that went well.
void warnStoreWritten(const core::StateFile &file, const core::StoreWriteResult &result);

} // namespace detail

template <typename T> class DictationRecord : public core::StoreRecord<T> {
public:
  DictationRecord(std::filesystem::path path, const char *what)
      : core::StoreRecord<T>(std::move(path), detail::storeFileOptions(what), core::StoreFolder::MadeOnWrite) {
    this->setWrittenHandler(
        [this](const core::StoreWriteResult &result) { detail::warnStoreWritten(this->file(), result); });
    if (const std::expected<bool, core::ReadFailure> loaded = this->read(this->value); !loaded)
      detail::warnStoreLoad(this->path(), core::failureLogText(loaded.error()));
  }

  // Writes `value` to the file here and now: the new file in place, or the failure, on which the
  // owning store takes its change back and its caller says why (nothing is kept to write again).
  core::StoreWriteResult save() {
    core::StoreWriteResult saved = core::StoreRecord<T>::save(core::Unsaved::TakenBack);
    detail::warnStoreWritten(this->file(), saved);
    return saved;
  }

  // Writes `snapshot` (anything writeStoreJson takes) on the shared thread pool, after the writes
  // asked for before; a failure is logged as save() logs it, kept and told. `snapshot` must own or
  // share all it holds: it is read there while the GUI thread goes on.
  template <typename Snapshot> void saveInBackground(Snapshot snapshot) {
    this->writeInBackground(std::move(snapshot));
  }
};

} // namespace dictation
