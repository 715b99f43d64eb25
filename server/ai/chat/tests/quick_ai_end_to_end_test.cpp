// Quick AI end to end in one process: the AI extension's preferences, written to the user's
// configuration, configure an OpenAI-compatible provider over a local HTTP server; launching
// "Quick AI" on a search text sends it there and the conversation lands in the store's file, and
// a server gone since is named in the turn's error.
#include "server/ai/chat/tests/chat_front_world.h"
#include "server/ai/providers/openai_compatible_provider.h"
#include "tests/support/local_http_server.h"

#include <gtest/gtest.h>

namespace {

AI::ProviderFactory openAICompatibleFactory() {
  AI::ProviderFactory factory;
  factory.add("openai-compatible", [](const std::string &id, std::string_view type) {
    return std::make_unique<AI::OpenAICompatibleProvider>(id, type, QString());
  });
  return factory;
}

// The AI extension's preferences name provider `name` at the server's address, as default model
// its "gpt-test"; true once the service offers that model. The address through `url`.
::testing::AssertionResult configure(chatfront::FrontWorld &world, const testsupport::LocalHttpServer &server,
                                     const QString &name, QString &url) {
  url = server.baseUrl().toString() + "/v1";
  if (!world.launcher.writeUserConfig(QStringLiteral(R"({"providers": {"ai": {"preferences": {
      "providers": {"%1": {"type": "openai-compatible", "fields": {"url": "%2"}}},
      "defaultModel": "%1:gpt-test"}}}})")
                                          .arg(name, url)))
    return ::testing::AssertionFailure() << "the configuration was not written";
  AI::Service &ai = *world.services().ai();
  if (!testsupport::waitUntil([&] { return ai.isModelAvailable({name.toStdString(), "gpt-test"}, AI::kCompletion); }))
    return ::testing::AssertionFailure() << "the extension's hook did not hand the service its provider";
  return ::testing::AssertionSuccess();
}

// The one conversation in the store, once the launched Quick AI has ended its turn.
AI::StoreResult<AI::Conversation> theOneConversation(chatfront::FrontWorld &world) {
  world.drain();
  auto listing = world.store().list();
  if (!testsupport::waitUntil([&] { return listing.isFinished(); }) || !listing.result() ||
      listing.result()->size() != 1u)
    return std::unexpected(core::madeNoText("not one conversation in the store"));
  return world.stored(listing.result()->front().id);
}

TEST(QuickAIEndToEnd, TheConfiguredProviderAnswersAndTheConversationIsStored) {
  testsupport::LocalHttpServer server;
  server.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"gpt-test"}]})", "application/json"});
  server.setResponse("/v1/chat/completions",
                     {200,
                      "data: {\"choices\":[{\"delta\":{\"content\":\"Hello!\"}}]}\n\n"
                      "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n",
                      "text/event-stream"});
  chatfront::FrontWorld world({.customProviders = true, .factory = openAICompatibleFactory()});
  QString url;
  ASSERT_TRUE(configure(world, server, QStringLiteral("mock"), url));

  ASSERT_TRUE(world.launch("quick", QStringLiteral("hi")));
  auto *host = world.current<QuickAIViewHost>();
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    for (const testsupport::ReceivedRequest &request : server.received())
      if (request.method == "POST" && request.target == "/v1/chat/completions")
        return true;
    return false;
  }));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !host->session()->streaming(); }));

  const auto stored = theOneConversation(world);
  EXPECT_TRUE(std::filesystem::is_regular_file(world.storeDirectory() / "conversations.db"));
  ASSERT_TRUE(stored) << core::describeFailure(stored.error());
  ASSERT_EQ(stored->turns.size(), 1u);
  EXPECT_EQ(stored->turns[0].query, "hi");
  EXPECT_EQ(stored->turns[0].status, "completed");
}

// The provider's server gone after it listed its models: the turn fails naming the provider, its
// address and what to do, where it said "Connection refused".
TEST(QuickAIEndToEnd, AProviderWhoseServerIsGoneIsNamedWithItsAddress) {
  testsupport::LocalHttpServer server;
  server.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"gpt-test"}]})", "application/json"});
  chatfront::FrontWorld world({.customProviders = true, .factory = openAICompatibleFactory()});
  QString url;
  ASSERT_TRUE(configure(world, server, QStringLiteral("lab"), url));
  server.stop();

  ASSERT_TRUE(world.launch("quick", QStringLiteral("hi")));
  auto *host = world.current<QuickAIViewHost>();
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(testsupport::waitUntil([&] { return host->session() && !host->session()->streaming(); }));
  const auto stored = theOneConversation(world);
  ASSERT_TRUE(stored) << core::describeFailure(stored.error());
  ASSERT_EQ(stored->turns.size(), 1u);
  EXPECT_EQ(stored->turns[0].status, "failed");
  EXPECT_EQ(stored->turns[0].error, "Failed to reach OpenAI-compatible (\"lab\") at " + url.toStdString() +
                                        ": Connection refused. Start the server, or correct its address in the AI "
                                        "settings.");
}

} // namespace
