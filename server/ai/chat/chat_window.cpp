/*
 * Keeps one current chat session on screen and turns the window's actions into store, settings and
 * launcher calls. A stored conversation loads in a second session held in m_loadingSession while
 * the current one stays up, and adoptSession swaps it in once it reports itself loaded. New chats,
 * adoptions, deletions and further loads go through cancelPendingLoad, so a later request wins
 * over an earlier load. Store answers arrive later as continuations and have to check the state
 * again. The controller at the end builds the window on demand and presents it.
 */
#include "server/ai/chat/chat_window.h"

#include "server/ai/chat/chat_logging.h"
#include "server/ai/chat/quick_ai_view_host.h"
#include "server/config/config_qml.h"
#include "server/core/application_context.h"
#include "server/core/entrypoint_id.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/core/settings_page_keys.h"
#include "server/core/unsaved_words.h"
#include "server/quick/window_keyboard.h"
#include "server/quick/work_area_fit.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"
#include "server/views/view_components.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <glaze/json/generic.hpp>

namespace {

QString windowText(const char *source) { return QCoreApplication::translate("ChatWindow", source); }

} // namespace

// The order matters: the first session and the engine's singletons must exist before loadWindow,
// because the QML can read them while it loads. Without a service registry there is no store and
// no config bridge, but the window still loads.
ChatWindow::ChatWindow(ApplicationContext &context, QObject *parent)
    : QObject(parent), m_context(context),
      m_conversations(context.services ? context.services->conversationStore() : nullptr),
      m_engine(std::make_unique<QQmlApplicationEngine>()) {
  connect(&m_conversations, &ConversationListModel::errorOccurred, this, &ChatWindow::setError);
  if (AI::ConversationStore *conversations = store())
    connect(conversations, &AI::ConversationStore::removed, this, [this](const QString &id) {
      // The chat that showed a deleted conversation becomes a new chat.
      if (m_session && m_session->conversationId() == id)
        newChat();
    });
  newChat();
  // Keyed by engine: the "Chat" singleton factory in registerChatWindowQmlTypes looks the window
  // up under this same key.
  qmlSingletonInstances().insert(m_engine.get(), this);
  if (context.services)
    qmlSingletonInstances().insert(m_engine.get(), context.services);
  if (config::Manager *config = context.services ? context.services->config() : nullptr) {
    // The chat window draws opaque whatever the launcher's opacities say.
    m_configBridge = new ConfigBridge(*config, true, this);
    qmlSingletonInstances().insert(m_engine.get(), m_configBridge);
  }
  loadWindow();
  if (store())
    m_conversations.reload();
}

// The running turn is cancelled while the engine still exists. The sessions are children of the
// window, so the QObject base destructor deletes them at the latest, after the engine is gone.
ChatWindow::~ChatWindow() {
  cancelPendingLoad();
  if (m_session)
    m_session->cancel();
  // The QML goes before the sessions and the list it reads.
  m_engine.reset();
}

QQuickWindow *ChatWindow::window() const { return m_window.data(); }

AI::ConversationStore *ChatWindow::store() const {
  return m_context.services ? m_context.services->conversationStore() : nullptr;
}

// The engine's load returns no object, so the window is found as the root that was not there
// before. If none turns up m_window stays null, and present() then does nothing.
void ChatWindow::loadWindow() {
  const QList<QObject *> before = m_engine->rootObjects();
  m_engine->load(orvantaComponentUrl(QStringLiteral("ChatWindowWindows")));
  for (QObject *root : m_engine->rootObjects())
    if (!before.contains(root))
      m_window = qobject_cast<QQuickWindow *>(root);
  if (!m_window) {
    qCWarning(lcChat) << "Chat window did not load";
    return;
  }
  // Pastes aimed at the focused chat window go into it.
  m_window->setProperty("orvantaPasteTarget", true);
  connect(m_window, &QQuickWindow::closing, this, &ChatWindow::closed);
  // Its size is one for a large screen.
  keepWindowInsideScreen(m_window);
}

// The empty string stands for "no error". A message equal to the current one emits nothing.
void ChatWindow::setError(const QString &message) {
  if (m_error == message)
    return;
  m_error = message;
  emit errorChanged();
}

