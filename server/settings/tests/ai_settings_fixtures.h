// What the tests of the AI provider pages and the settings window share: the AI side of a server
// over a service registry that already has its configuration. A real main database with its
// local storage, a real root item manager with the AI extension's preferences (handed to the AI
// service as the extension does), the AI service with fake providers of a few types, and the
// built-in local provider over a model registry in the profile whose hub is a local server.
#pragma once

#include "server/ai/ai_service.h"
#include "server/ai/local/local_provider.h"
#include "server/ai/local_model_registry.h"
#include "server/commands/builtin_preferences.h"
#include "server/config/config_manager.h"
#include "server/core/json_convert.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item.h"
#include "server/root/root_item_manager.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_state.h"
#include "tests/support/test_files.h"

#include <QJsonDocument>

#include <glaze/glaze.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace aitest {

// A provider whose models, managed models and status the test sets; it records what the page
// and the service ask of it.
class ScriptedProvider : public AI::AbstractProvider {
public:
  ScriptedProvider(std::string id, std::string type) : m_id(std::move(id)), m_type(std::move(type)) {}

  std::string id() const override { return m_id; }
  std::string_view type() const override { return m_type; }
  void configure(const PreferenceValues &settings) override { configured.push_back(settings); }
  std::string displayName() const override { return "Scripted " + m_id; }
  bool managesModels() const override { return manages; }
  std::vector<AI::ManagedModel> managedModels() const override { return managed; }
  std::expected<void, std::string> downloadModel(const std::string &modelId) override {
    calls.push_back("download " + modelId);
    return manages ? std::expected<void, std::string>() : AI::AbstractProvider::downloadModel(modelId);
  }
  void cancelDownload(const std::string &modelId) override { calls.push_back("cancel " + modelId); }
  std::expected<void, std::string> removeModel(const std::string &modelId) override {
    calls.push_back("remove " + modelId);
    return manages ? std::expected<void, std::string>() : AI::AbstractProvider::removeModel(modelId);
  }
  std::optional<AI::ProviderStatus> status() const override { return currentStatus; }
  ImageURL icon() const override { return providerIcon; }
  std::string_view description() const override { return "Scripted provider"; }
  void refreshModels() override {}
  std::optional<AI::ReasoningOptions> reasoningOptions(const std::string &) const override { return std::nullopt; }
  std::vector<AI::Model> models(std::optional<std::uint32_t>) const override { return listed; }
  std::optional<AI::Model> suggestModel(std::uint32_t, int) const override { return std::nullopt; }
  std::shared_ptr<AI::AbstractChatCompletionStream> createChatCompletion(const std::string &,
                                                                        const AI::ChatCompletionPayload &) override {
    return nullptr;
  }
  QFuture<std::expected<AI::TranscriptionResponse, std::string>> transcribe(Audio::Recording,
                                                                            const AI::TranscriptionOptions &) override {
    return {};
  }

  bool manages = false;
  std::vector<AI::ManagedModel> managed;
  std::vector<AI::Model> listed;
  std::optional<AI::ProviderStatus> currentStatus;
  ImageURL providerIcon = ImageURL(BuiltinIcon::Stars);
  std::vector<PreferenceValues> configured;
  std::vector<std::string> calls;

private:
  std::string m_id;
  std::string m_type;
};

// The AI extension as the root item manager sees it: its preferences, and the providers handed to
// the AI service whenever they are applied.
class AiPreferencesRoot : public TypedRootProvider<AiPreferences> {
public:
  explicit AiPreferencesRoot(AI::Service &service) : m_service(service) {}
  QString uniqueId() const override { return QStringLiteral("ai"); }
  QString displayName() const override { return QStringLiteral("AI"); }
  ImageURL icon() const override { return ImageURL(BuiltinIcon::Stars); }
  bool isGroup() const override { return false; }
  std::vector<std::shared_ptr<RootItem>> loadItems() override { return {}; }
  void preferencesChanged(const AiPreferences &preferences) override { m_service.setProviderEntries(preferences.providers); }

private:
  AI::Service &m_service;
};

