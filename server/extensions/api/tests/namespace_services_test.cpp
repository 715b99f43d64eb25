// The storage, AI, browser tab, OAuth, file search and wallpaper services of a command run, each
// through the run's API server: local storage on a real main database in a private profile
// (read-only for its failures), a fake AI provider whose streams the test drives, browsers whose
// peers answer, fail or time out, the OAuth service with the launcher's overlay, a scripted file
// indexer and a wallpaper backend that records what it is asked.
#include "server/extensions/api/ext_browser_extension_service.h"
#include "server/extensions/api/ext_file_search_service.h"
#include "server/extensions/api/ext_oauth_service.h"
#include "server/extensions/api/ext_storage_service.h"
#include "server/extensions/api/extension_ai_router.h"
#include "server/extensions/api/tests/api_wire.h"

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/browser/abstract_browser_peer.h"
#include "server/browser/browser_extension_service.h"
#include "server/core/local_storage_service.h"
#include "server/desktop/wallpaper_manager.h"
#include "server/extensions/oauth/oauth_overlay_host.h"
#include "server/extensions/oauth/oauth_service.h"
#include "server/files/file_service.h"
#include "server/views/overlay_controller.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/fake_file_indexer.h"
#include "tests/support/temp_profile.h"

#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

using namespace Qt::StringLiterals;
using apitest::ApiWire;
using Event = apitest::ApiWire::Event;

namespace {

// --- Storage --------------------------------------------------------------------------------

class StorageApi : public testing::Test {
protected:
  // The assertion returns from SetUp when the main database cannot be opened, so no storage
  // service is built on a missing connection and the test body does not run.
  void SetUp() override {
    ASSERT_TRUE(opened.database) << opened.database.error();
    storage = std::make_unique<LocalStorageService>(opened.database.connection());
  }
  // A wire whose storage service keeps `namespaceId`.
  std::unique_ptr<ApiWire> wireFor(const QString &namespaceId) {
    // The service writes to the wire's channel, so the wire has to exist before it. Every wire
    // made here uses the fixture's one storage; only the namespace tells their items apart.
    auto wire = std::make_unique<ApiWire>();
    wire->attach({.storage = new ExtStorageService(&wire->channel, storage.get(), namespaceId)});
    return wire;
  }

  // Members are built from top to bottom and destroyed from bottom to top: the profile is in place
  // before the database opens, and the storage service goes before the connection it uses.
  testsupport::TempProfile profile;
  testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
  std::unique_ptr<LocalStorageService> storage;
};

// Numbers, booleans and strings keep their type. Arrays, objects and null are accepted by set but
// read back as an empty string, so a stored null can be told from a key that was never set, which
// reads as null.
TEST_F(StorageApi, ValuesComeBackAsTheStorageKeepsThem) {
  auto wire = wireFor(u"ext:data"_s);
  struct Row {
    const char *stored;
    const char *read;
  };
  // Both columns are JSON text: the first is put into the request as it stands, the second is the
  // whole reply. The row with 1700000000000 makes sure a large number comes back with all its
  // digits and no exponent.
  const Row rows[] = {
      {"1700000000000", "1700000000000"}, {"true", "true"},   {"false", "false"}, {R"("a \"b\"")", R"("a \"b\"")"},
      {"0.1", "0.1"},                     {"[1,2]", R"("")"}, {R"({"a":1})", R"("")"}, {"null", R"("")"},
  };
  // Every row writes the same key, so from the second row on each set also has to replace a value
  // of another type or content.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.stored);
    // Doubled braces are std::format's way to write one brace. For the stored text 0.1 the request
    // becomes {"key":"k","value":0.1}.
    EXPECT_EQ(wire->call("Storage/set", std::format(R"({{"key":"k","value":{}}})", row.stored)), "null");
    EXPECT_EQ(wire->call("Storage/get", R"({"key":"k"})"), row.read);
  }
  EXPECT_EQ(wire->call("Storage/get", R"({"key":"never"})"), "null");
  EXPECT_EQ(wire->call("Storage/get", R"({"key":"K"})"), "null") << "keys compare with their case";
}

// Each change is followed by a full list, so an item too many shows up as well as one missing. The
// list is one object with the keys as its names, and an empty storage is an empty object, not
// null.
TEST_F(StorageApi, ListHoldsExactlyTheItemsSetAndRemoveAndClearEmptyIt) {
  auto wire = wireFor(u"ext:data"_s);
  EXPECT_EQ(wire->call("Storage/list", "{}"), "{}");
  EXPECT_EQ(wire->call("Storage/set", R"({"key":"a","value":1})"), "null");
  EXPECT_EQ(wire->call("Storage/set", R"({"key":"b","value":"x"})"), "null");
  EXPECT_EQ(wire->call("Storage/list", "{}"), R"({"a":1,"b":"x"})");
  EXPECT_EQ(wire->call("Storage/remove", R"({"key":"a"})"), "null");
  EXPECT_EQ(wire->call("Storage/remove", R"({"key":"a"})"), "null") << "nothing to remove is no failure";
  EXPECT_EQ(wire->call("Storage/list", "{}"), R"({"b":"x"})");
  EXPECT_EQ(wire->call("Storage/clear", "{}"), "null");
  EXPECT_EQ(wire->call("Storage/list", "{}"), "{}");
}

