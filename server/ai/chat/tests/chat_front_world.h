// The chat as the user reaches it, for tests: a headless launcher (its window controller runs the
// view-shown hooks) with the root items, the AI service over a provider the test drives, the tool
// registry, a real conversation store in the profile, the "ai" extension registered as a root
// provider, the root search's entrypoints for activation, and the chat window controller in the
// application context. The chat window loads the small test window at "ChatWindowWindows".
#pragma once

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/ai/chat/ai_extension.h"
#include "server/ai/chat/chat_window.h"
#include "server/ai/chat/quick_ai_view_host.h"
#include "server/ai/chat/tests/chat_world.h"
#include "server/ai/conversation_store.h"
#include "server/ai/tools/tool_registry.h"
#include "server/core/directories.h"
#include "server/core/toast_service.h"
#include "server/root/command_root_item.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <string>

namespace chatfront {

struct FrontOptions {
  bool defaultModel = true;
  // A store over a path that is a file: every job fails.
  bool brokenStore = false;
  // Makes every deletion of a conversation's files fail.
  bool failingRemoval = false;
  // The test writes its own provider configuration and makes its providers with `factory`;
  // otherwise one provider "test" of type "test" is configured, with the model "m1".
  bool customProviders = false;
  AI::ProviderFactory factory{};
};

// The bottom of the stack, as the root search would be.
class FrontRootView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return {}; }
  QVariantMap qmlProperties() const override { return {}; }
};

// The configured test provider, as the AI extension's preferences hold it.
inline constexpr const char *kTestProviders = R"("providers": {"test": {"type": "test", "fields": {}}})";

struct FrontWorld {
  explicit FrontWorld(FrontOptions options = {})
      : launcher(testsupport::HeadlessLauncher::minimalWindowUrl(), userConfig(options)) {
    registerChatQmlTypes();
    registerChatWindowQmlTypes();
    ServiceRegistry &services = launcher.services();
    const std::filesystem::path profileRoot = launcher.profile().root().toStdString();
    std::filesystem::create_directories(core::dataDir());
    services.setRootItemManager(std::make_unique<RootItemManager>(launcher.config(), nullptr));
    AI::ProviderFactory factory = std::move(options.factory);
    if (!options.customProviders)
      factory.add("test", [this](const std::string &id, std::string_view type) {
        auto made = std::make_unique<chattest::ChatProvider>(id, std::string(type));
        made->name = "Test AI";
        made->setModels({{.id = "m1", .name = "Model one", .capabilities = chattest::kAll}});
        provider = made.get();
        return made;
      });
    services.setAi(std::make_unique<AI::Service>(nullptr, std::move(factory)));
    services.setToolRegistry(std::make_unique<AI::ToolRegistry>(launcher.config(), *services.rootItemManager()));
    std::filesystem::path storeDir = profileRoot / "ai";
    if (options.brokenStore) {
      storeDir = profileRoot / "not-a-folder";
      std::FILE *file = std::fopen(storeDir.c_str(), "w");
      if (file)
        std::fclose(file);
    }
    AI::ConversationStore::RemoveAll removeAll;
    if (options.failingRemoval)
      removeAll = [](const std::filesystem::path &, std::error_code &error) -> std::uintmax_t {
        error = std::make_error_code(std::errc::permission_denied);
        return static_cast<std::uintmax_t>(-1);
      };
    services.setConversationStore(std::make_unique<AI::ConversationStore>(storeDir, std::nullopt, removeAll));
    // Registering the extension hands the AI service the configured providers.
    services.rootItemManager()->addProvider(
        std::make_unique<ExtensionRootProvider>(std::make_shared<AiExtension>(services.ai())));
    services.rootItemManager()->reloadProviders();
    launcher.nav().setEntrypointDirectory(std::make_shared<RootEntrypointDirectory>(*services.rootItemManager()));
    chat = std::make_unique<ChatWindowController>(&launcher.context());
    launcher.context().chat = chat.get();
    launcher.nav().pushView(root = new FrontRootView);
  }
  ~FrontWorld() {
    chat.reset();
    launcher.context().chat = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static QString userConfig(const FrontOptions &options) {
    if (options.customProviders)
      return {};
    const QString model = options.defaultModel ? QStringLiteral(R"(, "defaultModel": "test:m1")") : QString();
    return QStringLiteral(R"({"providers": {"ai": {"preferences": {%1%2}}}})").arg(QLatin1String(kTestProviders), model);
  }

  ServiceRegistry &services() { return launcher.services(); }
  NavigationController &nav() { return launcher.nav(); }
  AI::ConversationStore &store() { return *services().conversationStore(); }

  // Stores a conversation with one completed turn, updated at `updatedAt`.
  void save(const std::string &id, const std::string &title, std::int64_t updatedAt) {
    AI::ConversationTurn turn;
    turn.id = id + "-turn";
    turn.query = title;
    turn.status = "completed";
    auto saved = store().save(
        {.id = id, .title = title, .model = AI::ModelRef{"test", "m1"}, .createdAt = updatedAt, .updatedAt = updatedAt},
        turn);
    testsupport::waitUntil([&] { return saved.isFinished(); });
  }
  AI::StoreResult<AI::Conversation> stored(const std::string &id) {
    auto loaded = store().load(id);
    testsupport::waitUntil([&] { return loaded.isFinished(); });
    return loaded.result();
  }
  // Lets every store job queued so far finish and its continuations run.
  void drain() {
    for (int round = 0; round < 3; ++round) {
      auto listing = store().list();
      testsupport::waitUntil([&] { return listing.isFinished(); });
      for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    }
  }
  std::filesystem::path storeDirectory() { return store().directory(); }
  bool launch(const char *command, std::optional<QString> fallbackText = std::nullopt) {
    ActivationOptions options;
    options.props.fallbackText = std::move(fallbackText);
    return nav().activateEntrypoint(EntrypointId{"ai", command}, options);
  }
  template <class View> View *current() { return dynamic_cast<View *>(nav().currentView()); }
  QString toastTitle() {
    const Toast *toast = services().toastService()->current();
    return toast ? toast->title() : QString();
  }

  testsupport::HeadlessLauncher launcher;
  chattest::ChatProvider *provider = nullptr;
  std::unique_ptr<ChatWindowController> chat;
  FrontRootView *root = nullptr; // owned by the stack
};

} // namespace chatfront
