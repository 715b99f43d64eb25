#include "server/core/state_file.h"

#include "common/file_descriptor.h"
#include "server/core/folder_watch.h"
#include "server/core/text_utils.h"
#include "server/core/toast_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace core {

namespace {

// Read once, so it stays up longer than the others: it is the one chance to see it.
constexpr int kStateFileNoticeMs = 8000;
// That a store is saved again is good news, and short.
constexpr int kSavedNoticeMs = 3000;

// The texts are marked where they stand, in the context "StateFile".
QString noticeText(const char *text) { return QCoreApplication::translate("StateFile", text); }

// The files the person has to hear about, each once per run. They wait until a window of the
// program is active and nothing else is shown in the footer, then go one after the other.
class StateFileNotices : public QObject {
public:
  static StateFileNotices &instance() {
    // Never destroyed: stores may still report while the program ends.
    static StateFileNotices *notices = new StateFileNotices;
    return *notices;
  }

  void add(const fs::path &file, bool refused, const QLoggingCategory *category, const char *component) {
    add(Pending{keyOf(file), file, std::nullopt, refused, category, component, std::nullopt});
  }

  void add(const fs::path &file, QString title, QString message, const QLoggingCategory *category,
           const char *component) {
    add(Pending{keyOf(file), file, std::nullopt, false, category, component,
                std::pair{std::move(title), std::move(message)}});
  }

  // What a store keeps in `file` is not saved: told once until landed(), and logged once for
  // each reason meanwhile.
  void unsaved(const fs::path &file, const QString &what, const QString &reason, QString title, QString message,
               const QLoggingCategory *category, const char *component) {
    const std::string key = unsavedKey(file);
    if (QString &logged = m_loggedReasons[key]; logged != reason) {
      logged = reason;
      if (category)
        qCWarning(*category).noquote() << QStringLiteral("%1: could not save %2 to %3: %4")
                                              .arg(QLatin1StringView(component), what, pathText(file), reason);
    }
    Pending pending{key, file, std::nullopt, false, category, component,
                    std::pair{std::move(title), std::move(message)}};
    pending.style = ToastStyle::danger;
    add(std::move(pending));
  }

  // Saved after all: a notice not shown yet goes unseen; one that was shown is answered.
  void landed(const fs::path &file, QString title, const QLoggingCategory *category, const char *component) {
    const std::string key = unsavedKey(file);
    m_loggedReasons.erase(key);
    if (!m_told.erase(key))
      return;
    const auto before = m_pending.size();
    std::erase_if(m_pending, [&](const Pending &pending) { return pending.key == key; });
    if (m_pending.size() != before)
      return;
    Pending saved{key + "\x01saved", file, std::nullopt, false, category, component,
                  std::pair{std::move(title), QString()}};
    saved.style = ToastStyle::success;
    m_pending.push_back(std::move(saved));
    watch();
    scheduleDelivery();
  }

  // The store of `file` went: its notices not shown yet go with it, as what it kept unsaved did,
  // and a new store of the file may tell again.
  void gone(const fs::path &file) {
    const std::string key = unsavedKey(file);
    m_told.erase(key);
    m_loggedReasons.erase(key);
    std::erase_if(m_pending, [&](const Pending &pending) { return pending.key == key || pending.key == key + "\x01saved"; });
  }

  // The file may be told about again; a notice of it not yet shown is dropped.
  void forget(const fs::path &file) {
    const std::string key = keyOf(file);
    m_told.erase(key);
    std::erase_if(m_pending, [&](const Pending &pending) { return pending.key == key; });
  }

  // The copy of a file still waiting to be told is named in its notice.
  void copied(const fs::path &file, const fs::path &copy) {
    const std::string key = keyOf(file);
    for (Pending &pending : m_pending)
      if (pending.key == key)
        pending.copy = copy;
  }

  // The service the notices are shown in; null keeps them waiting.
  ToastService *toasts() const { return m_toasts; }
  void setToasts(ToastService *toasts) {
    if (m_toasts == toasts)
      return;
    if (m_toasts)
      disconnect(m_toasts, nullptr, this, nullptr);
    m_toasts = toasts;
    if (!toasts)
      return;
    connect(toasts, &ToastService::toastHidden, this, &StateFileNotices::scheduleDelivery);
    scheduleDelivery();
  }