// Two services with the same namespace stand for two commands of one extension. Neither may keep
// items of its own: what the first sets, the second must read at once from the shared storage.
TEST_F(StorageApi, OneExtensionsCommandsShareItemsAndNoOtherExtensionSeesThem) {
  auto first = wireFor(u"weather:data"_s);
  auto second = wireFor(u"weather:data"_s);
  auto other = wireFor(u"notes:data"_s);
  EXPECT_EQ(first->call("Storage/set", R"({"key":"city","value":"Oslo"})"), "null");
  EXPECT_EQ(second->call("Storage/get", R"({"key":"city"})"), R"("Oslo")");
  EXPECT_EQ(other->call("Storage/get", R"({"key":"city"})"), "null");
  // Clearing is the widest change a service can make, so it shows best that the namespace limits
  // it: the item of the other extension has to survive.
  EXPECT_EQ(other->call("Storage/clear", "{}"), "null");
  EXPECT_EQ(second->call("Storage/list", "{}"), R"({"city":"Oslo"})");
}

TEST_F(StorageApi, StatementsThatFailAreAnsweredWithTheirError) {
  auto wire = wireFor(u"ext:data"_s);
  ASSERT_EQ(wire->call("Storage/set", R"({"key":"kept","value":1})"), "null");
  // With query_only on, SQLite refuses writes on this connection while reads go on. It has to come
  // after the first set, which puts in the item that the later remove and get need.
  ASSERT_EQ(sqlite3_exec(opened.database.connection(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr), SQLITE_OK);
  testsupport::LogCapture log;
  EXPECT_EQ(wire->call("Storage/set", R"({"key":"new","value":2})"), "error: Failed to store the item");
  EXPECT_EQ(wire->call("Storage/clear", "{}"), "error: Failed to clear the storage");
  EXPECT_EQ(wire->call("Storage/remove", R"({"key":"kept"})"), "error: Failed to remove the item");
  // The reply depends on whether the item exists: removing "kept" fails because a row would have
  // to go, while removing an absent key succeeds even with writes refused.
  EXPECT_EQ(wire->call("Storage/remove", R"({"key":"missing"})"), "null") << "there was nothing to remove";
  EXPECT_EQ(wire->call("Storage/get", R"({"key":"kept"})"), "1") << "reading still works";

  // A service built without a storage still takes requests and answers them with an error, so the
  // command gets a reply instead of waiting.
  ApiWire bare;
  bare.attach({.storage = new ExtStorageService(&bare.channel, nullptr, u"ext:data"_s)});
  EXPECT_EQ(bare.call("Storage/get", R"({"key":"k"})"), "error: Local storage is not available");
}

// --- AI -------------------------------------------------------------------------------------

// The recording provider, with a say in each stream it makes before the router starts it.
class TunedProvider : public testsupport::RecordingProvider {
public:
  using RecordingProvider::RecordingProvider;
  // The base class makes and records the stream; the hook then changes it before the caller gets
  // hold of it. That is the only moment to set how a start behaves, because the router starts the
  // stream itself. The cast relies on the base class making fake streams and nothing else.
  std::shared_ptr<AI::AbstractChatCompletionStream> createChatCompletion(const std::string &modelId,
                                                                        const AI::ChatCompletionPayload &payload) override {
    auto stream = RecordingProvider::createChatCompletion(modelId, payload);
    // Both may be missing: the base class may hand back no stream, and a call through an empty
    // std::function would throw.
    if (stream && prepare)
      prepare(static_cast<testsupport::FakeChatStream &>(*stream));
    return stream;
  }
  // Stays in force for every later stream until a test replaces it or sets it to an empty
  // function.
  std::function<void(testsupport::FakeChatStream &)> prepare;
};

class AiApi : public testing::Test {
protected:
  // The plain pointer is taken before the provider is moved into the AI service, so tests can go
  // on scripting it. The three models cover the cases: m1 completes and has extra capabilities,
  // embed cannot complete, m2 completes and nothing more.
  AiApi() {
    auto made = std::make_unique<TunedProvider>("p", "test");
    provider = made.get();
    provider->setModels({{.id = "m1", .name = "One", .capabilities = AI::kCompletion | AI::kTools | AI::kVision},
                         {.id = "embed", .name = "Embed", .capabilities = AI::kEmbedding},
                         {.id = "m2", .name = "Two", .capabilities = AI::kCompletion}});
    ai.addProvider(std::move(made));
    attach();
  }
  // A new run: its own router, its own wire.
  void attach() {
    // Assigning the wire destroys the one before it, and the router pointer is then moved to the
    // new run. The provider, its recorded streams and its hook stay as they were.
    wire = std::make_unique<ApiWire>();
    router = new ExtensionAIRouter(&wire->channel, &ai, &launcher.config());
    wire->attach({.ai = router});
  }
  // The provider holds its streams weakly, so this gives null once nobody else keeps the stream.
  // It needs at least one stream to have been made, since back() on an empty list is undefined.
  std::shared_ptr<testsupport::FakeChatStream> lastStream() const { return provider->streams.back().lock(); }

  // The order matters: the router of a wire refers to the launcher's configuration and to the AI
  // service, and both are declared before the wire so that they are destroyed after it.
  testsupport::HeadlessLauncher launcher;
  AI::Service ai{nullptr, AI::ProviderFactory{}};
  TunedProvider *provider = nullptr;
  std::unique_ptr<ApiWire> wire;
  ExtensionAIRouter *router = nullptr;
};

// One text serves four cases below: no default set, a null model in the request, a default the
// provider does not list, and a default that cannot complete.
constexpr const char *kNoDefault =
    "error: No default AI model is selected. Pick one in the AI settings, or pass one explicitly.";

// An id is the provider and the model joined by a colon, as in p:m1. The embedding model is left
// out, and the capabilities come in a fixed order whatever the order in which the flags were
// combined.
TEST_F(AiApi, ModelsAreTheCompletionModelsWithTheirCapabilitiesInOrder) {
  EXPECT_EQ(wire->call("AI/listModels", "{}"),
            R"([{"id":"p:m1","name":"One","capabilities":["completion","vision","tools"]},)"
            R"({"id":"p:m2","name":"Two","capabilities":["completion"]}])");
}

TEST_F(AiApi, AModelThatCannotAnswerIsRefusedWithItsText) {
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"hi"})"), kNoDefault);
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"hi","options":{"model":null}})"), kNoDefault);
  // Storing a default does not check that the model exists, so the write succeeds with "gone". The
  // check happens on each ask, against what the provider lists at that time.
  ASSERT_TRUE(AI::setDefaultModel(launcher.config(), {.provider = "p", .model = "gone"}));
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"hi"})"), kNoDefault) << "a default its provider no longer lists";
  ASSERT_TRUE(AI::setDefaultModel(launcher.config(), {.provider = "p", .model = "embed"}));
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"hi"})"), kNoDefault) << "a default that cannot complete";

  // Three ids fail in two ways. "gpt" and the empty text have no provider part and are not valid
  // ids; "nope:x" has the right form but names a provider that is not there. An empty id is not
  // taken for "use the default", as null is, and leaves two spaces in the message.
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"hi","options":{"model":"gpt"}})"),
            "error: Model gpt does not refer to a valid model. Use AI.getModels to list all currently available models.");
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"hi","options":{"model":""}})"),
            "error: Model  does not refer to a valid model. Use AI.getModels to list all currently available models.");
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"hi","options":{"model":"nope:x"}})"),
            "error: Model nope:x is not available. Use AI.getModels to list all currently available models.");

  // The model is fine here and the stream itself refuses to start. The router must then forget it:
  // nothing counts as running and no event is sent, because the error reply already tells the
  // command.
  provider->prepare = [](testsupport::FakeChatStream &stream) { stream.startResult = false; };
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"hi","options":{"model":"p:m1"}})"),
            "error: Could not start a completion with p:m1.");
  EXPECT_EQ(router->runningCount(), 0u);
  EXPECT_TRUE(wire->events().empty());
}

