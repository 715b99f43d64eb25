// The chat window and its controller: which calls make a new session or keep the current one,
// which loads may become current, renaming and deleting, the newest conversation on opening, the
// window's life from opening to closing, and its opaque "Config".
#include "server/ai/chat/tests/chat_front_world.h"

#include "server/config/config_qml.h"
#include "tests/support/views/recording_settings_window.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

using chatfront::FrontWorld;
using testsupport::waitUntil;

namespace {

// The window of a fresh controller, listed and settled.
ChatWindow *openWindow(FrontWorld &world) {
  world.chat->open();
  world.drain();
  return world.chat->window();
}

TEST(ChatWindow, NewChatKeepsAnUntouchedChatAndReplacesAnyOther) {
  FrontWorld world;
  world.save("a", "Stored", 1000);
  ChatWindow *window = openWindow(world);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(waitUntil([&] { return window->session()->conversationId() == "a"; }))
      << "a new window switches to the newest conversation";

  QSignalSpy session(window, &ChatWindow::sessionChanged);
  QSignalSpy focus(window, &ChatWindow::focusRequested);
  window->newChat();
  ChatSession *fresh = window->session();
  EXPECT_EQ(session.count(), 1) << "a chat with a conversation gives way to a new one";
  EXPECT_TRUE(fresh->conversationId().isEmpty());

  window->newChat();
  EXPECT_EQ(window->session(), fresh) << "an untouched new chat stays";
  EXPECT_EQ(session.count(), 1);
  EXPECT_EQ(focus.count(), 1);

  // While a load is pending the untouched chat stays too, and the load is dropped.
  window->openConversation("a");
  EXPECT_TRUE(window->loading());
  window->newChat();
  EXPECT_FALSE(window->loading());
  world.drain();
  EXPECT_EQ(window->session(), fresh) << "the dropped load never becomes current";
}

TEST(ChatWindow, OpeningTheShownConversationOnlyFocusesAndOnlyTheLastLoadWins) {
  FrontWorld world;
  world.save("a", "First", 1000);
  world.save("b", "Second", 2000);
  ChatWindow *window = openWindow(world);
  ASSERT_TRUE(waitUntil([&] { return window->session()->conversationId() == "b"; }));

  QSignalSpy session(window, &ChatWindow::sessionChanged);
  QSignalSpy focus(window, &ChatWindow::focusRequested);
  window->openConversation("a");
  window->openConversation("b");
  EXPECT_FALSE(window->loading()) << "asking for the shown one drops the other pending load";
  EXPECT_EQ(focus.count(), 1);
  world.drain();
  EXPECT_EQ(session.count(), 0);
  EXPECT_EQ(window->session()->conversationId(), "b");

  window->openConversation("b");
  window->openConversation("a");
  ASSERT_TRUE(waitUntil([&] { return window->session()->conversationId() == "a"; }));
  world.drain();
  EXPECT_EQ(session.count(), 1) << "only the second of two quick opens became current";
  EXPECT_FALSE(window->loading());

  // A load that fails keeps the current session and says why.
  window->openConversation("missing");
  ASSERT_TRUE(waitUntil([&] { return !window->loading(); }));
  EXPECT_EQ(window->session()->conversationId(), "a");
  EXPECT_FALSE(window->error().isEmpty());
  window->clearError();
  EXPECT_TRUE(window->error().isEmpty());
}

TEST(ChatWindow, RenamingCleansTheTitleAndDeletingTheShownOneStartsANewChat) {
  FrontWorld world;
  world.save("a", "Stored", 1000);
  ChatWindow *window = openWindow(world);
  ASSERT_TRUE(waitUntil([&] { return window->session()->conversationId() == "a"; }));

  struct Case {
    QString title;
    std::string stored;
  };
  const Case cases[] = {
      {"  a   b  ", "a b"},
      {QString(150, QLatin1Char('x')), std::string(100, 'x')},
      {"   ", std::string(100, 'x')}, // blanks only: nothing is stored
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    window->renameConversation("a", c.title);
    world.drain();
    ASSERT_TRUE(world.stored("a"));
    EXPECT_EQ(world.stored("a")->info.title, c.stored);
  }

  QSignalSpy session(window, &ChatWindow::sessionChanged);
  window->deleteConversation("a");
  ASSERT_TRUE(waitUntil([&] { return session.count() == 1; }));
  EXPECT_TRUE(window->session()->conversationId().isEmpty());
  EXPECT_TRUE(window->error().isEmpty());
}

TEST(ChatWindow, AFailedDeletionIsShownInTheBanner) {
  FrontWorld world({.failingRemoval = true});
  world.save("a", "Stored", 1000);
  ChatWindow *window = openWindow(world);
  ASSERT_TRUE(waitUntil([&] { return window->session()->conversationId() == "a"; }));
  window->deleteConversation("a");
  ASSERT_TRUE(waitUntil([&] { return !window->error().isEmpty(); }));
  // Its files could not go: the removal is kept and tried again, and the banner says so.
  EXPECT_EQ(window->error(), "Not saved: Permission denied. Saved as soon as it can be written.");
  EXPECT_EQ(window->session()->conversationId(), "a");
}

// The stored list may come back before or after the window has shown: the draft is typed first
// here, so the answer always finds it.
TEST(ChatWindow, ADraftKeepsTheNewChatWhenTheListArrives) {
  FrontWorld world;
  ChatWindow *window = openWindow(world);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->session()->conversationId().isEmpty()) << "nothing stored yet";
  world.save("a", "Stored", 1000);
  window->session()->setDraft("typing");
  window->openMostRecent();
  world.drain();
  EXPECT_TRUE(window->session()->conversationId().isEmpty());
  // Without the draft the same answer opens the stored conversation.
  window->session()->setDraft({});
  window->openMostRecent();
  ASSERT_TRUE(waitUntil([&] { return window->session()->conversationId() == "a"; }));
}

