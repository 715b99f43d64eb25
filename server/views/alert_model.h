// The confirmation alert the launcher window shows over its content: one pending alert at a time,
// its texts, button colours and icon for QML, and the user's answer back to it. Alerts come from
// the navigation controller's confirmAlertRequested; a new one cancels the one still pending, and
// a change of the current view cancels it too, so an alert never outlives the view it was asked
// over, and an alert answered by its asker (closeRequested) closes. The model owns the pending
// alert and deletes it on a later turn, after its handler ran.
//
// The texts, colours and icon stay as they were after an answer; only `visible` changes. They are
// bounded as they are copied: the title and button texts to one line's worth, the message to
// kMaxMessageLength with a note of its length past that, which the dialog scrolls.
//
// GUI thread only.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>

class AlertWidget;
class DialogContentWidget;
class NavigationController;

class AlertModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
  Q_PROPERTY(QString cancelText READ cancelText NOTIFY changed)
  Q_PROPERTY(QColor confirmColor READ confirmColor NOTIFY changed)
  Q_PROPERTY(QColor cancelColor READ cancelColor NOTIFY changed)
  Q_PROPERTY(QString iconSource READ iconSource NOTIFY changed)
  Q_PROPERTY(bool iconBadged READ iconBadged NOTIFY changed)

public:
  static constexpr qsizetype kMaxMessageLength = 4096;

  explicit AlertModel(NavigationController *navigation, QObject *parent = nullptr);
  ~AlertModel() override;

  bool isVisible() const { return m_visible; }
  const QString &title() const { return m_title; }
  const QString &message() const { return m_message; }
  const QString &confirmText() const { return m_confirmText; }
  const QString &cancelText() const { return m_cancelText; }
  QColor confirmColor() const { return m_confirmColor; }
  QColor cancelColor() const { return m_cancelColor; }
  // The icon's URL form; empty without an icon.
  const QString &iconSource() const { return m_iconSource; }
  // A built-in icon, which the dialog draws on a badge.
  bool iconBadged() const { return m_iconBadged; }
  AlertWidget *pendingAlert() const { return m_pending; }

  // Takes the widget over when it is an alert; any other content is left alone.
  void show(DialogContentWidget *widget);

  // The user's answer; nothing without a pending alert.
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancel();

signals:
  void visibleChanged();
  void changed();

private:
  // Takes the pending alert out and hides.
  AlertWidget *takePending();

  bool m_visible = false;
  QString m_title;
  QString m_message;
  QString m_confirmText;
  QString m_cancelText;
  QColor m_confirmColor;
  QColor m_cancelColor;
  QString m_iconSource;
  bool m_iconBadged = false;
  AlertWidget *m_pending = nullptr; // owned
};
