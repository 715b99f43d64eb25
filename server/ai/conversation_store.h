// The AI chat conversations on disk: each conversation with its turns, the messages and tool-call
// records of every turn, and their attachments, in "conversations.db" (keyed like the main
// database when the sensitive data is encrypted: tool results hold clipboard and file contents)
// with the attached files below "attachments" in the store's folder:
//
//   attachments/<conversation id>/<attachment id>/original/<file name>   the attached file
//   attachments/<conversation id>/<attachment id>/image.png              an image's decoded data
//   attachments/<conversation id>/<resource id>/original/<file name>     a resource part's data
//
// Ids become folder names, so only ids of 1 to 64 ASCII letters, digits, "-" and "_" are taken
// ("Invalid id"); callers use UUID texts without braces. A stored file is never replaced; it goes
// with its conversation or, when no row names it, as an orphan at the next start.
//
// Every statement and every file operation runs on the store's own thread ("ConversationStore"),
// one job at a time in the order they were queued, under the write rule of core::DatabaseFile;
// callers get futures, which finish on the GUI thread in a turn after the call, and the store
// announces changes by signals on the GUI thread. Destroying the store waits for the queued jobs,
// so a save under way when the program quits completes.
//
// A save, a removal or a rename that fails for the storage itself (a full disk, a folder it
// cannot write, a database that does not open) is kept in its newest state and saved once the
// store's folder changes, after a while or when another save lands, and a last time as the store
// goes; the person is told once, and unsavedReason() says which turns wait. What is kept is keyed
// by the turn's id (a title, a model or a removal by the conversation's), and list() and load()
// show it over what the database holds: a chat closed and opened again before the room comes back
// shows its kept turns and places its next one after them, and every one of them is stored. A
// turn whose place another turn took meanwhile goes after the conversation's last. A database
// that does not open is tried again the same way, whether or not anything waits; once it opens,
// changed() brings the views back to what it holds. A turn the store refuses (a missing part, an
// id that is no id) is not kept.
//
// How the messages of a turn map onto its other lists: the n-th image part of the turn (over all
// its messages in order) is the turn's n-th image attachment; a tool-call part belongs to the
// record with its call id, and so does the tool-result part that answers it, whose record holds
// the output.
#pragma once

#include "server/ai/agent.h"
#include "server/ai/ai_types.h"
#include "server/core/database.h"
#include "server/core/database_file.h"
#include "server/images/image_url.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <any>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace AI {

struct ConversationInfo {
  std::string id;
  std::string title;
  std::optional<ModelRef> model;
  std::int64_t createdAt = 0; // milliseconds since the epoch
  std::int64_t updatedAt = 0; // the list is ordered by it
  bool operator==(const ConversationInfo &) const = default;
};

// An image as the model is given it.
struct AttachmentImage {
  std::string mimeType;
  std::string data; // base64
  std::int64_t byteCount = 0; // of the decoded image
  bool operator==(const AttachmentImage &) const = default;
};

struct ConversationAttachment {
  std::string id; // unique over the store
  std::string name; // shown to the user
  std::variant<std::string, AttachmentImage> content; // text or an image
  // Set by whoever made the attachment; for an image read back, a PNG preview at most 256 pixels
  // wide and high.
  ImageURL thumbnail;
  QByteArray bytes; // the file's bytes when the attachment is made; empty when read back
  std::string mimeType;
  std::string originalPath; // UTF-8: ConversationStore::attachmentPath of it
  bool fromUser = true; // false for an image that arrived during the turn
};

struct ConversationTurn {
  std::string id; // unique over all conversations
  std::int32_t position = 0; // unique within the conversation
  std::string query;
  // "running", then "completed", "failed" or "cancelled"; "interrupted" when a later start finds
  // it still running.
  std::string status = "running";
  // Of these the store keeps model, toolNames, thinking, reasoningEffort and maxSteps.
  Agent::Options options;
  std::string modelLabel;
  std::int64_t startedAt = 0;
  std::optional<std::int64_t> finishedAt;
  std::optional<std::string> error;
  std::vector<AgentMessage> messages; // user, assistant and tool messages only
  std::vector<ToolCallRecord> toolCalls;
  std::vector<ConversationAttachment> attachments; // the user's files, then images of the answer
};