// The newest conversation restored as the window opens does not hold typing up: the new chat
// takes it meanwhile (the window is not loading), and typing there keeps the new chat, the
// restore giving way, as a draft typed before the list came does.
TEST(ChatWindow, TypingWhileTheNewestConversationIsRestoredKeepsTheNewChat) {
  FrontWorld world;
  world.save("a", "Stored", 1000);
  world.chat->open();
  ChatWindow *window = world.chat->window();
  ASSERT_NE(window, nullptr);
  ChatSession *begun = window->session();
  bool typed = false;
  QObject::connect(window, &ChatWindow::loadingChanged, window, [&] {
    EXPECT_FALSE(window->loading()) << "a restore is no load the pane waits for";
    if (!typed && window->session() == begun) {
      typed = true;
      begun->setDraft("hello there");
    }
  });
  world.drain();
  EXPECT_TRUE(typed) << "the restore began";
  EXPECT_EQ(window->session(), begun);
  EXPECT_TRUE(window->session()->conversationId().isEmpty());
  EXPECT_EQ(window->session()->draft(), "hello there");
}

TEST(ChatWindow, ItsSettingsButtonOpensTheAIPage) {
  FrontWorld world;
  ChatWindow *window = openWindow(world);
  ASSERT_NE(window, nullptr);
  window->openSettings(); // no settings controller: nothing happens
  testsupport::RecordingSettings settings(&world.launcher.context());
  world.launcher.context().settings = &settings.controller;
  window->openSettings();
  QCoreApplication::processEvents();
  EXPECT_EQ(settings.take(), (std::vector<std::string>{"show", "page ai"}));
  world.launcher.context().settings = nullptr;
}

TEST(ChatWindowController, ClosingAndReopeningMakesAFreshWindow) {
  FrontWorld world;
  EXPECT_EQ(world.chat->currentSession(), nullptr);
  EXPECT_EQ(world.chat->window(), nullptr) << "asking for the session makes no window";

  ChatWindow *first = openWindow(world);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->window(), nullptr) << "the test component gives a window";
  EXPECT_TRUE(first->window()->isVisible());
  EXPECT_TRUE(first->window()->property("orvantaPasteTarget").toBool());
  // Guarded, since a fresh object may be given the address of the one that went.
  QPointer<QQmlApplicationEngine> firstEngine = first->engine();
  QPointer<ChatSession> firstSession = first->session();
  first->openConversation("missing");
  ASSERT_TRUE(waitUntil([&] { return !first->error().isEmpty(); }));

  world.chat->open();
  EXPECT_EQ(world.chat->window(), first) << "an open window is only presented again";

  QPointer<ChatWindow> closed = first;
  first->window()->close();
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed.isNull();
  }));
  EXPECT_EQ(world.chat->currentSession(), nullptr);
  EXPECT_TRUE(firstSession.isNull()) << "the session went with its window";
  EXPECT_TRUE(firstEngine.isNull()) << "the engine went with its window";

  ChatWindow *second = openWindow(world);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->engine(), nullptr);
  EXPECT_NE(second->session(), nullptr);
  EXPECT_TRUE(second->error().isEmpty());
}

TEST(ChatWindowController, ShowSessionAdoptsItAndTheConfigIsOpaque) {
  FrontWorld world;
  ASSERT_TRUE(world.launcher.writeUserConfig(
      QStringLiteral(R"({"launcher_window": {"opacity": 0.5}, "providers": {"ai": {"preferences": {%1}}}})")
          .arg(QLatin1String(chatfront::kTestProviders))));
  ChatWindow *window = openWindow(world);
  ASSERT_NE(window->configBridge(), nullptr);
  EXPECT_EQ(window->configBridge()->windowOpacity(), 1.0);
  EXPECT_EQ(window->configBridge()->popupOpacity(), 1.0);
  EXPECT_EQ(window->configBridge()->surfaceOpacity(), 1.0);
  EXPECT_EQ(window->configBridge()->popupSurfaceOpacity(), 1.0);

  auto *session = new ChatSession(&world.services(), nullptr);
  QSignalSpy changed(window, &ChatWindow::sessionChanged);
  QSignalSpy focus(window, &ChatWindow::focusRequested);
  world.chat->showSession(session);
  EXPECT_EQ(window->session(), session);
  EXPECT_EQ(session->parent(), window);
  EXPECT_EQ(changed.count(), 1);
  world.chat->showSession(session);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(focus.count(), 3) << "presenting focuses each time, the repeated adoption once more";
}

} // namespace