  void forget() {
    m_told.clear();
    m_pending.clear();
    m_loggedReasons.clear();
  }

private:
  struct Pending {
    std::string key;
    fs::path file;
    std::optional<fs::path> copy;
    bool refused = false;
    const QLoggingCategory *category = nullptr;
    const char *component = "";
    std::optional<std::pair<QString, QString>> text; // a title and message of the caller's own
    ToastStyle style = ToastStyle::danger;
  };

  void add(Pending pending) {
    if (!m_told.insert(pending.key).second)
      return;
    m_pending.push_back(std::move(pending));
    watch();
    scheduleDelivery();
  }

  static std::string unsavedKey(const fs::path &file) { return keyOf(file) + "\x01unsaved"; }

  // One name per file, however a store spelled its path.
  static std::string keyOf(const fs::path &file) {
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    return (error ? file : absolute).lexically_normal().string();
  }

  StateFileNotices() {
    if (QCoreApplication *application = QCoreApplication::instance())
      moveToThread(application->thread());
  }

  // The application's focus and the toast service's end of a toast both bring the next notice.
  void watch() {
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        application && m_application != application) {
      m_application = application;
      connect(application, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (window)
          scheduleDelivery();
      });
    }
  }

  // Queued: a toast is never set from inside the toast service's own signals.
  void scheduleDelivery() {
    if (m_scheduled || m_pending.empty())
      return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, [this] {
      m_scheduled = false;
      deliver();
    }, Qt::QueuedConnection);
  }

  void deliver() {
    if (m_pending.empty())
      return;
    watch();
    // Only the launcher's footer shows toasts: one set while another window (the first-run or
    // the settings window) is active would expire unseen.
    const QWindow *focus = QGuiApplication::focusWindow();
    if (!m_toasts || m_toasts->current() || !focus || !focus->property(kShowsToastsProperty).toBool())
      return;
    const Pending notice = std::move(m_pending.front());
    m_pending.pop_front();
    if (notice.text) {
      m_toasts->setToast(notice.text->first, notice.style, notice.text->second,
                         notice.style == ToastStyle::danger ? kStateFileNoticeMs : kSavedNoticeMs);
      if (notice.category)
        qCInfo(*notice.category).noquote()
            << QStringLiteral("%1: told the user about %2").arg(QLatin1StringView(notice.component), pathText(notice.file));
      return;
    }
    const QString name = QString::fromStdString(notice.file.filename().string());
    QString message;
    if (notice.refused)
      message = noticeText(QT_TRANSLATE_NOOP("StateFile", "Left as it is; nothing is saved to it"));
    else if (notice.copy)
      message = noticeText(QT_TRANSLATE_NOOP("StateFile", "What it held is kept as %1"))
                    .arg(QString::fromStdString(notice.copy->filename().string()));
    else
      message = noticeText(QT_TRANSLATE_NOOP("StateFile", "What it held will be kept beside it"));
    m_toasts->setToast(noticeText(QT_TRANSLATE_NOOP("StateFile", "Failed to read %1")).arg(name), ToastStyle::danger,
                       message, kStateFileNoticeMs);
    if (notice.category)
      qCInfo(*notice.category).noquote() << QStringLiteral("%1: told the user that %2 could not be read")
                                                .arg(QLatin1StringView(notice.component), pathText(notice.file));
  }

  std::set<std::string> m_told;
  std::deque<Pending> m_pending;
  // The reason last logged of each store kept unsaved.
  std::map<std::string, QString> m_loggedReasons;
  QPointer<QGuiApplication> m_application;
  QPointer<ToastService> m_toasts;
  bool m_scheduled = false;
};

// A name beside the file that nothing holds yet, a dangling link included.
fs::path freeInvalidCopyName(const fs::path &path) {
  fs::path copy = path;
  copy += ".invalid";
  std::error_code error;
  for (int n = 2; fs::exists(fs::symlink_status(copy, error)); ++n) {
    copy = path;
    copy += ".invalid-" + std::to_string(n);
  }
  return copy;
}

} // namespace

StateFile::StateFile(fs::path path, Options options) : m_path(std::move(path)), m_options(options) {
  // A write that a kill cut short leaves its temporary file; nothing else ever removes it.
  if (removeStaleTemporary(m_path) && m_options.category)
    qCInfo(*m_options.category).noquote()
        << QStringLiteral("%1: removed %2.tmp, left by a write that did not finish")
               .arg(QLatin1StringView(m_options.component), pathText(m_path));
}

