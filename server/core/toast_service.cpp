/*
 * A toast goes through setToast, which empties the stack, starts the timer and hands over to push;
 * push announces the toast and ties its signals to remove and announceTop. The helpers named after
 * a style end in setToast, except that dynamic retitles a progress toast already up. confirm
 * chooses among them by the outcome of a write, and can speak twice: at once, and again when the
 * write ends.
 */
#include "server/core/toast_service.h"

#include "server/core/database_file.h"
#include "server/core/text_preview.h"
#include "server/core/unsaved_words.h"

#include <QTimer>

#include <algorithm>

// A toast is one line of the footer: it keeps no more of a text, an extension's included, than a
// line shows.
Toast::Toast(QString title, QString message, ToastStyle style)
    : m_title(core::shownLine(title)), m_message(core::shownLine(message)), m_style(style) {}

Toast::~Toast() { emit destroyRequested(); }

void Toast::setTitle(const QString &title) {
  m_title = core::shownLine(title);
  emit updated();
}

void Toast::setMessage(const QString &message) {
  m_message = core::shownLine(message);
  emit updated();
}

void ToastService::setToast(const QString &title, ToastStyle style, const QString &message, int durationMs) {
  m_toasts.clear();
  emit toastHidden();

  // The deleter puts deletion off to the event loop, so the clear above may drop a toast whose own
  // signal is still being handled.
  std::shared_ptr<Toast> toast(new Toast(title, message, style), QObjectDeleter());
  if (style != ToastStyle::dynamic) {
    // A child of the toast, so deleting the toast cancels it.
    auto *timer = new QTimer(toast.get());
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, toast.get(), &Toast::destroyRequested);
    // The timer can fire only from the event loop, so push below has connected destroyRequested
    // before it is first emitted.
    timer->start(durationMs);
  }
  push(std::move(toast));
}

void ToastService::success(const QString &title, const QString &message) {
  setToast(title, ToastStyle::success, message, kDefaultDurationMs);
}

void ToastService::failure(const QString &title, const QString &message) {
  setToast(title, ToastStyle::danger, message, kDefaultDurationMs);
}

void ToastService::dynamic(const QString &title, const QString &message) {
  // Each setter emits updated, so retitling announces the same toast twice, the first time with
  // the new title and the old message.
  if (Toast *toast = current(); toast && toast->style() == ToastStyle::dynamic) {
    toast->setTitle(title);
    toast->setMessage(message);
    return;
  }
  setToast(title, ToastStyle::dynamic, message, kDefaultDurationMs);
}

void ToastService::clear() {
  m_toasts.clear();
  emit toastHidden();
}

Toast *ToastService::current() const { return m_toasts.empty() ? nullptr : m_toasts.back().get(); }

void ToastService::push(std::shared_ptr<Toast> toast) {
  // The raw pointer serves as the toast's identity in the lambda; capturing the shared_ptr there
  // would make the toast's own connection keep it alive.
  const Toast *raw = toast.get();
  m_toasts.push_back(std::move(toast));
  emit toastActivated(current());
  connect(raw, &Toast::destroyRequested, this, [this, raw] { remove(raw); });
  connect(raw, &Toast::updated, this, &ToastService::announceTop);
}

// By identity only: the pointer is never followed, since a late signal may come from a toast in
// its destructor.
void ToastService::remove(const Toast *toast) {
  const auto found = std::ranges::find_if(m_toasts, [toast](const auto &held) { return held.get() == toast; });
  if (found == m_toasts.end())
    return;
  m_toasts.erase(found);
  announceTop();
}

void ToastService::announceTop() {
  if (m_toasts.empty())
    emit toastHidden();
  else
    emit toastActivated(current());
}

void ToastService::kept(const QString &title, const QString &reason) {
  setToast(title, ToastStyle::warning, core::unsavedNote(reason));
}

void ToastService::confirm(const QString &done, const QString &failed, const QFuture<core::WriteResult> &written,
                           const core::DatabaseFile *store) {
  // Silent on success, because each caller decides itself whether a success still needs saying.
  const auto told = [this, done, failed](const core::WriteResult &result) {
    if (result)
      return;
    const QString reason = QString::fromStdString(core::failureReason(result.error()));
    if (core::DatabaseFile::keeps(result.error()))
      kept(done, reason);
    else
      failure(failed, reason);
  };
  if (written.isFinished()) {
    if (written.result())
      success(done);
    told(written.result());
    return;
  }
  // With the write still running, the store's reason decides the first toast: an empty one, or no
  // store, confirms as done.
  const QString keeping = store ? store->keepingReason() : QString();
  if (keeping.isEmpty())
    success(done);
  else
    kept(done, keeping);
  // then() cannot be called on a const future, hence the copy, which shares the same result.
  // Passing this as context runs the continuation on the service's thread. After a green toast a
  // success adds nothing, while a failure still replaces it.
  QFuture<core::WriteResult>(written).then(this, [this, told, done, wasKept = !keeping.isEmpty()](
                                                     const core::WriteResult &result) {
    // Told as kept, and saved after all: that is said too. Kept again: one word of it is enough.
    if (result && wasKept)
      success(done);
    else if (!(wasKept && !result && core::DatabaseFile::keeps(result.error())))
      told(result);
  });
}
