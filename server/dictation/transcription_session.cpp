/*
 * Drives one dictation at a time from microphone to text. start() opens the recorder and the
 * timers, and the recorder's signals then decide whether the recording goes live, is refused or
 * breaks off. accept(), called by the user, the time limit or a late recorder error, stops the
 * recorder and hands the samples to the AI service, whose answer comes back through onResult().
 * Recording and transcribing are separate states, and start() refuses in both. Other endings go
 * through fail(), cancel() or onInputRefused(), which stop the timers where a recording may still
 * be running.
 */
#include "server/dictation/transcription_session.h"

#include "server/ai/ai_service.h"
#include "server/core/service_registry.h"
#include "server/desktop/media_control.h"
#include "server/dictation/dictation_logging.h"
#include "server/dictation/media_pause_guard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <utility>

namespace {

// Free functions have no tr(), so the class name is given as context to keep these texts with the
// class's own.
QString transcriptionText(const char *text) { return QCoreApplication::translate("TranscriptionSession", text); }

// Null without an audio device, so a cue is tested before it is played.
std::unique_ptr<Audio::Cue> makeSound(const char *source) {
  const std::expected<Audio::Device *, QString> device = Audio::device();
  return device ? (*device)->cue(QUrl(QString::fromLatin1(source)), 0.3F) : nullptr;
}

} // namespace

// The tick repeats while recording; the limit fires once and ends the recording as accept() does,
// so speech up to the limit is transcribed and not lost.
TranscriptionSession::TranscriptionSession(DictationService &service, QObject *parent)
    : QObject(parent), m_service(service), m_recorder(this), m_startSound(makeSound("qrc:/sound/dictation-start.wav")),
      m_stopSound(makeSound("qrc:/sound/dictation-stop.wav")) {
  m_tickTimer.setInterval(kTickMs);
  m_limitTimer.setInterval(kLimitMs);
  m_limitTimer.setSingleShot(true);
  connect(&m_tickTimer, &QTimer::timeout, this, &TranscriptionSession::elapsedTimeChanged);
  connect(&m_limitTimer, &QTimer::timeout, this, &TranscriptionSession::accept);
  connect(&m_recorder, &Audio::Recorder::levelChanged, this, &TranscriptionSession::onLevel);
  connect(&m_recorder, &Audio::Recorder::stateChanged, this, &TranscriptionSession::stateChanged);
  connect(&m_recorder, &Audio::Recorder::errorOccurred, this, &TranscriptionSession::onRecorderError);
  connect(&m_recorder, &Audio::Recorder::inputOpened, this, &TranscriptionSession::onInputOpened);
  connect(&m_recorder, &Audio::Recorder::inputRefused, this, &TranscriptionSession::onInputRefused);
}

// Defined here because the header only declares MediaPauseGuard, and destroying the unique_ptr
// needs the whole type.
TranscriptionSession::~TranscriptionSession() = default;

std::int64_t TranscriptionSession::recordedMs() const {
  if (!m_recorder.isRecording())
    return 0;
  // A clock set by a test replaces the recorder's own, but only while the recorder runs.
  return m_clock ? m_clock() : m_recorder.elapsedMs();
}

bool TranscriptionSession::start(const DictationRequest &request) {
  if (m_recorder.isRecording() || m_transcribing)
    return false;
  // Kept for the whole dictation: the cues, the provider and the language are read from it long
  // after this call returns.
  m_request = request;
  m_captureReady = false;
  m_durationMs = 0;
  if (!m_recorder.start()) {
    // The audio module's reason says more than that.
    const QString &why = m_recorder.failure();
    fail(why.isEmpty() ? transcriptionText("Could not start recording") : why);
    return false;
  }
  m_tickTimer.start();
  m_limitTimer.start();
  emit elapsedTimeChanged();
  // Asked only once the recorder has started, so a start that fails at once has no preload to
  // withdraw.
  if (AI::AbstractProvider *provider = m_service.ai().findProvider(m_request.model.provider))
    provider->preload(m_request.model.model);
  return true;
}