StateFileRead StateFile::read(std::string &buffer, ReadFailure &failure) {
  m_readEmpty = false;
  failure = ReadFailure{.step = ReadFailure::Step::Open, .path = m_path, .code = {}, .limit = m_options.maxSize, .detail = {}};
  std::error_code statusError;
  const fs::file_status status = fs::status(m_path, statusError);
  if (status.type() == fs::file_type::not_found)
    return StateFileRead::Missing;
  if (statusError) {
    // It may well hold the user's file: kept aside before anything replaces it.
    failure.step = ReadFailure::Step::Status;
    failure.code = statusError;
    m_unusable = true;
    tell();
    return StateFileRead::Failed;
  }
  errno = 0;
  std::expected<std::string, FileReadError> content = readRegularFile(m_path, m_options.maxSize);
  if (!content) {
    // What the failed open or read left; nothing where it was no call of the system's.
    const int systemError = errno;
    switch (content.error()) {
    case FileReadError::OpenFailed:
      failure.step = ReadFailure::Step::Open;
      break;
    case FileReadError::NotRegularFile:
      failure.step = ReadFailure::Step::NotRegular;
      break;
    case FileReadError::TooLarge:
      failure.step = ReadFailure::Step::TooLarge;
      break;
    case FileReadError::ReadFailed:
      failure.step = ReadFailure::Step::Read;
      break;
    }
    if (systemError != 0 && (failure.step == ReadFailure::Step::Open || failure.step == ReadFailure::Step::Read))
      failure.code = std::error_code(systemError, std::generic_category());
    if (content.error() == FileReadError::NotRegularFile)
      m_refused = true;
    else
      m_unusable = true;
    tell();
    return StateFileRead::Failed;
  }
  buffer = std::move(*content);
  m_readEmpty = buffer.empty();
  return StateFileRead::Read;
}

void StateFile::reject() {
  if (m_readEmpty)
    return;
  m_unusable = true;
  tell();
}

void StateFile::refuse() {
  m_refused = true;
  tell();
}

namespace {

// The largest text a background write keeps for the next one to reuse.
constexpr std::size_t kReusedBufferBytes = 1024 * 1024;

// Copies the file that could not be used aside before it is replaced. Nothing when there is
// nothing to keep (it is gone, or no regular file any more: replaceFile refuses that); the copy's
// path when one was made. Any thread.
using Kept = std::expected<std::optional<fs::path>, WriteFailure>;

Kept keepAside(const fs::path &path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found || (!error && !fs::is_regular_file(status)))
    return std::nullopt;
  const fs::path copy = freeInvalidCopyName(path);
  if (!error)
    fs::copy_file(path, copy, fs::copy_options::none, error);
  if (!error) {
    // On the disk before the file it keeps is replaced.
    DescriptorGuard written(openForReading(copy));
    if (written.get() < 0 || !syncToDisk(written.get()))
      error = std::error_code(errno, std::generic_category());
  }
  if (error) {
    // A half-made copy goes; a name someone took meanwhile is theirs.
    std::error_code ignored;
    if (error != std::errc::file_exists && fs::is_regular_file(fs::symlink_status(copy, ignored)))
      fs::remove(copy, ignored);
    return std::unexpected(WriteFailure{.step = WriteFailure::Step::KeepAside, .path = copy, .code = error, .detail = {}});
  }
  return copy;
}

} // namespace

StateFile::~StateFile() {
  // A store's handler may reach into the store, which is partly gone by now: a store that wants
  // to hear of its last writes finishes them in its own destructor.
  m_written = nullptr;
  // No one is told of what fails as the store goes: its notice would outlive it.
  m_options.tellsUnsaved = false;
  finishWrites();
}

WriteFailure StateFile::refusal() const {
  return WriteFailure{.step = WriteFailure::Step::NotRegular, .path = m_path, .code = {}, .detail = {}};
}

