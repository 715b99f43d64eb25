// The keys of the sensitive databases and the files' encryption state.
//
// When "encrypt_sensitive_data" is on (the default) the main and clipboard databases are
// SQLCipher files keyed with a key derived from one random per-user master key, which is
// kept only in the system's credential store. Once per start, before any database is
// opened, setupDatabaseKeys brings the files in line with the setting (encrypting plain
// files or decrypting encrypted ones) and hands out the derived keys. A failure of the
// credential store or of the master key is fatal: going on could leave stored data unreadable.
// A file that cannot be used (not a regular file of the user's, or one that cannot be converted)
// is left exactly as it is and named in the result, so that only the feature needing it is off.
#pragma once

#include "server/core/database.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace core {

// A database file left as it was because it cannot be used, and why (Step::OpenStore or
// NotRegular at the path, as db::openChecked says it).
struct UnusableDatabase {
  std::filesystem::path path;
  WriteFailure failure;
};

struct DatabaseKeys {
  std::optional<db::Key> dbKey;        // keys both database files
  std::optional<db::Key> clipboardKey; // seals the clipboard's payload files
  std::vector<UnusableDatabase> unusable;

  // Why the file at `path` (as it was passed to setupDatabaseKeys) cannot be used; null when it can.
  const WriteFailure *unusableError(const std::filesystem::path &path) const;
};

enum class DatabaseEncryption { Encrypted, Plain, Undetermined };

inline constexpr const char *kKeychainService = "orvanta";
inline constexpr const char *kMasterKeyName = "orvanta-master-key";

// Derives the keys and converts the files to the wanted state. Files that are refused or cannot
// be converted are neither probed nor changed further; they make no key necessary. Ends the
// process when the credential store fails, or a file is encrypted and no key is stored.
DatabaseKeys setupDatabaseKeys(bool encrypt, const std::vector<std::filesystem::path> &files);

// The stored master key, nothing when there is none, or the credential store's error.
std::expected<std::optional<db::Key>, std::string> readMasterKey();
// Draws a new master key and stores it.
std::expected<db::Key, std::string> createMasterKey();

// Any regular file that is not a readable SQLite database probes as encrypted, unless it starts
// with SQLite's own header: a damaged plain file is undetermined. What is not a regular file is
// undetermined and never opened.
DatabaseEncryption probeDatabaseEncryption(const std::filesystem::path &path);

// Rewrites the file in the wanted state through a ".migrate" copy that replaces it. On
// failure the file itself is untouched.
std::expected<void, std::string> convertDatabaseEncryption(const std::filesystem::path &path, bool encrypt,
                                                           const db::Key &key);

// Deletes the path's "-wal" and "-shm" companions, ignoring errors.
void removeWalFiles(const std::filesystem::path &path);

} // namespace core
