// Quick AI end to end in one process: the AI extension's preferences, written to the user's
// configuration, configure an OpenAI-compatible provider over a local HTTP server; launching
// "Quick AI" on a search text sends it there and the conversation lands in the store's file, and
// a server gone since is named in the turn's error.
#include "server/ai/chat/tests/chat_front_world.h"
#include "server/ai/providers/openai_compatible_provider.h"
#include "tests/support/local_http_server.h"

#include <gtest/gtest.h>

namespace {

TEST(QuickAIEndToEnd, TheConfiguredProviderAnswersAndTheConversationIsStored) {
  testsupport::LocalHttpServer server;
  server.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"gpt-test"}]})", "application/json"});
  server.setResponse("/v1/chat/completions",
                     {200,
                      "data: {\"choices\":[{\"delta\":{\"content\":\"Hello!\"}}]}\n\n"
                      "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\ndata: [DONE]\n\n",
                      "text/event-stream"});
  AI::ProviderFactory factory;
  factory.add("openai-compatible", [](const std::string &id, std::string_view type) {
    return std::make_unique<AI::OpenAICompatibleProvider>(id, type, QString());
  });
  chatfront::FrontWorld world({.customProviders = true, .factory = std::move(factory)});
  const QString url = server.baseUrl().toString() + "/v1";
  ASSERT_TRUE(world.launcher.writeUserConfig(QStringLiteral(R"({"providers": {"ai": {"preferences": {
      "providers": {"mock": {"type": "openai-compatible", "fields": {"url": "%1"}}},
      "defaultModel": "mock:gpt-test"}}}})")
                                                 .arg(url)));
  AI::Service &ai = *world.services().ai();
  ASSERT_TRUE(testsupport::waitUntil([&] { return ai.isModelAvailable({"mock", "gpt-test"}, AI::kCompletion); }))
      << "the extension's hook handed the service its provider";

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
  world.drain();

  EXPECT_TRUE(std::filesystem::is_regular_file(world.storeDirectory() / "conversations.db"));
  auto listing = world.store().list();
  ASSERT_TRUE(testsupport::waitUntil([&] { return listing.isFinished(); }));
  ASSERT_TRUE(listing.result());
  ASSERT_EQ(listing.result()->size(), 1u);
  const auto stored = world.stored(listing.result()->front().id);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->turns.size(), 1u);
  EXPECT_EQ(stored->turns[0].query, "hi");
  EXPECT_EQ(stored->turns[0].status, "completed");
}

// The provider's server gone after it listed its models: the turn fails naming the provider, its
// address and what to do, where it said "Connection refused".
TEST(QuickAIEndToEnd, AProviderWhoseServerIsGoneIsNamedWithItsAddress) {
  testsupport::LocalHttpServer server;
  server.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"gpt-test"}]})", "application/json"});
  AI::ProviderFactory factory;
  factory.add("openai-compatible", [](const std::string &id, std::string_view type) {
    return std::make_unique<AI::OpenAICompatibleProvider>(id, type, QString());
  });
  chatfront::FrontWorld world({.customProviders = true, .factory = std::move(factory)});
  const QString url = server.baseUrl().toString() + "/v1";
  ASSERT_TRUE(world.launcher.writeUserConfig(QStringLiteral(R"({"providers": {"ai": {"preferences": {
      "providers": {"lab": {"type": "openai-compatible", "fields": {"url": "%1"}}},
      "defaultModel": "lab:gpt-test"}}}})")
                                                 .arg(url)));
  AI::Service &ai = *world.services().ai();
  ASSERT_TRUE(testsupport::waitUntil([&] { return ai.isModelAvailable({"lab", "gpt-test"}, AI::kCompletion); }));
  server.stop();

  ASSERT_TRUE(world.launch("quick", QStringLiteral("hi")));
  auto *host = world.current<QuickAIViewHost>();
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(testsupport::waitUntil([&] { return host->session() && !host->session()->streaming(); }));
  world.drain();
  auto listing = world.store().list();
  ASSERT_TRUE(testsupport::waitUntil([&] { return listing.isFinished(); }));
  ASSERT_TRUE(listing.result());
  ASSERT_EQ(listing.result()->size(), 1u);
  const auto stored = world.stored(listing.result()->front().id);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->turns.size(), 1u);
  EXPECT_EQ(stored->turns[0].status, "failed");
  EXPECT_EQ(stored->turns[0].error, "Failed to reach OpenAI-compatible (\"lab\") at " + url.toStdString() +
                                        ": Connection refused. Start the server, or correct its address in the AI "
                                        "settings.");
}

} // namespace
