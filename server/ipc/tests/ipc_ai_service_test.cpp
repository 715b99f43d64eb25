// The AI methods' port over the real AI service with a recording provider: what a client's
// request becomes for the provider, the stream relayed in the IPC's terms, the default model from
// the configuration, and attachments, which are not read yet.
#include "server/ipc/ipc_ai_service.h"

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/config/config_manager.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/temp_profile.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class IpcAiServiceTest : public ::testing::Test {
protected:
  IpcAiServiceTest()
      : config(std::filesystem::path(profile.root().toStdString()) / "settings.json"),
        service(nullptr, AI::ProviderFactory{}), port(service, config) {
    auto made = std::make_unique<testsupport::RecordingProvider>("p", "ollama");
    provider = made.get();
    service.addProvider(std::move(made));
    provider->setModels({{.id = "chat:1", .name = "Chat", .capabilities = AI::kCompletion | AI::kVision},
                         {.id = "ears", .name = "Ears", .capabilities = AI::kTranscription}});
  }

  testsupport::TempProfile profile;
  config::Manager config;
  AI::Service service;
  IpcAiService port;
  testsupport::RecordingProvider *provider = nullptr;
};

TEST_F(IpcAiServiceTest, ARequestBecomesAOneOffPayloadWithoutTools) {
  IpcChatPayload payload;
  payload.messages.push_back({IpcChatMessage::Role::System, {{.text = "Be brief."}}});
  payload.messages.push_back(
      {IpcChatMessage::Role::User, {{.text = "What is this?"}, {.imageMimeType = "image/png", .imageBytes = "PNG"}}});
  const std::shared_ptr<AbstractIpcChatStream> stream = port.createChatCompletion({"p", "chat:1"}, payload);
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(provider->payloads.size(), 1u);
  const AI::ChatCompletionPayload &sent = provider->payloads[0];
  EXPECT_EQ(sent.thinking, 1);
  EXPECT_TRUE(sent.ephemeral);
  EXPECT_TRUE(sent.tools.empty());
  ASSERT_EQ(sent.messages.size(), 2u);
  EXPECT_EQ(sent.messages[0], AI::ChatMessage::fromText(AI::ChatRole::System, "Be brief."));
  EXPECT_EQ(sent.messages[1].role, AI::ChatRole::User);
  ASSERT_EQ(sent.messages[1].parts.size(), 2u);
  EXPECT_EQ(std::get<AI::ImagePart>(sent.messages[1].parts[1]),
            (AI::ImagePart{.mimeType = "image/png", .data = "UE5H", .path = {}}))
      << "the image's bytes as base64";

  EXPECT_EQ(port.createChatCompletion({"p", "missing"}, payload), nullptr);
  EXPECT_EQ(port.createChatCompletion({"nobody", "chat:1"}, payload), nullptr);
}

TEST_F(IpcAiServiceTest, TheStreamIsRelayedInTheIpcsTerms) {
  std::shared_ptr<AbstractIpcChatStream> relay = port.createChatCompletion({"p", "chat:1"}, {});
  ASSERT_NE(relay, nullptr);
  const std::shared_ptr<testsupport::FakeChatStream> inner = provider->streams.at(0).lock();
  ASSERT_NE(inner, nullptr);
  std::vector<std::string> seen;
  QObject::connect(relay.get(), &AbstractIpcChatStream::dataAdded, [&](const std::string &text) { seen.push_back(text); });
  QObject::connect(relay.get(), &AbstractIpcChatStream::errorOccurred,
                   [&](const std::string &reason) { seen.push_back("error: " + reason); });
  QObject::connect(relay.get(), &AbstractIpcChatStream::finished, [&] { seen.push_back("finished"); });

  EXPECT_TRUE(relay->start());
  EXPECT_EQ(inner->starts, 1);
  emit inner->dataAdded("Hel");
  emit inner->dataAdded("lo");
  emit inner->errorOccurred("cut");
  emit inner->finished();
  EXPECT_EQ(seen, (std::vector<std::string>{"Hel", "lo", "error: cut", "finished"}));

  inner->startResult = false;
  EXPECT_FALSE(relay->start());
  relay.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(provider->streams.at(0).use_count(), 1) << "the relay let go of the AI stream; the test holds the last";
}

TEST_F(IpcAiServiceTest, ModelsTheDefaultModelAndAttachments) {
  std::vector<std::string> listed;
  for (const IpcAiModel &model : port.listModels(AI::kCompletion))
    listed.push_back(model.ref.toString() + " " + model.name);
  EXPECT_EQ(listed, std::vector<std::string>{"p:chat:1 Chat"});
  EXPECT_TRUE(port.isModelAvailable({"p", "chat:1"}, AI::kVision));
  EXPECT_FALSE(port.isModelAvailable({"p", "ears"}, AI::kCompletion));

  EXPECT_EQ(port.defaultModel(), std::nullopt);
  ASSERT_TRUE(AI::setDefaultModel(config, {"p", "chat:1"}));
  EXPECT_EQ(port.defaultModel(), (IpcModelRef{"p", "chat:1"}));

  EXPECT_EQ(port.loadAttachment("/tmp/a.txt").error(), "Attachments are not available");

  // With a loader, its answer as it is, for every path asked.
  std::vector<std::string> asked;
  const IpcAiService loading(service, config, [&asked](const std::string &path) -> ipc::Result<IpcAttachment> {
    asked.push_back(path);
    if (path == "/tmp/missing.txt")
      return std::unexpected(std::string("Choose an image or a text file."));
    return IpcAttachment{.name = "a.txt", .text = "hello"};
  });
  EXPECT_EQ(loading.loadAttachment("/tmp/a.txt")->text, "hello");
  EXPECT_EQ(loading.loadAttachment("/tmp/missing.txt").error(), "Choose an image or a text file.");
  EXPECT_EQ(asked, (std::vector<std::string>{"/tmp/a.txt", "/tmp/missing.txt"}));
}

} // namespace