TEST_F(AiApi, AnAnswerArrivesInChunksClosedByOneDoneEvent) {
  ASSERT_TRUE(AI::setDefaultModel(launcher.config(), {.provider = "p", .model = "m2"}));
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"Why?"})"), R"("completion-0")");
  // The provider is asked for its own model name, m2, without the prefix that ids carry on the
  // wire.
  ASSERT_EQ(provider->requestedModels, std::vector<std::string>{"m2"});
  ASSERT_EQ(provider->payloads.back().messages.size(), 1u);
  EXPECT_EQ(provider->payloads.back().messages[0].role, AI::ChatRole::User);

  // Holding the stream here keeps it alive after the router is done with it, so the test can still
  // emit late signals from it.
  std::shared_ptr<testsupport::FakeChatStream> stream = lastStream();
  stream->answer({"Be", "cause", "."});
  // Three pieces give four events: one for each piece with done false, then a closing one with
  // empty data and done true. The text is complete only by joining the pieces in order.
  EXPECT_EQ(wire->events(), (std::vector<Event>{
                                {"AI/dataReceived", R"({"completionId":"completion-0","data":"Be","done":false})"},
                                {"AI/dataReceived", R"({"completionId":"completion-0","data":"cause","done":false})"},
                                {"AI/dataReceived", R"({"completionId":"completion-0","data":".","done":false})"},
                                {"AI/dataReceived", R"({"completionId":"completion-0","data":"","done":true})"},
                            }));
  // A stream may emit again after its end. The completion is no longer known by then, so these
  // signals add no event and the abort below answers false.
  emit stream->dataAdded("late");
  emit stream->finished();
  EXPECT_EQ(wire->events().size(), 4u) << "nothing follows the done event";
  EXPECT_EQ(wire->call("AI/abort", R"({"completionId":"completion-0"})"), "false");
  // The test gives up its own reference first; the weak pointer can expire only when the router
  // has dropped its one too. The check polls, as that release need not happen inside the signal
  // that ended the stream.
  std::weak_ptr<testsupport::FakeChatStream> released = stream;
  stream.reset();
  EXPECT_TRUE(testsupport::waitUntil([&] { return released.expired(); })) << "the ended stream is let go";
}

// A completion ends once, by an error, an abort or its done event. After that, signals of its
// stream are ignored and an abort answers false.
TEST_F(AiApi, AFailureIsOneEventAndAnAbortSilencesTheStream) {
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"a","options":{"model":"p:m1"}})"), R"("completion-0")");
  emit lastStream()->errorOccurred("quota exceeded");
  emit lastStream()->errorOccurred("again");
  EXPECT_EQ(wire->events(), (std::vector<Event>{{"AI/completionFailed",
                                                 R"({"completionId":"completion-0","error":"quota exceeded"})"}}));
  EXPECT_EQ(wire->call("AI/abort", R"({"completionId":"completion-0"})"), "false");

  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"b","options":{"model":"p:m1"}})"), R"("completion-1")");
  std::shared_ptr<testsupport::FakeChatStream> stream = lastStream();
  // Abort answers true only for a completion that is running. A second abort and an id that was
  // never given out both answer false and are not errors.
  EXPECT_EQ(wire->call("AI/abort", R"({"completionId":"completion-1"})"), "true");
  EXPECT_EQ(wire->call("AI/abort", R"({"completionId":"completion-1"})"), "false");
  EXPECT_EQ(wire->call("AI/abort", R"({"completionId":"completion-9"})"), "false");
  stream->answer({"x"});
  EXPECT_EQ(wire->events().size(), 1u) << "an aborted completion sends nothing more";
  // The abort works on the router's side: the events stop although the fake stream's own abort
  // count stays at 0.
  EXPECT_EQ(stream->aborts, 0);

  // Events sent while the stream starts come before the reply, with the id it is about to get.
  provider->prepare = [](testsupport::FakeChatStream &s) {
    // Emitting from inside the start is the earliest a stream can send anything, before the ask
    // has returned its id.
    s.onStart = [](testsupport::FakeChatStream &started) { emit started.dataAdded("early"); };
  };
  // Ids are not reused: the failed completion had 0 and the aborted one 1, so this one is 2, and
  // the early event has to carry that id already.
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"c","options":{"model":"p:m1"}})"), R"("completion-2")");
  EXPECT_EQ(wire->events().back(),
            (Event{"AI/dataReceived", R"({"completionId":"completion-2","data":"early","done":false})"}));

  // Another run counts from 0 again.
  attach();
  // The provider outlives the run, so its hook would still apply. Without this reset the new
  // stream would send an early piece as well.
  provider->prepare = {};
  EXPECT_EQ(wire->call("AI/ask", R"({"prompt":"d","options":{"model":"p:m1"}})"), R"("completion-0")");
}

