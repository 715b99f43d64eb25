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

// The key of a turn's newest state among the writes kept: the conversation's id, then its place.
std::string turnKey(std::string_view conversationId, std::int32_t position) {
  return std::format("{}/turn/{}", conversationId, position);
}

std::string conversationKey(std::string_view conversationId, std::string_view what) {
  return std::format("{}/{}", conversationId, what);
}

QString storeText(const char *text) { return QCoreApplication::translate("ConversationStore", text); }

} // namespace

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
  return m_database->run<std::vector<ConversationInfo>>(
      [worker = m_worker](sqlite3 *connection) { return worker->list(connection); });
}

QFuture<StoreResult<Conversation>> ConversationStore::load(const std::string &id) {
  return m_database->run<Conversation>([worker = m_worker, id](sqlite3 *connection) { return worker->load(connection, id); });
}

QFuture<StoreResult<void>> ConversationStore::keep(std::string key, core::DatabaseFile::Write write,
                                                  core::DatabaseFile::Landed landed) {
  return m_database->write(std::move(key), std::move(write), 0, std::move(landed)).then(this, [this](StoreResult<void> result) {
    // What it holds is refused: trying again changes nothing, and the person hears why.
    if (!result && !core::DatabaseFile::keeps(result.error()))
      emit errorOccurred(QString::fromStdString(core::failureReason(result.error())));
    return result;
  });
}

QFuture<StoreResult<void>> ConversationStore::save(ConversationInfo info, ConversationTurn turn) {
  const std::string key = turnKey(info.id, turn.position);
  return keep(
      key,
      [worker = m_worker, info = std::move(info), turn = std::move(turn)](sqlite3 *connection) {
        return worker->save(connection, info, turn);
      },
      [this] { emit changed(); });
}

std::optional<QString> ConversationStore::unsavedReason(const std::string &conversationId, std::int32_t position) const {
  if (!m_database->unsaved(turnKey(conversationId, position)))
    return std::nullopt;
  return m_database->unsavedReason();
}

QFuture<StoreResult<void>> ConversationStore::remove(const std::string &id) {
  const QString name = QString::fromStdString(id);
  emit aboutToRemove(name);
  // What was kept of it would bring it back.
  const std::string prefix = id + "/";
  m_database->forgetUnsaved([&prefix](const std::string &key) { return key.starts_with(prefix); });
  return keep(
      conversationKey(id, "removed"),
      [worker = m_worker, id](sqlite3 *connection) { return worker->remove(connection, id); },
      [this, name] {
        emit removed(name);
        emit changed();
      });
}

void ConversationStore::setTitle(const std::string &id, const std::string &title) {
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
      });
}

void ConversationStore::setModel(const std::string &id, const std::optional<ModelRef> &model) {
  keep(conversationKey(id, "model"),
       [worker = m_worker, id, model](sqlite3 *connection) { return worker->setModel(connection, id, model); });
}

std::string ConversationStore::attachmentPath(std::string_view conversationId, std::string_view attachmentId,
                                              std::string_view fileName) const {
  return core::pathToUtf8(m_directory / "attachments" / core::pathFromUtf8(conversationId) /
                          core::pathFromUtf8(attachmentId) / "original" / core::pathFromUtf8(storedFileName(fileName)));
}

} // namespace AI
