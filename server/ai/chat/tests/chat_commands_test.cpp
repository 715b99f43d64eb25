// The "ai" extension's commands as the launcher runs them, the Quick AI view host, the stored
// conversations' list and the Ask AI path from the root search: what each pushes, sends, opens or
// reports, and what leaving a view does to a streaming answer.
#include "server/ai/chat/quick_ai_availability.h"
#include "server/ai/chat/tests/chat_front_world.h"

#include "server/launcher/ask_ai_offer.h"
#include "server/launcher/launcher_search.h"
#include "server/launcher/launcher_window.h"
#include "server/markdown/intro_view_host.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/alert_model.h"
#include "server/views/section_list_model.h"
#include "tests/support/views/recording_settings_window.h"

#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

using chatfront::FrontWorld;
using testsupport::waitUntil;

namespace {

// The stream the n-th request of the provider got, once it exists.
std::shared_ptr<testsupport::FakeChatStream> requestStream(FrontWorld &world, std::size_t n = 0) {
  // Callers assert on the pointer first, since it is null when no such request was made.
  return world.provider->stream(n);
}

// Reads the question back from the store and not from the session, so it also shows that the turn
// was saved. An unknown conversation or one without turns gives "(none)", which keeps a failed
// comparison readable.
std::string lastQuery(FrontWorld &world, const ChatSession &session) {
  const auto stored = world.stored(session.conversationId().toStdString());
  return stored && !stored->turns.empty() ? stored->turns.back().query : std::string("(none)");
}

// The positions matter below as well, where commands are picked by index to check their mode.
TEST(AiExtensionCommands, ListsItsFourCommandsInOrder) {
  AiExtension extension;
  std::vector<std::string> ids;
  for (const auto &command : extension.commands())
    ids.push_back(command->uniqueId().toString());
  EXPECT_EQ(ids, (std::vector<std::string>{"ai:quick", "ai:chat", "ai:last-chat", "ai:conversations"}));
  // As a fallback, the command can be given the text typed in the root search.
  EXPECT_TRUE(extension.commands().front()->supportsFallback());
  EXPECT_EQ(extension.commands()[0]->mode(), CommandMode::View);
  EXPECT_EQ(extension.commands()[1]->mode(), CommandMode::NoView);
  EXPECT_EQ(extension.commands()[2]->mode(), CommandMode::View);
}

TEST(QuickAICommand, WithoutACompletionModelShowsTheSetUpIntro) {
  struct Case {
    const char *name;
    std::vector<AI::Model> models;
  };
  // A model that can only transcribe is no help to a chat, so it has to lead to the same intro as
  // having no model.
  const Case cases[] = {
      {"no models", {}},
      {"transcription only", {{.id = "whisper", .name = "Whisper", .capabilities = AI::kTranscription}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FrontWorld world;
    // Set before the launch, because the choice between intro and chat is made as the command
    // runs.
    world.provider->setModels(c.models);
    ASSERT_TRUE(world.launch("quick", QStringLiteral("hi")));
    auto *intro = world.current<IntroViewHost>();
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->title(), "Set up an AI provider");
    EXPECT_EQ(intro->description(),
              "Quick AI needs a language model before it can answer. Add an AI provider in the settings.");
    // The text "hi" was given, yet no request may go out without a model to answer it.
    EXPECT_TRUE(world.provider->streams.empty());
  }
}

TEST(QuickAICommand, TheSetUpIntrosActionOpensTheAIProvidersSettings) {
  FrontWorld world;
  testsupport::RecordingSettings settings(&world.launcher.context());
  world.launcher.context().settings = &settings.controller;
  world.provider->setModels({});
  // The window is shown first, so that finding it hidden after the action means something.
  world.launcher.nav().showWindow();
  ASSERT_TRUE(world.launch("quick", QStringLiteral("hi")));
  auto *intro = world.current<IntroViewHost>();
  ASSERT_NE(intro, nullptr);
  ASSERT_NE(intro->actionPanelView(), nullptr);
  AbstractAction *open = intro->actionPanelView()->primaryAction();
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->title(), "Open AI Settings");
  open->execute(&world.launcher.context());
  EXPECT_FALSE(world.launcher.nav().isWindowVisible());
  // The calls to the settings are read after a round of events, while the launcher is already
  // expected to be hidden before it.
  QCoreApplication::processEvents();
  EXPECT_EQ(settings.take(), (std::vector<std::string>{"show", "subpage ai/providers"}));
  // `settings` is declared after `world` and so is destroyed first. Without this reset the context
  // would keep a dangling pointer while the world is torn down.
  world.launcher.context().settings = nullptr;
}

TEST(QuickAICommand, SendsTheFallbackTextOrKeepsItAsDraftWhenRefused) {
  {
    FrontWorld world;
    // The question goes out while the view is being pushed, so the request and the stored turn are
    // expected without any wait.
    ASSERT_TRUE(world.launch("quick", QStringLiteral("hi")));
    auto *host = world.current<QuickAIViewHost>();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(requestStream(world)) << "the question went out at once";
    EXPECT_EQ(lastQuery(world, *host->session()), "hi");
    EXPECT_TRUE(host->session()->draft().isEmpty());
  }
  {
    // Models exist but none is chosen: the session refuses, the text waits in the composer.
    FrontWorld world({.defaultModel = false});
    ASSERT_TRUE(world.launch("quick", QStringLiteral("hi")));
    auto *host = world.current<QuickAIViewHost>();
    ASSERT_NE(host, nullptr);
    // A refused question is not lost: it stays in the composer's draft, where the user can send it
    // after choosing a model.
    EXPECT_EQ(host->session()->draft(), "hi");
    EXPECT_TRUE(world.provider->streams.empty());
  }
  {
    FrontWorld world;
    ASSERT_TRUE(world.launch("quick"));
    ASSERT_NE(world.current<QuickAIViewHost>(), nullptr);
    // There is no event to wait for when nothing should happen, so a short pause gives a wrong
    // request time to appear.
    testsupport::settle(std::chrono::milliseconds(50));
    EXPECT_TRUE(world.provider->streams.empty()) << "no text, nothing sent";
  }
}

TEST(QuickAIViewHost, TitleFollowsTheConversation) {
  FrontWorld world;
  ASSERT_TRUE(world.launch("quick"));
  auto *host = world.current<QuickAIViewHost>();
  ASSERT_NE(host, nullptr);
  // Until a question is sent the conversation has no title, and the view shows the command's name.
  EXPECT_EQ(world.launcher.launcher().navigationTitle(), "Quick AI");
  ASSERT_TRUE(host->session()->send("What is a pangram?"));
  ASSERT_TRUE(waitUntil([&] { return world.launcher.launcher().navigationTitle() == "What is a pangram?"; }));
}

TEST(QuickAIViewHost, LeavingCancelsTheAnswerOpeningInTheWindowKeepsItStreaming) {
  {
    FrontWorld world;
    ASSERT_TRUE(world.launch("quick", QStringLiteral("hi")));
    auto *host = world.current<QuickAIViewHost>();
    // Copied before the pop, because the host and its session may be gone afterwards and the store
    // is asked by this id.
    const QString id = host->session()->conversationId();
    ASSERT_TRUE(requestStream(world));
    world.nav().popCurrentView();
    // Lets the cancelled turn reach the store before it is read back.
    world.drain();
    const auto stored = world.stored(id.toStdString());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->turns.size(), 1u);
    EXPECT_EQ(stored->turns[0].status, "cancelled");
  }
  {
    FrontWorld world;
    ASSERT_TRUE(world.launch("quick", QStringLiteral("hi")));
    auto *host = world.current<QuickAIViewHost>();
    // A guarded pointer, which turns null if the session is destroyed. It tells whether the
    // session outlives the host that made it.
    QPointer<ChatSession> session = host->session();
    std::shared_ptr<testsupport::FakeChatStream> stream = requestStream(world);
    ASSERT_TRUE(stream);
    host->openInWindow();
    // Only the address is compared. The host was popped and must not be dereferenced any more.
    EXPECT_NE(world.current<QuickAIViewHost>(), host) << "the host left the stack";
    EXPECT_FALSE(world.nav().isWindowVisible());
    ASSERT_NE(world.chat->window(), nullptr);
    // The window shows the very same session object, not a copy loaded from the store, so the
    // running stream stays attached to it.
    EXPECT_EQ(world.chat->currentSession(), session.data());
    // Gives the popped host time to be destroyed. Checking the session earlier would not show
    // whether the host takes it along.
    world.drain();
    ASSERT_FALSE(session.isNull()) << "the popped host let go of the handed-over session";
    EXPECT_TRUE(session->streaming());
    // No abort reached the provider, so the stream can still deliver the answer below.
    EXPECT_EQ(stream->aborts, 0);
    stream->answer({"Hello", " there"});
    ASSERT_TRUE(waitUntil([&] { return !session->streaming(); }));
    world.drain();
    // Once the answer has ended the turn is saved as completed, where the pop in the first half
    // left it cancelled.
    EXPECT_EQ(world.stored(session->conversationId().toStdString())->turns[0].status, "completed");
  }
}

