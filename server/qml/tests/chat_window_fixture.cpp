#include "server/qml/tests/chat_window_fixture.h"

#include "server/ai/chat/chat_window.h"
#include "server/ai/chat/quick_ai_view_host.h"
#include "server/ai/conversation_store.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/qml/tests/chat_fixture.h"
#include "server/qml/tests/launcher_fixture.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait_until.h"
#include "win32/simulated_windows.h"
#include "win32/window_frame.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

namespace {

AI::ConversationStore *chatStore() {
  ServiceRegistry *registry = ServiceRegistry::instance();
  return registry ? registry->conversationStore() : nullptr;
}

template <class Future> bool finish(Future &future) {
  return testsupport::waitUntil([&] { return future.isFinished(); });
}

} // namespace

ChatWindowFixture::ChatWindowFixture(ChatFixture &chat, LauncherFixture &launcher, QObject *parent)
    : QObject(parent), m_chat(chat), m_launcher(launcher) {}

void ChatWindowFixture::registerTypes() { registerChatWindowQmlTypes(); }

ChatWindowFixture::~ChatWindowFixture() {
  ApplicationContext &context = m_launcher.launcher().context();
  if (context.chat == m_controller.get())
    context.chat = nullptr;
  m_controller.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ChatWindowFixture::ensureController() {
  m_chat.ensureWorld();
  if (!m_controller) {
    m_controller = std::make_unique<ChatWindowController>(&m_launcher.launcher().context());
    m_launcher.launcher().context().chat = m_controller.get();
  }
}

QObject *ChatWindowFixture::open() {
  ensureController();
  m_controller->open();
  return window();
}

void ChatWindowFixture::showLauncher() { m_launcher.launcher().nav().showWindow(); }

bool ChatWindowFixture::launcherShown() const { return m_launcher.launcher().nav().isWindowVisible(); }

QObject *ChatWindowFixture::openQuickAI(const QString &question, bool last) {
  ensureController();
  m_launcher.ensureRoot();
  testsupport::HeadlessLauncher &launcher = m_launcher.launcher();
  auto *host = new QuickAIViewHost(&launcher.services(), question);
  host->setOpening(last);
  launcher.nav().pushView(host); // the launcher's controller tells the host it was pushed
  QQmlEngine::setObjectOwnership(host, QQmlEngine::CppOwnership);
  return host;
}

QObject *ChatWindowFixture::window() const {
  ChatWindow *chat = m_controller ? m_controller->window() : nullptr;
  QQuickWindow *window = chat ? chat->window() : nullptr;
  if (window)
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
  return window;
}

QObject *ChatWindowFixture::chat() const {
  ChatWindow *chat = m_controller ? m_controller->window() : nullptr;
  if (chat)
    QQmlEngine::setObjectOwnership(chat, QQmlEngine::CppOwnership);
  return chat;
}

void ChatWindowFixture::close() {
  QPointer<ChatWindow> chat = m_controller ? m_controller->window() : nullptr;
  if (!chat)
    return;
  if (QQuickWindow *window = chat->window())
    window->close();
  testsupport::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return chat.isNull();
  });
}

bool ChatWindowFixture::save(const QString &id, const QString &title, int daysAgo, int hour, int minute) {
  m_chat.ensureWorld();
  AI::ConversationStore *store = chatStore();
  if (!store)
    return false;
  const QDateTime when(QDate::currentDate().addDays(-daysAgo), QTime(hour, minute));
  const std::int64_t updatedAt = when.toMSecsSinceEpoch();
  AI::ConversationTurn turn;
  turn.id = id.toStdString() + "-turn";
  turn.query = title.toStdString();
  turn.status = "completed";
  auto saved = store->save({.id = id.toStdString(),
                            .title = title.toStdString(),
                            .model = AI::ModelRef{"test", "m1"},
                            .createdAt = updatedAt,
                            .updatedAt = updatedAt},
                           turn);
  return finish(saved) && saved.result().has_value();
}

QString ChatWindowFixture::storedTitle(const QString &id) {
  AI::ConversationStore *store = chatStore();
  if (!store)
    return {};
  auto loaded = store->load(id.toStdString());
  if (!finish(loaded) || !loaded.result())
    return {};
  return QString::fromStdString(loaded.result()->info.title);
}

int ChatWindowFixture::storedCount() {
  AI::ConversationStore *store = chatStore();
  if (!store)
    return 0;
  auto listed = store->list();
  return finish(listed) && listed.result() ? int(listed.result()->size()) : -1;
}

void ChatWindowFixture::clearConversations() {
  AI::ConversationStore *store = chatStore();
  if (!store)
    return;
  auto listed = store->list();
  if (!finish(listed))
    return;
  // result() hands out a copy; keep it alive for the loop.
  const AI::StoreResult<std::vector<AI::ConversationInfo>> conversations = listed.result();
  if (!conversations)
    return;
  for (const AI::ConversationInfo &info : *conversations) {
    auto removed = store->remove(info.id);
    finish(removed);
  }
  drain();
}

void ChatWindowFixture::drain() {
  AI::ConversationStore *store = chatStore();
  if (!store)
    return;
  for (int round = 0; round < 3; ++round) {
    auto listing = store->list();
    finish(listing);
    for (int i = 0; i < 5; ++i)
      QCoreApplication::processEvents();
  }
}

void ChatWindowFixture::setCaptionButtons(QObject *window, int width) {
  auto *qwindow = qobject_cast<QWindow *>(window);
  if (!qwindow)
    return;
  const HWND handle = HWND(qwindow->winId());
  win32sim::SimulatedWindow &frame = win32sim::SimulatedWindows::instance().window(handle);
  const LONG right = frame.rect.right - frame.rect.left;
  frame.captionButtonBounds = RECT{right - width, 0, right, 32};
  // The system reports its buttons anew with each size change.
  win32sim::SimulatedWindows::instance().send(handle, WM_SIZE, 0, 0);
}

void ChatWindowFixture::key(QObject *window, int key, int modifiers) {
  if (auto *qwindow = qobject_cast<QWindow *>(window))
    QTest::keyClick(qwindow, Qt::Key(key), Qt::KeyboardModifiers::fromInt(modifiers));
}
