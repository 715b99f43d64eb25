/*
 * Carries one dictation from recording to delivered text. The transcription session reports a
 * transcript, which is then replaced by a snippet whose voice phrase matches, rewritten in the
 * style for the focused application, or used as it is. Each of these ends in deliver(), which
 * pastes or copies the text and adds it to the history. finish() is the single end: it sets
 * m_finished, which the other handlers check, and schedules the deletion. inputSettled() lets a
 * caller wait, up to a limit, to learn whether the microphone was refused.
 */
#include "server/dictation/dictation_session.h"

#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"
#include "server/core/service_registry.h"
#include "server/desktop/abstract_application.h"
#include "server/desktop/app_runtime.h"
#include "server/dictation/dictation_logging.h"
#include "server/snippets/snippet_service.h"

#include <QCoreApplication>
#include <QPromise>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

QString sessionText(const char *text) { return QCoreApplication::translate("DictationSession", text); }

} // namespace

// Being a child of the service ties the session's life to it, and the two workers are children of
// the session in turn. Level, time and state signals are passed straight on; the transcription's
// outcomes lead to a handler, a message or the end.
DictationSession::DictationSession(ServiceRegistry &registry, DictationService &service,
                                   const DictationRequest &request, DictationAction action, bool hudMode)
    : QObject(&service), m_registry(registry), m_service(service), m_request(request),
      m_transcription(new TranscriptionSession(service, this)),
      m_rewrite(new DictationRewrite(service.ai(), service.vocabulary(), this)), m_action(action),
      m_hudMode(hudMode) {
  m_messageTimer.setSingleShot(true);
  m_messageTimer.setInterval(kMessageMs);
  connect(&m_messageTimer, &QTimer::timeout, this, &DictationSession::finish);
  connect(m_transcription, &TranscriptionSession::audioLevelChanged, this, &DictationSession::audioLevelChanged);
  connect(m_transcription, &TranscriptionSession::elapsedTimeChanged, this, &DictationSession::elapsedTimeChanged);
  connect(m_transcription, &TranscriptionSession::stateChanged, this, &DictationSession::stateChanged);
  connect(m_transcription, &TranscriptionSession::transcribed, this, &DictationSession::onTranscribed);
  connect(m_transcription, &TranscriptionSession::failed, this, &DictationSession::showMessage);
  connect(m_transcription, &TranscriptionSession::cancelled, this, &DictationSession::finish);
  connect(m_transcription, &TranscriptionSession::inputOpened, this, &DictationSession::inputOpened);
  connect(m_transcription, &TranscriptionSession::refused, this, [this](const QString &message) {
    if (m_finished)
      return;
    // Sent before finish(), because a waiter in inputSettled() takes the first signal it gets:
    // after finished() the reason for the refusal would be lost.
    emit refused(message);
    finish();
  });
  // Needs no check of m_finished, since cancel() stops the rewrite, without a signal, before it
  // finishes the session.
  connect(m_rewrite, &DictationRewrite::finished, this, [this](const QString &text) {
    deliver(text, m_styleName, std::nullopt);
    finish();
  });
  connect(m_rewrite, &DictationRewrite::failed, this, &DictationSession::onRewriteFailed);
}

DictationSession::~DictationSession() = default;

bool DictationSession::start() {
  // Read afresh at the start, so the recognition gets the phrases of the snippets as they are now;
  // without a snippet service the list stays empty.
  m_request.voicePhrases.clear();
  if (SnippetService *snippets = m_registry.snippetService())
    m_request.voicePhrases = snippets->database().voicePhrases();
  if (!m_transcription->start(m_request)) {
    // The object outlives this call, since finish() only schedules its deletion, and the caller
    // may still read from it.
    finish();
    return false;
  }
  bindCancelShortcut();
  return true;
}

