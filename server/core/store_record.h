// The record behind a store that keeps its state in one JSON file (dictation's history, vocabulary
// and styles, the snippets, the saved links): the core::StateFile, one text buffer reused for
// every read and write, and the root record `value`, which the owning store reads and changes
// directly. The JSON form comes from two functions found for T, and for every snapshot a store
// writes, by argument-dependent lookup,
//   std::expected<void, std::string> readStoreJson(const std::string &text, T &value);
//   std::expected<void, std::string> writeStoreJson(const Snapshot &value, std::string &out);
// each giving the JSON reader's or writer's description of a failure (a writer that refuses for a
// reason of its own gives a core::WriteFailure made by madeNoText instead); they live in the store's
// codec file, so the JSON library stays out of the stores. This reads and writes; what a failure
// means (a log line, a toast, a change taken back) is the store's to say.
//
// Beside it, what every such store does with its list of records, each with an `id` and held by
// value or by pointer: the lookup by id, and the removal that a failed save takes back.
//
// GUI thread only, like core::StateFile; only the background writes' own work runs on the pool.
#pragma once

#include "server/core/state_file.h"

#include <algorithm>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace core {

// How a write went: the failure as data, Step::Make where the writer refused the record (its own
// words in `detail`), any other step where the text was made but did not replace the file.
using StoreWriteResult = WriteResult;

// Whether a write first makes the file's folder; one that cannot be made shows as the failed write
// that follows.
enum class StoreFolder { AsFound, MadeOnWrite };

template <typename T> class StoreRecord {
public:
  StoreRecord(std::filesystem::path path, StateFile::Options options, StoreFolder folder = StoreFolder::AsFound)
      : m_file(std::move(path), options), m_makesFolder(folder == StoreFolder::MadeOnWrite) {
    m_file.setWrittenHandler([this](const StateFile::WriteResult &result) {
      if (m_written)
        m_written(result);
    });
  }
  StoreRecord(const StoreRecord &) = delete;
  StoreRecord &operator=(const StoreRecord &) = delete;

  const std::filesystem::path &path() const { return m_file.path(); }
  StateFile &file() { return m_file; }
  const StateFile &file() const { return m_file; }

  // The store's state; starts default.
  T value{};

  // Reads the file into `out` (`value`, or a list the store builds its own from): false where
  // there is no file, why where it is there but cannot be used (a text the reader refuses is
  // ReadFailure::Step::Decode with the reader's words). Such a text is kept aside before the next
  // write, and `out` holds what was read before the fault.
  template <typename Out> std::expected<bool, ReadFailure> read(Out &out) {
    ReadFailure failure;
    switch (m_file.read(m_buffer, failure)) {
    case StateFileRead::Missing:
      return false;
    case StateFileRead::Failed:
      return std::unexpected(std::move(failure));
    case StateFileRead::Read:
      break;
    }
    if (auto read = readStoreJson(m_buffer, out); !read) {
      m_file.reject();
      failure.step = ReadFailure::Step::Decode;
      failure.detail = std::move(read.error());
      return std::unexpected(std::move(failure));
    }
    return true;
  }

  // Puts the text of `snapshot` (anything writeStoreJson takes) in place of the file, here and now.
  template <typename Snapshot> StoreWriteResult write(const Snapshot &snapshot, Unsaved unsaved = Unsaved::Kept) {
    if (m_makesFolder)
      makeFolder(m_file.path());
    if (auto made = writeStoreJson(snapshot, m_buffer); !made)
      return std::unexpected(writerFailure(std::move(made.error())));
    return m_file.write(m_buffer, unsaved);
  }
  StoreWriteResult save(Unsaved unsaved = Unsaved::Kept) { return write(value, unsaved); }

  // write() on the shared thread pool, after the writes asked for before; how it went reaches the
  // written handler and the future (StateFile::writeInBackground's), a failure to replace the
  // file is tried again as the StateFile says. `snapshot` must own or share all it holds: it is
  // read there while the GUI thread goes on.
  template <typename Snapshot> QFuture<StateFile::WriteResult> writeInBackground(Snapshot snapshot) {
    return m_file.writeInBackground([path = m_file.path(), makesFolder = m_makesFolder,
                              snapshot = std::move(snapshot)](std::string &out) -> StateFile::WriteResult {
      if (makesFolder)
        makeFolder(path);
      if (auto made = writeStoreJson(snapshot, out); !made)
        return std::unexpected(writerFailure(std::move(made.error())));
      return {};
    });
  }
  // Called on the GUI thread once for each background write, with how it went.
  void setWrittenHandler(std::function<void(const StoreWriteResult &)> handler) { m_written = std::move(handler); }
  // Runs the background writes to their end, here and now.
  void finishWrites() { m_file.finishWrites(); }

private:
  // The writer's refusal as data: its own failure, or its words.
  static WriteFailure writerFailure(WriteFailure failure) { return failure; }
  static WriteFailure writerFailure(std::string words) { return madeNoText(std::move(words)); }

  static void makeFolder(const std::filesystem::path &path) {
    std::error_code ignored; // a folder that cannot be made shows as the failed write that follows
    std::filesystem::create_directories(path.parent_path(), ignored);
  }

  // Before the file, which tells it of the writes it finishes as it goes.
  std::function<void(const StoreWriteResult &)> m_written;
  StateFile m_file;
  std::string m_buffer;
  bool m_makesFolder = false;
};

namespace detail {
template <typename Held> const auto &storedRecord(const Held &held) {
  if constexpr (requires { held->id; })
    return *held;
  else
    return held;
}
} // namespace detail

// The first record with the id, in a list of records or of pointers to them; the list's end when
// there is none.
template <typename Records> auto findRecord(Records &records, std::string_view id) {
  return std::ranges::find_if(records, [id](const auto &held) { return detail::storedRecord(held).id == id; });
}

// Takes the first record with the id out of `records` and asks `save` to write what is left
// (save returns a std::expected<void, E>). The record comes back: to the caller once saved, to its
// place in the list when the save fails, which gives save's error. None with the id: nullopt.
template <typename Records, typename Save>
auto removeRecord(Records &records, std::string_view id, Save &&save)
    -> std::optional<std::expected<typename Records::value_type, typename decltype(save(records))::error_type>> {
  const auto found = findRecord(records, id);
  if (found == records.end())
    return std::nullopt;
  const auto position = found - records.begin();
  typename Records::value_type removed = std::move(*found);
  records.erase(found);
  if (auto saved = save(records); !saved) {
    records.insert(records.begin() + position, std::move(removed));
    return std::unexpected(std::move(saved.error()));
  }
  return std::move(removed);
}

} // namespace core
