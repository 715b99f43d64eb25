/*
 * Runs a Quick AI chat as a launcher view around a ChatSession that starts as the host's child.
 * Once pushed, the host either loads the newest stored conversation or sends the question it was
 * given. openConversationInQuickAI takes the other order: it loads first and pushes the host when
 * the conversation is there. The session's parent decides who may stop it, so leaving the view
 * cancels a turn unless the session has moved to the chat window.
 */
#include "server/ai/chat/quick_ai_view_host.h"

#include "server/ai/chat/chat_window.h"
#include "server/core/application_context.h"
#include "server/core/entrypoint_id.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"

#include <QCoreApplication>

namespace {

QString hostText(const char *source) { return QCoreApplication::translate("QuickAIViewHost", source); }

// Without a context, services or toast service the message is dropped silently.
void failureToast(ApplicationContext *context, const QString &message) {
  ServiceRegistry *services = context ? context->services : nullptr;
  if (ToastService *toasts = services ? services->toastService() : nullptr)
    toasts->setToast(message, ToastStyle::danger, QString(), ToastService::kDefaultDurationMs);
}

ChatWindowController *chatOf(ApplicationContext *context) { return context ? context->chat : nullptr; }

// The chat window's session, when it shows `conversationId`.
bool shownInChatWindow(ApplicationContext *context, const QString &conversationId) {
  ChatWindowController *chat = chatOf(context);
  ChatSession *current = chat ? chat->currentSession() : nullptr;
  return current && current->conversationId() == conversationId;
}

} // namespace

QuickAIViewHost::QuickAIViewHost(ServiceRegistry *registry, QString question)
    : m_question(std::move(question)), m_session(new ChatSession(registry, this)) {
  connect(m_session, &ChatSession::loadingChanged, this, &QuickAIViewHost::keyHomeChanged);
}

// Depends on two states, and each reports its changes through keyHomeChanged: setOpening emits it,
// and the constructor forwards the session's loadingChanged to it.
bool QuickAIViewHost::keysReady() const { return !m_opening && !(m_session && m_session->loading()); }

// Covers a host that is destroyed without having been deactivated.
QuickAIViewHost::~QuickAIViewHost() { stopOwnTurn(); }

void QuickAIViewHost::setOpening(bool opening) {
  if (m_opening == opening)
    return;
  m_opening = opening;
  emit openingChanged();
  emit keyHomeChanged();
}

QString QuickAIViewHost::currentTitle() const {
  // Until the session has a conversation id, the view goes by its general name.
  if (m_session && !m_session->conversationId().isEmpty())
    return m_session->title();
  return hostText("Quick AI");
}

ImageURL QuickAIViewHost::initialNavigationIcon() const {
  return ImageURL(BuiltinIcon::Stars).setBackgroundTint(ThemeColorRole::CoreAccent);
}

void QuickAIViewHost::initialize() {
  setNavigationTitle(currentTitle());
  if (m_session)
    connect(m_session, &ChatSession::conversationChanged, this, [this] { setNavigationTitle(currentTitle()); });
}

void QuickAIViewHost::deactivate() { stopOwnTurn(); }

void QuickAIViewHost::stopOwnTurn() {
  // A session handed to the chat window goes on there.
  if (m_session && m_session->parent() == this)
    m_session->cancel();
}

QUrl QuickAIViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("QuickAIView")); }

QVariantMap QuickAIViewHost::qmlProperties() const {
  return {{QStringLiteral("host"), QVariant::fromValue(const_cast<QuickAIViewHost *>(this))}};
}

void QuickAIViewHost::pushed() {
  // Opening the last conversation takes precedence; a question given as well is not sent.
  if (m_opening) {
    openLastConversation();
    return;
  }
  if (m_question.isEmpty() || !m_session)
    return;
  if (m_session->send(m_question))
    return;
  // Refused (no model, say): the question waits in the composer.
  if (m_session->draft() != m_question)
    m_session->setDraft(m_question);
}

void QuickAIViewHost::openInWindow() {
  ChatWindowController *chat = chatOf(context());
  NavigationController *nav = navigation();
  if (!chat || !m_session || !nav)
    return;
  // The session is handed over before the view is popped, because leaving the view runs
  // stopOwnTurn, which cancels a session that is still this host's child.
  chat->showSession(m_session);
  nav->popCurrentView();
  nav->closeWindow();
}

void QuickAIViewHost::fail(const QString &message) {
  failureToast(context(), message);
  // When another view is on top, the toast is all that happens and the stack stays as it is.
  if (isCurrentView())
    popSelf();
}

void QuickAIViewHost::openLastConversation() {
  AI::ConversationStore *store = context() && context()->services ? context()->services->conversationStore() : nullptr;
  if (!store) {
    // keysReady stays false while m_opening is set, so it is cleared on the failing path too.
    setOpening(false);
    fail(hostText("Could not load conversations."));
    return;
  }
  store->list().then(this, [this](const AI::StoreResult<std::vector<AI::ConversationInfo>> &result) {
    setOpening(false);
    // Whoever went back meanwhile wants nothing loaded.
    if (!isCurrentView())
      return;
    if (!result) {
      fail(hostText("Could not load conversations."));
      return;
    }
    NavigationController *nav = navigation();
    if (result->empty()) {
      // An empty store is no failure: the ordinary Quick AI entry is started instead.
      nav->activateEntrypoint(EntrypointId{"ai", "quick"});
      return;
    }
    // Relies on the store listing the most recently updated conversation first.
    const QString newest = QString::fromStdString(result->front().id);
    // A conversation already on show in the chat window is brought up there, so that it does not
    // run in two sessions.
    if (shownInChatWindow(context(), newest)) {
      chatOf(context())->open();
      nav->popCurrentView();
      nav->closeWindow();
      return;
    }
    if (!m_session)
      return;
    // Connected before load, so that no failure can be reported unheard.
    connect(m_session, &ChatSession::loadFailed, this, [this](const QString &message) { fail(message); });
    m_session->load(newest.toStdString());
  });
}

void openConversationInQuickAI(BaseView *view, const QString &conversationId) {
  // The view is marked as loading further down, so a second activation during a load is ignored
  // here.
  if (!view || view->isLoading())
    return;
  ApplicationContext *context = view->context();
  if (!context)
    return;
  if (shownInChatWindow(context, conversationId)) {
    chatOf(context)->open();
    if (context->navigation)
      context->navigation->closeWindow();
    return;
  }
  auto *host = new QuickAIViewHost(context->services, QString());
  // While loading, the list view owns the host; if the view is destroyed, the host and its session
  // go with it.
  host->setParent(view);
  view->setLoading(true);
  ChatSession *session = host->session();
  QObject::connect(session, &ChatSession::conversationLoaded, view, [view, host, context] {
    view->setLoading(false);
    NavigationController *nav = context->navigation;
    // Pushes only if the person is still on the list; after moving elsewhere the loaded host is
    // discarded.
    if (nav && nav->currentView() == view) {
      // Released first, so that destroying the list view no longer deletes a host that is on the
      // stack.
      host->setParent(nullptr);
      nav->pushView(host);
    } else {
      // This runs inside a signal of the host's own session, so deletion waits for the event loop
      // instead of destroying the sender during its emission.
      host->deleteLater();
    }
  });
  QObject::connect(session, &ChatSession::loadFailed, view, [view, host, context](const QString &message) {
    view->setLoading(false);
    failureToast(context, message);
    host->deleteLater();
  });
  session->load(conversationId.toStdString());
}
