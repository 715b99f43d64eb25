/*
 * Keeps chat conversations in a database file and lets readers see writes that are not stored yet.
 * Each job runs through core::DatabaseFile on a worker shared with it, and read results come back
 * to the store's own thread, where the waiting writes are laid over them. A write goes through
 * keep() with a key, a callback for when it lands, and a copy of the state it carries. Keys begin
 * with the conversation's id and a slash, which is how the overlays, a removal and a rename find
 * what waits for one conversation.
 */
#include "server/ai/conversation_store.h"

#include "server/ai/ai_logging.h"
#include "server/ai/conversation_worker.h"
#include "server/core/text_utils.h"

#include <QCoreApplication>

#include <algorithm>
#include <format>
#include <memory>

namespace fs = std::filesystem;

namespace AI {

namespace {

// The key of a turn's newest state among the writes kept: the conversation's id, then the turn's
// own. Never its place: a chat opened again before the turn is stored gives its next turn the
// place it sees free, and that turn is another one.
std::string turnKey(std::string_view conversationId, std::string_view turnId) {
  return std::format("{}/turn/{}", conversationId, turnId);
}

// There is one key per conversation and subject, such as "a/title" or "a/removed", apart from the
// turn keys, so a later title has the same key as one still waiting.
std::string conversationKey(std::string_view conversationId, std::string_view what) {
  return std::format("{}/{}", conversationId, what);
}

QString storeText(const char *text) { return QCoreApplication::translate("ConversationStore", text); }

// What a kept save carries, for the reads while it waits.
struct KeptTurn {
  // The conversation's info travels with the turn because a conversation with no row yet can be
  // shown from this alone.
  ConversationInfo info;
  ConversationTurn turn;
};
// The kept states are told apart by their type when read back, so a title, a model and a removal
// each need a type of their own, however small.
struct KeptTitle {
  std::string title;
};
struct KeptModel {
  // Empty is a value here: the model was cleared. That differs from having no KeptModel at all,
  // which leaves the stored one standing.
  std::optional<ModelRef> model;
};
// Carries nothing, since its mere presence hides the conversation from reads.
struct KeptRemoval {};

// Newest first, and by id where the times are equal, so the order does not depend on how the rows
// arrived: 2000 comes before 1000, and "a" before "b" at the same time.
bool comesFirst(const ConversationInfo &a, const ConversationInfo &b) {
  return a.updatedAt != b.updatedAt ? a.updatedAt > b.updatedAt : a.id < b.id;
}

} // namespace

// Neither a slash nor a dot passes. An accepted id is therefore a single folder name in an
// attachment's path and cannot contain the separator used in the write keys.
bool isValidStoreId(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

ConversationStore::ConversationStore(fs::path directory, std::optional<db::Key> key, RemoveAll removeAll)
    : m_directory(std::move(directory)),
      m_worker(std::make_shared<Worker>(m_directory, std::move(key), std::move(removeAll))) {
  core::DatabaseFile::Options options;
  options.category = &lcAi();
  options.component = "Conversation storage";
  options.what = storeText("your chat");
  options.keptNote = storeText("The turns marked \"Not saved\" are saved as soon as it can be written");
  options.closedNote = QStringLiteral("what is asked meanwhile is kept until it opens");
  options.threadName = QStringLiteral("ConversationStore");
  options.maxKept = kMaxUnsavedTurns;
  // The opener captures the shared worker and not the store, as the other jobs do, so they hold
  // the worker alive themselves and touch no member of the store from the database's thread.
  m_database = std::make_unique<core::DatabaseFile>(
      m_directory / "conversations.db", [worker = m_worker](bool first) { return worker->open(first); }, options,
      this);
  connect(m_database.get(), &core::DatabaseFile::unsavedChanged, this, &ConversationStore::unsavedChanged);
  // Open after all: what it holds is shown again, the turns kept meanwhile among it.
  connect(m_database.get(), &core::DatabaseFile::opened, this, &ConversationStore::changed);
  // The thread starts with the first job: most runs never open a chat.
}

ConversationStore::~ConversationStore() = default;

QFuture<StoreResult<std::vector<ConversationInfo>>> ConversationStore::list() {
  return m_database
      ->run<std::vector<ConversationInfo>>([worker = m_worker](sqlite3 *connection) { return worker->list(connection); })
      .then(this, [this](StoreResult<std::vector<ConversationInfo>> listed) {
        // The continuation runs on the store's thread. A failed listing passes its error on
        // unchanged, whereas load() can answer from the kept turns alone.
        if (listed)
          withUnsaved(*listed);
        return listed;
      });
}

QFuture<StoreResult<Conversation>> ConversationStore::load(const std::string &id) {
  return m_database
      ->run<Conversation>([worker = m_worker, id](sqlite3 *connection) { return worker->load(connection, id); })
      .then(this, [this, id](StoreResult<Conversation> loaded) { return withUnsaved(id, std::move(loaded)); });
}

// The order matters: kept turns first add conversations that have no row, then kept titles apply
// to those too, then kept removals take entries out, and the sort comes last because entries were
// appended and times changed.
void ConversationStore::withUnsaved(std::vector<ConversationInfo> &conversations) const {
  for (const auto &[key, kept] : m_database->unsavedStates<KeptTurn>()) {
    const auto found = std::ranges::find(conversations, kept.info.id, &ConversationInfo::id);
    if (found == conversations.end())
      conversations.push_back(kept.info);
    else
      found->updatedAt = std::max(found->updatedAt, kept.info.updatedAt);
  }
  for (ConversationInfo &info : conversations)
    if (const auto titles = m_database->unsavedStates<KeptTitle>(info.id + "/"); !titles.empty())
      info.title = titles.back().second.title;
  // The slash ends the id, so a removal of "ab" does not hide "a".
  std::erase_if(conversations, [this](const ConversationInfo &info) {
    return !m_database->unsavedStates<KeptRemoval>(info.id + "/").empty();
  });
  std::ranges::sort(conversations, comesFirst);
}

StoreResult<Conversation> ConversationStore::withUnsaved(const std::string &id, StoreResult<Conversation> loaded) const {
  const std::string prefix = id + "/";
  // A waiting removal wins over whatever was read, so the conversation is gone for readers before
  // its rows are.
  if (!m_database->unsavedStates<KeptRemoval>(prefix).empty())
    return std::unexpected(core::madeNoText(core::WriterRefusal::Invalid, "Conversation no longer exists"));
  const auto turns = m_database->unsavedStates<KeptTurn>(prefix);
  if (turns.empty() && loaded)
    return loaded;
  // Nothing of it stored, or nothing readable: what is kept of it is all there is to show.
  if (!loaded) {
    if (turns.empty())
      return loaded;
    // Starts from the info of the first kept turn and no turns; the loop below fills them in.
    loaded = Conversation{turns.front().second.info, {}};
  }
  Conversation &conversation = *loaded;
  for (const auto &[key, kept] : turns) {
    conversation.info.updatedAt = std::max(conversation.info.updatedAt, kept.info.updatedAt);
    conversation.info.model = kept.info.model;
    // Matched by id, not position: a kept turn replaces its own stored state, while a different
    // turn that claims the same place is added beside it.
    const auto same = std::ranges::find(conversation.turns, kept.turn.id, &ConversationTurn::id);
    if (same != conversation.turns.end())
      *same = kept.turn;
    else
      conversation.turns.push_back(kept.turn);
  }
  if (const auto titles = m_database->unsavedStates<KeptTitle>(prefix); !titles.empty())
    conversation.info.title = titles.back().second.title;
  // Applied after the loop, since each kept turn also sets the model it was sent with and would
  // overwrite this one.
  if (const auto models = m_database->unsavedStates<KeptModel>(prefix); !models.empty())
    conversation.info.model = models.back().second.model;
  // Stable, so where two turns share a position the stored one stays ahead of the kept one
  // appended after it.
  std::ranges::stable_sort(conversation.turns, {}, &ConversationTurn::position);
  // Message and record ids count on over the whole conversation, as a read of it gives them.
  std::uint64_t counter = 1;
  // Numbers run from 1, messages before tool calls within a turn: a turn with two messages and one
  // call takes 1, 2 and 3, and the next turn starts at 4.
  for (ConversationTurn &turn : conversation.turns) {
    for (AgentMessage &message : turn.messages)
      message.id = counter++;
    for (ToolCallRecord &record : turn.toolCalls)
      record.id = counter++;
  }
  return loaded;
}

// The common path of all writes. `landed` holds the signals that may go out only once the write is
// stored; a failure that leaves the write waiting is not reported here.
QFuture<StoreResult<void>> ConversationStore::keep(std::string key, core::DatabaseFile::Write write,
                                                  core::DatabaseFile::Landed landed, std::any state) {
  return m_database->write(std::move(key), std::move(write), 0, std::move(landed), std::move(state))
      .then(this, [this](StoreResult<void> result) {
    // What it holds is refused: trying again changes nothing, and the person hears why.
    if (!result && !core::DatabaseFile::keeps(result.error()))
      emit errorOccurred(QString::fromStdString(core::failureReason(result.error())));
    return result;
  });
}

QFuture<StoreResult<void>> ConversationStore::save(ConversationInfo info, ConversationTurn turn) {
  const std::string key = turnKey(info.id, turn.id);
  // Copied before the job below moves info and turn away; reads use this copy while the write
  // waits.
  KeptTurn kept{info, turn};
  return keep(
      key,
      [worker = m_worker, info = std::move(info), turn = std::move(turn)](sqlite3 *connection) {
        return worker->save(connection, info, turn);
      },
      [this] { emit changed(); }, std::move(kept));
}

// No value means that this turn is not waiting. The reason itself belongs to the database file, so
// turns waiting at the same time get the same one.
std::optional<QString> ConversationStore::unsavedReason(const std::string &conversationId, const std::string &turnId) const {
  if (!m_database->unsaved(turnKey(conversationId, turnId)))
    return std::nullopt;
  return m_database->unsavedReason();
}

QFuture<StoreResult<void>> ConversationStore::remove(const std::string &id) {
  const QString name = QString::fromStdString(id);
  // Sent at once, before anything is dropped, while `removed` follows only when the removal has
  // landed.
  emit aboutToRemove(name);
  // What was kept of it would bring it back.
  const std::string prefix = id + "/";
  // Has to come before keep(): the removal's own key starts with the same prefix and would be
  // forgotten too.
  m_database->forgetUnsaved([&prefix](const std::string &key) { return key.starts_with(prefix); });
  return keep(
      conversationKey(id, "removed"),
      [worker = m_worker, id](sqlite3 *connection) { return worker->remove(connection, id); },
      [this, name] {
        emit removed(name);
        emit changed();
      },
      KeptRemoval{});
}

void ConversationStore::retakeKeptTurns(const std::string &id, const std::function<void(ConversationInfo &)> &change) {
  // A conversation not stored yet is made by its first turn kept, with the info that turn
  // carries: a change of its own would find no row and go.
  for (auto [key, kept] : m_database->unsavedStates<KeptTurn>(id + "/")) {
    // Saving again under the same conversation and turn ids reuses the turn's key, so `change`
    // must leave the info's id alone.
    change(kept.info);
    (void)save(std::move(kept.info), std::move(kept.turn));
  }
}

void ConversationStore::setTitle(const std::string &id, const std::string &title) {
  retakeKeptTurns(id, [&title](ConversationInfo &info) { info.title = title; });
  // Shared between the job, which sets it, and the landing callback, which reads it after this
  // function has returned. It stays false when no row had the id, and then no signal is sent.
  auto renamed = std::make_shared<bool>(false);
  keep(
      conversationKey(id, "title"),
      [worker = m_worker, id, title, renamed](sqlite3 *connection) -> core::WriteResult {
        auto changedRow = worker->setTitle(connection, id, title);
        if (!changedRow)
          return std::unexpected(std::move(changedRow.error()));
        *renamed = *changedRow;
        return {};
      },
      [this, id, title, renamed] {
        if (!*renamed)
          return;
        emit titleChanged(QString::fromStdString(id), QString::fromStdString(title));
        emit changed();
      },
      KeptTitle{title});
}

// Has no landing callback, so storing the model announces nothing by itself; turns retaken on the
// line below still emit changed() when they land.
void ConversationStore::setModel(const std::string &id, const std::optional<ModelRef> &model) {
  retakeKeptTurns(id, [&model](ConversationInfo &info) { info.model = model; });
  keep(
      conversationKey(id, "model"),
      [worker = m_worker, id, model](sqlite3 *connection) { return worker->setModel(connection, id, model); }, {},
      KeptModel{model});
}

// Only builds the path, as attachments/<conversation>/<attachment>/original/<stored name> under
// the store's directory; it neither creates anything nor checks that the file exists.
std::string ConversationStore::attachmentPath(std::string_view conversationId, std::string_view attachmentId,
                                              std::string_view fileName) const {
  return core::pathToUtf8(m_directory / "attachments" / core::pathFromUtf8(conversationId) /
                          core::pathFromUtf8(attachmentId) / "original" / core::pathFromUtf8(storedFileName(fileName)));
}

} // namespace AI
