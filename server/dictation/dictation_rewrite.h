// The rewrite of a dictated transcript by a language model in a dictation style: the style's
// model, a system prompt of fixed rules, the user's vocabulary and the style's instructions, the
// transcript between <dictation> tags as the user message. The streamed answer is collected,
// cleaned and reported once, as finished or failed, within 30 seconds. The session that owns it
// delivers the original transcript when it fails.
//
// At most one stream is connected at a time; a stream is let go on the next event-loop turn, never
// inside one of its own signals. GUI thread only.
#pragma once

#include "server/dictation/dictation_styles.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>

class DictationVocabulary;
namespace AI {
class AbstractChatCompletionStream;
class Service;
} // namespace AI

// At most this many of the newest vocabulary entries reach the prompt.
inline constexpr std::size_t kRewriteVocabularyEntries = 100;

// The vocabulary paragraph of the prompt; empty without entries.
std::string vocabularyBlock(const DictationVocabulary &vocabulary);
// The whole system prompt of a style's rewrite.
std::string rewriteSystemPrompt(const DictationVocabulary &vocabulary, const std::string &instructions);
// The answer trimmed, and without one pair of <dictation> tags around it.
QString cleanRewrite(const std::string &answer);

class DictationRewrite : public QObject {
  Q_OBJECT

public:
  static constexpr int kTimeoutMs = 30000;
  static constexpr int kMinTokens = 1024;

  DictationRewrite(AI::Service &ai, const DictationVocabulary &vocabulary, QObject *parent = nullptr);
  ~DictationRewrite() override;

  // The outcome comes later, as finished or failed, never during the call.
  void start(const DictationStyles::Style &style, const QString &text);
  // Ends a running rewrite without a signal.
  void cancel();
  bool busy() const { return m_busy; }

  // For tests: the time-out as it is armed.
  const QTimer &timeoutTimer() const { return m_timeout; }

signals:
  void finished(const QString &text);
  void failed(const QString &reason);

private:
  void failLater(const QString &reason);
  void fail(const QString &reason);
  void onStreamFinished();
  void releaseStream();

  AI::Service &m_ai;
  const DictationVocabulary &m_vocabulary;
  std::shared_ptr<AI::AbstractChatCompletionStream> m_stream;
  std::string m_answer;
  QTimer m_timeout;
  bool m_busy = false;
  // Counts starts, so that a failure scheduled for an earlier start stays unreported.
  quint64 m_generation = 0;
};
