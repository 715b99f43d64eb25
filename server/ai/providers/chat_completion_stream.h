// One streamed answer of an OpenAI-style server: posts the prepared request to
// "chat/completions", reads the answer's events and turns each chunk into the stream's signals:
// thinking and tool-call activity, text, and every tool call once its fragments are complete.
// Fragments without an index, as some servers send whole calls, are told apart by their ids. A
// server that answers the request for a stream with one whole "chat.completion" document instead
// of events is read as one chunk of it: its message as the delta, its tool calls complete.
//
// An unreadable chunk is logged and skipped, and so is a tool call that cannot be run: one without
// an id or a name, one whose fragments never saw a finish reason, one past kMaxToolCalls or
// whose calls together pass kMaxToolCallBytes. An answer that brought nothing (no text, thinking
// or tool call) fails at its end when it had unreadable chunks or calls, or no event at all (an
// empty or binary body, a document that is neither events nor a whole answer, quoted with its
// content type), so that it never passes for an empty answer. The answer fails once: with the
// reason of a streamed error object (the request is then aborted), or with the reason of the
// reply's error (an error document's message, else the error and the body; a server that could
// not be reached is named with its address and what to do); `finished` follows, exactly once.
//
// Made by the provider, started, paused while its consumer cannot keep up, aborted and dropped by
// its consumer. GUI thread only.
#pragma once

#include "server/ai/abstract_provider.h"
#include "server/ai/providers/openai_records.h"
#include "server/net/event_source.h"
#include "server/net/http_client.h"

#include <QByteArrayView>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace AI::openai {

class ChatCompletionStream : public AbstractChatCompletionStream {
  Q_OBJECT

public:
  // Calls of one turn: fragments of a higher (or negative) index are refused, whatever the index
  // says, so it never sizes anything.
  static constexpr std::int32_t kMaxToolCalls = 128;
  // What the names and arguments of one turn's calls may hold together; a call that would pass
  // it is dropped whole.
  static constexpr std::size_t kMaxToolCallBytes = 1024 * 1024;
  // What a failure quotes of a body that held no events, and of its content type.
  static constexpr qsizetype kQuotedBodyChars = 200;
  static constexpr qsizetype kQuotedTypeChars = 100;

  // `server` names who answers, as a failure to reach it tells the person: the provider's name
  // and id.
  ChatCompletionStream(http::Client client, ChatCompletionRequest request, Model model, std::string server,
                       QObject *parent = nullptr);

  // False when the request cannot be written (logged); nothing is sent then, and nothing emitted.
  bool start() override;
  void abort() override;
  // Holds the network reply back (http::EventSource::pause), also before start().
  void pause() override;
  void resume() override;

private:
  struct PendingCall {
    std::string id;
    std::string name;
    std::string arguments;
    bool dropped = false; // over kMaxToolCallBytes: its text is gone
  };

  void onData(QByteArrayView payload);
  // One read chunk, or the one whole answer read as a chunk, turned into the stream's signals.
  void takeChunk(AI::openai::ChatCompletionChunk &chunk);
  // The body of an answer that came without events, when it is one whole "chat.completion":
  // its text, thinking, refusal and tool calls, and its finish reason. False for any other body.
  bool takeWholeAnswer();
  void onError(const QString &error, const QByteArray &body);
  void onFinished();
  void fail(const std::string &reason);
  // The failure of an answer that ended well without an event.
  std::string sentInsteadOfEvents() const;
  // The server, its address and what to do, for a request that reached no server.
  std::string unreachableReason(const QString &error) const;
  // The call a fragment belongs to: the one of its index. A fragment without an index goes on
  // with the call the fragment before it went to, unless it names another call by its id: then
  // it belongs to the call of that id, or starts the next one.
  std::int32_t callIndexOf(const AI::openai::ToolCallDelta &fragment) const;
  // Adds one fragment to its call; false when it is refused.
  bool addFragment(AI::openai::ToolCallDelta &fragment);
  // Requests every assembled call that can be run, counts the others, and forgets them all.
  void requestToolCalls();

  http::Client m_client;
  std::string m_server;
  ChatCompletionRequest m_request;
  QPointer<http::EventSource> m_source;
  std::map<std::int32_t, PendingCall> m_pendingToolCalls;
  std::optional<std::int32_t> m_currentCall; // where the last fragment went
  bool m_failed = false;
  bool m_paused = false;
  bool m_produced = false;       // text, thinking or a tool call came
  std::size_t m_events = 0;
  std::size_t m_unreadable = 0;
  std::size_t m_toolCallBytes = 0; // held by m_pendingToolCalls
  std::size_t m_toolCalls = 0;
  std::size_t m_unreadableToolCalls = 0;
  std::string m_cutBy; // a finish reason that says the answer is not whole
};

} // namespace AI::openai