TEST(OpenLastChatCommand, EmptyHistoryOpensAnEmptyQuickAI) {
  FrontWorld world;
  ASSERT_TRUE(world.launch("last-chat"));
  auto *opening = world.current<QuickAIViewHost>();
  ASSERT_NE(opening, nullptr);
  EXPECT_TRUE(opening->opening());
  // The current view is fetched anew in each round, because the view that was opening may be
  // replaced. The command changes too: launched as "last-chat", the view ends up under "ai:quick".
  ASSERT_TRUE(waitUntil([&] {
    auto *now = world.current<QuickAIViewHost>();
    return now && !now->opening() && world.nav().activeCommand() &&
           world.nav().activeCommand()->uniqueId().toString() == "ai:quick";
  }));
  // No id, so no conversation is created merely by opening the empty view.
  EXPECT_TRUE(world.current<QuickAIViewHost>()->session()->conversationId().isEmpty());
}

TEST(OpenLastChatCommand, LoadsTheNewestOrRaisesTheWindowThatShowsIt) {
  FrontWorld world;
  // The last number is the conversation's time, so "new" at 2000 is the newest.
  world.save("old", "Old", 1000);
  world.save("new", "New", 2000);
  ASSERT_TRUE(world.launch("last-chat"));
  ASSERT_TRUE(waitUntil([&] {
    auto *host = world.current<QuickAIViewHost>();
    return host && host->session()->conversationId() == "new";
  }));
  // Leaves Quick AI first, so that the second launch starts from the root and only the chat window
  // shows the conversation.
  world.nav().popToRoot(false);

  world.chat->open();
  // The window may show before its session is chosen.
  ASSERT_TRUE(waitUntil([&] {
    ChatSession *current = world.chat->currentSession();
    return current && current->conversationId() == "new";
  }));
  ChatSession *shown = world.chat->currentSession();
  // The window is hidden but keeps its session, so its being visible later is the work of the
  // command.
  world.chat->window()->window()->hide();
  world.nav().showWindow();
  ASSERT_TRUE(world.launch("last-chat"));
  ASSERT_TRUE(waitUntil([&] { return world.chat->window() && world.chat->window()->window()->isVisible(); }));
  // The same pointer as before: a conversation loaded again would have come in another session.
  EXPECT_EQ(world.chat->currentSession(), shown) << "nothing was loaded twice";
  EXPECT_FALSE(world.nav().isWindowVisible());
  // The view pushed while the conversation was being looked up has to leave the stack when the
  // window takes over.
  EXPECT_EQ(world.current<QuickAIViewHost>(), nullptr);
}