WriteResult StateFile::write(std::string_view bytes, Unsaved unsaved) {
  if (m_refused)
    return std::unexpected(refusal());
  // One writer at a time: a background write in progress lands first.
  finishWrites();
  WriteResult replaced;
  if (m_unusable) {
    auto kept = keepAside(m_path);
    if (kept)
      finished(Outcome{.result = {}, .keptAside = true, .copy = std::move(*kept)});
    else
      replaced = std::unexpected(std::move(kept.error()));
  }
  if (replaced)
    replaced = replaceFile(m_path, bytes);
  if (replaced) {
    // The store writes its state as it is now, which carries the one owed.
    landed();
  } else if (unsaved == Unsaved::TakenBack) {
    // The store's state is the file's again; its caller says why.
    return replaced;
  } else if (retryable(replaced.error())) {
    // The newest state waits for room as a background write's does.
    m_retry = std::make_shared<const Serialise>([text = std::string(bytes)](std::string &out) -> WriteResult {
      out = text;
      return {};
    });
    awaitRetry(replaced.error());
  }
  tellWritten(replaced);
  return replaced;
}

QFuture<StateFile::WriteResult> StateFile::writeInBackground(Serialise serialise) {
  if (m_refused) {
    WriteResult refused = std::unexpected(refusal());
    if (m_written)
      m_written(refused);
    return QtFuture::makeReadyValueFuture(std::move(refused));
  }
  if (!m_pending) {
    m_pending = std::make_unique<Batch>();
    m_pending->promise = std::make_shared<QPromise<WriteResult>>();
    m_pending->promise->start();
  }
  m_pending->serialise = std::make_shared<const Serialise>(std::move(serialise));
  m_pending->quiet = false;
  // The newer state carries the one that did not land.
  stopRetry();
  QFuture<WriteResult> future = m_pending->promise->future();
  if (!m_running)
    startPending();
  return future;
}

void StateFile::startPending() {
  if (m_running || !m_pending)
    return;
  if (!m_context)
    m_context = std::make_unique<QObject>();
  m_runningBatch = std::move(m_pending);
  m_running = true;
  const quint64 number = ++m_writeNumber;
  // Only the write knows whether the copy it owes could be made; the next write asks again. The
  // write tells the GUI thread through the context, which outlives it: the file finishes its
  // writes before the context goes.
  QThreadPool *pool = m_options.pool ? m_options.pool : QThreadPool::globalInstance();
  m_runningWrite = QtConcurrent::run(pool, [this, number, context = m_context.get(), path = m_path,
                                            keepCopy = m_unusable, serialise = m_runningBatch->serialise,
                                            buffer = m_buffer]() -> Outcome {
    Outcome outcome;
    buffer->clear();
    WriteResult made = (*serialise)(*buffer);
    outcome.made = made.has_value();
    if (!made) {
      outcome.result = std::move(made);
    } else if (auto kept = keepCopy ? keepAside(path) : Kept(std::nullopt); !kept) {
      outcome.result = std::unexpected(std::move(kept.error()));
    } else {
      outcome.keptAside = keepCopy;
      outcome.copy = std::move(*kept);
      outcome.result = replaceFile(path, *buffer);
    }
    // The memory of a text of megabytes goes back between writes; a small one is reused.
    if (buffer->capacity() > kReusedBufferBytes)
      std::string().swap(*buffer);
    QMetaObject::invokeMethod(
        context,
        [this, number, outcome] {
          if (number == m_writeNumber && m_running)
            finished(outcome);
        },
        Qt::QueuedConnection);
    return outcome;
  });
}

void StateFile::finished(Outcome outcome) {
  if (outcome.keptAside) {
    m_unusable = false;
    if (outcome.copy) {
      m_keptCopy = outcome.copy;
      StateFileNotices::instance().copied(m_path, *outcome.copy);
      if (m_options.category)
        qCWarning(*m_options.category).noquote()
            << QStringLiteral("%1: kept the unreadable file %2 as %3")
                   .arg(QLatin1StringView(m_options.component), pathText(m_path), pathText(*outcome.copy));
    }
  }
  // The synchronous write's copy step comes here too, with no batch of its own.
  if (!m_running)
    return;
  m_running = false;
  std::unique_ptr<Batch> batch = std::move(m_runningBatch);
  // A newer state waiting carries this one, landed or not.
  const bool superseded = m_pending != nullptr;
  if (outcome.result) {
    landed();
  } else if (outcome.made && !superseded && retryable(outcome.result.error())) {
    m_retry = batch->serialise;
    awaitRetry(outcome.result.error());
  }
  startPending();
  if (!superseded || outcome.result)
    tellWritten(outcome.result);
  // A try of its own that fails again has nothing new to say; one that lands tells the store.
  if (m_written && !(batch->quiet && !outcome.result))
    m_written(outcome.result);
  batch->promise->addResult(outcome.result);
  batch->promise->finish();
}