void ChatWindow::clearError() { setError(QString()); }

void ChatWindow::newChat() {
  // Only the conversation id and the loading state count here, not the draft, so a new chat with
  // typed text also stays.
  if (m_session && m_session->conversationId().isEmpty() && !m_session->loading()) {
    // An untouched new chat stays.
    cancelPendingLoad();
    emit focusRequested();
    return;
  }
  adoptSession(new ChatSession(m_context.services, this));
}

// Takes ownership by reparenting, whoever held the session before. Adopting the session already
// shown only drops a pending load, clears the error and asks for focus.
void ChatWindow::adoptSession(ChatSession *session) {
  if (!session)
    return;
  cancelPendingLoad();
  clearError();
  session->setParent(this);
  if (session == m_session) {
    emit focusRequested();
    return;
  }
  if (m_session) {
    // deleteLater keeps the old session alive until control is back in the event loop, so QML
    // bound to it can move over on sessionChanged first.
    m_session->cancel();
    m_session->deleteLater();
  }
  m_session = session;
  emit sessionChanged();
}

// Can be called with nothing pending. The session is deleted later because this also runs inside
// its own loadFailed signal. With m_loadingSession cleared, the handlers in loadConversation
// ignore anything it still emits.
void ChatWindow::cancelPendingLoad() {
  m_restoring = false;
  if (!m_loadingSession)
    return;
  m_loadingSession->deleteLater();
  m_loadingSession = nullptr;
  emit loadingChanged();
}

void ChatWindow::openConversation(const QString &id) { loadConversation(id, false); }

// Asking for the conversation already shown still drops another load: with A shown and B loading,
// a request for A discards B and keeps A.
void ChatWindow::loadConversation(const QString &id, bool restoring) {
  if (id.isEmpty())
    return;
  const QString shown = m_session ? m_session->conversationId() : QString();
  cancelPendingLoad();
  if (shown == id) {
    emit focusRequested();
    return;
  }
  clearError();
  auto *loading = new ChatSession(m_context.services, this);
  m_loadingSession = loading;
  m_restoring = restoring;
  if (restoring && m_session) {
    // Typed into before the conversation came: the chat begun stays, as it would a moment before.
    ChatSession *begun = m_session;
    // The loading session is the connection's context, so dropping the load ends the connection
    // too. Clearing the draft to empty does not stop the restore.
    connect(begun, &ChatSession::draftChanged, loading, [this, begun] {
      if (m_restoring && m_session == begun && !begun->draft().isEmpty())
        cancelPendingLoad();
    });
  }
  // Emitted after m_restoring is set, since loading() reads both members and stays false for a
  // restore.
  emit loadingChanged();
  connect(loading, &ChatSession::conversationLoaded, this, [this, loading] {
    if (m_loadingSession != loading)
      return;
    // Must be cleared before adoptSession, whose cancelPendingLoad would otherwise delete the very
    // session being adopted.
    m_loadingSession = nullptr;
    m_restoring = false;
    emit loadingChanged();
    adoptSession(loading);
  });
  connect(loading, &ChatSession::loadFailed, this, [this, loading](const QString &message) {
    // A dropped load reports nothing.
    if (m_loadingSession != loading)
      return;
    cancelPendingLoad();
    setError(message);
  });
  // Started only after the handlers are connected, so a signal sent during the call is not missed.
  loading->load(id.toStdString());
}

// Whitespace runs collapse before the cut to kTitleLength: "  My   chat " becomes "My chat", and a
// 150-character title keeps its first 100. A blank title leaves the old one in place.
void ChatWindow::renameConversation(const QString &id, const QString &title) {
  const QString cleaned = title.simplified().left(kTitleLength);
  AI::ConversationStore *conversations = store();
  if (id.isEmpty() || cleaned.isEmpty() || !conversations)
    return;
  conversations->setTitle(id.toStdString(), cleaned.toStdString());
}

