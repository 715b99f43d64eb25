#include "server/ai/conversation_store.h"

#include "server/ai/ai_logging.h"
#include "server/ai/conversation_worker.h"
#include "server/core/state_file.h"
#include "server/core/text_utils.h"

#include <QPromise>
#include <QThread>

#include <algorithm>
#include <exception>
#include <memory>

namespace fs = std::filesystem;

namespace AI {

bool isValidStoreId(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

ConversationStore::ConversationStore(fs::path directory, std::optional<db::Key> key, RemoveAll removeAll)
    : m_directory(std::move(directory)), m_thread(new QThread(this)),
      m_worker(new Worker(m_directory, std::move(key), std::move(removeAll))) {
  m_thread->setObjectName(QStringLiteral("ConversationStore"));
  m_worker->moveToThread(m_thread);
  connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
  // The thread starts with the first job (post()): most runs never open a chat.
}

ConversationStore::~ConversationStore() {
  // No job ever ran: the worker opened nothing and has no thread to go with.
  if (!m_thread->isRunning() && !m_thread->isFinished()) {
    delete m_worker;
    return;
  }
  // The turns not stored get a last try, behind what is queued: they go with the process otherwise.
  for (const auto &[key, kept] : m_unsaved)
    queue<void>([info = kept.info, turn = kept.turn](Worker &worker) { worker.save(info, turn); });
  // Behind every job queued before: those still run, then the connection goes.
  QMetaObject::invokeMethod(
      m_worker,
      [worker = m_worker, thread = m_thread] {
        worker->close();
        thread->quit();
      },
      Qt::QueuedConnection);
  m_thread->wait();
}

// Runs `job` on the worker thread after every job queued before it; its value, or the message of
// what it threw, finishes the promise there.
template <typename T, typename Job>
void ConversationStore::post(std::shared_ptr<QPromise<StoreResult<T>>> promise, Job job) {
  if (!m_thread->isRunning())
    m_thread->start();
  QMetaObject::invokeMethod(
      m_worker,
      [worker = m_worker, promise = std::move(promise), job = std::move(job)]() mutable {
        StoreResult<T> result;
        try {
          if constexpr (std::is_void_v<T>)
            job(*worker);
          else
            result = job(*worker);
        } catch (const std::exception &error) {
          result = std::unexpected(std::string(error.what()));
        } catch (...) {
          result = std::unexpected(std::string("Unknown error"));
        }
        promise->addResult(std::move(result));
        promise->finish();
      },
      Qt::QueuedConnection);
}

// `after` runs on the GUI thread once the job is done, and the future returned is its own. It is
// attached before the job is queued, so it never runs from inside the call that queued it.
template <typename T, typename Job, typename After> auto ConversationStore::queue(Job job, After after) {
  auto promise = std::make_shared<QPromise<StoreResult<T>>>();
  promise->start();
  auto future = promise->future().then(this, std::move(after));
  post<T>(std::move(promise), std::move(job));
  return future;
}

// The future finishes on the GUI thread in a later turn, so a continuation the caller attaches
// after this returns never runs inside the caller, however soon the worker is done.
template <typename T, typename Job> QFuture<StoreResult<T>> ConversationStore::queue(Job job) {
  return queue<T>(std::move(job), [](StoreResult<T> result) { return result; });
}

QFuture<StoreResult<std::vector<ConversationInfo>>> ConversationStore::list() {
  return queue<std::vector<ConversationInfo>>([](Worker &worker) { return worker.list(); });
}

QFuture<StoreResult<Conversation>> ConversationStore::load(const std::string &id) {
  return queue<Conversation>([id](Worker &worker) { return worker.load(id); });
}

QFuture<StoreResult<void>> ConversationStore::save(ConversationInfo info, ConversationTurn turn) {
  return saveTurn(std::move(info), std::move(turn), std::nullopt);
}

QFuture<StoreResult<void>> ConversationStore::saveTurn(ConversationInfo info, ConversationTurn turn,
                                                      std::optional<std::uint64_t> retryOf) {
  const TurnKey key{info.id, turn.position};
  // A kept state tried again is no newer than it was: a save asked for since stays the newest.
  const bool retried = retryOf.has_value();
  const std::uint64_t number = retryOf ? *retryOf : ++m_saveNumbers[key];
  // Whether the storage itself failed and the words why, told by the worker before the future
  // finishes.
  struct Failure {
    bool storage = false;
    std::string reason;
  };
  auto failed = std::make_shared<Failure>();
  auto kept = std::make_shared<UnsavedTurn>(UnsavedTurn{info, turn, {}, number});
  return queue<void>(
      [info = std::move(info), turn = std::move(turn), failed](Worker &worker) {
        try {
          worker.save(info, turn);
        } catch (const StorageFailure &failure) {
          failed->storage = failure.retryable();
          failed->reason = failure.reason();
          throw;
        } catch (const std::filesystem::filesystem_error &failure) {
          failed->storage = true;
          failed->reason = failure.code().message();
          throw;
        }
      },
      [this, key, number, retried, failed, kept](const StoreResult<void> &result) {
        const bool storageFailed = failed->storage;
        if (retried)
          --m_retrying;
        const bool newest = m_saveNumbers[key] == number;
        const bool wasUnsaved = !m_unsaved.empty();
        if (result) {
          if (newest)
            m_unsaved.erase(key);
          emit changed();
        } else if (!storageFailed) {
          // Refused for what it holds: trying again changes nothing.
          emit errorOccurred(QString::fromStdString(result.error()));
        } else {
          qCWarning(lcAi).noquote() << "Conversation storage:" << QString::fromStdString(result.error());
          if (newest) {
            QString reason = QString::fromStdString(failed->reason.empty() ? result.error() : failed->reason).trimmed();
            if (!reason.isEmpty())
              reason[0] = reason[0].toUpper();
            kept->reason = reason;
            m_unsaved.insert_or_assign(key, std::move(*kept));
            // The oldest turns go first when too many wait.
            while (m_unsaved.size() > kMaxUnsavedTurns)
              m_unsaved.erase(m_unsaved.begin());
            if (!m_retry)
              m_retry = std::make_unique<core::WriteRetry>(m_directory / "conversations.db", [this] { retryUnsaved(); });
            // Once for a failure after the last try, however many failed with it.
            if (!m_retry->armed())
              m_retry->failed();
            core::tellUnsaved(m_directory / "conversations.db", tr("your chat"),
                              tr("%1. The turns marked \"Not saved\" are saved as soon as it can be written")
                                  .arg(reason),
                              &lcAi(), "Conversation storage");
          }
        }
        if (result && !m_unsaved.empty() && m_retrying == 0)
          retryUnsaved();
        if (wasUnsaved && m_unsaved.empty() && m_retrying == 0) {
          if (m_retry)
            m_retry->landed();
          core::unsavedLanded(m_directory / "conversations.db", tr("your chat"));
        }
        if (wasUnsaved != !m_unsaved.empty() || (!result && newest && storageFailed) || (result && wasUnsaved))
          emit unsavedChanged();
        return result;
      });
}

void ConversationStore::retryUnsaved() {
  if (m_retrying > 0)
    return;
  for (const auto &[key, kept] : m_unsaved) {
    // A newer state of the turn is on its way: it lands or is kept in this one's place, and this
    // one written after it would take it back.
    if (m_saveNumbers[key] != kept.number)
      continue;
    ++m_retrying;
    saveTurn(kept.info, kept.turn, kept.number);
  }
  // Nothing tried now: the next try waits for those on their way.
  if (m_retrying == 0 && !m_unsaved.empty() && m_retry)
    m_retry->failed();
}

std::optional<QString> ConversationStore::unsavedReason(const std::string &conversationId, std::int32_t position) const {
  const auto found = m_unsaved.find(TurnKey{conversationId, position});
  if (found == m_unsaved.end())
    return std::nullopt;
  return found->second.reason;
}

QFuture<StoreResult<void>> ConversationStore::remove(const std::string &id) {
  const QString name = QString::fromStdString(id);
  emit aboutToRemove(name);
  return queue<void>([id](Worker &worker) { worker.remove(id); }, [this, name](const StoreResult<void> &result) {
    if (result) {
      emit removed(name);
      emit changed();
    }
    return result;
  });
}

void ConversationStore::setTitle(const std::string &id, const std::string &title) {
  queue<bool>([id, title](Worker &worker) { return worker.setTitle(id, title); },
              [this, id, title](const StoreResult<bool> &result) {
                if (!result) {
                  qCWarning(lcAi).noquote() << "Conversation title:" << QString::fromStdString(result.error());
                } else if (*result) {
                  emit titleChanged(QString::fromStdString(id), QString::fromStdString(title));
                  emit changed();
                }
              });
}

void ConversationStore::setModel(const std::string &id, const std::optional<ModelRef> &model) {
  queue<void>([id, model](Worker &worker) { worker.setModel(id, model); }, [this](const StoreResult<void> &result) {
    if (!result)
      emit errorOccurred(QString::fromStdString(result.error()));
  });
}

std::string ConversationStore::attachmentPath(std::string_view conversationId, std::string_view attachmentId,
                                              std::string_view fileName) const {
  return core::pathToUtf8(m_directory / "attachments" / core::pathFromUtf8(conversationId) /
                          core::pathFromUtf8(attachmentId) / "original" / core::pathFromUtf8(storedFileName(fileName)));
}

} // namespace AI