TEST(OpenLastChatCommand, AFailedListingSaysSo) {
  // The store cannot be read, so the command has neither a conversation nor an empty history to
  // act on. An error must not pass for an empty history, which would open an empty chat.
  FrontWorld world({.brokenStore = true});
  world.nav().showWindow();
  ASSERT_TRUE(world.launch("last-chat"));
  ASSERT_TRUE(waitUntil([&] { return world.toastTitle() == "Could not load conversations."; }));
  EXPECT_EQ(world.current<QuickAIViewHost>(), nullptr) << "the view went";
}

TEST(AIChatCommand, OpensOneWindowAndClosesTheLauncher) {
  FrontWorld world;
  world.nav().showWindow();
  ASSERT_TRUE(world.launch("chat"));
  ChatWindow *window = world.chat->window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(world.nav().isWindowVisible());
  // Shown again, so that the second launch has a launcher window to close.
  world.nav().showWindow();
  ASSERT_TRUE(world.launch("chat"));
  EXPECT_EQ(world.chat->window(), window) << "no second window";
  EXPECT_TRUE(window->window()->isVisible());
  EXPECT_FALSE(world.nav().isWindowVisible());
}

// The history view, pushed by its command with an optional launch context.
ConversationHistoryViewHost *openHistory(FrontWorld &world, std::optional<glz::generic> launchContext = std::nullopt) {
  // Goes through the navigation as a real launch does, so the context reaches the view in its
  // launch properties. The result is null when the activation fails or another kind of view is on
  // top.
  ActivationOptions options;
  options.props.launchContext = std::move(launchContext);
  if (!world.nav().activateEntrypoint(EntrypointId{"ai", "conversations"}, options))
    return nullptr;
  return world.current<ConversationHistoryViewHost>();
}