void DictationSession::bindCancelShortcut() {
  GlobalShortcutService *shortcuts = m_registry.globalShortcuts();
  if (!shortcuts || !shortcuts->isAvailable())
    return;
  const Keyboard::Shortcut escape(Qt::Key_Escape, Qt::NoModifier);
  const QString id = QString::fromLatin1(kCancelBindingId);
  // When Escape is already taken the dictation runs without the shortcut rather than displacing
  // the other binding.
  if (shortcuts->findConflict(escape, id))
    return;
  m_cancelShortcut =
      shortcuts->bind(id, GlobalShortcutBinding{.shortcut = escape,
                                                .name = sessionText("Cancel dictation"),
                                                .onActivated = [self = QPointer(this)] {
                                                  // The weak pointer covers an activation that arrives
                                                  // after the session is gone.
                                                  if (self)
                                                    self->cancel();
                                                },
                                                .onReleased = {}});
}

void DictationSession::accept() {
  if (!m_finished)
    m_transcription->accept();
}

void DictationSession::cancel() {
  if (m_finished)
    return;
  m_rewrite->cancel();
  m_transcription->cancel();
  // Cancelling the transcription may already have led here through its cancelled signal; the
  // second call then returns at once.
  finish();
}

void DictationSession::finish() {
  if (m_finished)
    return;
  // Set before finished() is emitted, so a slot that calls cancel() or finish() in reply does
  // nothing. The deletion is deferred because this often runs inside a signal of one of the
  // session's own children.
  m_finished = true;
  m_messageTimer.stop();
  m_cancelShortcut.release();
  emit finished();
  deleteLater();
}

void DictationSession::showMessage(const QString &message) {
  if (m_finished)
    return;
  // Escape is given back while the message is still showing, as nothing is left to cancel. The
  // session stays alive until the timer calls finish().
  m_cancelShortcut.release();
  m_message = message;
  emit stateChanged();
  m_messageTimer.start();
}

void DictationSession::onTranscribed(const Transcript &transcript) {
  if (m_finished)
    return;
  m_transcript = transcript.text;
  m_language = transcript.language;
  m_durationMs = transcript.durationMs;

  // Stays empty when no application runtime exists or no external application has the focus; the
  // snippet and style lookups both accept that.
  std::optional<QString> appId;
  if (AppRuntime *runtime = m_registry.appRuntime())
    if (const ApplicationPtr app = runtime->focusedExternalApp())
      appId = app->id();

  // Snippets come before styles: a matching voice phrase is delivered as its expansion and never
  // reaches a model.
  if (SnippetService *snippets = m_registry.snippetService())
    if (std::optional<SnippetService::VoicePhraseMatch> match = snippets->expandVoicePhrase(m_transcript, appId)) {
      qCInfo(lcDictation).noquote() << "Dictation: voice phrase matched snippet" << QString::fromStdString(match->name);
      deliver(match->text, std::nullopt, match->name);
      finish();
      return;
    }

  const std::optional<std::string> app = appId ? std::optional(appId->toStdString()) : std::nullopt;
  if (const DictationStyles::Style *style = m_service.styles().styleFor(app)) {
    qCInfo(lcDictation).noquote() << "Dictation: rewriting for" << (appId ? *appId : QStringLiteral("<unknown>"))
                                  << "with style" << QString::fromStdString(style->name);
    // Kept in the session because the rewrite reports only its text, and the history entry needs
    // the name when that text arrives.
    m_styleName = style->name;
    // The style may go while the rewrite runs: the rewrite reads it now.
    const DictationStyles::Style copy = *style;
    m_rewrite->start(copy, m_transcript);
    emit stateChanged();
    return;
  }

  deliver(m_transcript, std::nullopt, std::nullopt);
  finish();
}

void DictationSession::onRewriteFailed(const QString &reason) {
  if (m_finished)
    return;
  qCWarning(lcDictation).noquote() << "Dictation: rewrite failed:" << reason;
  // The plain transcript goes out with no style name, so the history does not record it as
  // rewritten. It is delivered before the message, so the person has the text while the notice
  // shows.
  deliver(m_transcript, std::nullopt, std::nullopt);
  showMessage(sessionText("Used original text"));
}

