// "dialogFixture" in the QML tests: what the launcher window's two dialogs answer to. Confirmation
// alerts with chosen texts and icon, shown through the launcher's alert model, whose answers are
// counted; and save requests made to the registry's file chooser as a caller of "Save as…" would,
// whose answers are recorded.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class LauncherFixture;

class DialogFixture : public QObject {
  Q_OBJECT
  Q_PROPERTY(int confirmed READ confirmed NOTIFY answered)
  Q_PROPERTY(int cancelled READ cancelled NOTIFY answered)
  Q_PROPERTY(int saveAnswers READ saveAnswers NOTIFY saveAnswered)
  Q_PROPERTY(QString savedPath READ savedPath NOTIFY saveAnswered)

public:
  DialogFixture(LauncherFixture &launcher, QObject *parent);

  int confirmed() const { return m_confirmed; }
  int cancelled() const { return m_cancelled; }
  int saveAnswers() const { return m_saveAnswers; }
  // The last answer's path; empty when it brought none.
  const QString &savedPath() const { return m_savedPath; }

  // `options` may hold "title", "message", "confirmText", "cancelText" and "icon" (a built-in
  // icon name; "" for none). Missing keys keep the alert's defaults. "next" holds the options of
  // an alert that confirming this one shows at once.
  Q_INVOKABLE void showAlert(const QVariantMap &options = {});
  // Zeroes the counters and the recorded answer.
  Q_INVOKABLE void reset();

  // A save request for `fileName` in `directory` (empty: the download folder).
  Q_INVOKABLE void requestSave(const QString &fileName, const QString &directory = {});
  // Ends the running request from the service's side, as the launcher does when a view is popped.
  Q_INVOKABLE void cancelSave();

signals:
  void answered();
  void saveAnswered();

private:
  LauncherFixture &m_launcher;
  int m_confirmed = 0;
  int m_cancelled = 0;
  int m_saveAnswers = 0;
  QString m_savedPath;
};