// Any pending load is dropped, even one of another conversation. Success needs nothing here: the
// constructor's handler for the store's removed signal replaces the chat if it was the one shown.
void ChatWindow::deleteConversation(const QString &id) {
  AI::ConversationStore *conversations = store();
  if (id.isEmpty() || !conversations)
    return;
  cancelPendingLoad();
  conversations->remove(id.toStdString()).then(this, [this](const AI::StoreResult<void> &result) {
    if (result)
      return;
    const QString reason = QString::fromStdString(core::failureReason(result.error()));
    // A removal the storage could not take yet is kept, and lands once it can.
    if (core::DatabaseFile::keeps(result.error()))
      setError(core::unsavedNote(reason));
    else
      setError(windowText("Could not delete conversation."));
  });
}

void ChatWindow::openSettings() {
  if (SettingsController *settings = m_context.settings)
    settings->openPage(SettingsPageKey::kAi);
}

// A missing navigation controller and a refused activation end in the same error. Visibility is
// asked after the activation, so a launcher that is not showing is neither raised nor activated.
void ChatWindow::searchConversations(QQuickItem *toggleAnchor) {
  NavigationController *navigation = m_context.navigation;
  ActivationOptions options;
  options.props.fallbackText = QString();
  glz::generic launchContext;
  launchContext["openInWindow"] = true;
  options.props.launchContext = std::move(launchContext);
  options.toggle = true;
  options.focusAnchor = toggleAnchor;
  if (!navigation || !navigation->activateEntrypoint(EntrypointId{"ai", "conversations"}, options)) {
    setError(windowText("Could not open conversation search."));
    return;
  }
  // The launcher comes in front of the chat window.
  if (QWindow *launcher = navigation->launcherWindow(); launcher && navigation->isWindowVisible()) {
    launcher->raise();
    windowkeyboard::activate(launcher);
  }
}

// The list's first entry is taken as the newest. A failed or empty list leaves the new chat in
// place without an error.
void ChatWindow::openMostRecent() {
  AI::ConversationStore *conversations = store();
  if (!conversations)
    return;
  conversations->list().then(this, [this](const AI::StoreResult<std::vector<AI::ConversationInfo>> &result) {
    // A chat the user began in the meantime stays.
    if (!result || result->empty() || !m_session || !m_session->conversationId().isEmpty() ||
        !m_session->draft().isEmpty())
      return;
    loadConversation(QString::fromStdString(result->front().id), true);
  });
}

void ChatWindow::present() {
  if (!m_window)
    return;
  placeOnLauncherScreen(m_window, m_context.navigation ? m_context.navigation->launcherWindow() : nullptr);
  windowkeyboard::present(m_window);
  emit focusRequested();
}

// m_window is a QPointer and turns null by itself once the closed window is deleted, which is what
// lets the next call build another.
ChatWindow *ChatWindowController::ensureWindow() {
  if (!m_window) {
    m_window = new ChatWindow(*m_context, this);
    connect(m_window, &ChatWindow::closed, m_window, &QObject::deleteLater);
  }
  return m_window;
}

// Only a window built here restores a conversation; one already open keeps its session.
void ChatWindowController::open() {
  if (m_window) {
    m_window->present();
    return;
  }
  ChatWindow *window = ensureWindow();
  window->openMostRecent();
  window->present();
}

void ChatWindowController::openConversation(const QString &id) {
  ChatWindow *window = ensureWindow();
  window->openConversation(id);
  window->present();
}

ChatSession *ChatWindowController::currentSession() const { return m_window ? m_window->session() : nullptr; }

void ChatWindowController::showSession(ChatSession *session) {
  ChatWindow *window = ensureWindow();
  window->adoptSession(session);
  window->present();
}

void registerChatWindowQmlTypes() {
  static bool registered = false;
  if (registered)
    return;
  registered = true;
  qmlRegisterUncreatableType<QuickAIViewHost>("Orvanta", 1, 0, "QuickAIViewHost",
                                              QStringLiteral("Made by the Quick AI commands"));
  // Each chat window's engine gets its own window object.
  qmlRegisterSingletonType<ChatWindow>("Orvanta", 1, 0, "Chat", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
    // The controller owns the window through its QObject parent, so C++ ownership is set to keep
    // the QML engine from deleting it.
    ChatWindow *window = qmlSingletonInstances().find<ChatWindow>(engine);
    if (window)
      QJSEngine::setObjectOwnership(window, QJSEngine::CppOwnership);
    return window;
  });
}
