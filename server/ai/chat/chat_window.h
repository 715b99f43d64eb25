// The AI chat window: a top-level window of its own beside the launcher, showing one chat session
// at a time next to the stored conversations. ChatWindow is the object behind one open window and
// the QML singleton "Chat" of the window's own engine; ChatWindowController lives in the
// application context for the whole run, builds a window on demand and lets it go when the user
// closes it, so the next request builds a fresh one.
//
// Invariants of ChatWindow: every session it makes or adopts is its QObject child; there is always
// a current session after construction; at most one further session is loading a stored
// conversation, and only that session's load may become current.
//
// GUI thread only. Store answers continue on the GUI thread with the window as context, so they
// are dropped once the window is gone.
#pragma once

#include "server/ai/chat/chat_session.h"
#include "server/ai/chat/conversation_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class ApplicationContext;
class ConfigBridge;
class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

class ChatWindow : public QObject {
  Q_OBJECT
  Q_MOC_INCLUDE(<QQuickItem>)
  Q_MOC_INCLUDE(<QQuickWindow>)
  Q_PROPERTY(ChatSession *session READ session NOTIFY sessionChanged FINAL)
  Q_PROPERTY(ConversationListModel *conversations READ conversations CONSTANT FINAL)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged FINAL)
  Q_PROPERTY(QString error READ error NOTIFY errorChanged FINAL)

public:
  static constexpr int kTitleLength = 100;

  ChatWindow(ApplicationContext &context, QObject *parent = nullptr);
  ~ChatWindow() override;

  ChatSession *session() const { return m_session.data(); }
  ConversationListModel *conversations() { return &m_conversations; }
  // A conversation the person opened is loading: the pane waits for it. The newest one restored
  // as the window opens is no such wait: the new chat takes typing meanwhile, and typing there
  // keeps it, the restore giving way.
  bool loading() const { return !m_loadingSession.isNull() && !m_restoring; }
  QString error() const { return m_error; }
  // Null when the component made no window.
  QQuickWindow *window() const;
  QQmlApplicationEngine *engine() const { return m_engine.get(); }
  ConfigBridge *configBridge() const { return m_configBridge; }

  Q_INVOKABLE void newChat();
  Q_INVOKABLE void openConversation(const QString &id);
  Q_INVOKABLE void renameConversation(const QString &id, const QString &title);
  Q_INVOKABLE void deleteConversation(const QString &id);
  Q_INVOKABLE void openSettings();
  Q_INVOKABLE void searchConversations(QQuickItem *toggleAnchor = nullptr);
  Q_INVOKABLE void clearError();

  // Opens the newest stored conversation once the list arrives, unless the user began a chat.
  void openMostRecent();
  // Makes `session` current (null is ignored); the window takes it over.
  void adoptSession(ChatSession *session);
  void present();

signals:
  void sessionChanged();
  void loadingChanged();
  void errorChanged();
  void focusRequested();
  void closed();

private:
  void cancelPendingLoad();
  // `restoring`: the newest conversation, restored as the window opens.
  void loadConversation(const QString &id, bool restoring);
  void loadWindow();
  void setError(const QString &message);
  AI::ConversationStore *store() const;

  ApplicationContext &m_context;
  ConversationListModel m_conversations;
  QPointer<QQuickWindow> m_window;
  QPointer<ChatSession> m_session;
  QPointer<ChatSession> m_loadingSession;
  bool m_restoring = false; // m_loadingSession is the newest conversation, restored
  QString m_error;
  std::unique_ptr<QQmlApplicationEngine> m_engine;
  ConfigBridge *m_configBridge = nullptr;
};

class ChatWindowController : public QObject {
public:
  explicit ChatWindowController(ApplicationContext *context) : m_context(context) {}

  // Shows the window; a new one restores the newest conversation.
  void open();
  void openConversation(const QString &id);
  // Null when no window is open; never makes one.
  ChatSession *currentSession() const;
  // The window takes `session` over and shows it.
  void showSession(ChatSession *session);
  // The open window, or null.
  ChatWindow *window() const { return m_window.data(); }

private:
  ChatWindow *ensureWindow();

  ApplicationContext *m_context;
  QPointer<ChatWindow> m_window;
};

void registerChatWindowQmlTypes();
