// One AI conversation as the user works with it: the object behind the chat window's transcript
// and composer and behind Quick AI. It runs each turn the user sends through its own agent, feeds
// what the agent produces into the conversation model, over which the document model builds the
// transcript, stores every turn at fixed save points (after the send, after each image, resource
// and tool-call change, and at the finish; streamed text rides along with the next one), names a
// new conversation by a one-step background request after its first answer, replays a stored
// conversation one turn per event-loop pass (announced as loaded once its answers are parsed),
// answers the agent's tool approvals, and keeps the model and reasoning pickers.
//
// One session serves one conversation for its whole life: a new chat is a new session, and a
// stored conversation is opened by a fresh session's load.
//
// Invariant: everything the agent holds from index messageBase / toolBase on belongs to the active
// turn, and only while there is one.
//
// GUI thread only. Store results come back as continuations bound to the session, so results for
// a destroyed session are dropped. The wall clock, the time zone of the prompt and the title
// request's deadline are injected, so that tests need not wait.
#pragma once

#include "server/ai/agent.h"
#include "server/ai/chat/attachment_model.h"
#include "server/ai/chat/chat_conversation_model.h"
#include "server/ai/chat/chat_document_model.h"
#include "server/ai/conversation_store.h"
#include "server/images/image_url_qml.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ServiceRegistry;

namespace AI {
class Service;
class ToolRegistry;
} // namespace AI

class ChatSession : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString conversationId READ conversationId NOTIFY conversationChanged FINAL)
  Q_PROPERTY(QString title READ title NOTIFY conversationChanged FINAL)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged FINAL)
  Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged FINAL)
  Q_PROPERTY(DocumentModel *documentModel READ documentModel CONSTANT FINAL)
  Q_PROPERTY(bool streaming READ streaming NOTIFY streamingChanged FINAL)
  Q_PROPERTY(bool awaitingResponse READ awaitingResponse NOTIFY activityChanged FINAL)
  Q_PROPERTY(bool thinking READ thinking NOTIFY activityChanged FINAL)
  Q_PROPERTY(AttachmentModel *attachments READ attachments CONSTANT FINAL)
  Q_PROPERTY(bool canSend READ canSend NOTIFY attachmentStateChanged FINAL)
  Q_PROPERTY(QString attachmentMessage READ attachmentMessage NOTIFY attachmentStateChanged FINAL)
  Q_PROPERTY(bool needsModel READ needsModel NOTIFY attachmentStateChanged FINAL)
  Q_PROPERTY(QString modelLabel READ modelLabel NOTIFY modelChanged FINAL)
  Q_PROPERTY(ImageUrl modelIcon READ modelIcon NOTIFY modelChanged FINAL)
  Q_PROPERTY(QVariantList modelSelectorItems READ modelSelectorItems NOTIFY modelSelectorItemsChanged FINAL)
  Q_PROPERTY(QVariantMap modelSelectorCurrentItem READ modelSelectorCurrentItem NOTIFY
                 modelSelectorCurrentItemChanged FINAL)
  Q_PROPERTY(QVariant toolApproval READ toolApproval NOTIFY toolApprovalChanged FINAL)
  Q_PROPERTY(QVariantList reasoningItems READ reasoningItems NOTIFY reasoningChanged FINAL)
  Q_PROPERTY(QVariantMap currentReasoning READ currentReasoning NOTIFY reasoningChanged FINAL)

