// The toast: the short status line in the launcher window's footer (a coloured dot or a spinner,
// a title and an optional muted message), through which commands, actions and views of every
// feature report success and failure. ToastService holds the toast being shown and announces
// changes; the window mirrors what it announces into the footer.
//
// Invariant: the stack holds at most one toast, because setToast empties it before pushing. A toast
// dropped from the stack lives on until the event loop deletes it; whatever it still emits then
// (a timer that fired in between, its destructor) finds nothing to remove and changes nothing.
//
// The service and its toasts live on the GUI thread and are used only there.
#pragma once

#include "server/core/write_failure.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace core {
class DatabaseFile;
}

// Codes the footer reads; any other renders like info.
enum class ToastStyle : std::uint8_t {
  success = 0,
  info = 1,
  warning = 2,
  danger = 3,
  dynamic = 4, // a spinner in place of the dot; never hidden by a timer
};

class Toast : public QObject {
  Q_OBJECT

public:
  Toast(QString title, QString message, ToastStyle style);
  // Asks once more to be taken down, so that whoever still shows it lets go.
  ~Toast() override;

  const QString &title() const { return m_title; }
  const QString &message() const { return m_message; }
  ToastStyle style() const { return m_style; }

  void setTitle(const QString &title);
  void setMessage(const QString &message);

signals:
  void updated();
  void destroyRequested();

private:
  QString m_title;
  QString m_message;
  ToastStyle m_style;
};

// Deletes on the event loop: a toast may be dropped from inside one of its own signals.
struct QObjectDeleter {
  void operator()(QObject *object) const {
    if (object)
      object->deleteLater();
  }
};

// The window whose footer shows the toasts (the launcher's) carries this dynamic property, set
// true: a notice that must be seen waits until that window is the active one.
inline constexpr char kShowsToastsProperty[] = "orvantaShowsToasts";

class ToastService : public QObject {
  Q_OBJECT

public:
  // How long a toast of every caller stays, unless replaced first.
  static constexpr int kDefaultDurationMs = 2000;

  ToastService() = default;

  // Replaces whatever is shown by a new toast, hidden after `durationMs` unless it is dynamic.
  void setToast(const QString &title, ToastStyle style = ToastStyle::success, const QString &message = {},
                int durationMs = kDefaultDurationMs);
  void success(const QString &title, const QString &message = {});
  void failure(const QString &title, const QString &message = {});
  // A change done where the person sees it that its store keeps and has not saved yet: `title`
  // as a warning, with why it is not saved and that it will be (core::unsavedNote).
  void kept(const QString &title, const QString &reason);
  // A change that counts at once where the person sees it and that `store` writes (`written`):
  // confirmed at once as `done`, in green, or as kept when the store is known not to take writes
  // now (it does not open, or writes wait); a write that comes back kept is told as kept then, one
  // kept that lands after all is told done, and one refused for what it holds is told as
  // `failed` with why. No store (null): only the write's outcome says which.
  void confirm(const QString &done, const QString &failed, const QFuture<core::WriteResult> &written,
               const core::DatabaseFile *store);
  // A progress toast: the current one is retitled in place when it is dynamic already.
  void dynamic(const QString &title, const QString &message = {});
  void clear();
  // The toast shown, or null. Hold it through a QPointer to check later that it still exists.
  Toast *current() const;

signals:
  void toastActivated(const Toast *toast);
  void toastHidden();

private:
  void push(std::shared_ptr<Toast> toast);
  void remove(const Toast *toast);
  void announceTop();

  std::vector<std::shared_ptr<Toast>> m_toasts;
};