struct Conversation {
  ConversationInfo info;
  std::vector<ConversationTurn> turns; // by position
};

// "Invalid id" unless the id is 1 to 64 ASCII letters, digits, "-" and "_".
bool isValidStoreId(std::string_view id);

// A value, or why the store did not give it: SQLite's code, the system's, or its own refusal.
template <typename T> using StoreResult = std::expected<T, core::WriteFailure>;

class ConversationStore : public QObject {
  Q_OBJECT

public:
  class Worker;

  // Deletes a file or a folder with all it holds; the worker's one way of deleting, so that a test
  // can make a deletion fail.
  using RemoveAll = std::function<std::uintmax_t(const std::filesystem::path &, std::error_code &)>;

  // Nothing is opened here: the first job opens the database, with `key` when one is given.
  explicit ConversationStore(std::filesystem::path directory, std::optional<db::Key> key = std::nullopt,
                             RemoveAll removeAll = {});
  // Gives what is kept its last try, runs the queued jobs, closes the database and joins the thread.
  ~ConversationStore() override;

  // Every conversation, the most recently updated first, equal times by id.
  QFuture<StoreResult<std::vector<ConversationInfo>>> list();
  QFuture<StoreResult<Conversation>> load(const std::string &id);
  // Creates the conversation when it is new. Finishes after changed() or errorOccurred.
  QFuture<StoreResult<void>> save(ConversationInfo info, ConversationTurn turn);
  // Emits aboutToRemove at once; finishes after removed() and changed() of a success. A removal
  // kept to be written again says removed() once it lands.
  QFuture<StoreResult<void>> remove(const std::string &id);
  void setTitle(const std::string &id, const std::string &title);
  void setModel(const std::string &id, const std::optional<ModelRef> &model);
  // Where the file of an attachment is stored; no disk access.
  std::string attachmentPath(std::string_view conversationId, std::string_view attachmentId,
                             std::string_view fileName) const;

  const std::filesystem::path &directory() const { return m_directory; }

  // Whether the newest state of the conversation's turn `turnId` is not stored yet, and why.
  std::optional<QString> unsavedReason(const std::string &conversationId, const std::string &turnId) const;
  static constexpr std::size_t kMaxUnsavedTurns = 64;

  // For tests: the store's database and its write rule.
  core::DatabaseFile &database() { return *m_database; }

signals:
  void changed();
  void aboutToRemove(const QString &id);
  void removed(const QString &id);
  void titleChanged(const QString &id, const QString &title);
  void errorOccurred(const QString &error);
  // A turn turned unsaved, or was stored after all.
  void unsavedChanged();

private:
  // A save kept when it fails for the storage; refused, its words reach errorOccurred.
  QFuture<StoreResult<void>> keep(std::string key, core::DatabaseFile::Write write,
                                  core::DatabaseFile::Landed landed = {}, std::any state = {});
  // Saves again, changed, the turns of the conversation that are kept: for a change of the
  // conversation's own while it may not be stored yet.
  void retakeKeptTurns(const std::string &id, const std::function<void(ConversationInfo &)> &change);
  // What is kept unsaved laid over what a read gave.
  void withUnsaved(std::vector<ConversationInfo> &conversations) const;
  StoreResult<Conversation> withUnsaved(const std::string &id, StoreResult<Conversation> loaded) const;

  std::filesystem::path m_directory;
  std::shared_ptr<Worker> m_worker;
  // Goes before the worker: its thread ends first.
  std::unique_ptr<core::DatabaseFile> m_database;
};

} // namespace AI