// --- Browser tabs ---------------------------------------------------------------------------

// A browser whose extension answers focus and close requests when the test says.
class ScriptedPeer : public AbstractBrowserPeer {
public:
  using Promise = QPromise<ipc::Result<void>>;
  // Both calls are recorded and left open until the test answers them, so a test can look at the
  // state in between.
  Future<void> focusTab(std::int32_t tabId) override { return request("focus", tabId); }
  Future<void> closeTab(std::int32_t tabId) override { return request("close", tabId); }
  // The tests here do not drive the remaining calls, so these return default-made values and
  // record nothing.
  Future<std::vector<ipc_gen::BrowserBookmarkInfo>> getBookmarks() override { return {}; }
  Future<void> removeBookmark(const std::string &) override { return {}; }
  Future<std::vector<ipc_gen::BrowserHistoryItemInfo>> searchHistory(const std::string &, std::int32_t) override {
    return {};
  }
  Future<void> removeHistoryUrl(const std::string &) override { return {}; }
  Future<void> clearHistory() override { return {}; }
  Future<void> requestPermission(const std::string &) override { return {}; }

  // Ends the oldest open request.
  void answer(ipc::Result<void> result) {
    // The assertion leaves this method when no request is open, before front() is used on an empty
    // list, and marks the test as failed.
    ASSERT_FALSE(open.empty());
    // The result has to be added before the promise is finished, since a finished promise takes no
    // more results. Requests end in the order they came in.
    open.front()->addResult(std::move(result));
    open.front()->finish();
    open.erase(open.begin());
  }

  // The log of requests only grows, with entries such as "focus 12", while the open promises
  // shrink with each answer.
  std::vector<std::string> requests;
  std::vector<std::shared_ptr<Promise>> open;

private:
  // The promise is stored because a QPromise destroyed before it is finished cancels its future,
  // and the caller would then see a cancelled request instead of a waiting one.
  Future<void> request(const char *what, std::int32_t tabId) {
    requests.push_back(std::format("{} {}", what, tabId));
    auto promise = std::make_shared<Promise>();
    promise->start();
    open.push_back(promise);
    return promise->future();
  }
};

// The flags active, pinned and audible keep their defaults, which the replies show as false. A
// time in milliseconds such as 1700000000123 is far below 2^53, so the double holds it exactly.
ipc_gen::BrowserTabInfo tabInfo(std::int32_t id, std::string title, std::string url, double lastAccessed) {
  ipc_gen::BrowserTabInfo tab;
  tab.id = id;
  tab.title = std::move(title);
  tab.url = std::move(url);
  tab.lastAccessed = lastAccessed;
  return tab;
}

class BrowserApi : public testing::Test {
protected:
  BrowserApi() { wire.attach({.browserExtension = new ExtBrowserExtensionService(&wire.channel, &browsers)}); }

  // The id doubles as the name. A null peer makes a browser that is registered and can have tabs,
  // but cannot be sent any request.
  void connect(const std::string &id, std::shared_ptr<AbstractBrowserPeer> peer) {
    BrowserExtensionService::Browser browser;
    browser.id = id;
    browser.name = id;
    browser.peer = std::move(peer);
    browsers.registerBrowser(std::move(browser));
  }

  // Declared before the wire and so destroyed after it, because the wire's service holds a pointer
  // to it.
  BrowserExtensionService browsers;
  ApiWire wire;
};

// The service's one tab list: every browser's tabs, the most recently used first.
TEST_F(BrowserApi, TabsOfEveryBrowserNewestFirst) {
  EXPECT_EQ(wire.call("BrowserExtension/getTabs", "{}"), "[]");
  connect("firefox", std::make_shared<ScriptedPeer>());
  connect("old", nullptr);
  // The times 1700000000123, 3 and 2 put the tab of "old" between the two of "firefox", so a list
  // sorted only within each browser would fail. The second tab also shows that an empty title is
  // left out of the reply and that a negative id passes through.
  browsers.setTabs("firefox", {tabInfo(4, "Docs", "https://docs", 1700000000123), tabInfo(-1, "", "about:blank", 2)});
  browsers.setTabs("old", {tabInfo(7, "News", "https://news", 3)});
  EXPECT_EQ(wire.call("BrowserExtension/getTabs", "{}"),
            R"([{"id":4,"title":"Docs","url":"https://docs","active":false,"browserId":"firefox",)"
            R"("lastAccessed":1700000000123,"pinned":false,"audible":false},)"
            R"({"id":7,"title":"News","url":"https://news","active":false,"browserId":"old","lastAccessed":3,)"
            R"("pinned":false,"audible":false},)"
            R"({"id":-1,"url":"about:blank","active":false,"browserId":"firefox","lastAccessed":2,"pinned":false,)"
            R"("audible":false}])");
}

