// One chat turn with an agent. The stream turns the chat's messages into the agent's prompt,
// takes (or creates) an agent session for it, sends "session/prompt", and turns the agent's
// "session/update" notifications into the stream's signals: text, the thinking activity, tool
// activity, images and resources, then finished or errorOccurred. It puts the agent's permission
// requests to the user, one at a time, and answers them with the option matching the choice.
//
// An agent keeps its own conversation per session, so a session is reused when its fingerprint
// (a digest of the conversation it has seen) equals the chat's history; otherwise the history is
// replayed as tagged text in the first prompt of a new session.
//
// The provider owns no streams: a stream is shared by its users and reaches its provider through
// a guarded pointer, and a session reaches its stream the same way. A stream whose provider is
// gone does nothing. GUI thread only; every callback checks that the stream still runs.
#pragma once

#include "server/ai/abstract_provider.h"
#include "server/ai/acp/acp_records.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AI {

class AcpProvider;

class AcpChatStream : public AbstractChatCompletionStream {
  Q_OBJECT

public:
  struct Turn {
    std::optional<std::string> sessionId{}; // the reused session, if any
    std::string modelId{};
    std::vector<acp::PromptBlock> prompt{};
    QByteArray historyFingerprint{};
    ChatMessage userMessage{};
    std::optional<std::string> reasoningEffort{};
    std::int32_t thinkingLevel = 0;
    bool oneOff = false;
  };

  AcpChatStream(AcpProvider &provider, Model model, Turn turn);
  // A running turn is aborted: its approvals are cancelled and the agent is told.
  ~AcpChatStream() override;

  bool start() override;
  void abort() override;
  void respondToApproval(const std::string &callId, bool approve, bool always) override;
  // Holds the agent's output back while the turn runs (AcpProvider::holdOutput), also before
  // start(); an ended turn holds nothing.
  void pause() override;
  void resume() override;

  // --- called by the provider ---

  void handleUpdate(const acp::SessionUpdate &update);
  void handlePermissionRequest(const std::string &rawId, const acp::RequestPermissionRequest &request);
  // The reply to "session/prompt" came.
  void endTurn(const std::optional<std::string> &error);

  bool isRunning() const { return m_running; }
  // The fingerprint of the conversation once this turn's answer so far is added.
  QByteArray currentFingerprint() const;
  const std::optional<std::string> &sessionId() const { return m_turn.sessionId; }
  const std::vector<acp::PromptBlock> &prompt() const { return m_turn.prompt; }
  const Turn &turn() const { return m_turn; }

  // --- the turn's pieces, pure ---

  // The prompt for `instructions` (none when empty), the history to replay (none when empty) and
  // the new user message; images become image blocks only when the agent accepts them.
  static std::vector<acp::PromptBlock> buildPrompt(const std::string &instructions,
                                                   const std::vector<ChatMessage> &history,
                                                   const ChatMessage &userMessage, bool imagePrompts);
  // One step of the conversation chain: the previous digest, a user message and the answer.
  static QByteArray chainFingerprint(const QByteArray &previous, const ChatMessage &userMessage,
                                     const std::string &response);
  // The digest of a history (no system messages, no final user message); empty without turns.
  static QByteArray historyFingerprint(const std::vector<ChatMessage> &history);
  // The program's tool named in `text` after "mcp__orvanta__" or "orvanta/" at a word boundary.
  static std::optional<std::string> programToolName(std::string_view text);

private:
  struct Approval {
    std::string requestId; // raw JSON text
    std::string callId;
    std::vector<acp::PermissionOption> options;
  };
  struct ToolContent {
    std::vector<std::optional<acp::ContentBlock>> blocks;
    std::vector<QByteArray> seen;
  };

  void runTurn();
  void prepareOn(const std::string &sessionId);
  void sendPrompt();
  void finish(const std::optional<std::string> &error);
  // Handles a tool call (or a permission request's one); gives back its activity id.
  std::string applyToolCall(const acp::SessionUpdate &update);
  void emitAttachment(const std::optional<acp::ContentBlock> &block);
  void cancelApprovals();
  void abortRunning();
  void releaseOutput();

  QPointer<AcpProvider> m_provider;
  Turn m_turn;
  std::string m_responseText;
  QHash<QString, ToolActivity> m_toolCalls;
  QSet<QString> m_ownToolCalls;
  QHash<QString, ToolContent> m_toolContent;
  std::vector<Approval> m_approvals;
  bool m_running = false;
  bool m_paused = false;
};

} // namespace AI
