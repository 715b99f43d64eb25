// "dictationFixture" in the QML tests: the dictation history and the vocabulary over a real
// dictation service whose stores live in the test profile, each list opened through the
// "dictation" extension's command on the launcher of "launcherFixture". No microphone: nothing
// here records.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class DictationExtension;
class DictationService;
class LauncherFixture;

class DictationFixture : public QObject {
  Q_OBJECT

public:
  DictationFixture(LauncherFixture &launcher, QObject *parent);
  ~DictationFixture() override;

  // One dictation; `createdAt` in seconds since the epoch. Empty texts leave a field absent.
  Q_INVOKABLE void addDictation(const QString &text, double createdAt, double durationMs,
                                const QString &language = {}, const QString &style = {},
                                const QString &original = {});
  Q_INVOKABLE bool addWord(const QString &word, const QString &hint = {});

  // "history" or "vocab": the command's view, pushed and announced.
  Q_INVOKABLE QObject *open(const QString &command);

private:
  DictationService &service();

  LauncherFixture &m_launcher;
  std::shared_ptr<DictationExtension> m_extension;
};
