// The keys of the sensitive databases and the files' encryption state.
//
// When "encrypt_sensitive_data" is on (the default) the main and clipboard databases are
// SQLCipher files keyed with a key derived from one random per-user master key, which is
// kept only in the system's credential store. Once per start, before any database is
// opened, setupDatabaseKeys brings the files in line with the setting (encrypting plain
// files or decrypting encrypted ones) and hands out the derived keys. Every failure on this
// path is fatal: going on could leave stored data unreadable or inconsistent.
#pragma once

#include "server/core/database.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace core {

struct DatabaseKeys {
  std::optional<db::Key> dbKey;        // keys both database files
  std::optional<db::Key> clipboardKey; // seals the clipboard's payload files
};

enum class DatabaseEncryption { Encrypted, Plain, Undetermined };

inline constexpr const char *kKeychainService = "orvanta";
inline constexpr const char *kMasterKeyName = "orvanta-master-key";

// Derives the keys and converts the files to the wanted state; ends the process on failure.
DatabaseKeys setupDatabaseKeys(bool encrypt, const std::vector<std::filesystem::path> &files);

// The stored master key, nothing when there is none, or the credential store's error.
std::expected<std::optional<db::Key>, std::string> readMasterKey();
// Draws a new master key and stores it.
std::expected<db::Key, std::string> createMasterKey();

// Any file that exists but is not a readable SQLite database, a damaged one included,
// probes as encrypted.
DatabaseEncryption probeDatabaseEncryption(const std::filesystem::path &path);

// Rewrites the file in the wanted state through a ".migrate" copy that replaces it. On
// failure the file itself is untouched.
std::expected<void, std::string> convertDatabaseEncryption(const std::filesystem::path &path, bool encrypt,
                                                           const db::Key &key);

// Deletes the path's "-wal" and "-shm" companions, ignoring errors.
void removeWalFiles(const std::filesystem::path &path);

} // namespace core