// Gives the ids in the order of the rows, so comparisons check the sorting as well as the content.
std::vector<std::string> rowIds(const ConversationHistoryViewHost &view) {
  std::vector<std::string> ids;
  for (int row = 0; row < view.count(); ++row)
    ids.push_back(view.itemAt(row).id);
  return ids;
}

TEST(ConversationHistoryViewHost, OnlyTheLatestListingFillsTheList) {
  FrontWorld world;
  world.save("a", "Alpha", 1000);
  ConversationHistoryViewHost *view = openHistory(world); // the first listing is on its way
  ASSERT_NE(view, nullptr);
  // No events have run since the push, so the first answer cannot have arrived yet. The rest of
  // the test depends on that.
  EXPECT_TRUE(view->isLoading());
  // Every state the list passes through.
  std::vector<std::vector<std::string>> states;
  SectionListModel *model = view->listModel();
  // Three signals are watched because the model may announce new rows through any of them, and a
  // short-lived wrong state would be missed by looking only at the end.
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { states.push_back(rowIds(*view)); });
  QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { states.push_back(rowIds(*view)); });
  QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { states.push_back(rowIds(*view)); });
  // A second conversation lands after the first listing, and a second listing starts at once.
  AI::ConversationTurn turn;
  turn.id = "b-turn";
  turn.query = "Beta";
  turn.status = "completed";
  // Saves through the store directly and announces the change by hand. No events are processed in
  // between, so the second listing starts while the first is still on its way.
  world.store().save({.id = "b", .title = "Beta", .model = std::nullopt, .createdAt = 2000, .updatedAt = 2000}, turn);
  emit world.store().changed();
  world.drain();
  EXPECT_EQ(rowIds(*view), (std::vector<std::string>{"b", "a"}));
  EXPECT_FALSE(view->isLoading()) << "the latest answer cleared the loading mark";
  // Only the first listing can give a list with "a" alone, so seeing that state would mean that an
  // outdated answer was shown.
  for (const auto &state : states)
    EXPECT_NE(state, std::vector<std::string>{"a"}) << "the superseded answer filled the list";
  EXPECT_EQ(world.launcher.launcher().search()->placeholder(), "Filter conversations...");
}

TEST(ConversationHistoryViewHost, ACoveredListReloadsOnReturn) {
  FrontWorld world;
  world.save("a", "Alpha", 1000);
  ConversationHistoryViewHost *view = openHistory(world);
  // Lets the first listing finish, so that the later comparison sees a filled list and not one
  // that is still loading.
  world.drain();
  ASSERT_NE(view, nullptr);
  // Any view on top will do; what counts is that the list is covered when the next conversation is
  // saved.
  world.nav().pushView(new chatfront::FrontRootView);
  world.save("b", "Beta", 2000);
  world.drain();
  EXPECT_EQ(rowIds(*view), std::vector<std::string>{"a"}) << "no reload while covered";
  // Coming back to the top makes the list catch up with the change it let pass.
  world.nav().popCurrentView();
  world.drain();
  EXPECT_EQ(rowIds(*view), (std::vector<std::string>{"b", "a"}));
}

