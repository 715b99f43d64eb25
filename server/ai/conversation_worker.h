// The side of the conversation store that touches the disk: "conversations.db", through the
// connection its core::DatabaseFile hands each operation, and every file below "attachments". It
// is used on the store's database thread and nowhere else. open() makes the connection (keyed when
// a key is given, in write-ahead-log mode, foreign keys on, migrations of the set
// "conversations") and, at the first open of a run that works, repairs what an earlier run left
// unfinished (turns still running become "interrupted", tool calls still queued, running or
// awaiting approval become "interrupted") and deletes orphaned files.
//
// Every operation gives its value or a core::WriteFailure: SQLite's code for a statement, the
// system's for a file, core::WriterRefusal::Invalid for what the store does not keep (an id that is
// no id, a part without its attachment). Inside an operation the statements unwind with the
// failure they hit; its boundary gives it back as data.
//
// Invariants: a save is one transaction, and its files are written before it, never replaced; a
// row's stored path is relative to the store directory.
#pragma once

#include "server/ai/conversation_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AI {

// The name a stored copy gets: the last component of `name`, or "attachment" when that is empty,
// "." or "..".
std::string storedFileName(std::string_view name);

class ConversationStore::Worker {
public:
  Worker(std::filesystem::path directory, std::optional<db::Key> key, RemoveAll removeAll);
  ~Worker();
  Worker(const Worker &) = delete;
  Worker &operator=(const Worker &) = delete;

  // The store's core::DatabaseFile::Opener.
  StoreResult<db::Connection> open(bool first);
  StoreResult<std::vector<ConversationInfo>> list(sqlite3 *connection);
  StoreResult<Conversation> load(sqlite3 *connection, const std::string &id);
  core::WriteResult save(sqlite3 *connection, const ConversationInfo &info, const ConversationTurn &turn);
  core::WriteResult remove(sqlite3 *connection, const std::string &id);
  // Whether a conversation had the id.
  StoreResult<bool> setTitle(sqlite3 *connection, const std::string &id, const std::string &title);
  core::WriteResult setModel(sqlite3 *connection, const std::string &id, const std::optional<ModelRef> &model);

private:
  // Runs `body` as one operation on `connection`: what it throws comes back as data.
  template <typename T, typename Body> StoreResult<T> operation(sqlite3 *connection, Body body);

  void repair();
  void removeOrphanedFiles();
  void loadAttachments(ConversationTurn &turn);
  void loadMessages(ConversationTurn &turn, std::uint64_t &counter);
  void storeAttachmentFiles(const std::string &conversationId, const ConversationTurn &turn);
  void insertAttachments(const std::string &conversationId, const ConversationTurn &turn);
  std::filesystem::path absolute(const std::string &stored) const;

  std::filesystem::path m_directory;
  std::filesystem::path m_database;
  std::optional<db::Key> m_key;
  RemoveAll m_removeAll;
  // The connection of the operation that runs; none between operations.
  sqlite3 *m_connection = nullptr;
  // Attachments of the turn being read whose image file could not be read.
  std::vector<std::string> m_unreadableImages;
};

} // namespace AI
