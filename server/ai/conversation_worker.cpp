/*
 * Carries out the store's jobs against SQLite and the folder beside it, on a connection lent for
 * one job. operation() is the frame of a job: it lends the connection to the helpers through
 * m_connection, and what they throw leaves it as a failure value. A save checks ids, writes files,
 * then writes the rows in one transaction; a load goes the other way, reading each turn's
 * attachments before its messages, because image parts look them up. open() must have run the
 * migrations before any of the statements here can find their tables.
 */
#include "server/ai/conversation_worker.h"

#include "server/ai/ai_logging.h"
#include "server/core/file_io.h"
#include "server/core/migration_manager.h"
#include "server/core/text_utils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <format>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace AI {

namespace {

// The most an image file read back may hold.
constexpr std::uintmax_t kMaxStoredFileSize = std::uintmax_t{50} * 1024 * 1024;
// Both sides of the box a preview is fitted into; the longer side of the image becomes 256 pixels.
constexpr int kThumbnailSize = 256;

// What the store does not keep: given back as data at the operation's boundary.
[[noreturn]] void refuse(const std::string &why) { throw core::madeNoText(core::WriterRefusal::Invalid, why); }

// SQLite's failure on `connection`, with its code kept as data; the operation names the file.
[[noreturn]] void raiseSql(sqlite3 *connection) { throw db::failure(connection, {}); }

// The path is filled in here, so operation() leaves it alone and the failure names the file or
// folder concerned instead of the database.
[[noreturn]] void raiseFilesystem(const char *operation, const fs::path &path, std::error_code error) {
  throw core::WriteFailure{.step = core::WriteFailure::Step::Write, .path = path, .code = error, .detail = operation};
}

// One prepared statement: parameters bound by name (names the statement lacks are skipped), texts
// bound as copies, absent values as NULL. Every failure throws SQLite's failure.
class Sql {
public:
  // The connection is only borrowed, for reading SQLite's error after a failed step; it must
  // outlive the statement.
  Sql(sqlite3 *connection, std::string_view sql) : m_connection(connection), m_statement(db::prepare(connection, sql)) {
    if (!m_statement)
      raiseSql(connection);
  }