TEST_F(BrowserApi, FocusGoesToTheBrowserWhoseAnswerIsTheReply) {
  auto peer = std::make_shared<ScriptedPeer>();
  connect("firefox", peer);
  connect("old", nullptr);
  // The three refusals have different causes: an unknown browser, a browser without a peer, and a
  // request whose parameters lack the tab id. All are answered before any peer is asked.
  EXPECT_EQ(wire.call("BrowserExtension/focusTab", R"({"browserId":"chrome","tabId":1})"), "error: No such browser");
  EXPECT_EQ(wire.call("BrowserExtension/focusTab", R"({"browserId":"old","tabId":1})"),
            "error: The browser extension needs to be updated");
  EXPECT_EQ(wire.call("BrowserExtension/focusTab", R"({"browserId":"firefox"})"), "error: missing_key: tabId");
  EXPECT_TRUE(peer->requests.empty()) << "no tab is focused on a guess";

  struct Row {
    ipc::Result<void> answer;
    const char *reply;
  };
  // An empty result is success and is answered with null; an error text from the browser, a
  // time-out included, reaches the command unchanged behind the "error: " prefix.
  const Row rows[] = {
      {{}, "null"},
      {std::unexpected(std::string("No tab with id 12")), "error: No tab with id 12"},
      {std::unexpected(std::string("Ipc/browserFocusTab timed out")), "error: Ipc/browserFocusTab timed out"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.reply);
    // send returns at once with the request's id, where call would wait for a reply that cannot
    // come before the peer answers. The short settle gives a reply sent too early time to show up.
    const int id = wire.send("BrowserExtension/focusTab", R"({"browserId":"firefox","tabId":12})");
    testsupport::settle(std::chrono::milliseconds(20));
    EXPECT_EQ(wire.replyTo(id), "") << "the reply waits for the browser";
    peer->answer(row.answer);
    EXPECT_EQ(wire.await(id), row.reply);
  }
  // One entry for each row: the refused requests added none, and each accepted one was passed on
  // exactly once.
  EXPECT_EQ(peer->requests, (std::vector<std::string>{"focus 12", "focus 12", "focus 12"}));
}

TEST_F(BrowserApi, CloseKnowsTheTabsAndDropsOneAtOnce) {
  auto peer = std::make_shared<ScriptedPeer>();
  connect("firefox", peer);
  connect("old", nullptr);
  browsers.setTabs("firefox", {tabInfo(4, "Docs", "https://docs", 1), tabInfo(5, "Mail", "https://mail", 2)});
  int changes = 0;
  // Connected after the tabs are set, so that change is not counted and the counter starts from 0.
  QObject::connect(&browsers, &BrowserExtensionService::tabsChanged, [&] { ++changes; });

  EXPECT_EQ(wire.call("BrowserExtension/closeTab", R"({"browserId":"chrome","tabId":4})"), "error: No such browser");
  EXPECT_EQ(wire.call("BrowserExtension/closeTab", R"({"browserId":"old","tabId":4})"),
            "error: The browser extension needs to be updated");
  // Closing checks the tab against the known list, unlike focusing, which in the test above passes
  // on tab 12 without any list.
  EXPECT_EQ(wire.call("BrowserExtension/closeTab", R"({"browserId":"firefox","tabId":9})"), "error: No such tab");
  EXPECT_EQ(browsers.tabs().size(), 2u) << "the list stays as it was";
  EXPECT_EQ(changes, 0);

  // The tab leaves the list while the request is being handled, with a single change signal,
  // although the browser has not answered yet.
  const int id = wire.send("BrowserExtension/closeTab", R"({"browserId":"firefox","tabId":4})");
  ASSERT_EQ(browsers.tabs().size(), 1u);
  EXPECT_EQ(browsers.tabs()[0].id, 5);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(peer->requests, std::vector<std::string>{"close 4"});
  // Dropping the tab early does not settle the reply: it still waits for the browser and carries
  // the browser's error.
  peer->answer(std::unexpected(std::string("Ipc/browserCloseTab timed out")));
  EXPECT_EQ(wire.await(id), "error: Ipc/browserCloseTab timed out");
}

// --- OAuth ----------------------------------------------------------------------------------

class OAuthApi : public testing::Test {
protected:
  // A constructor cannot use the ASSERT macros, which return from the function, so a database that
  // fails to open is only reported here. The launcher takes the OAuth service over, and the
  // pointer is fetched back so that the wires and the launcher share one service.
  OAuthApi() {
    EXPECT_TRUE(opened.database) << opened.database.error();
    launcher.services().setOauthTokenStore(std::make_unique<OAuthService>(opened.database.connection()));
    oauth = launcher.services().oauthTokenStore();
  }
  // The extension id is fixed when the service is built, not sent in requests; this is what keeps
  // the token sets of two extensions apart.
  std::unique_ptr<ApiWire> wireOf(const std::string &extensionId) {
    auto wire = std::make_unique<ApiWire>();
    wire->attach({.oauth = new ExtOAuthService(&wire->channel, extensionId, &launcher.context(), oauth)});
    return wire;
  }
  // The state appears only as a query item of the URL, so the service has to read it from there.
  // For "s1" the URL ends in client_id=c&state=s1.
  static std::string authorizeParams(std::string_view state) {
    return std::format(R"({{"payload":{{"client":{{"name":"Acme","id":"acme","description":"Sign in to Acme"}},)"
                       R"("url":"https://acme.example/auth?client_id=c&state={}"}}}})",
                       state);
  }
  // Null when no overlay is shown or when the shown one is of another type, so tests check it
  // before using it.
  OAuthOverlayHost *overlayHost() const { return qobject_cast<OAuthOverlayHost *>(launcher.overlay().host()); }