void DictationSession::deliver(const QString &text, const std::optional<std::string> &style,
                               const std::optional<std::string> &snippet) {
  emit delivering();
  ClipboardService *clipboard = m_registry.clipboard();
  // Serves both as the chosen action and as the fallback after a failed paste. A failure here is
  // only logged, and the history entry below still keeps the text.
  const auto copy = [&] {
    ClipboardCopyOptions concealed;
    concealed.concealed = true;
    if (!clipboard || !clipboard->copyContent(ClipboardText{text}, concealed))
      qCWarning(lcDictation, "Dictation: could not copy the text to the clipboard");
  };
  PasteService *paste = m_registry.pasteService();
  // Where pasting is not supported the text is copied without further notice; pasteFailed is
  // emitted only when a paste was tried and did not work.
  if (m_action == DictationAction::Paste && paste && paste->supportsPaste()) {
    ClipboardCopyOptions options;
    options.transient = true;
    if (!paste->pasteContent(ClipboardText{text}, options, m_hudMode)) {
      qCWarning(lcDictation, "Dictation: could not paste, copying instead");
      copy();
      emit pasteFailed();
    }
  } else {
    copy();
  }

  DictationHistory::Entry entry;
  entry.text = text.toStdString();
  // Zero makes the history stamp the entry with the current time.
  entry.createdAt = 0;
  // A negative duration is raised to 0 first, since -1 converted to unsigned would become
  // 18446744073709551615.
  entry.durationMs = std::uint64_t(std::max<std::int64_t>(m_durationMs, 0));
  entry.language = m_language;
  // Only a style or a snippet makes the delivered text differ from what was said, so a plain
  // dictation does not store its text twice.
  if (style || snippet)
    entry.original = m_transcript.toStdString();
  entry.style = style;
  entry.snippet = snippet;
  m_service.history().add(std::move(entry));
  emit stateChanged();
}

namespace {

// Answers with nothing when it goes unanswered (its session went without a word): whoever waits
// is never left waiting.
struct InputAnswer {
  QPromise<std::optional<QString>> promise;
  bool answered = false;

  InputAnswer() { promise.start(); }
  InputAnswer(const InputAnswer &) = delete;
  InputAnswer &operator=(const InputAnswer &) = delete;
  ~InputAnswer() { answer(std::nullopt); }

  void answer(const std::optional<QString> &why) {
    // The first answer wins. A refusal is followed by finished(), and adding a result to a promise
    // that has already finished would have no effect.
    if (std::exchange(answered, true))
      return;
    promise.addResult(why);
    promise.finish();
  }
};

} // namespace

// The future yields text only for a refusal. Opened input, a finished session and the time limit
// all yield an empty optional, so a caller cannot tell these apart from the result alone.
QFuture<std::optional<QString>> inputSettled(DictationSession &session, std::chrono::milliseconds limit) {
  if (session.inputOpen() || session.isFinished())
    return QtFuture::makeReadyValueFuture(std::optional<QString>());
  auto state = std::make_shared<InputAnswer>();
  QFuture<std::optional<QString>> future = state->promise.future();
  // The watch goes with the first answer or with the session, and the answer with its last copy.
  auto *watch = new QObject(&session);
  // Each connection below holds a copy of this lambda and with it a share of the state. Deleting
  // the watch drops those copies, and the last one answers if no signal did. The watch is deleted
  // later because the call may come from a slot bound to it.
  auto answer = [state, watch](const std::optional<QString> &why) {
    state->answer(why);
    watch->deleteLater();
  };
  QObject::connect(&session, &DictationSession::inputOpened, watch, [answer] { answer(std::nullopt); });
  QObject::connect(&session, &DictationSession::refused, watch, [answer](const QString &why) { answer(why); });
  QObject::connect(&session, &DictationSession::finished, watch, [answer] { answer(std::nullopt); });
  // With the watch as context, the timer does nothing once the watch is gone.
  QTimer::singleShot(limit, watch, [answer] { answer(std::nullopt); });
  return future;
}
