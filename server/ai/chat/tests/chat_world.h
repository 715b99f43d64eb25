// A small world for chat session tests: a profile, a service registry with the configuration, a
// root provider contributing one tool that asks before it runs ("notes_write"), the AI service
// with a provider whose streams the test drives, the tool registry and a real conversation store
// in the profile. The session's clock is fixed, its zone is Europe/Berlin, and title deadlines
// are handed to the test instead of a timer.
#pragma once

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/ai/chat/chat_session.h"
#include "server/ai/conversation_store.h"
#include "server/ai/tools/tool_registry.h"
#include "server/config/config_manager.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/root/root_item_manager.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QPointer>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace chattest {

class ToolProvider : public RootProvider {
public:
  ToolProvider(QString toolNamespace, std::vector<AI::ToolContribution> tools)
      : m_namespace(std::move(toolNamespace)), m_tools(std::move(tools)) {}
  QString uniqueId() const override { return m_namespace; }
  QString displayName() const override { return m_namespace; }
  ImageURL icon() const override { return {}; }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return {}; }
  QString toolNamespace() const override { return m_namespace; }
  std::vector<AI::ToolContribution> tools() const override { return m_tools; }

private:
  QString m_namespace;
  std::vector<AI::ToolContribution> m_tools;
};

// A provider with reasoning levels per model, a lightweight model for titles and an icon.
class ChatProvider : public testsupport::RecordingProvider {
public:
  using RecordingProvider::RecordingProvider;
  std::optional<AI::ReasoningOptions> reasoningOptions(const std::string &modelId) const override {
    const auto found = reasoning.find(modelId);
    return found == reasoning.end() ? std::nullopt : std::optional(found->second);
  }
  void prepareReasoning(const std::string &modelId) override { prepared.push_back(modelId); }
  std::optional<AI::Model> suggestModel(std::uint32_t capabilities, int purpose) const override {
    return capabilities == AI::kCompletion && purpose == 1 ? lightweight : std::nullopt;
  }
  ImageURL icon() const override { return providerIcon; }
  std::string displayName() const override { return name.empty() ? RecordingProvider::displayName() : name; }

  std::map<std::string, AI::ReasoningOptions> reasoning;
  std::optional<AI::Model> lightweight;
  ImageURL providerIcon;
  std::string name;
  std::vector<std::string> prepared;

  // The n-th stream the provider made, once the agent asked for it.
  std::shared_ptr<testsupport::FakeChatStream> stream(std::size_t n) {
    testsupport::waitUntil([&] { return streams.size() > n; });
    return streams.size() > n ? streams[n].lock() : nullptr;
  }
};

inline constexpr std::uint32_t kAll = AI::kCompletion | AI::kVision | AI::kTools;

struct ChatWorld {
  // `factory` makes the providers of configured entries (none by default).
  explicit ChatWorld(bool withDefaultModel = true, AI::ProviderFactory factory = {}) {
    std::filesystem::create_directories(core::dataDir());
    const std::filesystem::path root = profile.root().toStdString();
    registry.setConfig(std::make_unique<config::Manager>(root / "settings.json"));
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
    AI::ToolContribution write;
    write.id = "write";
    write.title = QStringLiteral("Write Note");
    write.factory = [log = toolLog] {
      auto tool = std::make_unique<testsupport::FakeTool>("inner");
      tool->log = log;
      return tool;
    };
    registry.rootItemManager()->addProvider(
        std::make_unique<ToolProvider>(QStringLiteral("notes"), std::vector{std::move(write)}));
    registry.setAi(std::make_unique<AI::Service>(nullptr, std::move(factory)));
    auto made = std::make_unique<ChatProvider>("test", "test");
    provider = made.get();
    provider->name = "Test AI";
    provider->setModels({{.id = "m1", .name = "Model one", .capabilities = kAll},
                         {.id = "text", .name = "Text only", .capabilities = AI::kCompletion},
                         {.id = "light", .name = "Light", .capabilities = AI::kCompletion}});
    registry.ai()->addProvider(std::move(made));
    registry.setToolRegistry(std::make_unique<AI::ToolRegistry>(*registry.config(), *registry.rootItemManager()));
    registry.setConversationStore(std::make_unique<AI::ConversationStore>(root / "ai"));
    if (withDefaultModel)
      AI::setDefaultModel(*registry.config(), {"test", "m1"});
  }

  ChatSession::Environment environment() {
    return {.now = [this] { return now; },
            .zone = [] { return QTimeZone("Europe/Berlin"); },
            .titleDeadline = [this](AI::Agent &agent) { titleAgents.emplace_back(&agent); }};
  }
  std::unique_ptr<ChatSession> session() { return std::make_unique<ChatSession>(&registry, environment(), nullptr); }

  AI::ConversationStore &store() { return *registry.conversationStore(); }
  // What the store holds once every job queued so far has run.
  AI::StoreResult<AI::Conversation> stored(const std::string &id) {
    QFuture<AI::StoreResult<AI::Conversation>> loaded = store().load(id);
    testsupport::waitUntil([&] { return loaded.isFinished(); });
    return loaded.result();
  }
  std::vector<AI::ConversationInfo> listed() {
    auto listing = store().list();
    testsupport::waitUntil([&] { return listing.isFinished(); });
    return listing.result().value_or(std::vector<AI::ConversationInfo>{});
  }

  testsupport::TempProfile profile;
  std::shared_ptr<testsupport::FakeTool::Log> toolLog = std::make_shared<testsupport::FakeTool::Log>();
  ServiceRegistry registry;
  ChatProvider *provider = nullptr;
  QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(10, 30), QTimeZone("Europe/Berlin"));
  std::vector<QPointer<AI::Agent>> titleAgents;
};

} // namespace chattest