  // Declared first, so it is there before the launcher and the database are built and the search
  // for tokens in the log covers their lines too.
  testsupport::LogCapture log;
  testsupport::HeadlessLauncher launcher;
  testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase(false);
  OAuthService *oauth = nullptr; // the registry's
};

TEST_F(OAuthApi, TheRedirectOfTheStateBringsTheCode) {
  auto wire = wireOf("acme-ext");
  const int id = wire->send("OAuth/authorize", authorizeParams("s1"));
  OAuthOverlayHost *host = overlayHost();
  ASSERT_TRUE(host);
  EXPECT_EQ(host->providerName(), u"Acme"_s);
  EXPECT_FALSE(host->success());
  EXPECT_TRUE(oauth->hasRequest(u"s1"_s));

  // A redirect with an unknown state is logged as critical and changes nothing else: the waiting
  // request keeps its state and gets no reply.
  oauth->completeRequest(u"other"_s, u"x"_s);
  EXPECT_EQ(log.texts(QtCriticalMsg), std::vector<std::string>{"No oauth request for state other"});
  testsupport::settle(std::chrono::milliseconds(20));
  EXPECT_EQ(wire->replyTo(id), "") << "another state's redirect leaves the sign-in waiting";
  EXPECT_TRUE(oauth->hasRequest(u"s1"_s));

  oauth->completeRequest(u"s1"_s, u"code-123"_s);
  EXPECT_EQ(wire->await(id), R"({"code":"code-123"})");
  EXPECT_TRUE(host->success());
  EXPECT_FALSE(oauth->hasRequest(u"s1"_s));
  EXPECT_TRUE(host->successTimer().isActive());
  host->successTimer().start(0); // no need to wait out the two seconds
  // The overlay outlives the reply to show its success. Once this wait ends the host is no longer
  // shown, so the pointer is not used after it.
  EXPECT_TRUE(testsupport::waitUntil([&] { return launcher.overlay().host() == nullptr; })) << "the success state goes";
}

TEST_F(OAuthApi, ASecondSignInOfAWaitingStateIsRefusedAtOnce) {
  auto wire = wireOf("acme-ext");
  const int first = wire->send("OAuth/authorize", authorizeParams("s1"));
  OAuthOverlayHost *host = overlayHost();
  // The refusal must come before a new overlay is opened: a new overlay would replace the first
  // one and so cancel the sign-in that is waiting.
  EXPECT_EQ(wire->call("OAuth/authorize", authorizeParams("s1")),
            "error: An authorization with this state is already pending");
  EXPECT_EQ(overlayHost(), host) << "the waiting sign-in keeps its overlay";
  oauth->completeRequest(u"s1"_s, u"c"_s);
  EXPECT_EQ(wire->await(first), R"({"code":"c"})");
}

TEST_F(OAuthApi, AnOverlayThatGoesBeforeTheCodeCancelsItsSignIn) {
  auto wire = wireOf("acme-ext");
  const int dismissed = wire->send("OAuth/authorize", authorizeParams("s1"));
  ASSERT_TRUE(overlayHost());
  overlayHost()->abort();
  EXPECT_EQ(wire->await(dismissed), "error: The authorization was cancelled");
  EXPECT_FALSE(oauth->hasRequest(u"s1"_s));

  // The second request has its own state, so it is accepted, and its overlay takes the place of
  // the first. Losing the overlay cancels s2 just as a dismissal does, while s3 goes on waiting.
  const int replaced = wire->send("OAuth/authorize", authorizeParams("s2"));
  const int newer = wire->send("OAuth/authorize", authorizeParams("s3"));
  EXPECT_EQ(wire->await(replaced), "error: The authorization was cancelled");
  EXPECT_FALSE(oauth->hasRequest(u"s2"_s)) << "a late redirect answers nothing";
  EXPECT_TRUE(oauth->hasRequest(u"s3"_s));
  EXPECT_EQ(wire->replyTo(newer), "");
  oauth->completeRequest(u"s3"_s, u"c3"_s);
  EXPECT_EQ(wire->await(newer), R"({"code":"c3"})");
}

