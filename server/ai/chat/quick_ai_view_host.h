// Quick AI: a chat inside the launcher window. The host owns one chat session, sends the question
// it was made with once its view is shown (or opens the newest stored conversation for "Open Last
// AI Chat"), and can hand the session over to the chat window, where a streaming answer goes on.
// Leaving the view any other way stops a running answer.
//
// GUI thread only.
#pragma once

#include "server/ai/chat/chat_session.h"
#include "server/views/base_view.h"

#include <QPointer>
#include <QString>

class ServiceRegistry;

class QuickAIViewHost : public ViewHostBase {
  Q_OBJECT
  Q_PROPERTY(ChatSession *session READ session CONSTANT FINAL)
  Q_PROPERTY(bool opening READ opening NOTIFY openingChanged FINAL)

public:
  QuickAIViewHost(ServiceRegistry *registry, QString question);
  ~QuickAIViewHost() override;

  ChatSession *session() const { return m_session.data(); }
  bool opening() const { return m_opening; }
  // Set before the push by "Open Last AI Chat".
  void setOpening(bool opening);

  Q_INVOKABLE void openInWindow();

  bool searchVisible() const override { return false; }
  // Its composer, once the conversation it opens on is found and loaded.
  KeyHome keyHome() const override { return KeyHome::Field; }
  bool keysReady() const override;
  bool statusBarVisible() const override { return false; }
  QString initialNavigationTitle() const override { return currentTitle(); }
  ImageURL initialNavigationIcon() const override;
  void initialize() override;
  void deactivate() override;
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  void pushed() override;

signals:
  void openingChanged();

private:
  QString currentTitle() const;
  void stopOwnTurn();
  void openLastConversation();
  void fail(const QString &message);

  QString m_question;
  QPointer<ChatSession> m_session;
  bool m_opening = false;
};

// Opens a stored conversation in a Quick AI view pushed over `view` once it has loaded; nothing
// while `view` is already loading one, and only the chat window when that already shows it.
void openConversationInQuickAI(BaseView *view, const QString &conversationId);