class AiWorld {
public:
  // Types whose entries get a provider object; the others stay "Not connected".
  explicit AiWorld(ServiceRegistry &registry, std::set<std::string> connected = {"ollama", "openai", "llama-cpp"})
      : m_registry(registry), m_connected(std::move(connected)) {
    m_opened = testsupport::openProfileMainDatabase();
    registry.setMainDatabase(std::make_unique<core::MainDatabase>(std::move(m_opened.database)));
    registry.setLocalStorage(std::make_unique<LocalStorageService>(registry.mainDatabase()->connection()));
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), registry.localStorage()));
    AI::ProviderFactory factory;
    for (const char *type : {"ollama", "openai", "llama-cpp", "groq"})
      factory.add(type, [this](const std::string &id, std::string_view type) -> std::unique_ptr<AI::AbstractProvider> {
        if (!m_connected.contains(std::string(type)))
          return nullptr;
        auto provider = std::make_unique<ScriptedProvider>(id, std::string(type));
        made[id] = provider.get();
        QObject::connect(provider.get(), &QObject::destroyed, &m_receiver, [this, id] { made.erase(id); });
        return provider;
      });
    registry.setAi(std::make_unique<AI::Service>(registry.localStorage(), std::move(factory)));
    registry.setLocalModelRegistry(std::make_unique<LocalModelRegistry>());
    registry.ai()->addProvider(std::make_unique<AI::LocalProvider>(*registry.localModelRegistry()));
    root().addProvider(std::make_unique<AiPreferencesRoot>(*registry.ai()));
    root().reloadProviders();
  }

  bool databaseOpen() const { return m_registry.mainDatabase() && *m_registry.mainDatabase(); }
  RootItemManager &root() { return *m_registry.rootItemManager(); }
  AI::Service &ai() { return *m_registry.ai(); }
  LocalStorageService &storage() { return *m_registry.localStorage(); }
  LocalModelRegistry &models() { return *m_registry.localModelRegistry(); }
  config::Manager &config() { return *m_registry.config(); }
  std::string userFile() const { return testsupport::readFile(m_registry.config()->userConfigPath()); }
  ScriptedProvider *provider(const std::string &id) {
    const auto found = made.find(id);
    return found == made.end() ? nullptr : found->second;
  }

  // The stored "providers" of the AI extension as compact JSON; "<none>" when absent.
  std::string providersJson() {
    const PreferenceValues values = root().providerPreferenceValues(QStringLiteral("ai"));
    const auto found = values.find("providers");
    if (found == values.end())
      return "<none>";
    return glz::write_json(found->second).value_or("<unwritable>");
  }
  // Replaces the configured providers, as an edit of the settings would.
  void setProviders(const std::string &json) {
    PreferenceValues values = root().providerPreferenceValues(QStringLiteral("ai"));
    glz::generic parsed;
    static_cast<void>(glz::read_json(parsed, json));
    values["providers"] = parsed;
    root().setProviderPreferenceValues(QStringLiteral("ai"), values);
  }
  QString secret(const QString &providerId, const QString &key) {
    return storage().getItem(QStringLiteral("ai:") + providerId, key).toString();
  }

  std::map<std::string, ScriptedProvider *> made;

private:
  ServiceRegistry &m_registry;
  std::set<std::string> m_connected;
  // Ends the providers' connections with the world; the service outlives it.
  QObject m_receiver;
  testsupport::ProfileMainDatabase m_opened;
};

inline QVariantMap variantsOf(const PreferenceValues &values) {
  glz::generic object;
  object = values;
  return core::toQVariant(object).toMap();
}

// A sparse file of the catalogue's size: installed, taking no room.
inline void installLocalModel(LocalModelRegistry &registry, std::string_view id) {
  const auto entry = registry.findModel(id);
  if (!entry)
    return;
  const std::filesystem::path path = registry.modelPath(*entry->spec);
  testsupport::writeFile(path, "");
  std::filesystem::resize_file(path, std::uintmax_t(entry->spec->size));
}

} // namespace aitest