  // SQLite numbers parameters from 1, so index 0 means the statement has no such name. The copy
  // made by SQLITE_TRANSIENT lets callers pass temporaries, such as a path just turned into text,
  // that are gone before run() steps. An empty std::string still has a data pointer and is stored
  // as empty text, not as NULL.
  Sql &text(const char *name, std::string_view value) {
    if (const int index = parameter(name))
      sqlite3_bind_text(m_statement.get(), index, value.data(), int(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // This overload and the next one settle what the compiler could not: a std::string or a literal
  // converts equally well to a string_view and to an optional string, so without them such calls
  // would be ambiguous.
  Sql &text(const char *name, const std::string &value) { return text(name, std::string_view(value)); }
  Sql &text(const char *name, const char *value) { return text(name, std::string_view(value)); }
  Sql &text(const char *name, const std::optional<std::string> &value) {
    return value ? text(name, std::string_view(*value)) : null(name);
  }
  Sql &integer(const char *name, std::int64_t value) {
    if (const int index = parameter(name))
      sqlite3_bind_int64(m_statement.get(), index, value);
    return *this;
  }
  Sql &integer(const char *name, const std::optional<std::int64_t> &value) {
    return value ? integer(name, *value) : null(name);
  }
  Sql &null(const char *name) {
    if (const int index = parameter(name))
      sqlite3_bind_null(m_statement.get(), index);
    return *this;
  }

  // True on a row, false when done.
  bool nextRow() {
    // The statement is not reset here: the column readers look at the row of the latest step, and
    // their values must be taken before the next call.
    const int rc = sqlite3_step(m_statement.get());
    if (rc == SQLITE_ROW)
      return true;
    if (rc == SQLITE_DONE)
      return false;
    raiseSql(m_connection);
  }
  // Steps once, then resets and clears the bindings.
  void run() {
    // The code is kept first and judged last, so that the statement is reset, and holds no read or
    // write open, even when the failure is thrown. A returned row counts as success and is
    // dropped.
    const int rc = sqlite3_step(m_statement.get());
    sqlite3_reset(m_statement.get());
    sqlite3_clear_bindings(m_statement.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      raiseSql(m_connection);
  }

  bool isNull(int column) const { return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL; }
  std::string columnText(int column) const {
    // The text must be asked for before its byte count, because sqlite3_column_text may convert
    // the value and change its length. Taking the length from SQLite keeps texts with NUL
    // characters whole. NULL comes out as an empty string here; optionalText() is the reader that
    // tells the two apart.
    const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(m_statement.get(), column));
    return value ? std::string(value, std::size_t(sqlite3_column_bytes(m_statement.get(), column))) : std::string();
  }
  std::optional<std::string> optionalText(int column) const {
    if (isNull(column))
      return std::nullopt;
    return columnText(column);
  }
  std::int64_t columnInteger(int column) const { return sqlite3_column_int64(m_statement.get(), column); }
  std::optional<std::int64_t> optionalInteger(int column) const {
    if (isNull(column))
      return std::nullopt;
    return columnInteger(column);
  }

private:
  int parameter(const char *name) const { return sqlite3_bind_parameter_index(m_statement.get(), name); }

  sqlite3 *m_connection;
  db::Statement m_statement;
};

std::optional<std::string> modelText(const std::optional<ModelRef> &model) {
  if (!model)
    return std::nullopt;
  return model->toString();
}

std::optional<ModelRef> modelOf(const std::optional<std::string> &text) {
  if (!text)
    return std::nullopt;
  return ModelRef::fromString(*text);
}

// Reads by column number, so a statement passed here must select id, title, model, created_at and
// updated_at in exactly this order, as those of list() and load() do.
ConversationInfo infoOf(const Sql &row) {
  return {row.columnText(0), row.columnText(1), modelOf(row.optionalText(2)), row.columnInteger(3),
          row.columnInteger(4)};
}

// These words are stored in message.role and compared again in loadMessages(), which takes user,
// assistant and tool and refuses the rest: a turn with a system message could be named here but
// not read back. The return after the switch serves values outside the enumeration.
const char *roleName(ChatRole role) {
  switch (role) {
  case ChatRole::System:
    return "system";
  case ChatRole::User:
    return "user";
  case ChatRole::Assistant:
    return "assistant";
  case ChatRole::Tool:
    return "tool";
  }
  return "system";
}

// The names stand in the order of ChatPart's alternatives, since index() picks one. Adding or
// moving an alternative means changing this array and the comparisons in loadMessages() along with
// it.
const char *kindName(const ChatPart &part) {
  static constexpr const char *names[] = {"text", "image", "resource", "tool_call", "tool_result"};
  return names[part.index()];
}

// Queued and Running come out of load() only for a record that has a result; a record without one
// is set to Cancelled there, whatever this function returned.
ToolCallStatus statusOf(std::string_view name) {
  if (name == "queued")
    return ToolCallStatus::Queued;
  if (name == "running")
    return ToolCallStatus::Running;
  if (name == "succeeded")
    return ToolCallStatus::Succeeded;
  if (name == "failed")
    return ToolCallStatus::Failed;
  if (name == "declined")
    return ToolCallStatus::Declined;
  // "awaiting_approval", "cancelled" and the repair's "interrupted": nothing runs any more.
  return ToolCallStatus::Cancelled;
}

std::string utf8(const fs::path &path) { return core::pathToUtf8(path); }

const AttachmentImage *imageOf(const ConversationAttachment &attachment) {
  return std::get_if<AttachmentImage>(&attachment.content);
}

// Relative to the store's folder, and stored that way, so rows stay right when the folder moves;
// absolute() puts the folder back in front. The ids go in as they are, so they must have passed
// requireValidId() before a file is written. Conversation c1, attachment a1 and the name ".." give
// attachments/c1/a1/original/attachment.
fs::path relativeOriginalPath(const std::string &conversationId, const ConversationAttachment &attachment) {
  return fs::path("attachments") / conversationId / attachment.id / "original" /
         core::pathFromUtf8(storedFileName(attachment.name));
}

// The file name is the same for every image type; the real type is kept in the row's
// image_mime_type and is what load() hands on.
fs::path relativeImagePath(const std::string &conversationId, const ConversationAttachment &attachment) {
  return fs::path("attachments") / conversationId / attachment.id / "image.png";
}

// A resource shares the folder level of the attachments, under its own id. Without a name its file
// is called "attachment".
fs::path relativeResourcePath(const std::string &conversationId, const ResourcePart &resource) {
  return fs::path("attachments") / conversationId / resource.id / "original" /
         core::pathFromUtf8(storedFileName(resource.name.value_or("attachment")));
}

// Regular files of at most kMaxStoredFileSize only: a FIFO or a huge file in the store's folder
// is an error, never a hang.
QByteArray readFile(const fs::path &path) {
  const auto content = core::readRegularFile(path, kMaxStoredFileSize);
  if (!content)
    throw core::WriteFailure{.step = core::WriteFailure::Step::Open, .path = path, .code = {},
                             .detail = core::fileReadErrorText(content.error(), kMaxStoredFileSize)};
  return QByteArray(content->data(), qsizetype(content->size()));
}

// Through core::replaceFile, so that the target appears whole or not at all. An existing path is
// left as it is: stored files are never replaced.
void writeFile(const fs::path &path, const QByteArray &bytes) {
  std::error_code error;
  // symlink_status looks at the link itself, so a link that leads nowhere also counts as existing
  // and is left alone. This early return is what lets a turn be saved repeatedly: an attachment
  // read back has empty bytes, and writing those would destroy the stored original. A not-found
  // code is the normal case of a new file; any other is raised.
  const bool exists = fs::exists(fs::symlink_status(path, error));
  if (error && error != std::errc::no_such_file_or_directory)
    raiseFilesystem("exists", path, error);
  if (exists)
    return;
  fs::create_directories(path.parent_path(), error);
  if (error)
    raiseFilesystem("create_directories", path.parent_path(), error);
  if (auto written = core::replaceFile(path, std::string_view(bytes.constData(), std::size_t(bytes.size()))); !written)
    throw written.error();
}

// Bytes that Qt cannot decode give an empty preview rather than a failure, so the attachment keeps
// its image content without one.
ImageURL thumbnailOf(const QByteArray &bytes) {
  QImage image;
  if (!image.loadFromData(bytes))
    return {};
  // The ratio is kept and the box is filled: 1024 by 512 becomes 256 by 128, and a small 64 by 32
  // image is enlarged to the same 256 by 128.
  const QImage scaled = image.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!scaled.save(&buffer, "PNG"))
    return {};
  return ImageURL::dataUri(png, QStringLiteral("image/png"));
}

// Throws the refusal, so it has to run before the id is used in a path that is written or deleted.
void requireValidId(std::string_view id) {
  if (!isValidStoreId(id))
    refuse("Invalid id");
}

// Translated at the time of the load, in the language then set; load() puts it into what it
// returns and writes nothing to the database.
std::string interruptedText() {
  return QCoreApplication::translate("ConversationStore", "Tool execution was interrupted; no result was recorded.")
      .toStdString();
}

} // namespace

// Cuts the name down to its last component so that it cannot lead out of its "original" folder.
// The three names replaced here would make the path mean that folder itself or its parent instead
// of a file in it.
std::string storedFileName(std::string_view name) {
  std::string last = core::lastPathComponent(core::pathFromUtf8(name));
  if (last.empty() || last == "." || last == "..")
    return "attachment";
  return last;
}

// The database path is built from the member, because the parameter has been moved from by then.
// Members are initialized in the order the class declares them, so m_directory must stay declared
// before m_database.
ConversationStore::Worker::Worker(fs::path directory, std::optional<db::Key> key, RemoveAll removeAll)
    : m_directory(std::move(directory)), m_database(m_directory / "conversations.db"), m_key(std::move(key)),
      m_removeAll(std::move(removeAll)) {
  // Calling an empty std::function throws, so the default is put in once here and the deletions
  // need no check of their own.
  if (!m_removeAll)
    m_removeAll = [](const fs::path &path, std::error_code &error) { return fs::remove_all(path, error); };
}

// The key stays with the worker for its whole life because open() passes it on whenever the
// database is opened; it is overwritten with zeros at the end.
ConversationStore::Worker::~Worker() {
  if (m_key)
    m_key->fill(0);
}

template <typename T, typename Body>
StoreResult<T> ConversationStore::Worker::operation(sqlite3 *connection, Body body) {
  // m_connection is set for the length of one body and cleared afterwards. Operations must not be
  // nested: the inner one would clear the connection the outer one still uses.
  m_connection = connection;
  StoreResult<T> result;
  try {
    if constexpr (std::is_void_v<T>)
      body();
    else
      result = body();
  } catch (core::WriteFailure &failure) {
    // SQLite's failures are thrown without a path and get the database's here; those of files
    // already carry their own. A failure of step Make keeps its empty path.
    if (failure.path.empty() && failure.step != core::WriteFailure::Step::Make)
      failure.path = m_database;
    result = std::unexpected(std::move(failure));
  } catch (const std::exception &error) {
    // Other standard exceptions, such as a failed allocation, carry no code that fits, so just
    // their text is passed on as a write failure of the database.
    result = std::unexpected(core::WriteFailure{.step = core::WriteFailure::Step::Write, .path = m_database,
                                                .code = {}, .detail = error.what()});
  }
  m_connection = nullptr;
  return result;
}

// Undoes the relative form used in the rows: with the store in /data/ai,
// attachments/c1/a1/image.png becomes /data/ai/attachments/c1/a1/image.png. Resource paths may
// have been stored absolute and are returned unchanged.
fs::path ConversationStore::Worker::absolute(const std::string &stored) const {
  const fs::path path = core::pathFromUtf8(stored);
  return path.is_absolute() ? path : m_directory / path;
}

StoreResult<db::Connection> ConversationStore::Worker::open(bool first) {
  const fs::path attachments = m_directory / "attachments";
  std::error_code error;
  // This also creates the store's folder itself, which must exist before the database file can be
  // created in it. Folders that are already there are no error.
  fs::create_directories(attachments, error);
  if (error)
    return std::unexpected(
        core::WriteFailure{.step = core::WriteFailure::Step::OpenStore, .path = attachments, .code = error, .detail = {}});
  // The file's checks (a regular file of the user's) and the key come first: nothing is written
  // to a file that is refused or does not unlock.
  auto opened = db::openChecked(m_database, m_key);
  if (!opened)
    return opened;
  sqlite3 *connection = opened->get();
  // Foreign keys are a setting of the connection, not of the file, and SQLite does not enforce
  // them unless asked, so they are switched on at each open. It ignores that switch inside a
  // transaction, hence its place before the migrations and the repair.
  if (auto pragmas = db::exec(connection, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;"); !pragmas)
    return std::unexpected(db::failure(connection, m_database, core::WriteFailure::Step::OpenStore));
  MigrationManager(connection, QStringLiteral("conversations")).runMigrations();
  // The repair follows the migrations because it needs their tables. It is limited to the first
  // open: on a later one, a turn stored as running may really be under way and would be marked as
  // interrupted.
  if (first)
    if (auto repaired = operation<void>(connection, [this] { repair(); }); !repaired) {
      core::WriteFailure failure = std::move(repaired.error());
      // The repair's failures are made as write failures; here they become failures of opening,
      // since no connection is handed out.
      failure.step = core::WriteFailure::Step::OpenStore;
      return std::unexpected(std::move(failure));
    }
  return opened;
}

// All turns found running get the same finish time, that of this start, as the moment they really
// stopped is not recorded. Running the repair again does no harm: the statements match no row they
// have already changed.
void ConversationStore::Worker::repair() {
  Sql(m_connection, "UPDATE turn SET status='interrupted', finished_at=:now WHERE status='running'")
      .integer(":now", QDateTime::currentMSecsSinceEpoch())
      .run();
  Sql(m_connection, "UPDATE tool_call SET status='interrupted' WHERE status IN ('running', 'queued', 'awaiting_approval')")
      .run();
  removeOrphanedFiles();
}

// Housekeeping: a file that cannot go now (held open by another program, say) is logged and
// tried again at the next start, so it never keeps the conversations from opening.
void ConversationStore::Worker::removeOrphanedFiles() {
  // Attachments and resources have folders at the same level, so the ids of both tables count as
  // known. A failed read throws out of this loop before anything is deleted; going on with half
  // the ids would delete files that are in use.
  std::unordered_set<std::string> known;
  Sql ids(m_connection, "SELECT id FROM attachment UNION SELECT id FROM resource_part");
  while (ids.nextRow())
    known.insert(ids.columnText(0));

  const auto removeEntry = [this](const fs::path &path) {
    std::error_code error;
    m_removeAll(path, error);
    if (error)
      qCWarning(lcAi).noquote() << "Conversation storage: could not remove orphan" << core::pathText(path) << ":"
                                << QString::fromStdString(error.message());
  };
  const auto cannotList = [](const fs::path &path, const std::error_code &error) {
    qCWarning(lcAi).noquote() << "Conversation storage: could not look for orphans in" << core::pathText(path)
                              << ":" << QString::fromStdString(error.message());
  };

  const fs::path attachments = m_directory / "attachments";
  std::error_code error;
  fs::directory_iterator conversations(attachments, error);
  if (error)
    return cannotList(attachments, error);
  for (const fs::directory_entry &conversation : conversations) {
    // Links are never followed: what they lead to is not the store's.
    std::error_code statusError;
    const fs::file_status status = conversation.symlink_status(statusError);
    if (statusError || fs::is_symlink(status))
      continue;
    if (fs::is_directory(status)) {
      std::error_code listError;
      fs::directory_iterator entries(conversation.path(), listError);
      if (listError) {
        cannotList(conversation.path(), listError);
        continue;
      }
      // Orphans are collected before they are deleted, because removing entries while a directory
      // iterator is under way leaves open what it returns next. If a1 is known and a2 is not, a2
      // goes and the folder stays; if a2 was alone, the emptied folder goes too, just below.
      std::vector<fs::path> orphans;
      for (const fs::directory_entry &entry : entries)
        if (!known.contains(utf8(entry.path().filename())))
          orphans.push_back(entry.path());
      for (const fs::path &orphan : orphans)
        removeEntry(orphan);
    }
    // is_empty also answers for a plain file, where it means a size of zero, so an empty file
    // lying directly below "attachments" is removed while one with content stays.
    std::error_code emptyError;
    if (fs::is_empty(conversation.path(), emptyError) && !emptyError)
      removeEntry(conversation.path());
  }
}

StoreResult<std::vector<ConversationInfo>> ConversationStore::Worker::list(sqlite3 *use) {
  return operation<std::vector<ConversationInfo>>(use, [&]() {
    Sql query(m_connection, "SELECT id,title,model,created_at,updated_at FROM conversation ORDER BY updated_at DESC,id");
    std::vector<ConversationInfo> conversations;
    while (query.nextRow())
      conversations.push_back(infoOf(query));
    return conversations;
  });
}

// Builds the conversation from the outside in: its row, then all turn rows, then for each turn its
// attachments, tool names and messages. Any failure gives up the whole result, except an image
// file that cannot be read, which loadAttachments() replaces by text.
StoreResult<Conversation> ConversationStore::Worker::load(sqlite3 *use, const std::string &id) {
  return operation<Conversation>(use, [&]() {
    requireValidId(id);
    sqlite3 *connection = m_connection;
    Conversation conversation;
    {
      Sql query(connection, "SELECT id,title,model,created_at,updated_at FROM conversation WHERE id=:id");
      query.text(":id", id);
      if (!query.nextRow())
        refuse("Conversation no longer exists");
      conversation.info = infoOf(query);
    }
    {
      // The readers below go by column number, so a new column belongs at the end of this list, as
      // reasoning_effort at 11 does; putting one in the middle would shift the numbers after it.
      Sql query(connection, "SELECT id, position, query, status, model, model_label, thinking, max_steps, started_at, "
                            "finished_at, error, reasoning_effort FROM turn WHERE conversation_id=:conversation ORDER "
                            "BY position");
      query.text(":conversation", id);
      while (query.nextRow()) {
        ConversationTurn turn;
        turn.id = query.columnText(0);
        turn.position = std::int32_t(query.columnInteger(1));
        turn.query = query.columnText(2);
        turn.status = query.columnText(3);
        turn.options.model = modelOf(query.optionalText(4));
        turn.modelLabel = query.columnText(5);
        turn.options.thinking = std::int32_t(query.columnInteger(6));
        turn.options.maxSteps = std::int32_t(query.columnInteger(7));
        turn.startedAt = query.columnInteger(8);
        turn.finishedAt = query.optionalInteger(9);
        turn.error = query.optionalText(10);
        turn.options.reasoningEffort = query.optionalText(11);
        conversation.turns.push_back(std::move(turn));
      }
    }
    // Message and tool-call record ids count on over the whole conversation, in reading order.
    std::uint64_t counter = 1;
    // The counter is passed on by reference and takes a message before its calls. A user message
    // gets 1, the assistant's answer 2, the call in it 3, the tool's reply 4, and the next turn
    // starts at 5.
    for (ConversationTurn &turn : conversation.turns) {
      // Must come before loadMessages(), which finds image parts among these attachments and uses
      // the list of unreadable images filled here.
      loadAttachments(turn);
      Sql tools(connection, "SELECT name FROM turn_tool WHERE turn_id=:turn");
      tools.text(":turn", turn.id);
      while (tools.nextRow())
        turn.options.toolNames.push_back(tools.columnText(0));
      loadMessages(turn, counter);
      // A call whose result never came: the run that made it ended while it was under way.
      for (ToolCallRecord &record : turn.toolCalls) {
        // Whatever its stored status, an unanswered call is shown as cancelled and gets a failed
        // output plus a tool message of its own at the end of the turn, so that each call in the
        // history has an answer. Two unanswered calls add two messages. This changes just the
        // returned copy; the next load does it again unless the turn is saved.
        if (record.result)
          continue;
        record.status = ToolCallStatus::Cancelled;
        record.result = ToolOutput{.content = interruptedText(), .failed = true};
        ChatMessage message{ChatRole::Tool, {ToolResultPart{record.callId, record.result->content}}};
        turn.messages.push_back({counter++, std::move(message)});
      }
    }
    return conversation;
  });
}

void ConversationStore::Worker::loadAttachments(ConversationTurn &turn) {
  // The list describes one turn at a time: it is filled below and read by the loadMessages() call
  // that follows for the same turn.
  m_unreadableImages.clear();
  Sql query(m_connection, "SELECT id,name,mime_type,original_path,image_path,image_mime_type,text FROM "
                                "attachment WHERE turn_id=:turn ORDER BY position");
  query.text(":turn", turn.id);
  while (query.nextRow()) {
    ConversationAttachment attachment;
    attachment.id = query.columnText(0);
    attachment.name = query.columnText(1);
    attachment.mimeType = query.columnText(2);
    attachment.originalPath = utf8(absolute(query.columnText(3)));
    // Whose attachment it is has no column. It counts as the user's until loadMessages() finds an
    // image part naming it in a message of another role.
    attachment.fromUser = true;
    // A NULL image path is what marks a text attachment; insertAttachments() writes either the two
    // image columns or the text.
    if (query.isNull(4)) {
      attachment.content = query.columnText(6);
    } else {
      try {
        const QByteArray bytes = readFile(absolute(query.columnText(4)));
        attachment.content = AttachmentImage{query.columnText(5), bytes.toBase64().toStdString(), bytes.size()};
        attachment.thumbnail = thumbnailOf(bytes);
      } catch (const core::WriteFailure &failure) {
        // One lost image file must not make the whole conversation unreadable: the model is
        // told an image was there, as in a compacted history.
        qCWarning(lcAi).noquote() << "Conversation storage: the image of attachment"
                                  << QString::fromStdString(attachment.id) << "cannot be read, it is shown as text:"
                                  << QString::fromStdString(core::describeFailure(failure));
        // From here on the attachment looks like a text one. Its id is noted so that
        // loadMessages() can tell it from an image part that names a real text attachment, which
        // is refused. The row still names the image file, and a later save leaves that row as it
        // is.
        attachment.content = std::string(kImageOmitted);
        m_unreadableImages.push_back(attachment.id);
      }
    }
    turn.attachments.push_back(std::move(attachment));
  }
}

void ConversationStore::Worker::loadMessages(ConversationTurn &turn, std::uint64_t &counter) {
  sqlite3 *connection = m_connection;
  // The message rows are read to the end before any parts are, so the part statements run one
  // message at a time, with this one already finished.
  std::vector<std::pair<std::int64_t, ChatRole>> messages;
  {
    Sql query(connection, "SELECT id,role FROM message WHERE turn_id=:turn ORDER BY position");
    query.text(":turn", turn.id);
    while (query.nextRow()) {
      const std::string role = query.columnText(1);
      ChatRole value;
      if (role == "user")
        value = ChatRole::User;
      else if (role == "assistant")
        value = ChatRole::Assistant;
      else if (role == "tool")
        value = ChatRole::Tool;
      else
        refuse("Invalid conversation message role");
      messages.emplace_back(query.columnInteger(0), value);
    }
  }
  for (const auto &[rowId, role] : messages) {
    AgentMessage message{counter++, ChatMessage{role, {}}};
    // One row per part: every kind has its own table, and the columns of the kinds a part is not
    // are NULL. tool_call is joined twice, as c for a call part itself and as rc for the call that
    // a result answers, which is how column 13 gives the result its call id.
    Sql parts(connection,
              "SELECT p.kind, t.text, i.attachment_id, c.provider_id, c.name, c.arguments, c.summary, c.status, "
              "c.duration_ms, r.content, r.display_text, r.status_text, r.failed, rc.provider_id, f.id, f.name, "
              "f.mime_type, f.uri, f.path, f.status FROM message_part p LEFT JOIN text_part t ON t.part_id=p.id "
              "LEFT JOIN image_part i ON i.part_id=p.id LEFT JOIN tool_call c ON c.part_id=p.id LEFT JOIN "
              "tool_result r ON r.part_id=p.id LEFT JOIN tool_call rc ON rc.part_id=r.call_part_id LEFT JOIN "
              "resource_part f ON f.part_id=p.id WHERE p.message_id=:message ORDER BY p.position");
    parts.integer(":message", rowId);
    while (parts.nextRow()) {
      const std::string kind = parts.columnText(0);
      std::vector<ChatPart> &out = message.message.parts;
      if (kind == "text") {
        out.emplace_back(parts.columnText(1));
      } else if (kind == "image") {
        const std::string attachmentId = parts.columnText(2);
        const auto found = std::ranges::find(turn.attachments, attachmentId, &ConversationAttachment::id);
        if (found == turn.attachments.end())
          refuse("Missing image attachment");
        // An image in a user message was attached by the user; one in an assistant or tool message
        // arrived during the turn.
        found->fromUser = role == ChatRole::User;
        // Must stand before the check for image content: an unreadable image has text content by
        // now and would otherwise make the whole load fail.
        if (std::ranges::contains(m_unreadableImages, attachmentId)) {
          out.emplace_back(std::string(kImageOmitted));
          continue;
        }
        const AttachmentImage *image = imageOf(*found);
        if (!image)
          refuse("Missing image attachment");
        out.emplace_back(ImagePart{image->mimeType, image->data, found->originalPath});
      } else if (kind == "resource") {
        ResourcePart resource;
        resource.id = parts.columnText(14);
        resource.name = parts.optionalText(15);
        resource.mimeType = parts.optionalText(16);
        resource.uri = parts.optionalText(17);
        if (const auto path = parts.optionalText(18))
          resource.path = utf8(absolute(*path));
        resource.status = std::int32_t(parts.columnInteger(19));
        out.emplace_back(std::move(resource));
      } else if (kind == "tool_call") {
        ToolCallPart call{parts.columnText(3), parts.columnText(4), parts.columnText(5)};
        ToolCallRecord record;
        record.id = counter++;
        record.callId = call.id;
        record.name = call.name;
        record.arguments = call.arguments;
        record.summary = parts.optionalText(6);
        record.status = statusOf(parts.columnText(7));
        // A negative duration becomes 0 first; cast directly to the unsigned type, -5 would turn
        // into a number near 2 to the power of 64.
        if (const auto duration = parts.optionalInteger(8))
          record.durationMs = std::uint64_t(std::max<std::int64_t>(*duration, 0));
        // The record is added as soon as its call is read, because the result part looks it up by
        // call id. A result must therefore come after its call in reading order. When a call id
        // occurs twice in a turn, the lookup finds the first record.
        turn.toolCalls.push_back(std::move(record));
        out.emplace_back(std::move(call));
      } else if (kind == "tool_result") {
        const std::string callId = parts.columnText(13);
        const auto record = std::ranges::find(turn.toolCalls, callId, &ToolCallRecord::callId);
        if (record == turn.toolCalls.end())
          refuse("Missing tool invocation");
        // The record's output and the message part both get the stored content, while display
        // text, status text and the failed flag exist only in the record.
        record->result = ToolOutput{parts.columnText(9), parts.optionalText(10), parts.optionalText(11),
                                    parts.columnInteger(12) != 0};
        out.emplace_back(ToolResultPart{callId, parts.columnText(9)});
      }
    }
    turn.messages.push_back(std::move(message));
  }
}

// An image attachment gets two files, the original as it was attached and the decoded data that
// the model is given; a text attachment gets the first one only, as its text is kept in the row.
// Files already there are skipped by writeFile().
void ConversationStore::Worker::storeAttachmentFiles(const std::string &conversationId, const ConversationTurn &turn) {
  for (const ConversationAttachment &attachment : turn.attachments) {
    writeFile(m_directory / relativeOriginalPath(conversationId, attachment), attachment.bytes);
    if (const AttachmentImage *image = imageOf(attachment))
      writeFile(m_directory / relativeImagePath(conversationId, attachment),
                QByteArray::fromBase64(QByteArray::fromStdString(image->data)));
  }
}

// Needs the turn's row to exist and must run before the image parts, which refer to these ids. An
// id already stored is ignored, so a row keeps the values of its first save; images that arrive
// later in the turn are added with the next positions in the list.
void ConversationStore::Worker::insertAttachments(const std::string &conversationId, const ConversationTurn &turn) {
  for (std::size_t i = 0; i < turn.attachments.size(); ++i) {
    const ConversationAttachment &attachment = turn.attachments[i];
    Sql insert(m_connection,
               "INSERT OR IGNORE INTO attachment(id,turn_id,position,name,mime_type,original_path,image_path,"
               "image_mime_type,text) VALUES(:id,:turn,:position,:name,:mime,:original,:image,:image_mime,:text)");
    insert.text(":id", attachment.id)
        .text(":turn", turn.id)
        .integer(":position", std::int64_t(i))
        .text(":name", attachment.name)
        .text(":mime", attachment.mimeType)
        .text(":original", utf8(relativeOriginalPath(conversationId, attachment)));
    if (const AttachmentImage *image = imageOf(attachment)) {
      insert.text(":image", utf8(relativeImagePath(conversationId, attachment)))
          .text(":image_mime", image->mimeType)
          .null(":text");
    } else {
      insert.null(":image").null(":image_mime").text(":text", std::get<std::string>(attachment.content));
    }
    insert.run();
  }
}

// May be called many times for one turn as it proceeds. The rows of conversation and turn are
// inserted once and then updated in a few columns, attachments and tool names are added to, and
// the messages are written anew.
core::WriteResult ConversationStore::Worker::save(sqlite3 *use, const ConversationInfo &info, const ConversationTurn &turn) {
  return operation<void>(use, [&]() {
    // Every id that becomes a folder name, before anything is written.
    requireValidId(info.id);
    for (const ConversationAttachment &attachment : turn.attachments)
      requireValidId(attachment.id);
    // A resource without data gets no folder from this save, so its id is not checked.
    for (const AgentMessage &message : turn.messages)
      for (const ChatPart &part : message.message.parts)
        if (const auto *resource = std::get_if<ResourcePart>(&part); resource && resource->data)
          requireValidId(resource->id);
    
    // Files go before rows: if the transaction then fails, what remains are files that no row
    // names, which a later start clears away. The other order could leave rows naming files that
    // were never written.
    storeAttachmentFiles(info.id, turn);
    for (const AgentMessage &message : turn.messages)
      for (const ChatPart &part : message.message.parts)
        if (const auto *resource = std::get_if<ResourcePart>(&part); resource && resource->data)
          writeFile(m_directory / relativeResourcePath(info.id, *resource), *resource->data);

    sqlite3 *connection = m_connection;
    db::Transaction transaction(connection);
    if (!transaction.begun())
      raiseSql(connection);

    // For a conversation that exists, title and creation time are left out of the update, so a
    // save carrying an older title does not undo a rename made through setTitle().
    Sql(connection, "INSERT INTO conversation(id,title,model,created_at,updated_at) "
                    "VALUES(:id,:title,:model,:created,:updated) "
                    "ON CONFLICT(id) DO UPDATE SET model=excluded.model, updated_at=excluded.updated_at")
        .text(":id", info.id)
        .text(":title", info.title)
        .text(":model", modelText(info.model))
        .integer(":created", info.createdAt)
        .integer(":updated", info.updatedAt)
        .run();
    // The place is the one its chat gave it, unless another turn took it meanwhile (a chat opened
    // elsewhere gave it out too): then it goes after the last, and nothing kept is refused for it.
    std::int64_t position = turn.position;
    {
      // The turn's own row does not count as taking its place. With 0, 1 and 2 stored, a new turn
      // claiming 1 goes to 3. Saved again, still claiming 1, it is offered 4, but the conflict on
      // its id makes the statement below an update, which leaves the position out, so it stays at
      // 3.
      Sql taken(connection, "SELECT 1 FROM turn WHERE conversation_id=:conversation AND position=:position AND id<>:id");
      taken.text(":conversation", info.id).integer(":position", position).text(":id", turn.id);
      if (taken.nextRow()) {
        Sql last(connection, "SELECT COALESCE(MAX(position),-1)+1 FROM turn WHERE conversation_id=:conversation");
        last.text(":conversation", info.id);
        if (last.nextRow())
          position = last.columnInteger(0);
      }
    }
    // The update touches what changes as a turn proceeds: status, model label, finish time and
    // error. Query, start time and options keep the values of the first save.
    Sql(connection, "INSERT INTO turn(id,conversation_id,position,query,status,model,model_label,thinking,max_steps,"
                    "started_at,finished_at,error,reasoning_effort) VALUES(:id,:conversation,:position,:query,:status,"
                    ":model,:label,:thinking,:steps,:started,:finished,:error,:reasoning) ON CONFLICT(id) DO UPDATE SET "
                    "status=excluded.status, model_label=excluded.model_label, finished_at=excluded.finished_at, "
                    "error=excluded.error")
        .text(":id", turn.id)
        .text(":conversation", info.id)
        .integer(":position", position)
        .text(":query", turn.query)
        .text(":status", turn.status)
        .text(":model", modelText(turn.options.model))
        .text(":label", turn.modelLabel)
        .integer(":thinking", turn.options.thinking)
        .integer(":steps", turn.options.maxSteps)
        .integer(":started", turn.startedAt)
        .integer(":finished", turn.finishedAt)
        .text(":error", turn.error)
        .text(":reasoning", turn.options.reasoningEffort)
        .run();
    // Names are only ever added here; a later save with fewer tools leaves the earlier ones in
    // place.
    for (const std::string &name : turn.options.toolNames)
      Sql(connection, "INSERT OR IGNORE INTO turn_tool(turn_id,name) VALUES(:turn,:name)")
          .text(":turn", turn.id)
          .text(":name", name)
          .run();
    insertAttachments(info.id, turn);
    // Messages are replaced as a whole rather than compared, with positions counted from 0 again.
    // Being in the same transaction as the inserts below, the deletion never shows as a turn
    // without messages.
    Sql(connection, "DELETE FROM message WHERE turn_id=:turn").text(":turn", turn.id).run();

    // Image parts take the turn's image attachments in order.
    std::size_t nextImage = 0;
    std::unordered_map<std::string, std::int64_t> callParts; // call id → its tool_call part, the first kept
    for (std::size_t m = 0; m < turn.messages.size(); ++m) {
      const ChatMessage &message = turn.messages[m].message;
      Sql(connection, "INSERT INTO message(turn_id,position,role) VALUES(:turn,:position,:role)")
          .text(":turn", turn.id)
          .integer(":position", std::int64_t(m))
          .text(":role", roleName(message.role))
          .run();
      // Has to be read before the next insert, which would replace it with the id of a part. The
      // same holds for the part's id further down, which then serves as the key of the row in the
      // table of its kind.
      const std::int64_t messageId = sqlite3_last_insert_rowid(connection);
      for (std::size_t k = 0; k < message.parts.size(); ++k) {
        const ChatPart &part = message.parts[k];
        Sql(connection, "INSERT INTO message_part(message_id,position,kind) VALUES(:message,:position,:kind)")
            .integer(":message", messageId)
            .integer(":position", std::int64_t(k))
            .text(":kind", kindName(part))
            .run();
        const std::int64_t partId = sqlite3_last_insert_rowid(connection);
        if (const auto *text = std::get_if<std::string>(&part)) {
          Sql(connection, "INSERT INTO text_part(part_id,text) VALUES(:id,:text)")
              .integer(":id", partId)
              .text(":text", *text)
              .run();
        } else if (std::holds_alternative<ImagePart>(part)) {
          // Skips text attachments on the way to the next image. With text, image A, text, image
          // B, the first image part takes index 1 and the second index 3; a third finds index 4,
          // the end of the list, and the save is refused.
          while (nextImage < turn.attachments.size() && !imageOf(turn.attachments[nextImage]))
            ++nextImage;
          if (nextImage == turn.attachments.size())
            refuse("Missing image attachment");
          Sql(connection, "INSERT INTO image_part(part_id,attachment_id) VALUES(:id,:attachment)")
              .integer(":id", partId)
              .text(":attachment", turn.attachments[nextImage++].id)
              .run();
        } else if (const auto *resource = std::get_if<ResourcePart>(&part)) {
          std::optional<std::string> path;
          // Data that came with the part wins over a path, because it was just written to the
          // store's own place. Otherwise the given path is made relative, so that absolute() can
          // rebuild it on load: /data/ai/attachments/c1/r1/original/x.txt in the store /data/ai is
          // kept from "attachments" on.
          if (resource->data) {
            path = utf8(relativeResourcePath(info.id, *resource));
          } else if (resource->path) {
            const fs::path own = core::pathFromUtf8(*resource->path);
            const fs::path relative = own.lexically_relative(m_directory);
            // A path with no form relative to the store (another drive) is kept as it is.
            path = utf8(relative.empty() ? own : relative);
          }
          Sql(connection, "INSERT INTO resource_part(part_id,id,name,mime_type,uri,path,status) "
                          "VALUES(:part,:id,:name,:mime,:uri,:path,:status)")
              .integer(":part", partId)
              .text(":id", resource->id)
              .text(":name", resource->name)
              .text(":mime", resource->mimeType)
              .text(":uri", resource->uri)
              .text(":path", path)
              .integer(":status", resource->status)
              .run();
        } else if (const auto *call = std::get_if<ToolCallPart>(&part)) {
          // The part supplies id, name and arguments; summary, status and duration come from the
          // record, so a call without a record cannot be stored.
          const auto record = std::ranges::find(turn.toolCalls, call->id, &ToolCallRecord::callId);
          if (record == turn.toolCalls.end())
            refuse("Missing tool invocation");
          Sql(connection, "INSERT INTO tool_call(part_id,provider_id,name,arguments,summary,status,duration_ms) "
                          "VALUES(:id,:provider,:name,:arguments,:summary,:status,:duration)")
              .integer(":id", partId)
              .text(":provider", call->id)
              .text(":name", call->name)
              .text(":arguments", call->arguments)
              .text(":summary", record->summary)
              .text(":status", toolCallStatusName(record->status))
              .integer(":duration", record->durationMs ? std::optional<std::int64_t>(std::int64_t(*record->durationMs))
                                                       : std::nullopt)
              .run();
          callParts.try_emplace(call->id, partId);
        } else if (const auto *result = std::get_if<ToolResultPart>(&part)) {
          // Results are stored by way of these parts. An output that is only in the record, with
          // no part in the messages, is not written, and load() will treat that call as
          // interrupted.
          const auto record = std::ranges::find(turn.toolCalls, result->callId, &ToolCallRecord::callId);
          if (record == turn.toolCalls.end() || !record->result)
            refuse("Missing tool result");
          // The map lives across the messages of the turn, since a call and its result usually
          // stand in different ones. A result that comes before its call is not found and refuses
          // the save.
          const auto callPart = callParts.find(result->callId);
          if (callPart == callParts.end())
            refuse("Missing tool invocation");
          const ToolOutput &output = *record->result;
          Sql(connection, "INSERT INTO tool_result(part_id,call_part_id,content,display_text,status_text,failed) "
                          "VALUES(:id,:call,:content,:display,:status,:failed)")
              .integer(":id", partId)
              .integer(":call", callPart->second)
              .text(":content", result->content)
              .text(":display", output.displayText)
              .text(":status", output.statusText)
              .integer(":failed", output.failed ? 1 : 0)
              .run();
        }
      }
    }
    // The failure is built before the rollback, which would overwrite the connection's error
    // message. The rollback is needed because a commit that fails as busy leaves the transaction
    // open, and the next BEGIN on this connection would then fail. Its own outcome is not looked
    // at.
    if (const int code = transaction.commit(); code != SQLITE_OK) {
      core::WriteFailure failure = db::failure(code, {}, core::WriteFailure::Step::Write, db::errorMessage(connection));
      sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
      throw failure;
    }
  });
}

// The id check matters most here: an empty id would make the path below mean the whole
// "attachments" folder, and ".." the store itself. An id that no conversation has deletes nothing
// and still succeeds, so a removal that failed at the folder can be repeated.
core::WriteResult ConversationStore::Worker::remove(sqlite3 *use, const std::string &id) {
  return operation<void>(use, [&]() {
    requireValidId(id);
    Sql(m_connection, "DELETE FROM conversation WHERE id=:id").text(":id", id).run();
    const fs::path folder = m_directory / "attachments" / id;
    std::error_code error;
    m_removeAll(folder, error);
    if (error && error != std::errc::no_such_file_or_directory)
      raiseFilesystem("remove_all", folder, error);
  });
}

// False means that no conversation has this id, which is not a failure. SQLite counts the rows
// matched, so setting the same title again still gives true. The count belongs to the latest
// change on the connection and must be read right after it.
StoreResult<bool> ConversationStore::Worker::setTitle(sqlite3 *use, const std::string &id, const std::string &title) {
  return operation<bool>(use, [&]() {
    Sql(m_connection, "UPDATE conversation SET title=:title WHERE id=:id").text(":title", title).text(":id", id).run();
    return sqlite3_changes(m_connection) > 0;
  });
}

// No model is stored as NULL. An unknown id changes nothing and is reported as success, unlike in
// setTitle(). The update time is left alone, so the conversation keeps its place in the list.
core::WriteResult ConversationStore::Worker::setModel(sqlite3 *use, const std::string &id, const std::optional<ModelRef> &model) {
  return operation<void>(use, [&]() {
    Sql(m_connection, "UPDATE conversation SET model=:model WHERE id=:id")
      .text(":model", modelText(model))
      .text(":id", id)
      .run();
  });
}

} // namespace AI