void StateFile::tryAgain(bool quiet) {
  if (!m_retry || m_refused || m_running || m_pending)
    return;
  m_pending = std::make_unique<Batch>();
  m_pending->promise = std::make_shared<QPromise<WriteResult>>();
  m_pending->promise->start();
  m_pending->serialise = m_retry;
  m_pending->quiet = quiet;
  startPending();
}

void StateFile::awaitRetry(const WriteFailure &failure) {
  if (!m_retryTimer)
    m_retryTimer = std::make_unique<WriteRetry>(m_path, [this] { tryAgain(true); });
  const bool first = !m_retryTimer->waiting();
  m_retryTimer->failed(wantsRoom(failure));
  // Once while it stays unsaved: the tries that fail again for the same reason say nothing new.
  if (first && m_options.category)
    qCInfo(*m_options.category).noquote() << QStringLiteral("%1: %2 is written again once its folder changes, or in %3 s")
                                                 .arg(QLatin1StringView(m_options.component), pathText(m_path))
                                                 .arg(m_retryTimer->delayMs() / 1000);
}

void StateFile::stopRetry() {
  m_retry.reset();
  if (m_retryTimer)
    m_retryTimer->landed();
}

void StateFile::landed() {
  const bool waited = m_retryTimer && m_retryTimer->waiting();
  stopRetry();
  // A retry that landed says so itself; a write that simply landed still shows room beside it.
  if (!waited)
    WriteRetry::landedBeside(m_path);
}

QString StateFile::what() const {
  return m_options.what ? QCoreApplication::translate("StateFile", m_options.what) : pathText(m_path.filename());
}

void StateFile::tellWritten(const WriteResult &result) {
  if (!m_options.tellsUnsaved)
    return;
  if (result) {
    if (std::exchange(m_toldUnsaved, false))
      unsavedLanded(m_path, what());
    return;
  }
  // The notices tell the person once and log each new reason once.
  m_toldUnsaved = true;
  QString reason = QString::fromStdString(failureReason(result.error()));
  if (m_retry)
    reason = noticeText(QT_TRANSLATE_NOOP("StateFile", "%1. Saved to %2 as soon as it can be written"))
                 .arg(reason, pathText(m_path.filename()));
  tellUnsaved(m_path, what(), reason, m_options.category, m_options.component);
}

void StateFile::finishWrites() {
  while (m_running) {
    m_runningWrite.waitForFinished();
    // The continuation already queued finds its write taken.
    ++m_writeNumber;
    finished(m_runningWrite.result());
  }
}

void StateFile::tell() { StateFileNotices::instance().add(m_path, m_refused, m_options.category, m_options.component); }

void tellFileNotice(const fs::path &file, const QString &title, const QString &message,
                    const QLoggingCategory *category, const char *component) {
  StateFileNotices::instance().add(file, title, message, category, component);
}

void forgetFileNotice(const fs::path &file) { StateFileNotices::instance().forget(file); }

void forgetStateFileNotices() { StateFileNotices::instance().forget(); }

HookGuard scopedStateFileToasts(ToastService &toasts) {
  StateFileNotices &notices = StateFileNotices::instance();
  QPointer<ToastService> previous = notices.toasts();
  notices.setToasts(&toasts);
  return HookGuard([previous] { StateFileNotices::instance().setToasts(previous); });
}

void tellUnsaved(const fs::path &file, const QString &what, const QString &reason, const QLoggingCategory *category,
                 const char *component) {
  StateFileNotices::instance().unsaved(file, what, reason,
                                       noticeText(QT_TRANSLATE_NOOP("StateFile", "Failed to save %1")).arg(what),
                                       reason, category, component);
}

void unsavedGone(const fs::path &file) { StateFileNotices::instance().gone(file); }

void unsavedLanded(const fs::path &file, const QString &what) {
  StateFileNotices::instance().landed(file, noticeText(QT_TRANSLATE_NOOP("StateFile", "Saved %1")).arg(what), nullptr,
                                      "");
}

} // namespace core
