// "utilityViews" in the QML tests: the real hosts of the script output, font, font demo,
// screenshot and transcribe views, pushed on the launcher of "launcherFixture". Scripts are real
// bash files that the test writes to through their standard input; screenshots come from a
// provider the test answers with pictures it asks for; a dictation runs over the dictation
// service with a fake speech provider and a PulseAudio daemon of this program as the microphone.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

class LauncherFixture;
class ScriptCommandFile;
namespace dictationtest {
class DictationWorld;
}

class UtilityViewsFixture : public QObject {
  Q_OBJECT

public:
  UtilityViewsFixture(LauncherFixture &launcher, QObject *parent);
  ~UtilityViewsFixture() override;

  // What the launcher loads for `host`: the component's URL and its initial properties.
  Q_INVOKABLE QString componentOf(QObject *host) const;
  Q_INVOKABLE QVariantMap propertiesOf(QObject *host) const;

  // A full-output script of this bash body, its view pushed and started.
  Q_INVOKABLE QObject *runScript(const QString &body);
  // Bytes for the script's standard input, and its end.
  Q_INVOKABLE void writeToScript(QObject *host, const QString &text);
  Q_INVOKABLE void closeScriptInput(QObject *host);

  // The font browser's host pushed, and its grid model.
  Q_INVOKABLE QObject *openFonts();
  Q_INVOKABLE QObject *fontModel(QObject *host) const;
  // The text of a font-preview image reference, tinted with the primary text colour or not.
  Q_INVOKABLE QString fontPreviewIcon(const QString &family, const QString &text, bool tinted) const;
  // The demo of one family ("Latin" category) pushed.
  Q_INVOKABLE QObject *openFontDemo(const QString &family);

  // The screenshot browser's host pushed and shown; it waits for answerScreenshots().
  Q_INVOKABLE QObject *openScreenshots();
  Q_INVOKABLE QObject *screenshotModel(QObject *host) const;
  // Maps with "w" and "h" (a picture of that size is written), or "recording" (seconds, or -1
  // for none); all saved today, newest first.
  Q_INVOKABLE void answerScreenshots(const QVariantList &shots);

  // A dictation started and its recording view pushed; null when no dictation could start.
  Q_INVOKABLE QObject *startDictation();
  // Feeds the microphone `samples` of `value` and waits until the recording has them.
  Q_INVOKABLE bool speak(QObject *host, int samples, double value);
  Q_INVOKABLE void setDictationClock(int ms);
  // Stops the recording (the view's action); the speech provider then waits for an answer.
  Q_INVOKABLE void stopDictation(QObject *host);
  // A dictation started for the HUD, with no view; its session.
  Q_INVOKABLE QObject *startHudDictation();
  Q_INVOKABLE bool speakInto(QObject *session, int samples, double value);
  // The stop button's call.
  Q_INVOKABLE void stopSession(QObject *session);
  // Answers the latest transcription with this text, or fails it when `error` is set.
  Q_INVOKABLE bool answerTranscription(const QString &text, const QString &error = {});

private:
  bool ensureDictation();
  void pushAndStart(QObject *host);

  LauncherFixture &m_launcher;
  QTemporaryDir m_files;
  std::vector<std::shared_ptr<ScriptCommandFile>> m_scripts;
  class ScreenshotProvider;
  ScreenshotProvider *m_provider = nullptr;
  std::unique_ptr<dictationtest::DictationWorld> m_dictation;
  int m_scriptCount = 0;
  int m_pictureCount = 0;
};