// The microphone listens from now on: the media goes quiet and the start cue says so.
void TranscriptionSession::onInputOpened() {
  if (m_request.pauseMedia) {
    // Without this the new guard would be built while the old one still lives, since an assignment
    // drops the old one last.
    m_mediaGuard.reset();
    m_mediaGuard = std::make_unique<MediaPauseGuard>(m_service.mediaControl(), m_service.registry().audioControl());
  }
  if (m_request.sound && m_startSound)
    m_startSound->play();
  emit inputOpened();
}

// A recording that never began: no cue, no media paused, as a start that failed at once.
void TranscriptionSession::onInputRefused() {
  m_tickTimer.stop();
  m_limitTimer.stop();
  releasePreload();
  emit stateChanged();
  // The audio module's reason, where the refusal has one, says more than that.
  const QString &why = m_recorder.failure();
  emit refused(why.isEmpty() ? transcriptionText("Could not start recording") : why);
}

void TranscriptionSession::onLevel() {
  // The first level report proves that sound is arriving; only that one announces the new state,
  // later ones just the level.
  if (!m_captureReady) {
    m_captureReady = true;
    emit stateChanged();
  }
  emit audioLevelChanged();
}

void TranscriptionSession::onRecorderError() {
  if (!m_recorder.isRecording())
    return;
  // With a threshold of 1000 ms, an error at 999 ms fails the dictation and one at 1000 ms
  // transcribes what there is.
  if (recordedMs() >= kErrorTranscribesAfterMs)
    accept();
  else
    fail(transcriptionText("Microphone stopped"));
}

void TranscriptionSession::accept() {
  if (m_transcribing || !m_recorder.isRecording())
    return;
  m_tickTimer.stop();
  m_limitTimer.stop();
  // Read before the recorder stops, because recordedMs() answers 0 once it no longer records.
  m_durationMs = recordedMs();
  m_transcriptionClock.start();
  m_recorder.stop();
  // The recorder has stopped by now, so the stop cue stays out of the recording. A start cue still
  // playing is cut off first.
  if (m_request.sound && m_startSound && m_stopSound) {
    m_startSound->stop();
    m_stopSound->play();
  }
  m_mediaGuard.reset();
  Audio::Recording recording = m_recorder.takeRecording();
  const std::size_t count = recording.samples.size();
  // The length by sample count, logged beside the clock's for comparison: 48000 samples at 16000
  // Hz give 3000 ms. A rate of 0 gives 0 instead of a division by zero.
  const double audioMs = recording.sampleRate ? double(count) * 1000.0 / recording.sampleRate : 0.0;
  qCInfo(lcDictation).noquote() << QStringLiteral("Dictation: recorded %1 samples at %2 Hz (%3 ms of audio) over %4 ms")
                                       .arg(count)
                                       .arg(recording.sampleRate)
                                       .arg(audioMs)
                                       .arg(m_durationMs);
  dump(recording);
  if (recording.samples.empty()) {
    // fail() withdraws the preload only while the recorder runs, and it has already stopped here.
    releasePreload();
    fail(transcriptionText("Nothing to transcribe"));
    return;
  }

  m_transcribing = true;
  emit stateChanged();
  AI::TranscriptionOptions options;
  options.language = m_request.options.language;
  m_vocabularyWords.clear();
  for (std::string_view word : m_service.vocabulary().words())
    m_vocabularyWords.emplace_back(word);
  m_vocabularyWords.insert(m_vocabularyWords.end(), m_request.voicePhrases.begin(), m_request.voicePhrases.end());
  // The views are made only after the last word is in, as a growing vector may move its strings
  // and leave earlier views dangling.
  m_vocabulary.assign(m_vocabularyWords.begin(), m_vocabularyWords.end());
  options.vocabulary = m_vocabulary;
  // The continuation keeps this number. If accept() made it 1 and cancel() raises the counter to
  // 2, the late answer no longer matches and is dropped.
  const quint64 generation = ++m_generation;
  m_service.ai()
      .transcribe(m_request.model, std::move(recording), std::move(options))
      .then(this, [this, generation](const std::expected<AI::TranscriptionResponse, std::string> &result) {
        if (generation == m_generation)
          onResult(result);
      });
}