TEST_F(OAuthApi, TokenSetsBelongToTheirExtension) {
  auto mine = wireOf("acme-ext");
  auto theirs = wireOf("other-ext");
  // No tokens is an empty object and not an error; a stored set comes under the key "set".
  EXPECT_EQ(mine->call("OAuth/getTokens", R"({"id":"acme"})"), "{}");
  EXPECT_EQ(mine->call("OAuth/setTokens", R"({"payload":{"providerId":"acme","accessToken":"secret-token-1"}})"), "null");
  // The time of the update is filled in when the set is stored and cannot be known beforehand, so
  // only the text before it is compared.
  const std::string stored = mine->call("OAuth/getTokens", R"({"id":"acme"})");
  EXPECT_TRUE(stored.starts_with(R"({"set":{"accessToken":"secret-token-1","updatedAt":)")) << stored;
  EXPECT_EQ(theirs->call("OAuth/getTokens", R"({"id":"acme"})"), "{}") << "the same provider id elsewhere";

  // The same provider id is used on purpose: only the extension differs. The number 36e2 is valid
  // JSON for 36 × 100 and has to come back as the integer 3600.
  EXPECT_EQ(theirs->call("OAuth/setTokens", R"({"payload":{"providerId":"acme","accessToken":"secret-token-2",)"
                                           R"("refreshToken":"r","expiresIn":36e2,"scope":"read"}})"),
            "null");
  const std::string full = theirs->call("OAuth/getTokens", R"({"id":"acme"})");
  EXPECT_TRUE(full.starts_with(R"({"set":{"accessToken":"secret-token-2","refreshToken":"r","expiresIn":3600,)"
                               R"("scope":"read","updatedAt":)"))
      << full;
  EXPECT_TRUE(mine->call("OAuth/getTokens", R"({"id":"acme"})").find("secret-token-1") != std::string::npos);

  EXPECT_EQ(mine->call("OAuth/removeTokens", R"({"id":"acme"})"), "null");
  EXPECT_EQ(mine->call("OAuth/getTokens", R"({"id":"acme"})"), "{}");
  EXPECT_NE(theirs->call("OAuth/getTokens", R"({"id":"acme"})"), "{}");
  // The update time belongs to the store, so a payload may not bring its own. Only the first seven
  // characters, "error: ", are compared.
  EXPECT_EQ(mine->call("OAuth/setTokens", R"({"payload":{"accessToken":"a","updatedAt":5}})").substr(0, 7), "error: ")
      << "a payload with a foreign key is refused";

  // From here on writes fail, which makes the next set take the error path while it holds a token.
  // The payload has no provider id and still gets as far as the store, so that field is optional.
  ASSERT_EQ(sqlite3_exec(opened.database.connection(), "PRAGMA query_only = ON", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(mine->call("OAuth/setTokens", R"({"payload":{"accessToken":"secret-token-3"}})"),
            "error: Failed to store token set");
  // All three tokens begin with the same text, so one search covers the stored ones and the one
  // whose storing failed.
  for (const testsupport::LogLine &line : log.lines)
    EXPECT_EQ(line.text.find("secret-token"), std::string::npos) << line.text;
}

// --- File search and wallpaper --------------------------------------------------------------

// An indexer whose every search ends cancelled, as one does when its worker is stopped.
class CancellingIndexer final : public AbstractFileIndexer {
public:
  // The future is cancelled before the promise finishes, so it ends without a result. A reader has
  // to check for the cancellation first, because there is no value to take.
  QFuture<std::vector<IndexerFileResult>> queryAsync(std::string_view, const IndexerQueryParams &) override {
    QPromise<std::vector<IndexerFileResult>> promise;
    promise.start();
    promise.future().cancel();
    promise.finish();
    return promise.future();
  }
  bool isAvailable() const override { return true; }
  std::chrono::milliseconds debounceInterval() const override { return {}; }
};

TEST(FileSearchApi, TheIndexerIsAskedWithTheFiltersAndItsHitsComeBackInItsOrder) {
  auto owned = std::make_unique<testsupport::FakeFileIndexer>();
  // The file service takes the indexer over, so a plain pointer is kept for reading the recorded
  // queries and changing the hits.
  testsupport::FakeFileIndexer *indexer = owned.get();
  IndexerFileResult picture = testsupport::fileHit("/home/u/a.png", 1, FileCategory::Image);
  picture.mimeType = "image/png";
  indexer->otherResults = {picture, testsupport::fileHit("/home/u/docs", 0.5, FileCategory::Directory)};
  FileService files(std::move(owned), std::make_unique<testsupport::FakeRecentFilesProvider>());
  ApiWire wire;
  wire.attach({.fileSearch = new ExtFileSearchService(&wire.channel, &files)});

  // The hits keep the indexer's order. The directory has no MIME type, so that key is left out of
  // its entry instead of being sent empty.
  EXPECT_EQ(wire.call("FileSearch/search", R"({"q":"a","opts":{"filters":{}}})"),
            R"([{"path":"/home/u/a.png","category":"Image","mimeType":"image/png"},)"
            R"({"path":"/home/u/docs","category":"Directory"}])");
  EXPECT_EQ(wire.call("FileSearch/search", R"({"q":"b","opts":{"filters":{"category":"Image"},"limit":5}})").front(), '[');
  // 4294967295 fits 32 bits only without a sign. It has to be held at 2147483647, as checked
  // below; a plain conversion would typically give -1.
  EXPECT_EQ(wire.call("FileSearch/search", R"({"q":"c","opts":{"limit":4294967295}})").front(), '[');
  ASSERT_EQ(indexer->queries.size(), 3u);
  EXPECT_EQ(indexer->queries[0].text, "a");
  EXPECT_FALSE(indexer->queries[0].params.category) << "no category: every category";
  // The first request gave no limit, so 100 is the default that the service fills in.
  EXPECT_EQ(indexer->queries[0].params.limit, 100);
  EXPECT_EQ(indexer->queries[1].params.category, FileCategory::Image);
  EXPECT_EQ(int(*indexer->queries[1].params.category), 2);
  EXPECT_EQ(indexer->queries[1].params.limit, 5);
  EXPECT_EQ(indexer->queries[2].params.limit, std::numeric_limits<std::int32_t>::max());

  indexer->otherResults.clear();
  // Here the options are missing altogether, which is allowed, and finding nothing gives an empty
  // list.
  EXPECT_EQ(wire.call("FileSearch/search", R"({"q":"none"})"), "[]");

  FileService cancelling(std::make_unique<CancellingIndexer>(), std::make_unique<testsupport::FakeRecentFilesProvider>());
  ApiWire stopped;
  stopped.attach({.fileSearch = new ExtFileSearchService(&stopped.channel, &cancelling)});
  // A cancelled search becomes an error reply, so the command neither waits on nor mistakes it for
  // a search without hits.
  EXPECT_EQ(stopped.call("FileSearch/search", R"({"q":"a"})"), "error: The request was cancelled");

  ApiWire without;
  without.attach({.fileSearch = new ExtFileSearchService(&without.channel, nullptr)});
  EXPECT_EQ(without.call("FileSearch/search", R"({"q":"a"})"), "error: File search is not available");
}

// Requests go to a list outside the backend, because the manager owns the backend and the test
// could not reach a list inside it. That list has to outlive the manager.
class RecordingWallpaperBackend final : public AbstractWallpaperBackend {
public:
  explicit RecordingWallpaperBackend(std::vector<WallpaperRequest> *requests) : m_requests(requests) {}
  std::string id() const override { return "recording"; }
  bool isAvailable() const override { return true; }
  bool supportsPerScreen() const override { return true; }
  QFuture<WallpaperResult> setWallpaper(const WallpaperRequest &request) override {
    m_requests->push_back(request);
    // The screen is optional, and comparing an empty optional with a text is false, so a request
    // without a screen succeeds.
    if (request.screen == "broken")
      return QtFuture::makeReadyValueFuture(WallpaperResult(std::unexpected(u"The screen is gone"_s)));
    return QtFuture::makeReadyValueFuture(WallpaperResult());
  }

private:
  std::vector<WallpaperRequest> *m_requests;
};

TEST(WallpaperApi, TheFitIsPassedOnAndTheManagersErrorsUnchanged) {
  QTemporaryDir folder;
  const std::string image = (folder.path() + u"/w.png"_s).toStdString();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the first request. A few letters are enough, as nothing here reads the picture.
  std::ofstream(image) << "png";
  std::vector<WallpaperRequest> requests;
  // The manager gets its backends from a function, which lets the test put in the recording one.
  // The list is captured by reference and declared earlier, so it is still there when the manager
  // is destroyed.
  WallpaperManager wallpapers([&requests] {
    std::vector<std::unique_ptr<AbstractWallpaperBackend>> backends;
    backends.push_back(std::make_unique<RecordingWallpaperBackend>(&requests));
    return backends;
  });
  ApiWire wire;
  wire.attach({.wallpaper = new ExtWallpaperService(&wire.channel, &wallpapers)});

  EXPECT_EQ(wire.call("Wallpaper/set", std::format(R"({{"path":"{}","options":{{"fit":"Tile","screen":"DP-1"}}}})", image)),
            "null");
  EXPECT_EQ(wire.call("Wallpaper/set", std::format(R"({{"path":"{}","options":{{}}}})", image)), "null");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].placement, WallpaperPlacement::Tile);
  // The number behind the enum value is checked as well, so reordering the enum would fail here.
  EXPECT_EQ(int(*requests[0].placement), 4);
  EXPECT_EQ(requests[0].screen, "DP-1");
  EXPECT_EQ(requests[1].placement, WallpaperPlacement::Cover) << "no fit: cover";
  EXPECT_FALSE(requests[1].screen);

  EXPECT_EQ(wire.call("Wallpaper/set", R"({"path":"/nowhere/w.png"})"), "error: No such file: /nowhere/w.png");
  // An existing folder is refused with the same text as a missing path: only a file will do.
  EXPECT_EQ(wire.call("Wallpaper/set", std::format(R"({{"path":"{}"}})", folder.path().toStdString())),
            "error: No such file: " + folder.path().toStdString());
  // The error comes from the backend this time and not from the manager's own check, and both
  // reach the command word for word.
  EXPECT_EQ(wire.call("Wallpaper/set", std::format(R"({{"path":"{}","options":{{"screen":"broken"}}}})", image)),
            "error: The screen is gone");

  ApiWire without;
  without.attach({.wallpaper = new ExtWallpaperService(&without.channel, nullptr)});
  EXPECT_EQ(without.call("Wallpaper/set", std::format(R"({{"path":"{}"}})", image)),
            "error: Setting the wallpaper is not supported in the current environment");
}

