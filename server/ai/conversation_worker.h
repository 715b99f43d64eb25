// The side of the conversation store that touches the disk: the one connection to
// "conversations.db" and every file below "attachments". It lives on the store's worker thread
// and nowhere else. The database is opened by the first operation (keyed when a key is given, in
// write-ahead-log mode, foreign keys on, migrations of the set "conversations"), which also repairs
// what an earlier run left unfinished (turns still running become "interrupted", tool calls still
// queued, running or awaiting approval become "interrupted") and deletes orphaned files. An
// opening that fails is tried again by the next operation.
//
// Operations return their value or throw a std::exception whose message is the error text; the
// store turns it into the result of the caller's future.
//
// Invariants: a save is one transaction, and its files are written before it, never replaced; a
// row's stored path is relative to the store directory.
#pragma once

#include "server/ai/conversation_store.h"

#include <QObject>

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace AI {

// A failure of the storage itself (SQLite or the disk), apart from a turn the store refuses: it
// may land once something outside changes (room on the disk, the file's rights). what() is the
// log's line, with the path; reason() the words a person reads ("No space left on device").
class StorageFailure : public std::runtime_error {
public:
  StorageFailure(const std::string &message, bool retryable, std::string reason = {})
      : std::runtime_error(message), m_retryable(retryable), m_reason(std::move(reason)) {}
  bool retryable() const { return m_retryable; }
  std::string reason() const { return m_reason.empty() ? std::string(what()) : m_reason; }

private:
  bool m_retryable;
  std::string m_reason;
};

// The name a stored copy gets: the last component of `name`, or "attachment" when that is empty,
// "." or "..".
std::string storedFileName(std::string_view name);

class ConversationStore::Worker : public QObject {
public:
  Worker(std::filesystem::path directory, std::optional<db::Key> key, RemoveAll removeAll);
  ~Worker() override;

  std::vector<ConversationInfo> list();
  Conversation load(const std::string &id);
  void save(const ConversationInfo &info, const ConversationTurn &turn);
  void remove(const std::string &id);
  bool setTitle(const std::string &id, const std::string &title);
  void setModel(const std::string &id, const std::optional<ModelRef> &model);
  // The store's last job: the connection goes.
  void close();

private:
  void ensureOpen();
  void removeOrphanedFiles();
  void loadAttachments(ConversationTurn &turn);
  void loadMessages(ConversationTurn &turn, std::uint64_t &counter);
  void storeAttachmentFiles(const std::string &conversationId, const ConversationTurn &turn);
  void insertAttachments(const std::string &conversationId, const ConversationTurn &turn);
  std::filesystem::path absolute(const std::string &stored) const;

  std::filesystem::path m_directory;
  std::optional<db::Key> m_key;
  RemoveAll m_removeAll;
  db::Connection m_connection;
  bool m_opened = false;
  // Attachments of the turn being read whose image file could not be read.
  std::vector<std::string> m_unreadableImages;
};

} // namespace AI