public:
  struct Environment {
    std::function<QDateTime()> now; // the wall clock
    std::function<QTimeZone()> zone; // the system's zone, named in the prompt
    // Ends a title request that takes too long; by default a 30 s timer that cancels it.
    std::function<void(AI::Agent &titleAgent)> titleDeadline;
  };

  ChatSession(ServiceRegistry *registry, QObject *parent = nullptr);
  // Members left empty in `environment` take their defaults.
  ChatSession(ServiceRegistry *registry, Environment environment, QObject *parent);
  // A running turn is cancelled first, so it is stored as "cancelled".
  ~ChatSession() override;

  // Opens a stored conversation; only on a fresh session.
  void load(const std::string &id);

  QString conversationId() const;
  QString title() const;
  bool loading() const { return m_loading; }
  QString draft() const { return m_draft; }
  void setDraft(const QString &draft);
  bool streaming() const;
  bool awaitingResponse() const;
  bool thinking() const;
  AttachmentModel *attachments() { return &m_attachments; }
  bool canSend() const;
  QString attachmentMessage() const;
  bool needsModel() const { return !hasModelCapability(AI::kCompletion); }
  QString modelLabel() const { return m_modelLabel; }
  ImageUrl modelIcon() const { return ImageUrl(m_modelIcon); }
  QVariantList modelSelectorItems() const { return m_modelSelectorItems; }
  QVariantMap modelSelectorCurrentItem() const { return m_modelSelectorCurrentItem; }
  QVariant toolApproval() const;
  QVariantList reasoningItems() const { return m_reasoningItems; }
  QVariantMap currentReasoning() const { return m_currentReasoning; }

  Q_INVOKABLE bool send(const QString &text);
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void toggleTool(quint64 id) { m_conversationModel.toggleTool(id); }
  Q_INVOKABLE void toggleToolGroup(quint64 id) { m_conversationModel.toggleToolGroup(id); }
  Q_INVOKABLE void selectModel(const QString &compositeId);
  Q_INVOKABLE void selectReasoning(const QString &value);
  Q_INVOKABLE void approveTool(bool always);
  Q_INVOKABLE void declineTool();

  // For the views and tests.
  ChatConversationModel *conversationModel() { return &m_conversationModel; }
  ChatDocumentModel *documentModel() { return &m_documentModel; }
  const AI::Agent *agent() const { return m_agent; }
  const std::optional<AI::ConversationInfo> &conversation() const { return m_conversation; }
  const std::optional<AI::ModelRef> &selectedModel() const { return m_selectedModel; }

  // Message building, shared with the replay.
  static AI::ChatMessage userMessage(const QString &text, const std::vector<const FileAttachment *> &files);
  // Their contents act through `services`.
  static QVariantList attachmentList(ServiceRegistry *services,
                                     const std::vector<AI::ConversationAttachment> &attachments);
  QVariantMap resourceMap(const AI::ResourcePart &resource) const;
  static ImageURL imageSource(const AI::ImagePart &image);

signals:
  void conversationLoaded();
  void loadFailed(const QString &message);
  void conversationChanged();
  void loadingChanged();
  void draftChanged();
  void attachmentStateChanged();
  void toolApprovalChanged();
  void streamingChanged();
  void activityChanged();
  void modelChanged();
  void modelSelectorItemsChanged();
  void modelSelectorCurrentItemChanged();
  void reasoningChanged();

private:
  void initialize();
  std::string systemPrompt() const;
  std::int64_t nowMs() const { return m_environment.now().toMSecsSinceEpoch(); }
  std::optional<QFuture<AI::StoreResult<void>>> saveActiveTurn();
  void generateTitle();
  std::optional<AI::ModelRef> titleModel(const std::optional<AI::ModelRef> &turnModel) const;
  void applyConversation(AI::Conversation conversation);
  void replayNextTurn();
  void finishLoad();
  bool hasModelCapability(std::uint32_t mask) const;
  bool hasImages() const;
  void refreshModelSelector();
  void refreshReasoning();
  // The picker item whose "id" is `compositeId`; empty when none.
  QVariantMap pickerItem(const QString &compositeId) const;

  void onImageAdded(const AI::ImagePart &image);
  void onResourceAdded(const AI::ResourcePart &resource);
  void onToolAdded(quint64 recordId, bool added);
  void onFinished();
  // Marks each turn of the transcript the store could not save yet.
  void refreshUnsaved();

  ServiceRegistry *m_registry;
  AI::ConversationStore *m_store;
  Environment m_environment;
  std::optional<AI::ConversationInfo> m_conversation;
  std::optional<AI::ConversationTurn> m_activeTurn;
  std::optional<AI::Conversation> m_pendingConversation;
  std::vector<AI::AgentMessage> m_history;
  std::vector<AI::ToolCallRecord> m_historyTools;
  std::size_t m_messageBase = 0;
  std::size_t m_toolBase = 0;
  std::size_t m_replayIndex = 0;
  std::int32_t m_nextPosition = 0;
  // The turn of each exchange of the transcript, by row.
  std::vector<std::string> m_rowTurns;
  bool m_loading = false;
  bool m_deleted = false;
  AI::Service *m_service = nullptr;
  AI::ToolRegistry *m_toolRegistry = nullptr;
  AI::Agent *m_agent = nullptr;
  AttachmentModel m_attachments;
  ChatConversationModel m_conversationModel;
  ChatDocumentModel m_documentModel;
  QString m_draft;
  QString m_modelLabel;
  ImageURL m_modelIcon;
  std::optional<AI::ModelRef> m_selectedModel;
  QVariantList m_modelSelectorItems;
  QVariantMap m_modelSelectorCurrentItem;
  QVariantList m_reasoningItems;
  QVariantMap m_currentReasoning;
  std::optional<std::string> m_reasoningModel;
  std::optional<std::string> m_reasoningEffort;
};
