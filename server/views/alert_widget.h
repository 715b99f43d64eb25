// The content of a confirmation alert ("Are you sure?"). A caller fills a CallbackAlertWidget and
// hands it to the navigation controller; the launcher's alert model shows its texts, later calls
// confirm() or cancel(), and deletes it on the next event-loop turn, so callbacks run while the
// object is alive. An alert replaced or dismissed before any answer gets the dismissal hook.
//
// GUI thread only. All three classes are created without a parent.
#pragma once

#include "server/images/image_url.h"
#include "server/themes/theme_file.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The base of what a launcher dialog shows.
class DialogContentWidget : public QObject {
  Q_OBJECT

public:
  DialogContentWidget() = default;
  ~DialogContentWidget() override;

  // The dialog goes away without an answer.
  virtual void onDismiss() {}

signals:
  // The content was answered; the dialog should close.
  void closeRequested();
};

class AlertWidget : public DialogContentWidget {
  Q_OBJECT

public:
  AlertWidget();
  ~AlertWidget() override;

  const QString &title() const { return m_title; }
  const QString &message() const { return m_message; }
  const std::optional<ImageURL> &icon() const { return m_icon; }
  const QString &confirmText() const { return m_confirmText; }
  const QString &cancelText() const { return m_cancelText; }
  const ColorLike &confirmColor() const { return m_confirmColor; }
  const ColorLike &cancelColor() const { return m_cancelColor; }
  // Confirmed or cancelled.
  bool isHandled() const { return m_handled; }

  void setTitle(const QString &title) { m_title = title; }
  void setMessage(const QString &message) { m_message = message; }
  void setConfirmText(const QString &text, const ColorLike &color);
  void setCancelText(const QString &text, const ColorLike &color);
  // None removes the icon.
  void setIcon(const std::optional<ImageURL> &icon) { m_icon = icon; }

  void confirm();
  void cancel();

  // Before an answer, runs the cancel hook but leaves the alert unanswered and open.
  void onDismiss() override;

protected:
  virtual void onConfirm() {}
  virtual void onCancel() {}

private:
  bool m_handled = false;
  QString m_title;
  QString m_message;
  std::optional<ImageURL> m_icon;
  QString m_confirmText;
  QString m_cancelText;
  ColorLike m_confirmColor;
  ColorLike m_cancelColor;
};

// An alert whose answer goes to callbacks: on confirm the result callback gets true, then the
// confirm callback runs; on cancel the result callback gets false, then the cancel callback runs.
class CallbackAlertWidget : public AlertWidget {
  Q_OBJECT

public:
  CallbackAlertWidget() = default;
  ~CallbackAlertWidget() override;

  void setCallback(std::function<void(bool)> callback) { m_resultCallback = std::move(callback); }
  void setConfirmCallback(std::function<void()> callback) { m_confirmCallback = std::move(callback); }
  void setCancelCallback(std::function<void()> callback) { m_cancelCallback = std::move(callback); }

protected:
  void onConfirm() override;
  void onCancel() override;

private:
  std::function<void(bool)> m_resultCallback;
  std::function<void()> m_confirmCallback;
  std::function<void()> m_cancelCallback;
};