// --- Launching without a type ---------------------------------------------------------------

// A command service that launches whatever it is asked to.
class AcceptingCommands final : public tsapi::AbstractCommand {
public:
  using AbstractCommand::AbstractCommand;
  // Only launches that get this far are recorded, so the list shows which requests passed the
  // check of their parameters.
  tsapi::Future<void> launchCommand(tsapi::LaunchCommandOptions options) override {
    launched.push_back(options.name);
    return tsapi::succeeded();
  }
  tsapi::Future<void> updateCommandMetadata(tsapi::CommandMetadataPayload) override { return tsapi::succeeded(); }
  tsapi::Future<void> openExtensionPreferences() override { return tsapi::succeeded(); }
  tsapi::Future<void> openCommandPreferences() override { return tsapi::succeeded(); }
  std::vector<std::string> launched;
};

TEST(CommandApiParams, ALaunchWithoutATypeIsRefused) {
  ApiWire wire;
  // The pointer is kept to read the launches after the calls, while the wire is still alive.
  auto *commands = new AcceptingCommands(&wire.channel);
  wire.attach({.command = commands});
  // The key is named with its path, since the missing type sits inside the options object. The
  // request ends there: "x" is not among the launches below, only "y" is.
  EXPECT_EQ(wire.call("Command/launchCommand", R"({"options":{"name":"x"}})"), "error: missing_key: options.type");
  EXPECT_EQ(wire.call("Command/launchCommand", R"({"options":{"name":"y","type":"Background"}})"), "null");
  EXPECT_EQ(commands->launched, std::vector<std::string>{"y"});
}

} // namespace