TEST(ConversationHistoryViewHost, OpensInQuickAIUnlessAskedForTheWindowByABoolean) {
  struct Case {
    const char *name;
    std::optional<glz::generic> context;
    bool inWindow;
  };
  // The value has to be a real boolean. The text "true" is treated as if nothing was asked for,
  // and the conversation opens in Quick AI.
  glz::generic asBoolean;
  asBoolean["openInWindow"] = true;
  glz::generic asText;
  asText["openInWindow"] = "true";
  const Case cases[] = {{"none", std::nullopt, false}, {"a text", asText, false}, {"a boolean", asBoolean, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FrontWorld world;
    world.save("a", "Alpha", 1000);
    world.nav().showWindow();
    ConversationHistoryViewHost *view = openHistory(world, c.context);
    ASSERT_NE(view, nullptr);
    world.drain();
    ASSERT_EQ(view->count(), 1);
    EXPECT_EQ(view->opensInWindow(), c.inWindow);
    // The panel owns its actions, so the plain pointer taken below is valid only as long as
    // `panel` lives.
    std::unique_ptr<ActionPanelState> panel = view->buildActionPanel(view->itemAt(0));
    AbstractAction *open = panel->sections().front()->actions().front().get();
    EXPECT_EQ(open->title(), "Open Conversation");
    open->execute(&world.launcher.context());
    if (c.inWindow) {
      // Loading takes time, so the window may have no session yet; the pointer is checked before
      // its id is read.
      ASSERT_TRUE(waitUntil([&] { return world.chat->currentSession() &&
                                         world.chat->currentSession()->conversationId() == "a"; }));
      EXPECT_FALSE(world.nav().isWindowVisible());
    } else {
      // Twice quickly: opened once.
      open->execute(&world.launcher.context());
      // The second call above came before any events ran, so the first conversation was still
      // loading and the call had to be ignored.
      ASSERT_TRUE(waitUntil([&] { return world.current<QuickAIViewHost>() != nullptr; }));
      // Gives a second view, if one was wrongly requested, time to be pushed before the stack is
      // checked.
      world.drain();
      EXPECT_EQ(world.current<QuickAIViewHost>()->session()->conversationId(), "a");
      world.nav().popCurrentView();
      // One pop leads straight back to the list. With two Quick AI views the second would still
      // cover it.
      EXPECT_EQ(world.nav().currentView(), view) << "only one Quick AI view was pushed";
      EXPECT_EQ(world.chat->window(), nullptr);
    }
  }
}

TEST(ConversationHistoryViewHost, ADeletionAsksFirstAndAFailedOneKeepsTheRow) {
  FrontWorld world({.failingRemoval = true});
  world.save("a", "Alpha", 1000);
  ConversationHistoryViewHost *view = openHistory(world);
  world.drain();
  ASSERT_EQ(view->count(), 1);
  std::unique_ptr<ActionPanelState> panel = view->buildActionPanel(view->itemAt(0));
  // Deleting comes second, after opening, so it is not the action that runs by default.
  AbstractAction *remove = panel->sections().front()->actions().at(1).get();
  EXPECT_EQ(remove->title(), "Delete Conversation");
  EXPECT_EQ(remove->style, AbstractAction::Style::Danger);
  AlertModel &alerts = *world.launcher.launcher().alertModel();
  // Only brings up the question. The store is asked to delete once the alert is confirmed.
  remove->execute(&world.launcher.context());
  ASSERT_TRUE(alerts.isVisible());
  EXPECT_EQ(alerts.confirmText(), "Delete");
  alerts.confirm();
  ASSERT_TRUE(waitUntil([&] { return world.toastTitle() == "Could not delete conversation."; }));
  // Lets a reload triggered by the attempt finish, so that the row is checked in the settled list.
  world.drain();
  EXPECT_EQ(rowIds(*view), std::vector<std::string>{"a"});
}

TEST(AskAI, ADefaultCompletionModelAndRootTextOfferItAndTabOpensQuickAI) {
  FrontWorld world;
  LauncherWindow &launcher = world.launcher.launcher();
  ServiceRegistry &services = world.services();
  // The offer needs a source that knows the settings, the root items and the AI service; the test
  // sets it by hand.
  launcher.askAI()->setAvailability(
      std::make_shared<QuickAIAvailability>(world.launcher.config(), *services.rootItemManager(), *services.ai()));
  EXPECT_FALSE(launcher.askAI()->offered()) << "no text yet";
  launcher.search()->forwardText("what is a pangram");
  EXPECT_TRUE(launcher.askAI()->offered());

  // Runs the offer directly, with the text that is in the search at this moment.
  launcher.askAI()->run();
  auto *host = world.current<QuickAIViewHost>();
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(requestStream(world));
  EXPECT_EQ(lastQuery(world, *host->session()), "what is a pangram");
  // The offer belongs to the root search and is withdrawn while the Quick AI view covers it.
  EXPECT_FALSE(launcher.askAI()->offered()) << "not at the root";

  world.nav().popToRoot(false);
  // Names a model that the provider does not list. A default that is merely set is not enough.
  AI::setDefaultModel(world.launcher.config(), {"test", "missing"});
  launcher.askAI()->updateAvailability();
  // Text is typed at the root again, so the two other conditions hold and the missing model is the
  // only reason left for not offering.
  launcher.search()->forwardText("again");
  EXPECT_FALSE(launcher.askAI()->offered()) << "the default model is not one the service can complete with";
}

} // namespace
