#include "server/app/service_areas.h"

#include "server/ai/acp/acp_provider.h"
#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/ai/conversation_store.h"
#include "server/ai/local/local_provider.h"
#include "server/ai/local_model_registry.h"
#include "server/ai/provider_types.h"
#include "server/ai/providers/audiocpp_provider.h"
#include "server/ai/providers/groq_provider.h"
#include "server/ai/providers/lemonade_provider.h"
#include "server/ai/providers/llamacpp_provider.h"
#include "server/ai/providers/mistral_provider.h"
#include "server/ai/providers/ollama_provider.h"
#include "server/ai/providers/openai_compatible_provider.h"
#include "server/ai/providers/openai_provider.h"
#include "server/ai/providers/openrouter_provider.h"
#include "server/ai/tools/tool_registry.h"
#include "server/commands/preference_sources.h"
#include "server/core/database_keys.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/dictation/dictation_service.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <memory>
#include <string>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace {

// A configured entry of a type is made of its row's class; a built-in type's provider is made by
// the start-up itself (installAi), never from an entry.
template <AI::ProviderTypeInfo::Instances kInstances, class Provider>
void addProviderClass(AI::ProviderFactory &factory, std::string_view type) {
  if constexpr (kInstances != AI::ProviderTypeInfo::Instances::BuiltIn)
    factory.add(std::string(type),
                [](const std::string &id, std::string_view entryType) -> std::unique_ptr<AI::AbstractProvider> {
                  return std::make_unique<Provider>(id, std::string(entryType));
                });
}

std::filesystem::path conversationDirectory() { return core::dataDir() / "conversations"; }

// The provider type table installed with its classes; an entry of any other type is logged as of
// an unknown type.
AI::ProviderFactory aiProviderFactory() {
  AI::ProviderFactory factory;
#define ORVANTA_PROVIDER_TYPE(id, name, icon, description, instances, category, Fields, Provider)                     \
  addProviderClass<AI::ProviderTypeInfo::Instances::instances, AI::Provider>(factory, id);
#include "server/ai/provider_type_list.inc"
#undef ORVANTA_PROVIDER_TYPE
  return factory;
}

// The store is made whatever "conversations.db" is like: one that does not open keeps what is
// asked meanwhile and opens by itself once it can (core::DatabaseFile). A file the key setup left
// as it was is named here with why, since the store's own opening says less of a conversion.
void createConversationStore(ServiceRegistry &registry, const core::DatabaseKeys &keys) {
  if (const core::WriteFailure *error = keys.unusableError(conversationDatabasePath()))
    qCCritical(lcServer).noquote() << "Failed to open conversation database:"
                                   << QString::fromStdString(core::describeFailure(*error)) +
                                          QStringLiteral("; conversations are kept until it opens");
  registry.setConversationStore(std::make_unique<AI::ConversationStore>(conversationDirectory(), keys.dbKey));
  ToastService *toasts = registry.toastService();
  QObject::connect(registry.conversationStore(), &AI::ConversationStore::errorOccurred, toasts,
                   [toasts](const QString &error) {
                     qCWarning(lcServer).noquote() << "Conversation storage:" << error;
                     toasts->setToast(QCoreApplication::translate("ConversationStore", "Could not save conversation."),
                                      ToastStyle::danger, QString(), ToastService::kDefaultDurationMs);
                   });
}

// Dictation over the AI service and its local provider. Its settings come from the dictation
// extension's preference hook, from the registration of its root provider on.
void registerDictation(ServiceRegistry &registry) {
  registry.setDictation(
      std::make_unique<DictationService>(core::dataDir(), *registry.ai(), registry.mediaControl(), registry));
}

// The AI service, the local model registry, the conversation store, then the tool registry last.
// The provider entries come from the AI extension's preferences hook, from the registration of
// its root provider on. The tool registry collects the root providers' tools once they are
// registered and reloaded.
} // namespace

core::HookGuard installAi(ServiceRegistry &registry, const core::DatabaseKeys &keys) {
  registry.setAi(std::make_unique<AI::Service>(registry.passwordStorage(), aiProviderFactory()));
  AI::Service *ai = registry.ai();
  config::Manager *config = registry.config();
  core::HookGuard hooks;
  hooks.assign(preferenceSources().aiModels, [ai](std::uint32_t mask) { return AI::modelInfos(*ai, mask); });
  hooks.assign(preferenceSources().aiProvider,
               [ai](const QString &providerId) { return AI::providerInfo(*ai, providerId); });
  // The built-in local provider stands on the catalogue and its downloads; it lives in the AI
  // service, which goes before the registry.
  registry.setLocalModelRegistry(std::make_unique<LocalModelRegistry>());
  ai->addProvider(std::make_unique<AI::LocalProvider>(*registry.localModelRegistry()));
  registerDictation(registry);
  createConversationStore(registry, keys);
  registry.setToolRegistry(std::make_unique<AI::ToolRegistry>(*config, *registry.rootItemManager()));
  return hooks;
}

std::filesystem::path conversationDatabasePath() { return conversationDirectory() / "conversations.db"; }