void TranscriptionSession::dump(const Audio::Recording &recording) const {
  // Recordings are written to disk only when this variable names a folder. A file that cannot be
  // opened is skipped silently, so a dump never stops a dictation.
  const QString folder = qEnvironmentVariable(kDumpDirVariable);
  if (folder.isEmpty())
    return;
  const QString path = QDir(folder).filePath(
      QStringLiteral("dictation-%1.wav").arg(QDateTime::currentDateTime().toString(u"yyyyMMdd-hhmmss")));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return;
  file.write(recording.toWav());
  qCInfo(lcDictation).noquote() << "Dictation: dumped recording to" << path;
}

void TranscriptionSession::onResult(const std::expected<AI::TranscriptionResponse, std::string> &result) {
  qCInfo(lcDictation).noquote() << "Dictation: transcribed" << m_durationMs << "ms of audio in"
                                << m_transcriptionClock.elapsed() << "ms";
  // Cleared before any signal, so whoever handles one already finds the session idle.
  m_transcribing = false;
  emit stateChanged();
  if (!result) {
    // The provider's own words go to the log; the user gets the short message.
    qCWarning(lcDictation).noquote() << "Dictation: transcription failed:" << QString::fromStdString(result.error());
    fail(transcriptionText("Transcription failed"));
    return;
  }
  const QString text = QString::fromStdString(result->text).trimmed();
  // An answer of nothing but blanks is empty after trimming and counts as a failure, not as an
  // empty transcript.
  if (text.isEmpty()) {
    fail(transcriptionText("Nothing to transcribe"));
    return;
  }
  emit transcribed(Transcript{.text = text,
                              .language = m_request.options.language ? m_request.options.language : result->language,
                              .durationMs = m_durationMs});
}

void TranscriptionSession::cancel() {
  if (m_transcribing) {
    // The request itself keeps running; raising the counter makes its answer stale.
    ++m_generation;
    m_transcribing = false;
    emit stateChanged();
    emit cancelled();
    return;
  }
  if (!m_recorder.isRecording())
    return;
  m_tickTimer.stop();
  m_limitTimer.stop();
  m_recorder.reset();
  m_mediaGuard.reset();
  releasePreload();
  emit stateChanged();
  emit cancelled();
}

void TranscriptionSession::fail(const QString &message) {
  m_tickTimer.stop();
  m_limitTimer.stop();
  if (m_recorder.isRecording()) {
    m_recorder.reset();
    // The recording started, so the provider was asked to get ready for it.
    releasePreload();
  }
  m_mediaGuard.reset();
  emit stateChanged();
  emit failed(message);
}

void TranscriptionSession::releasePreload() {
  if (AI::AbstractProvider *provider = m_service.ai().findProvider(m_request.model.provider))
    provider->release();
}

QString TranscriptionSession::elapsedTime() const {
  // Once accept() has stored the duration, the display stays on it while the transcription runs.
  const std::int64_t t = m_recorder.isRecording() && !m_transcribing ? recordedMs() : m_durationMs;
  const std::int64_t minutes = t / 60000;
  // For 125000 ms, minutes is 2 and seconds is 125 - 120 = 5, shown as "02:05".
  const std::int64_t seconds = t / 1000 - 60 * minutes;
  return QStringLiteral("%1:%2").arg(minutes, 2, 10, QChar(u'0')).arg(seconds, 2, 10, QChar(u'0'));
}
