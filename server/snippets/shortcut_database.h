// The user's saved links ("shortcuts"), kept in one JSON file ("shortcuts.json" in the data
// folder's "shortcuts" folder). The file is read once, when the store is made; the list in memory
// is authoritative from then on and the whole file is written after every change, through a
// temporary file that replaces it, so a crash mid-write loses nothing. A change whose save fails
// is taken back (a visit excepted: its count stays and reaches the file with the next save).
//
// The file is one compact array of objects, keys in this order, "lastUsedAt" left out while the
// link was never opened:
//
//   [{"id":"sct-3fa09c1d2e7b","name":"Search","icon":"icon://link","url":"https://x.org/?q={q}",
//     "app":"default","openCount":0,"createdAt":1760000000,"updatedAt":1760000000}]
//
// Reading takes the keys in any order, a missing key as its default and a null "lastUsedAt" as
// absent; a key of another name, a fraction or a negative time make the whole file unreadable. Such
// a file leaves the store empty and stays as it is until the next save, which first copies it
// aside as "<file>.invalid" (core::StateFile).
//
// GUI thread only; not synchronised.
#pragma once

#include "server/core/store_record.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ShortcutRecord {
  std::string id; // "sct-" and 12 lower-case hex digits; migrated records keep theirs
  std::string name;
  std::string icon; // the text form of an image reference
  std::string url;  // as entered, placeholders included
  std::string app;  // an application id, or "default" for the link's default opener
  std::int32_t openCount = 0;
  std::uint64_t createdAt = 0; // seconds since the epoch
  std::uint64_t updatedAt = 0;
  std::optional<std::uint64_t> lastUsedAt;
  bool operator==(const ShortcutRecord &) const = default;
};

namespace shortcut {
// The file's codec: the error texts are the JSON reader's names ("unknown_key", …).
std::expected<void, std::string> readShortcuts(const std::string &text, std::vector<ShortcutRecord> &out);
std::expected<void, std::string> writeShortcuts(const std::vector<ShortcutRecord> &records, std::string &out);
} // namespace shortcut

// The file's form for the store's record: the codec's, a text larger than the store reads refused.
std::expected<void, std::string> readStoreJson(const std::string &text, std::vector<ShortcutRecord> &out);
std::expected<void, core::WriteFailure> writeStoreJson(const std::vector<ShortcutRecord> &records, std::string &out);

class ShortcutDatabase {
public:
  static constexpr std::size_t kMaxShortcuts = 10000;
  // A larger file is not read; none so large is ever written.
  static constexpr std::size_t kMaxFileSize = 64u * 1024 * 1024; // as storesetup's

  // Reads the file, or writes "[]" where there is none (creating its folder). A path whose state
  // cannot be checked, or whose folder cannot be made, leaves a store that never writes.
  explicit ShortcutDatabase(std::filesystem::path path);

  const std::filesystem::path &path() const { return m_file.path(); }
  const std::vector<ShortcutRecord> &records() const { return m_file.value; }
  // Whether there was no file before this store made one: only then may old links be moved in.
  bool createdFile() const { return m_createdFile; }
  // The first record with the id.
  const ShortcutRecord *findById(std::string_view id) const;

  std::expected<ShortcutRecord, QString> create(const std::string &name, const std::string &icon,
                                                const std::string &url, const std::string &app);
  std::expected<void, QString> update(std::string_view id, const std::string &name, const std::string &icon,
                                      const std::string &url, const std::string &app);
  // The removed record.
  std::expected<ShortcutRecord, QString> remove(std::string_view id);
  std::expected<void, QString> registerVisit(std::string_view id);

  std::expected<std::vector<ShortcutRecord>, core::ReadFailure> load();
  // The file's records, or none when it cannot be read.
  void reload();
  std::expected<void, QString> save(const std::vector<ShortcutRecord> &records);
  // What the person is told of the last save's failure to write the file, the reason in words
  // first ("Not a directory: shortcuts not saved to shortcuts.json"); empty after one that wrote.
  const QString &writeFailure() const { return m_writeFailure; }

private:
  core::StoreRecord<std::vector<ShortcutRecord>> m_file; // its value is the list
  bool m_writable = true;
  bool m_createdFile = false;
  QString m_writeFailure;
};
